/*
 * Tests text measuring, DrawText's layout flags and opaque backgrounds, then whole frames against
 * stored pictures. DrawListFrame paints one list on its own canvas and returns the pixels. The
 * golden test compares them with a PNG for each dpi, and the thread test compares frames drawn at
 * the same time with one drawn alone. The screen must be configured before a frame is drawn, as
 * the dpi is shared state.
 */
#include <thread>

#include "GdiTestSupport.h"
#include "PixelFiles.h"

namespace {

HFONT MakeFont(int height, int weight = FW_NORMAL, bool italic = false, bool underline = false) {
  LOGFONT lf{};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfItalic = italic;
  lf.lfUnderline = underline;
  lf.lfQuality = ANTIALIASED_QUALITY;
  const char16_t face[] = u"Tahoma";
  // Seven units: the six letters and the terminating zero.
  std::copy(face, face + 7, lf.lfFaceName);
  return CreateFontIndirect(&lf);
}

// Each comparison adds 0 or 1, so the sum is the number of pixels in the row that are not white.
int InkInRow(MemoryCanvas& c, int y, int x0, int x1) {
  int n = 0;
  for (int x = x0; x < x1; ++x) n += c.At(x, y) != RGB(255, 255, 255);
  return n;
}

TEST_F(GdiTest, SystemFontMeasuresInAFreshDc) {
  // A new DC is made after each Configure, so it measures with the system font of that dpi: -12 at
  // 96 and -12 * 192 / 96 = -24 at 192.
  for (int dpi : {96, 192}) {
    Screen::Get().Configure(240, 320, dpi);
    HDC dc = CreateCompatibleDC(nullptr);
    SIZE one{}, four{};
    ASSERT_TRUE(GetTextExtentPoint32(dc, u"x", 1, &one));
    ASSERT_TRUE(GetTextExtentPoint32(dc, u"abcd", 4, &four));
    EXPECT_EQ(four.cx, 4 * one.cx);
    EXPECT_EQ(one.cx, dpi == 96 ? 7 : 14);
    LOGFONT lf{};
    GetObject(GetStockObject(SYSTEM_FONT), sizeof(lf), &lf);
    EXPECT_EQ(lf.lfHeight, -12 * dpi / 96);
    int fit = 0, dx[4] = {};
    // The limit is exactly two characters wide, and a character that just fits counts. `dx` holds
    // running totals, so dx[1] is the width of both characters, not of the second.
    GetTextExtentExPoint(dc, u"abcd", 4, 2 * one.cx, &fit, dx, nullptr);
    EXPECT_EQ(fit, 2);
    EXPECT_EQ(dx[1], 2 * one.cx);
    DeleteDC(dc);
  }
}

TEST_F(GdiTest, DrawTextCalcRectWordBreakAndPrefix) {
  MemoryCanvas c(200, 60);
  c.Fill(RGB(255, 255, 255));
  HFONT font = MakeFont(-12);
  HGDIOBJ old = SelectObject(c.dc, font);
  SIZE x{};
  GetTextExtentPoint32(c.dc, u"x", 1, &x);
  // Eight characters wide: "one two" takes seven and "one two three" would take thirteen, so the
  // text breaks into two lines. DT_CALCRECT then shrinks the right edge to the longest line.
  RECT r{0, 0, 8 * x.cx, 100};
  int h = DrawText(c.dc, u"one two three", -1, &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  EXPECT_EQ(h, 2 * x.cy);
  EXPECT_EQ(r.right, 7 * x.cx);  // "one two"
  EXPECT_EQ(r.bottom, 2 * x.cy);
  // "&File": F is underlined, nothing else below the baseline.
  RECT line{0, 0, 200, x.cy};
  SetBkMode(c.dc, TRANSPARENT);
  EXPECT_EQ(DrawText(c.dc, u"&File", -1, &line, DT_SINGLELINE), x.cy);
  int underlineRow = -1;
  // Looks for a row that is inked across the whole first cell and blank under the next three,
  // which only an underline below F alone gives.
  for (int y = 0; y < x.cy; ++y)
    if (InkInRow(c, y, 0, x.cx) == x.cx && InkInRow(c, y, x.cx, 4 * x.cx) == 0) underlineRow = y;
  EXPECT_GT(underlineRow, 0);
  // DT_VCENTER centres without DT_SINGLELINE too.
  RECT box{0, 0, 200, 4 * x.cy};
  // Two lines in a box of four leave one line above, and the result is measured from the box's top
  // to the text's bottom: 1 + 2 = 3 lines.
  EXPECT_EQ(DrawText(c.dc, u"a\nb", -1, &box, DT_VCENTER), 3 * x.cy);
  SelectObject(c.dc, old);
  DeleteObject(font);
}

TEST_F(GdiTest, OpaqueTextFillsItsCellInTheBackground) {
  MemoryCanvas c(100, 20);
  c.Fill(RGB(255, 255, 255));
  SetBkColor(c.dc, RGB(0, 0, 255));
  RECT r{0, 0, 100, 20};
  // No SetBkMode here: a new DC starts OPAQUE, so even spaces must paint their cells.
  DrawText(c.dc, u"  ", 2, &r, DT_SINGLELINE);
  SIZE s{};
  GetTextExtentPoint32(c.dc, u"  ", 2, &s);
  // The cell covers columns 0 to s.cx - 1; column s.cx is the first that must stay white.
  EXPECT_EQ(c.At(s.cx - 1, 0), RGB(0, 0, 255));
  EXPECT_EQ(c.At(s.cx, 0), RGB(255, 255, 255));
}

// A list-like frame: gradient, icons, bold titles cut with an ellipsis, grey second lines, separators, selection.
void ConfigureScreen(int dpi) { Screen::Get().Configure(dpi == 96 ? 240 : 480, dpi == 96 ? 320 : 640, dpi); }

std::vector<uint32_t> DrawListFrame(int dpi, int& width, int& height) {
  // Whole-number scale, 1 at 96 dpi and 2 at 192; the layout lengths below are multiplied by it.
  int s = dpi / 96;
  width = 240 * s;
  height = 3 * 34 * s;
  MemoryCanvas c(width, height);
  // TRIVERTEX channels are 16 bits wide with the usual 8-bit value in the high byte, so 0xF800 is
  // 0xF8.
  TRIVERTEX v[2] = {{0, 0, 0xF800, 0xF800, 0xFF00, 0}, {width, height, 0xC000, 0xD000, 0xE800, 0}};
  GRADIENT_RECT gr{0, 1};
  GradientFill(c.dc, v, 2, &gr, 1, GRADIENT_FILL_RECT_V);
  // The icon: a disc-like square with a key-coloured corner.
  MemoryCanvas icon(16 * s, 16 * s);
  // The key colour stays as a border two units wide around the orange square, and TransparentImage
  // below leaves it out.
  icon.Fill(RGB(255, 0, 255));
  HBRUSH orange = CreateSolidBrush(RGB(240, 140, 20));
  RECT inner{2 * s, 2 * s, 14 * s, 14 * s};
  FillRect(icon.dc, &inner, orange);
  DeleteObject(orange);
  HFONT bold = MakeFont(-13 * s, FW_BOLD), small = MakeFont(-11 * s);
  HPEN grey = CreatePen(PS_SOLID, s, RGB(170, 170, 170));
  const char16_t* titles[3] = {u"Morning headlines", u"A very long title that will not fit the row",
                               u"\u05D7\u05D3\u05E9\u05D5\u05EA"};
  SetBkMode(c.dc, TRANSPARENT);
  for (int row = 0; row < 3; ++row) {
    int top = row * 34 * s;
    if (row == 1) {
      // One pixel stretched over the row is enough for a flat tint. With no per-pixel alpha, the
      // constant 96 of 255 mixes in about 38% of the blue.
      MemoryCanvas shade(1, 1);
      shade.Fill(RGB(40, 90, 200));
      BLENDFUNCTION blend{AC_SRC_OVER, 0, 96, 0};
      AlphaBlend(c.dc, 0, top, width, 34 * s, shade.dc, 0, 0, 1, 1, blend);
    }
    TransparentImage(c.dc, 4 * s, top + 9 * s, 16 * s, 16 * s, icon.dc, 0, 0, 16 * s, 16 * s, RGB(255, 0, 255));
    HGDIOBJ old = SelectObject(c.dc, bold);
    SetTextColor(c.dc, RGB(20, 20, 20));
    RECT title{24 * s, top + 2 * s, width - 4 * s, top + 18 * s};
    DrawText(c.dc, titles[row], -1, &title, DT_WORD_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
    SelectObject(c.dc, small);
    SetTextColor(c.dc, RGB(110, 110, 110));
    RECT second{24 * s, top + 18 * s, width - 4 * s, top + 32 * s};
    // Both texts share one rectangle, one at its left and one at its right, so they stay on the
    // same line.
    DrawText(c.dc, u"3 new of 12", -1, &second, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
    DrawText(c.dc, u"08:15", -1, &second, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
    SelectObject(c.dc, grey);
    MoveToEx(c.dc, 0, top + 34 * s - s, nullptr);
    LineTo(c.dc, width, top + 34 * s - s);
    SelectObject(c.dc, old);
  }
  DeleteObject(bold);
  DeleteObject(small);
  DeleteObject(grey);
  auto object = gdi::FindAs<DcObject>(c.dc);
  // The pixels leave as a vector of their own, because the canvas is destroyed on return.
  return pixelfiles::Capture(object->Pixels());
}

class ListFrameGolden : public GdiTest, public ::testing::WithParamInterface<int> {};

TEST_P(ListFrameGolden, MatchesTheGoldenPixels) {
  int w = 0, h = 0;
  // Replaces the 96 dpi screen from SetUp, and must come before the frame is drawn.
  ConfigureScreen(GetParam());
  std::vector<uint32_t> pixels = DrawListFrame(GetParam(), w, h);
  std::string golden = std::string(TARVEL_SOURCE_DIR) + "/platform/gdi/tests/golden/list-" +
                       std::to_string(GetParam()) + ".png";
  // An empty string means a match; otherwise the text describes the difference and becomes the
  // failure message.
  std::string mismatch = pixelfiles::CompareWithGolden(golden, w, h, pixels);
  EXPECT_TRUE(mismatch.empty()) << mismatch;
}

INSTANTIATE_TEST_SUITE_P(Dpi, ListFrameGolden, ::testing::Values(96, 192));

TEST_F(GdiTest, TwoThreadsDrawingTextGiveTheOneThreadPixels) {
  int w = 0, h = 0;
  // Set once, before either thread starts, as both draw with the same screen settings.
  ConfigureScreen(96);
  std::vector<uint32_t> alone = DrawListFrame(96, w, h);
  std::vector<uint32_t> a, b;
  std::thread first([&] { a = DrawListFrame(96, w, h); });
  std::thread second([&] { b = DrawListFrame(96, w, h); });
  // Both threads must have ended before `a` and `b` are read.
  first.join();
  second.join();
  EXPECT_EQ(a, alone);
  EXPECT_EQ(b, alone);
}

}  // namespace
