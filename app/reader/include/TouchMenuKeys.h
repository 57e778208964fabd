// The keys of the full-screen menu dialogs (the reader menu and the headline list menu): left and up select the
// previous row, right and down the next, Enter runs the selected row.
#pragma once
#include <windows.h>

class CTouchMenu;

// True when the key was one of these (it is then consumed); false for every other message.
bool HandleTouchMenuKey(CTouchMenu* menu, HWND window, const MSG* message);
