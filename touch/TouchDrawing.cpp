/*
 * Supplies the touch lists with screen-scaled lengths, fonts, row backgrounds, shortened text and
 * the release of a row's cached picture. Lengths are scaled from 96 dpi with the screen's value,
 * which is read again at every call. The gradient helpers all end in FillGradient, and
 * DrawRowBackground lays the pressed look over its result.
 */
#include "TouchDrawing.h"

#include <vector>

#include "ColourEffects.h"
#include "TouchEdition.h"

// FreeItemCache takes the row's lock when there is one, so that lock must outlive the row.
TouchRow::~TouchRow() { FreeItemCache(this); }

namespace {

int ScreenCaps(int index) {
  HDC screen = GetDC(nullptr);
  int value = GetDeviceCaps(screen, index);
  ReleaseDC(nullptr, screen);
  return value;
}

}  // namespace

// Integer division makes this 1 at 96 and 144 dpi and 2 at 192.
int TouchLine() { return ScreenCaps(LOGPIXELSY) / 96; }
int TouchSx(int v) { return v * ScreenCaps(LOGPIXELSX) / 96; }
int TouchSy(int v) { return v * ScreenCaps(LOGPIXELSY) / 96; }

COLORREF TouchShade(int weight) { return MixColor(RGB(0, 0, 0), GetSysColor(COLOR_HIGHLIGHT), weight); }

bool IsCjkSystem() {
  WORD language = PRIMARYLANGID(LANGIDFROMLCID(GetSystemDefaultLCID()));
  return language == 0x04 || language == 0x11 || language == 0x12;
}

HFONT CreateListFont(bool bold, bool small) {
  int n = g_bTouchEdition ? (IsCjkSystem() ? 14 : 13) : (small ? 11 : 12);
  LOGFONT font{};
  // A positive height asks for the cell height, not the character height: 13 at 192 dpi gives 26.
  font.lfHeight = ScreenCaps(LOGPIXELSY) * n / 96;
  font.lfWeight = bold ? 700 : 400;
  const char16_t face[] = u"Tahoma";
  // The array's size includes the terminator, so the loop copies that too.
  for (size_t i = 0; i < sizeof face / sizeof face[0]; ++i) font.lfFaceName[i] = face[i];
  return CreateFontIndirect(&font);
}

void FillGradient(HDC dc, int x1, int y1, COLORREF c1, int x2, int y2, COLORREF c2, ULONG mode) {
  TRIVERTEX vertices[2];
  SetVertex(vertices[0], x1, y1, c1);
  SetVertex(vertices[1], x2, y2, c2);
  GRADIENT_RECT mesh{0, 1};
  GradientFill(dc, vertices, 2, &mesh, 1, mode);
}

void FillVertical(HDC dc, const RECT& rect, COLORREF top, COLORREF bottom) {
  FillGradient(dc, rect.left, rect.top, top, rect.right, rect.bottom, bottom, GRADIENT_FILL_RECT_V);
}

void FillSoftGradient(HDC dc, const RECT& rect) {
  FillGradient(dc, rect.left, rect.top, GetSysColor(COLOR_WINDOW), 4 * rect.right, rect.bottom,
               GetSysColor(COLOR_HIGHLIGHT), GRADIENT_FILL_RECT_H);
}

void FillSolid(HDC dc, const RECT& rect, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

void DrawRowBackground(HDC dc, int width, int height, int bottomWeight, int topWeight, bool pressed, int top) {
  FillVertical(dc, RECT{0, top, width, top + height}, TouchShade(topWeight), TouchShade(bottomWeight));
  if (!pressed) return;
  int s = TouchLine();
  if (!g_bTouchEdition) {
    RECT glow{-4, top - 4, width + 4, top + height - s + 4};
    GlowRect(dc, glow, MixColor(RGB(255, 255, 255), TouchShade(bottomWeight), 80), TouchShade(topWeight), FALSE);
  }
  ShadeRect(dc, 0, top, width, height - s, RGB(255, 255, 255), 40);
}

int DrawTextEllipsis(HDC dc, LPCWSTR text, const RECT& rect, UINT format, int) {
  int available = rect.right > rect.left ? rect.right - rect.left : rect.left - rect.right;
  int length = static_cast<int>(wcslen(text));
  auto width = [dc](LPCWSTR t, int n) {
    SIZE size{};
    GetTextExtentExPoint(dc, t, n, 0, nullptr, nullptr, &size);
    return static_cast<int>(size.cx);
  };
  RECT r = rect;
  if (width(text, length) <= available) return DrawText(dc, text, length, &r, format);
  // The four extra places hold the dots and the terminator when they follow the full text.
  std::vector<WCHAR> candidate(text, text + length);
  candidate.insert(candidate.end(), {u'.', u'.', u'.', 0});
  int n = length;
  // Each round writes the dots one place further left, so "abcd..." is followed by "abc...", until
  // the text is narrower than the space.
  for (; n >= 0; --n) {
    candidate[n] = u'.';
    candidate[n + 1] = u'.';
    candidate[n + 2] = u'.';
    candidate[n + 3] = 0;
    if (width(candidate.data(), n + 3) < available) break;
  }
  // Not even the dots alone fit, so an empty text is drawn.
  if (n < 0) candidate[0] = 0;
  DrawText(dc, candidate.data(), -1, &r, format | DT_VCENTER);
  return rect.bottom - rect.top;
}

void FreeItemCache(TouchRow* row) {
  if (!row) return;
  CCriticalSection* lock = row->lock;
  if (lock) lock->Lock();
  if (row->picture) {
    row->picture->Release();
    delete row->picture;
    // Cleared under the lock, so a second call finds nothing to delete.
    row->picture = nullptr;
  }
  if (lock) lock->Unlock();
}

CString GetItemUrl(const TouchRow* row) { return row->KeyText(); }
