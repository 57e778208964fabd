// How the static and button controls lay out their texts: tabs of a static, the lines of a multi-line check box.
#include "Controls.h"
#include "GdiText.h"
#include "WindowTestSupport.h"

using namespace testwin;

namespace {

class ControlTextTest : public WindowTest {
protected:
  HWND Control(HWND parent, const char16_t* className, const char16_t* text, RECT r, DWORD style) {
    return CreateWindowEx(0, className, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                          r.bottom - r.top, parent, nullptr, nullptr, nullptr);
  }
  // The screen's pixels of a rectangle, row by row.
  static std::vector<uint32_t> Pixels(const RECT& r) {
    Surface s = Screen::Get().Pixels();
    std::vector<uint32_t> out;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) out.push_back(s.Row(y)[x]);
    return out;
  }
  // Rows of the rectangle holding a pixel other than the window's background.
  static std::pair<int, int> InkRows(const RECT& r) {
    Surface s = Screen::Get().Pixels();
    uint32_t back = PixelFromColor(GetSysColor(COLOR_WINDOW));
    int first = -1, last = -1;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if (s.Row(y)[x] != back) {
          if (first < 0) first = y;
          last = y;
        }
    return {first, last};
  }
  static TEXTMETRIC Metrics(HWND control) {
    HDC dc = GetDC(control);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return tm;
  }
};

TEST_F(ControlTextTest, StaticExpandsTabsToEveryEighthAverageWidth) {
  HWND top = Top(u"page", RECT{0, 0, 240, 320});
  // The tabbed text, and beside it the same text in two statics: "Total" at the left, ":" on the first stop.
  HWND tabbed = Control(top, u"Static", u"Total\t:", RECT{0, 0, 200, 20}, SS_LEFT);
  TEXTMETRIC tm = Metrics(tabbed);
  int stop = 8 * tm.tmAveCharWidth;
  ASSERT_LT(stop, 190);
  Control(top, u"Static", u"Total", RECT{0, 40, stop, 60}, SS_LEFT);
  Control(top, u"Static", u":", RECT{stop, 40, 200, 60}, SS_LEFT);
  // A static without word wrapping expands them too.
  Control(top, u"Static", u"Total\t:", RECT{0, 80, 200, 100}, SS_LEFTNOWORDWRAP);
  Pump();
  std::vector<uint32_t> expected = Pixels(RECT{0, 40, 200, 60});
  EXPECT_EQ(Pixels(RECT{0, 0, 200, 20}), expected);
  EXPECT_EQ(Pixels(RECT{0, 80, 200, 100}), expected);
}

TEST_F(ControlTextTest, MultiLineCheckBoxWrapsItsText) {
  HWND top = Top(u"page", RECT{0, 0, 240, 320});
  const char16_t* text = u"Download images if possible";
  HWND plain = Control(top, u"Button", text, RECT{0, 0, 120, 60}, BS_AUTOCHECKBOX);
  Control(top, u"Button", text, RECT{0, 100, 120, 160}, BS_AUTOCHECKBOX | BS_MULTILINE);
  Pump();
  int lineHeight = Metrics(plain).tmHeight;
  // The labels' room, right of the box.
  int labelLeft = GetSystemMetrics(SM_CYMENU) / 2 * 3 / 2;
  auto single = InkRows(RECT{labelLeft, 0, 120, 60});
  auto wrapped = InkRows(RECT{labelLeft, 100, 120, 160});
  ASSERT_GE(single.first, 0);
  ASSERT_GE(wrapped.first, 0);
  EXPECT_LE(single.second - single.first, lineHeight);
  EXPECT_GT(wrapped.second - wrapped.first, lineHeight);
  // The lines are centred in the box's height as one line is.
  EXPECT_NEAR((wrapped.first + wrapped.second) / 2 - 100, (single.first + single.second) / 2, 2);
}

}  // namespace
