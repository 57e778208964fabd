// What the program's screens share in handling their windows: the tap-and-hold, the touch layout's full screen,
// the soft keys' texts, the screen's resolution, the system font and one-call text drawing.
#pragma once

#include <afxwin.h>

struct TouchToolBar;

// True when the press at point (client coordinates) is held for the context menu, not released or moved away.
bool IsHoldGesture(HWND window, POINT point);

// The window shows neither the input-panel button nor a menu bar.
void HideInputButtonAndMenuBar(HWND window);
// As HideInputButtonAndMenuBar, and the window shown as wide as the screen from its top to the screen's bottom.
void FillScreenBelowTop(HWND window);
// As HideInputButtonAndMenuBar, and the window moved (and repainted) to the screen's width and down to its bottom,
// its top left corner kept; its showing is left as it is.
void StretchBelowTop(HWND window);

// Makes the soft-key bar of the tool-bar resource toolBarId (from the resource handle) on the window; null when it
// cannot be made.
HWND NewSoftKeyBar(HWND window, UINT toolBarId);
// Sets the text of a soft key (by command id) on a menu bar; hidden or shown.
void SetSoftKeyText(HWND bar, int command, const CString& text);

// The screen's resolution for the GetDeviceCaps index (LOGPIXELSX or LOGPIXELSY); 96 when unknown.
int ScreenDpi(int index);
// The system font at the weight; at the height when it is not 0. The caller deletes it.
HFONT SystemFont(int weight, int height);
// One text in the rectangle: the font (the system font when null) and colour, transparent background, DrawText's
// format; the DC's font is put back.
void DrawTextIn(HDC dc, const CString& text, RECT rect, HFONT font, COLORREF colour, UINT format);

// The fonts of a painted page (the welcome page, the wizard's list pages): the text font (the system font's height
// in the touch layout, 13 pixels at 96 dpi else) and the bold header font (18, else 13). The caller deletes them.
HFONT PageFont(int dpiY);
HFONT PageBoldFont(int dpiY);
// Draws the bar through the window's client DC across the screen's width, height high, at the screen's bottom.
void DrawBarAtScreenBottom(CWnd* window, TouchToolBar* bar, int height);
