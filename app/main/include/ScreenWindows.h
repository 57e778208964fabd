// What the program's screens share in handling their windows: the tap-and-hold, the touch layout's full screen and
// the soft keys' texts.
#pragma once

#include <afxwin.h>

// True when the press at point (client coordinates) is held for the context menu, not released or moved away.
bool IsHoldGesture(HWND window, POINT point);

// The window shows neither the input-panel button nor a menu bar.
void HideInputButtonAndMenuBar(HWND window);
// As HideInputButtonAndMenuBar, and the window shown as wide as the screen from its top to the screen's bottom.
void FillScreenBelowTop(HWND window);

// Sets the text of a soft key (by command id) on a menu bar; hidden or shown.
void SetSoftKeyText(HWND bar, int command, const CString& text);
