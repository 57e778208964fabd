// The window messages the monitor receives and sends.
#pragma once

#define WM_CHANNELS_DOWNLOAD_START 0x7E9
#define WM_AUTOUPDATE_CHANGED 0x880
#ifndef WM_CRADLE_CHANGED
#define WM_CRADLE_CHANGED 0x87E
#endif

// Registered by name in every program.
extern const WCHAR kUninstallMessageName[];
// The main program's frame window.
extern const WCHAR kMainWindowClass[];
