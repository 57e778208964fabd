// Window messages the reading screens handle (numbers shared with the rest of the program).
#pragma once
#ifndef WM_CHANNEL_CHANGED
#define WM_CHANNEL_CHANGED 0x81B
#endif
#ifndef WM_BRING_TO_FRONT
#define WM_BRING_TO_FRONT 0x87F
#endif
// wParam VK_LEFT, VK_RIGHT (step) or VK_HOME (leave full screen).
#ifndef WM_READER_NAVIGATE
#define WM_READER_NAVIGATE 0x1788
#endif
