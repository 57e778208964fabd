/*
 * Runs the main screen through scripted steps and judges it by its painted pixels: the header
 * band, the list and the bar at the foot. The fixture turns client geometry into screen rectangles
 * and captures them, so a test can check a whole area against computed colours or compare two
 * captures of one area. State changes happen inside Call steps, after an Advance has let the
 * screen settle. The suite runs once for each layout that AllLayouts() gives.
 */
#include "AppScreenTest.h"
#include "ChannelListHeader.h"
#include "ColourEffects.h"
#include "WindowSystem.h"

namespace {

using ChannelListHeader = MainProgram;

// The progress area of the header band on the screen, as rows of pixels.
struct ProgressArea {
  RECT rect;
  int band;
};

class HeaderFixture : public MainProgram {
protected:
  ProgressArea Area() {
    RECT client;
    GetClientRect(Screen()->m_hWnd, &client);
    HDC dc = ::GetDC(Screen()->m_hWnd);
    // dpi / 12 is a twelfth of an inch at any resolution: 8 pixels at 96 dpi, 16 at 192.
    // ProgressReserve takes the window's DC, so the DC is released only after this line.
    int x0 = client.right - layout.dpi / 12 - ProgressReserve(dc);
    ::ReleaseDC(Screen()->m_hWnd, dc);
    POINT origin = ScreenPoint(0, 0);
    return {RECT{origin.x + x0, origin.y, origin.x + client.right, origin.y + Screen()->BandHeight()},
            Screen()->BandHeight()};
  }
  // Every pixel of the area is one of the band's two colours, upper half and lower half.
  bool BandOnly() {
    ProgressArea area = Area();
    COLORREF hl = GetSysColor(COLOR_HIGHLIGHT);
    uint32_t upper = PixelFromColor(MixColor(RGB(0, 0, 0), hl, 160)) & 0xFFFFFF;
    uint32_t lower = PixelFromColor(MixColor(RGB(0, 0, 0), hl, 175)) & 0xFFFFFF;
    std::vector<uint32_t> pixels = ScreenDriver::Capture(area.rect);
    int width = area.rect.right - area.rect.left;
    // Pixels come row by row, so i / width is the row: at width 40, pixel 85 lies in row 2. With
    // an odd band height the lower half gets the extra row: for 21, rows 0 to 9 are upper and 10
    // to 20 lower.
    for (size_t i = 0; i < pixels.size(); ++i) {
      int y = static_cast<int>(i) / width;
      if ((pixels[i] & 0xFFFFFF) != (y < area.band / 2 ? upper : lower)) return false;
    }
    return true;
  }
  std::vector<uint32_t> Bar() {
    RECT client;
    GetClientRect(Screen()->m_hWnd, &client);
    POINT top = ScreenPoint(0, client.bottom - Screen()->BarHeight());
    return ScreenDriver::Capture(RECT{top.x, top.y, top.x + client.right, top.y + Screen()->BarHeight()});
  }
};

TEST_P(HeaderFixture, ProgressShowsTheShareDoneOnlyWhileUpdating) {
  WriteChannels();
  Start();
  std::vector<uint32_t> idleBar, runningBar, afterBar;
  Run({ScreenDriver::Advance(300), ScreenDriver::Call([&] {
         EXPECT_TRUE(BandOnly());
         idleBar = Bar();
         View()->SetDownloading(1);
         runningBar = Bar();
         // The argument is the share still left, so 95 paints 5 percent done, which the golden
         // image shows.
         Screen()->DrawProgress(95);
         EXPECT_FALSE(BandOnly());
       }),
       ScreenDriver::Advance(50), ScreenDriver::Call([&] {
         ExpectGolden("progress-5");
         View()->SetDownloading(0);
         EXPECT_TRUE(BandOnly());
         afterBar = Bar();
       })});
  // The middle button: Cancel while updating, Refresh again after (the soft key is the frame's bar).
  if (layout.touch) {
    EXPECT_NE(idleBar, runningBar);
    EXPECT_EQ(idleBar, afterBar);
  }
}

TEST_P(HeaderFixture, LongCategoryIsCutAtAWord) {
  WriteChannels();
  Start();
  Run({ScreenDriver::Advance(300), ScreenDriver::Call([&] {
         View()->SetDefaultCategory(u"Politics and International Affairs of the Week");
         View()->ReloadChannels();
       }),
       ScreenDriver::Advance(100), ScreenDriver::Call([&] {
         // An empty list proves that the reload applied the new category, so the golden image
         // shows the header without rows.
         EXPECT_EQ(Channels()->count, 0);
         ExpectGolden("header-long-category");
       })});
}

TEST_P(HeaderFixture, HighlightChangeRecoloursHeaderListAndBar) {
  WriteChannels();
  Start();
  std::vector<uint32_t> before, after;
  RECT whole = {0, 0, layout.width, layout.height};
  Run({ScreenDriver::Advance(300), ScreenDriver::Call([&] { before = ScreenDriver::Capture(whole); }),
       ScreenDriver::SetColor(COLOR_HIGHLIGHT, RGB(0, 120, 40)), ScreenDriver::Advance(100),
       ScreenDriver::Call([&] {
         after = ScreenDriver::Capture(whole);
         ExpectGolden("highlight-green");
       })});
  POINT header = ScreenPoint(layout.width - 2, 1);
  COLORREF upper = MixColor(RGB(0, 0, 0), RGB(0, 120, 40), 160);
  // The capture starts at 0,0 and is layout.width wide, so y * width + x finds a pixel. Row 1 lies
  // in the upper half of the band, hence the 160 mix.
  EXPECT_EQ(after[header.y * layout.width + header.x] & 0xFFFFFF, PixelFromColor(upper) & 0xFFFFFF);
  // A row of the list and (touch) the bar changed too.
  POINT row = RowPoint(0);
  EXPECT_NE(before[row.y * layout.width + layout.width - 4], after[row.y * layout.width + layout.width - 4]);
}

INSTANTIATE_TEST_SUITE_P(Layouts, HeaderFixture, ::testing::ValuesIn(AllLayouts()), LayoutNamer());

}  // namespace
