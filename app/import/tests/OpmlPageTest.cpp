/*
 * Drives the OPML page in windows with scripted keys, taps and checks, once for each layout that
 * applies. One test browses a file by menu and keyboard and adds a feed; the other uses the tool
 * bar and taps, on touch layouts only. Steps are queued first and run inside Loop, so their
 * closures act later than the code around them. The outcome is read from the messages the wizard
 * got and from the store.
 */
#include "OpmlDisplayDlg.h"

#include "PageTestSupport.h"

namespace {

class OpmlPage : public PageTest {
protected:
  // Runs the page inside the stand-in wizard through the steps; the page stays for checks afterwards.
  void Run(COpmlDisplayDlg& page, WizardStandIn& wizard, const PageScreen& screen,
           const std::vector<ScreenDriver::Step>& steps, ScreenDriver& driver) {
    // Given before Create, which runs OnInitDialog and there already builds the menu for a chosen
    // file.
    page.SetStore(&store);
    // A failed ASSERT ends only this helper, not the test that called it.
    ASSERT_TRUE(page.Create(IDD_OPML_DISPLAY, wizard.Wnd()));
    RECT client;
    ::GetClientRect(wizard.hwnd, &client);
    page.MoveWindow(0, 0, client.right, client.bottom);
    page.ShowWindow(SW_SHOW);
    page.SetFocus();
    driver.Add(steps);
    Loop(wizard.hwnd);
  }
  // Selects the row of that text and runs it as Enter would.
  static bool Choose(CImportPage& page, const char* text) {
    for (CTouchMenuItem* item : page.Menu()->currentList->items)
      if (Utf8Of(CString(item->rowText.GetText())) == text) {
        page.Menu()->SelectById(item->commandId, false);
        page.Menu()->InvokeCallback(page.m_hWnd);
        // The command may have rebuilt the menu and replaced this list, so neither the item nor
        // the loop is used after the call.
        return true;
      }
    return false;
  }
  std::vector<std::string> Rows(CImportPage& page) {
    std::vector<std::string> rows;
    for (CTouchMenuItem* item : page.Menu()->currentList->items)
      rows.push_back(Utf8Of(CString(item->rowText.GetText())) + (item->checked ? " [x]" : ""));
    return rows;
  }
};

// Two folders named News under different parents check that a folder is known by its whole path;
// Top lies outside any folder.
const char kTwoFolders[] =
    "<?xml version=\"1.0\"?><opml version=\"1.0\"><body>"
    "<outline text=\"Tech\"><outline text=\"News\"><outline text=\"T1\" type=\"rss\" xmlUrl=\"http://127.0.0.1/t1\"/>"
    "</outline></outline>"
    "<outline text=\"World\"><outline text=\"News\"><outline text=\"W1\" type=\"rss\" xmlUrl=\"http://127.0.0.1/w1\"/>"
    "</outline></outline>"
    "<outline text=\"Top\" type=\"rss\" xmlUrl=\"http://127.0.0.1/top\"/>"
    "</body></opml>";

// Browsing a picked file: start rows, into Tech, into News, tick, back folder, back in, the tick stays; OK adds it
// under Tech and tells the wizard, which is closed.
TEST_F(OpmlPage, BrowseTickAndAddUnderTheOutermostFolder) {
  for (const PageScreen& s : PageScreens()) {
    SCOPED_TRACE(s.Name());
    g_bTouchEdition = s.touch;
    // A new list for each round: the feed added on the previous screen would otherwise still be
    // stored, and known feeds get no row.
    store.CreateDefault();
    ScreenDriver driver(s.width, s.height, s.dpi);
    CWinApp app(u"ImportTest");
    WizardStandIn wizard;
    CList<CString> marked;
    COpmlDisplayDlg page(AppTestFolder::Phone(Write("two.opml", kTwoFolders)), marked, nullptr);
    std::vector<ScreenDriver::Step> steps;
    // The closures hold references to the page and other locals, which must live until Run has
    // executed them.
    auto check = [&](std::function<void()> f) { steps.push_back(ScreenDriver::Call(f)); };
    check([&] {
      EXPECT_TRUE(page.IsStartMenuOfChosenFile());
      EXPECT_EQ(Rows(page), (std::vector<std::string>{"Choose specific channels from OPML", "Add entire OPML channels"}));
      EXPECT_TRUE(ScreenDriver::SaveScreen(ShotPath("opml-start-" + s.Name())));
    });
    auto choose = [&](const char* text) {
      // The text pointer is captured by value because the parameter is gone when the step runs;
      // the literal it points to lasts.
      check([&page, text] { EXPECT_TRUE(Choose(page, text)) << text; });
      // Loading and opening a folder wait for a timer of 5 ms; this gives it time to fire before
      // the next step looks at the rows.
      steps.push_back(ScreenDriver::Advance(50));
    };
    choose("Choose specific channels from OPML");
    choose("Tech");
    choose("News");
    check([&] {
      EXPECT_FALSE(page.IsStartMenuOfChosenFile());
      EXPECT_EQ(Rows(page), (std::vector<std::string>{"Back folder", "T1"}));
    });
    // The keys: Up from the first row wraps to the last, Enter ticks it.
    if (s.touch) steps.push_back(ScreenDriver::Key(VK_DOWN));  // the touch layout starts without a selection
    steps.push_back(ScreenDriver::Key(VK_UP));
    steps.push_back(ScreenDriver::Key(VK_RETURN));
    check([&] {
      EXPECT_EQ(Rows(page), (std::vector<std::string>{"Back folder", "T1 [x]"}));
      EXPECT_TRUE(ScreenDriver::SaveScreen(ShotPath("opml-ticked-" + s.Name())));
    });
    choose("Back folder");
    check([&] { EXPECT_EQ(Rows(page), (std::vector<std::string>{"Back folder", "News"})); });
    choose("News");
    check([&] { EXPECT_EQ(Rows(page), (std::vector<std::string>{"Back folder", "T1 [x]"})); });
    check([&] { page.SendMessage(WM_COMMAND, IDOK); });
    Run(page, wizard, s, steps, driver);
    EXPECT_EQ(wizard.messages, (std::vector<UINT>{WM_WIZARD_CHANNEL_ADDED, WM_CLOSE}));
    // The category is Tech, the outermost folder, and not News, where the feed lies.
    EXPECT_EQ(Stored(), (std::vector<std::string>{"Tech|T1|http://127.0.0.1/t1"}));
    EXPECT_TRUE(boxes.empty());
    page.DestroyWindow();
  }
}

}  // namespace

namespace {

// The pen: the tool bar's cancel goes back; on the page opened again the first tap reaches the menu and ticks the
// row; the tool bar's OK adds it.
TEST_F(OpmlPage, ToolBarAndTheFirstTapAfterOpeningAgain) {
  for (const PageScreen& s : PageScreens()) {
    if (!s.touch) continue;
    SCOPED_TRACE(s.Name());
    store.CreateDefault();
    ScreenDriver driver(s.width, s.height, s.dpi);
    CWinApp app(u"ImportTest");
    WizardStandIn wizard;
    CList<CString> marked;
    std::string path = Write("two.opml", kTwoFolders);
    auto first = std::make_unique<COpmlDisplayDlg>(AppTestFolder::Phone(path), marked, nullptr);
    std::unique_ptr<COpmlDisplayDlg> second;
    auto open = [&](COpmlDisplayDlg& page) {
      page.SetStore(&store);
      ASSERT_TRUE(page.Create(IDD_OPML_DISPLAY, wizard.Wnd()));
      RECT client;
      ::GetClientRect(wizard.hwnd, &client);
      page.MoveWindow(0, 0, client.right, client.bottom);
      page.ShowWindow(SW_SHOW);
    };
    open(*first);
    // That is 20 pixels above the bottom edge at 96 dpi and 40 at 192.
    int bar = s.height - s.dpi * 20 / 96;  // the middle of the tool bar
    // The centres of the first and last of five equal buttons: at a width of 480, OK is at 48 and
    // cancel at 48 + 4 * 96 = 432.
    int cancelX = s.width / 10 + 4 * (s.width / 5), okX = s.width / 10;
    wizard.onBack = [&] {
      // Only the window goes; the first page's object stays until the end of the round, so a
      // handler of it that is still on the stack can return.
      first->DestroyWindow();
      second = std::make_unique<COpmlDisplayDlg>(AppTestFolder::Phone(path), marked, nullptr);
      open(*second);
    };
    driver.Add(ScreenDriver::Tap(cancelX, bar));
    driver.Add(ScreenDriver::Call([&] {
      ASSERT_TRUE(second);
      EXPECT_EQ(wizard.messages, (std::vector<UINT>{WM_WIZARD_BACK_OPML}));
      EXPECT_EQ(Rows(*second), (std::vector<std::string>{"Choose specific channels from OPML", "Add entire OPML channels"}));
    }));
    POINT row = {0, 0};
    // "Choose specific channels", then the third row of the top level: the feed "Top".
    driver.Add(ScreenDriver::Call([&] { row = RowPoint(*second, 0); }));
    // The row's position is known only once the menu is laid out, so the tap cannot be queued
    // ahead with fixed numbers. This step builds it when reached, from the point the step before
    // stored, and runs all its parts in one go.
    driver.Add(ScreenDriver::Step{0, [&] {
                                    for (auto& step : ScreenDriver::Tap(row.x, row.y)) step.run();
                                    return true;
                                  },
                                  "tap"});
    driver.Add(ScreenDriver::Advance(1000));
    driver.Add(ScreenDriver::Call([&] {
      EXPECT_EQ(Rows(*second), (std::vector<std::string>{"Tech", "World", "Top"}));
      // Index 2 is the third row, as the top level has no back row.
      row = RowPoint(*second, 2);
    }));
    driver.Add(ScreenDriver::Step{0, [&] {
                                    for (auto& step : ScreenDriver::Tap(row.x, row.y)) step.run();
                                    return true;
                                  },
                                  "tap"});
    driver.Add(ScreenDriver::Advance(1000));
    driver.Add(ScreenDriver::Call([&] {
      EXPECT_EQ(Rows(*second), (std::vector<std::string>{"Tech", "World", "Top [x]"}));
    }));
    driver.Add(ScreenDriver::Tap(okX, bar));
    Loop(wizard.hwnd);
    EXPECT_EQ(wizard.messages, (std::vector<UINT>{WM_WIZARD_BACK_OPML, WM_WIZARD_CHANNEL_ADDED, WM_CLOSE}));
    // Top has no folder around it, so it goes under Others.
    EXPECT_EQ(Stored(), (std::vector<std::string>{"Others|Top|http://127.0.0.1/top"}));
    if (second) second->DestroyWindow();
  }
}

}  // namespace
