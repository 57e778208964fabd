/*
 * Measures text with the font selected in the DC, shortens it to the room in a list row, and
 * computes the row height and the row hit by a point. Fitting drops one character at a time and
 * measures again until the text fits.
 */
#include "CeListDrawing.h"

namespace {

int Width(HDC dc, const std::u16string& text) {
  SIZE size{0, 0};
  GetTextExtentExPoint(dc, text.c_str(), static_cast<int>(text.size()), 0, nullptr, nullptr, &size);
  return size.cx;
}

}  // namespace

std::u16string FitListText(HDC dc, const WCHAR* text, const RECT& rect, UINT format, int reserve) {
  std::u16string all = text ? text : u"";
  int room = rect.right - rect.left;
  // A negative room counts as unlimited.
  if (static_cast<unsigned>(Width(dc, all)) <= static_cast<unsigned>(room + reserve)) return all;
  if (format & DT_SINGLELINE) {
    // A width equal to the limit passes the test above but not this one; when even the dots are
    // too wide, the result is empty.
    for (size_t n = all.size() + 1; n-- > 0;) {
      std::u16string candidate = all.substr(0, n) + u"...";
      if (Width(dc, candidate) < room + reserve) return candidate;
    }
    return u"";
  }
  std::u16string first;
  for (size_t n = all.size() + 1; n-- > 0;) {
    if (Width(dc, all.substr(0, n)) < room) {
      first = all.substr(0, n);
      break;
    }
  }
  std::u16string rest = all.substr(first.size());
  // At 10 pixels a character, room 100 and reserve 80, "one two three four five" first keeps "one
  // two t", falls back to "one two", and the second line becomes " thr...", starting with the
  // space.
  size_t space = first.rfind(u' ');
  if (space != std::u16string::npos) {
    rest = all.substr(space);
    first = first.substr(0, space);
  }
  std::u16string second;
  for (size_t k = rest.size() + 1; k-- > 0;) {
    std::u16string candidate = rest.substr(0, k) + u"...";
    if (static_cast<unsigned>(Width(dc, candidate)) < static_cast<unsigned>(reserve)) {
      second = candidate;
      break;
    }
  }
  return first + u"\n" + second;
}

int DrawTextFitted(HDC dc, const WCHAR* text, RECT* rect, UINT format, int reserve) {
  std::u16string fitted = FitListText(dc, text, *rect, format, reserve);
  return DrawText(dc, fitted.c_str(), static_cast<int>(fitted.size()), rect, format);
}

int ListRowHeight(int fontHeight, int twoLine) {
  int h = fontHeight < 0 ? -fontHeight : fontHeight;
  // A height of -12 gives 33 for two lines and 21 for one.
  return twoLine ? h * 10 / 4 + 3 : h * 6 / 4 + 3;
}

int ListRowAt(const std::vector<int>& rowTops, int y, int rowHeight) {
  for (size_t i = 0; i < rowTops.size(); ++i) {
    int d = y - rowTops[i];
    if (d >= 0 && d < rowHeight) return static_cast<int>(i);
  }
  return -1;
}
