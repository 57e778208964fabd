#include "ViewerTestSupport.h"

using namespace viewertest;

namespace {

class LayoutTest : public ViewerTest {};

std::u16string LongPage() {
  std::u16string page = u"<body>";
  for (int i = 0; i < 60; ++i) page += u"<p>Some words that wrap at the width of the page.</p>";
  return page + u"</body>";
}

struct Case {
  const char* name;
  std::u16string page;
  bool narrowed;  // the vertical bar takes its width from the layout
};

// The layout width is V's client width, less the bar when the page is taller than V; answered right after a move.
TEST_F(LayoutTest, WidthAfterAMoveWithAndWithoutTheBarAtBothDpis) {
  const Case cases[] = {
      {"short page", u"<p>short</p>", false},
      {"long page", LongPage(), true},
      {"long page without bars", u"<body scroll='no'>" + LongPage().substr(6), false},
  };
  for (int dpi : {96, 192}) {
    int scale = dpi / 96;
    UseScreen(240 * scale, 320 * scale, dpi);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(dpi));
      HWND viewer = Viewer(RECT{0, 0, 100, 100});
      SetPage(viewer, c.page);
      int width = 240 * scale + 2 * scale, height = 300 * scale;
      MoveWindow(viewer, -scale, -scale, width, height, TRUE);
      int client = width - 2 * scale;  // inside F's border
      int expected = client - (c.narrowed ? GetSystemMetrics(SM_CXVSCROLL) : 0);
      EXPECT_EQ(SendMessage(viewer, DTM_LAYOUTWIDTH, 0, 0), expected);
      // The bar is wider than the refit's tolerance, so a refit can tell a narrowed page.
      EXPECT_GT(GetSystemMetrics(SM_CXVSCROLL), dpi / 24);
      DestroyWindow(viewer);
    }
  }
}

// Refit as the article page does it: as tall as the laid-out page, after which the page needs no bar.
TEST_F(LayoutTest, RefitToTheLaidOutHeightDropsTheBar) {
  HWND viewer = Viewer(RECT{-1, -1, 243, 300});
  SetPage(viewer, LongPage());
  LRESULT height = SendMessage(viewer, DTM_LAYOUTHEIGHT, 0, 0);
  ASSERT_GT(height, 1000);
  HWND view = GetWindow(viewer, GW_CHILD);
  EXPECT_TRUE(GetWindowLong(view, GWL_STYLE) & WS_VSCROLL);  // the window system's bar
  MoveWindow(viewer, -1, -1, 242, static_cast<int>(height) + 40, TRUE);
  EXPECT_EQ(SendMessage(viewer, DTM_LAYOUTWIDTH, 0, 0), 240);
  EXPECT_FALSE(GetWindowLong(view, GWL_STYLE) & WS_VSCROLL);
  LRESULT refitted = SendMessage(viewer, DTM_LAYOUTHEIGHT, 0, 0);
  EXPECT_LE(refitted, height);
  EXPECT_GT(refitted, height * 8 / 10);
  // A cleared viewer shows no bar either.
  MoveWindow(viewer, -1, -1, 242, 300, TRUE);
  EXPECT_TRUE(GetWindowLong(view, GWL_STYLE) & WS_VSCROLL);
  SendMessage(viewer, DTM_CLEAR, 0, 0);
  EXPECT_FALSE(GetWindowLong(view, GWL_STYLE) & WS_VSCROLL);
}

TEST_F(LayoutTest, WideContentCountsInTheWidth) {
  HWND viewer = Viewer(RECT{0, 0, 242, 300});
  SetPage(viewer, u"<table><tr><td><div style='width:900px'>wide</div></td></tr></table>");
  EXPECT_GE(SendMessage(viewer, DTM_LAYOUTWIDTH, 0, 0), 900);
}

TEST_F(LayoutTest, ZoomLevelsGrowTheTextAndOthersAreClamped) {
  HWND viewer = Viewer(RECT{0, 0, 242, 300});
  SetPage(viewer, u"<p>The same words at each zoom level, long enough to wrap over a few lines.</p>");
  std::vector<LRESULT> heights;
  for (int level : {0, 2, 4, 9, -3}) {
    SendMessage(viewer, DTM_ZOOMLEVEL, 0, level);
    heights.push_back(SendMessage(viewer, DTM_LAYOUTHEIGHT, 0, 0));
  }
  EXPECT_LT(heights[0], heights[1]);
  EXPECT_LT(heights[1], heights[2]);
  EXPECT_EQ(heights[3], heights[2]);  // 9 is 4
  EXPECT_EQ(heights[4], heights[0]);  // -3 is 0
}

}  // namespace
