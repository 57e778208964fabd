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
// A row's shaded band from y = top, with the pressed look (a glow off the touch edition, then a white shade) over all
// but its bottom line.
void DrawRowBackground(HDC dc, int width, int height, int bottomWeight, int topWeight, bool pressed, int top = 0);
int DrawTextEllipsis(HDC dc, LPCWSTR text, const RECT& rect, UINT format, int reserved = 0);
void FreeItemCache(TouchRow* row);
CString GetItemUrl(const TouchRow* row);
// A gradient from c1 at (x1, y1) to c2 at (x2, y2); mode is GRADIENT_FILL_RECT_H or GRADIENT_FILL_RECT_V.
void FillGradient(HDC dc, int x1, int y1, COLORREF c1, int x2, int y2, COLORREF c2, ULONG mode);
// A vertical gradient between two colours over the rectangle.
void FillVertical(HDC dc, const RECT& rect, COLORREF top, COLORREF bottom);
// The soft gradient of the classic lists and labels: the rectangle's width fades a quarter of the way from the
// window colour to the highlight colour.
void FillSoftGradient(HDC dc, const RECT& rect);
void FillSolid(HDC dc, const RECT& rect, COLORREF colour);
