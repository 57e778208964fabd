/*
 * Drives the first start, with no channel list, inside the test process and in each layout. Start
 * creates the program, and Run then plays a list of pen, key and clock steps, with checks as Call
 * steps between them. The checks find the page anew through WelcomePage, because it comes and goes
 * while the steps run.
 */
#include <filesystem>

#include "AppScreenTest.h"
#include "COPMLXML.h"
#include "ColourEffects.h"
#include "CWelcomeDlg.h"
#include "WindowSystem.h"
#include "aygshell.h"

namespace {

// The welcome page when it is up, else null.
CWelcomeDlg* WelcomePage() {
  // The permanent map holds only windows that have a C++ object of their own; for others the
  // lookup gives null, which dynamic_cast passes on.
  for (HWND window : user::TopLevelWindows())
    if (auto* page = dynamic_cast<CWelcomeDlg*>(CWnd::FromHandlePermanent(window))) return page;
  return nullptr;
}

using FirstRun = MainProgram;

TEST_P(FirstRun, WelcomePageThenAnEmptyList) {
  Start();
  // An ASSERT inside a step leaves only its lambda, so this flag shows at the end that the page
  // was really found.
  bool shown = false;
  Run({ScreenDriver::Advance(300), ScreenDriver::Call([&] {
         CWelcomeDlg* page = WelcomePage();
         ASSERT_NE(page, nullptr);
         shown = true;
         ExpectGolden("welcome");
         // Soft keys: only "Continue" shows.
         if (!layout.touch) {
           ASSERT_NE(page->m_hMenuBar, nullptr);
           EXPECT_TRUE(::SendMessage(page->m_hMenuBar, TB_ISBUTTONHIDDEN, IDOK, 0));
           EXPECT_FALSE(::SendMessage(page->m_hMenuBar, TB_ISBUTTONHIDDEN, IDCANCEL, 0));
         } else {
           // The large pictures at 192 dpi.
           EXPECT_EQ(page->m_pToolBar->pressedImage.width, layout.dpi == 192 ? 80 : 40);
           EXPECT_EQ(page->m_pToolBar->buttons[4].icon.width, layout.dpi == 192 ? 56 : 28);
         }
       }),
       // A tap above the bar, and a bar press released elsewhere, do nothing.
       ScreenDriver::Tap(layout.width / 2, layout.height / 2)[0], ScreenDriver::Tap(layout.width / 2, layout.height / 2)[1],
       ScreenDriver::Press(layout.width - Scaled(20), layout.height - Scaled(20)),
       ScreenDriver::Move(layout.width / 2, layout.height / 2), ScreenDriver::Release(layout.width / 2, layout.height / 2),
       // (later than a double tap)
       ScreenDriver::Advance(800), ScreenDriver::Call([&] { EXPECT_NE(WelcomePage(), nullptr); }),
       // Continue: the right soft key, or the tool bar's right button.
       layout.touch ? ScreenDriver::Press(layout.width - Scaled(20), layout.height - Scaled(20)) : ScreenDriver::Key(VK_F2),
       layout.touch ? ScreenDriver::Release(layout.width - Scaled(20), layout.height - Scaled(20)) : ScreenDriver::Advance(0),
       ScreenDriver::Advance(200), ScreenDriver::Call([&] {
         EXPECT_EQ(WelcomePage(), nullptr);
         ASSERT_NE(Screen(), nullptr);
         ASSERT_NE(Screen()->m_pStore, nullptr);
         EXPECT_EQ(Channels()->count, 0);
         EXPECT_NE(Screen()->m_pStore->GetDocument(), nullptr);
       })});
  EXPECT_TRUE(shown);
  // Nothing was saved: the empty list lives only in memory until a channel is added.
  EXPECT_FALSE(std::filesystem::exists(folder->Data("Channels.opml")));
}

TEST_P(FirstRun, NoWelcomePageWithGoogleReaderSync) {
  AppTestFolder::SetSettingNumber(u"Sync", 1, u"Pellum");
  Start();
  Run({ScreenDriver::Advance(300), ScreenDriver::Call([&] { EXPECT_EQ(WelcomePage(), nullptr); })});
}

TEST_P(FirstRun, HighlightChangeRepaintsTheWelcomePage) {
  Start();
  // A point 2 pixels in from the right edge and just below the caption height, in the part of the
  // page whose colour follows the highlight.
  POINT band = {layout.width - 2, GetSystemMetrics(SM_CYMENU) + Scaled(4)};
  uint32_t before = 0, after = 0;
  Run({ScreenDriver::Advance(300), ScreenDriver::Call([&] {
         ASSERT_NE(WelcomePage(), nullptr);
         // The rectangle is one pixel in size, so the first element is that pixel.
         before = ScreenDriver::Capture(RECT{band.x, band.y, band.x + 1, band.y + 1})[0];
       }),
       ScreenDriver::SetColor(COLOR_HIGHLIGHT, RGB(0, 120, 40)), ScreenDriver::Advance(100), ScreenDriver::Call([&] {
         after = ScreenDriver::Capture(RECT{band.x, band.y, band.x + 1, band.y + 1})[0];
       })});
  EXPECT_NE(before & 0xFFFFFF, after & 0xFFFFFF);
  // The new colour is black mixed with the new highlight by 160, not the highlight itself. The
  // mask leaves the top byte out of the comparison.
  EXPECT_EQ(after & 0xFFFFFF, PixelFromColor(MixColor(RGB(0, 0, 0), RGB(0, 120, 40), 160)) & 0xFFFFFF);
}

INSTANTIATE_TEST_SUITE_P(Layouts, FirstRun, ::testing::ValuesIn(AllLayouts()), LayoutNamer());

}  // namespace
