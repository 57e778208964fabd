// Drawing helpers of the touch lists: fonts, the row background with its pressed look, a one-line text that is cut
// with "..." until it fits, and the row picture cache.
#pragma once

#include <windows.h>

#include "CString.h"
#include "TouchRow.h"

// s: one line's thickness; sx, sy: a 96-dpi length in the screen's pixels (integer division).
int TouchLine();
int TouchSx(int v);
int TouchSy(int v);
// The highlight colour darkened toward black by the weight.
COLORREF TouchShade(int weight);
// True on Chinese, Japanese and Korean systems.
bool IsCjkSystem();

HFONT CreateListFont(bool bold, bool small);
void DrawRowBackground(HDC dc, int width, int height, int bottomWeight, int topWeight, bool pressed);
int DrawTextEllipsis(HDC dc, LPCWSTR text, const RECT& rect, UINT format, int reserved = 0);
void FreeItemCache(TouchRow* row);
CString GetItemUrl(const TouchRow* row);
// A vertical gradient between two colours over the rectangle.
void FillVertical(HDC dc, const RECT& rect, COLORREF top, COLORREF bottom);
void FillSolid(HDC dc, const RECT& rect, COLORREF colour);
