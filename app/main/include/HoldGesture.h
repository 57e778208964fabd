// The tap-and-hold of a pen press on a window.
#pragma once

#include <afxwin.h>

// True when the press at point (client coordinates) is held for the context menu, not released or moved away.
bool IsHoldGesture(HWND window, POINT point);
