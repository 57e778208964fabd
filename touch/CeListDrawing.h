// Text fitting and row geometry of the owner-drawn classic list.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// The text DrawTextFitted draws: unchanged when it fits the rectangle's width plus the reserve; one-line formats
// (DT_SINGLELINE) are cut and end in "..."; otherwise a first line cut at its last space that fits, and a second
// line of what is left, cut with "..." to the reserve.
std::u16string FitListText(HDC dc, const WCHAR* text, const RECT& rect, UINT format, int reserve);
int DrawTextFitted(HDC dc, const WCHAR* text, RECT* rect, UINT format, int reserve);

// Row height for the list's font height (LOGFONT lfHeight).
int ListRowHeight(int fontHeight, int twoLine);
// The first row whose top lies at most the point and less than a row height above it; -1 for none.
int ListRowAt(const std::vector<int>& rowTops, int y, int rowHeight);
