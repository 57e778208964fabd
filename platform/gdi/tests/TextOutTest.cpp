/*
 * Checks font metrics and ExtTextOut by drawing black text on white and counting the columns that
 * hold ink. Exact glyph shapes are not compared, so the checks rest on extents, clipping and
 * advances.
 */
#include "GdiTestSupport.h"

namespace {

// A negative lfHeight asks for the em height, without the internal leading; a positive one would
// ask for the cell height.
HFONT EmFont(int em) {
  LOGFONT lf{};
  lf.lfHeight = -em;
  return CreateFontIndirect(&lf);
}

// Counts columns, not pixels: the inner loop stops at a column's first pixel that is not white.
int InkColumns(MemoryCanvas& c, int x0, int x1, int y0, int y1) {
  int n = 0;
  for (int x = x0; x < x1; ++x)
    for (int y = y0; y < y1; ++y)
      if (c.At(x, y) != RGB(255, 255, 255)) {
        ++n;
        break;
      }
  return n;
}

TEST_F(GdiTest, TextMetricsFollowTheSelectedFont) {
  HDC dc = CreateCompatibleDC(nullptr);
  for (int em : {12, 24}) {
    HFONT font = EmFont(em);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRIC tm{};
    ASSERT_TRUE(GetTextMetrics(dc, &tm));
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, em);
    SIZE x{};
    GetTextExtentPoint32(dc, u"x", 1, &x);
    EXPECT_EQ(tm.tmAveCharWidth, x.cx);
    SelectObject(dc, old);
    DeleteObject(font);
  }
  DeleteDC(dc);
  EXPECT_FALSE(GetTextMetrics(nullptr, nullptr));
}

TEST_F(GdiTest, ExtTextOutDrawsOpaqueClippedAndWithAdvances) {
  MemoryCanvas c(120, 40);
  HFONT font = EmFont(16);
  HGDIOBJ old = SelectObject(c.dc, font);
  SetBkMode(c.dc, TRANSPARENT);
  c.Fill(RGB(255, 255, 255));
  ASSERT_TRUE(ExtTextOut(c.dc, 2, 2, 0, nullptr, u"WWW", 3, nullptr));
  SIZE size{};
  GetTextExtentPoint32(c.dc, u"WWW", 3, &size);
  EXPECT_GT(InkColumns(c, 2, 2 + size.cx, 0, 40), size.cx / 2);
  // The text ends at 2 + size.cx; the count starts two pixels later to leave the last glyph's edge
  // some room.
  EXPECT_EQ(InkColumns(c, 4 + size.cx, 120, 0, 40), 0);
  // Clipped to a rectangle: nothing right of it; opaque fills it with the background colour.
  c.Fill(RGB(255, 255, 255));
  RECT r{0, 0, 10, 40};
  SetBkColor(c.dc, RGB(0, 0, 255));
  ExtTextOut(c.dc, 2, 2, ETO_CLIPPED | ETO_OPAQUE, &r, u"WWW", 3, nullptr);
  EXPECT_EQ(c.At(9, 35), RGB(0, 0, 255));
  EXPECT_EQ(InkColumns(c, 10, 120, 0, 40), 0);
  // Advances spread the characters.
  c.Fill(RGB(255, 255, 255));
  int dx[3] = {40, 40, 40};
  ExtTextOut(c.dc, 0, 2, 0, nullptr, u"WWW", 3, dx);
  // With advances of 40 the third character starts at 0 + 40 + 40 = 80, so ink there shows that
  // `dx` was used.
  EXPECT_GT(InkColumns(c, 80, 120, 0, 40), 0);
  SelectObject(c.dc, old);
  DeleteObject(font);
}

}  // namespace
