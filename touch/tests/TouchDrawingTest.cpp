/*
 * Checks the drawing helpers of the touch lists: text cut with an ellipsis, the list font's
 * height, the shade of a pressed row and the release of a row's cached picture. The pixel tests
 * draw into memory bitmaps and compare the helper's result with a plain DrawText or with an
 * unpressed row. The fixture sets the font face before a test body makes a font, and the width
 * cases count on one fixed advance per character.
 */
#include "TouchDrawing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ScreenDriver.h"
#include "TouchEdition.h"

namespace {

// A memory DC with the list font of fixed advances.
class Canvas {
public:
  Canvas(int w, int h) : width(w), height(h) {
    HDC screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    // Made from the screen DC: a new memory DC holds a monochrome bitmap of one pixel, and a
    // bitmap compatible with it would have no colours.
    bitmap = CreateCompatibleBitmap(screen, w, h);
    ReleaseDC(nullptr, screen);
    oldBitmap = SelectObject(dc, bitmap);
    font = CreateListFont(false, false);
    oldFont = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    Clear();
  }
  ~Canvas() {
    // The old objects go back first, because GDI objects must not be deleted while a DC still
    // holds them.
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteObject(font);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  void Clear() {
    RECT all{0, 0, width, height};
    FillSolid(dc, all, RGB(0, 0, 0));
  }
  std::vector<COLORREF> Pixels() const {
    std::vector<COLORREF> out;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) out.push_back(GetPixel(dc, x, y));
    return out;
  }
  int Advance() const {
    SIZE size{};
    GetTextExtentExPoint(dc, u"a", 1, 0, nullptr, nullptr, &size);
    return size.cx;
  }

  HDC dc;
  int width, height;

private:
  HBITMAP bitmap;
  HFONT font;
  HGDIOBJ oldBitmap, oldFont;
};

class TouchDrawingTest : public ::testing::Test {
protected:
  TouchDrawingTest() { setenv("TARVEL_FONT_FACE", "DejaVu Sans Mono", 1); }
  ScreenDriver driver{240, 320, 96};
};

// With c as the advance of one character, "abcdef" is 6c wide. At 6c - 1 the candidate "abc..." is
// 6c wide too, so "ab..." at 5c is drawn. The whole text may fill the width exactly, but a
// shortened one must be narrower than it.
TEST_F(TouchDrawingTest, EllipsisCutsAtTheLongestCandidateNarrowerThanTheRectangle) {
  Canvas canvas(200, 20);
  int c = canvas.Advance();
  ASSERT_GT(c, 0);
  const UINT format = DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER;
  const struct {
    const char16_t* text;
    int width;  // pixels
    const char16_t* drawn;
  } cases[] = {
      {u"abcdef", 6 * c, u"abcdef"},  // exactly as wide: whole
      {u"abcdef", 6 * c - 1, u"ab..."},
      {u"abcdef", 5 * c, u"a..."},   // "ab..." is exactly as wide: rejected
      {u"abcdef", 3 * c + 1, u"..."},
      {u"abcdef", 3 * c, u""},        // narrower than "..." alone
      {u"", 0, u""},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.text, k.text + std::char_traits<char16_t>::length(k.text)) + " in " +
                 std::to_string(k.width));
    RECT rect{4, 0, 4 + k.width, 20};
    canvas.Clear();
    int result = DrawTextEllipsis(canvas.dc, k.text, rect, format);
    std::vector<COLORREF> got = canvas.Pixels();
    canvas.Clear();
    RECT expected = rect;
    DrawText(canvas.dc, k.drawn, -1, &expected, format);
    EXPECT_EQ(got, canvas.Pixels());
    if (std::u16string(k.text) != k.drawn) EXPECT_EQ(result, 20);
    EXPECT_EQ(rect.right, 4 + k.width);
  }
}

TEST_F(TouchDrawingTest, ListFontHeightFollowsTheLayout) {
  HDC screen = GetDC(nullptr);
  const struct {
    int touch;
    bool small;
    int cell;
  } cases[] = {{1, false, 13}, {1, true, 13}, {0, false, 12}, {0, true, 11}};
  for (const auto& k : cases) {
    // The layout is a global, so it is set before each font is made and put back to 1 after the
    // loop for the tests that follow.
    g_bTouchEdition = k.touch;
    HFONT font = CreateListFont(true, k.small);
    LOGFONT info{};
    GetObject(font, sizeof info, &info);
    EXPECT_EQ(info.lfHeight, k.cell) << k.touch << k.small;
    EXPECT_EQ(info.lfWeight, 700);
    DeleteObject(font);
  }
  g_bTouchEdition = 1;
  ReleaseDC(nullptr, screen);
}

TEST_F(TouchDrawingTest, PressedRowIsLighterExceptItsSeparator) {
  Canvas plain(40, 20), pressed(40, 20);
  DrawRowBackground(plain.dc, 40, 20, 100, 100, false);
  DrawRowBackground(pressed.dc, 40, 20, 100, 100, true);
  EXPECT_EQ(GetPixel(plain.dc, 10, 10), TouchShade(100));
  EXPECT_GT(GetRValue(GetPixel(pressed.dc, 10, 10)) + GetGValue(GetPixel(pressed.dc, 10, 10)) +
                GetBValue(GetPixel(pressed.dc, 10, 10)),
            GetRValue(TouchShade(100)) + GetGValue(TouchShade(100)) + GetBValue(TouchShade(100)));
  // y = 19 is the last line of the 20 pixel row, where the separator lies.
  EXPECT_EQ(GetPixel(pressed.dc, 10, 19), GetPixel(plain.dc, 10, 19));
}

struct Row : TouchRow {
  CString key;
  const CString& KeyText() const override { return key; }
};

TEST_F(TouchDrawingTest, RowCacheIsFreedOnceAndTheKeyCopied) {
  Row row;
  row.key = u"http://example.org/feed";
  // A row without a picture is accepted. Further down the row owns the picture made with new, and
  // FreeItemCache must clear the pointer.
  FreeItemCache(&row);
  EXPECT_EQ(row.picture, nullptr);
  HDC screen = GetDC(nullptr);
  row.picture = new MemoryDC;
  row.picture->Create(screen, 10, 10);
  ReleaseDC(nullptr, screen);
  FreeItemCache(&row);
  EXPECT_EQ(row.picture, nullptr);
  EXPECT_EQ(GetItemUrl(&row), row.key);
}

}  // namespace
