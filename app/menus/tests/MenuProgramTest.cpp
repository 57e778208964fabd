// The menu, the language list and the about box reached from the running program.
#include <gtest/gtest.h>

#include "AboutBox.h"
#include "AppScreenTest.h"
#include "CChannelListMenuDlg.h"
#include "CNewsListDlg.h"
#include "CNewsListMenuDlg.h"
#include "COPMLXML.h"
#include "COptionChannelInfoDlg.h"
#include "ChannelCommands.h"
#include "MessageBox.h"
#include "NewsListMenu.h"
#include "ReadingScreens.h"
#include "CTVTFullScreenMenu.h"
#include "TarvelCommands.h"
#include "Translation.h"

#include <filesystem>
#include <functional>
#include <set>

#include "AppFolder.h"
#include "PhoneFolder.h"

namespace fs = std::filesystem;

namespace {

// The headline list as the channel list runs it, noting whether the frame was still there when its loop returned.
bool g_listEnded = false;
bool g_frameWhenListEnded = false;
// Stands in for the real runner: the flags are written only after RunHeadlineList has returned, so
// they describe the moment the list's loop ended. The frame counts as present when the main window
// pointer is set and its handle still names a window.
bool RecordingHeadlines(CWnd* parent, const CString& name, const CString& feedUrl, int channel,
                        HeadlineListResult* result) {
  bool shown = RunHeadlineList(parent, name, feedUrl, channel, result);
  g_listEnded = true;
  CWnd* main = AfxGetMainWnd();
  g_frameWhenListEnded = main && ::IsWindow(main->GetSafeHwnd());
  return shown;
}

// Runs the whole program with the menu runners installed and finds the open menu through the
// foreground window. The steps of a test run while the menu is open, which is why they look the
// window up again instead of keeping it from the start.
class MenuProgram : public MainProgram {
protected:
  void SetUp() override {
    MainProgram::SetUp();
    InstallMenuScreens();
  }
  // Null unless the foreground window belongs to a channel menu: the cast turns down other
  // dialogs. Tests therefore also use it to ask whether the menu is in front.
  static CChannelListMenuDlg* Menu() {
    return dynamic_cast<CChannelListMenuDlg*>(CWnd::FromHandlePermanent(GetForegroundWindow()));
  }
  // Enter goes straight to PreTranslateMessage and not through the queue, so the menu has seen the
  // key when this returns.
  static void Choose(CChannelListMenuDlg* menu, int id) {
    menu->CurrentMenu()->SelectById(id, true);
    MSG enter{menu->GetSafeHwnd(), WM_KEYDOWN, VK_RETURN, 0};
    menu->PreTranslateMessage(&enter);
  }
  // Four option dialogs in turn from a menu page, by the keys: each opens over the page, is cancelled, and the
  // page shows again with the keys reaching the menu.
  struct OptionRounds {
    std::vector<uint32_t> page;
    std::vector<CString> opened;
  };
  // Only queues steps; nothing opens until they run. The steps keep a reference to rounds, which
  // must live until the run has ended, but hold their own copy of onPage. With firstSelected the
  // first round leaves out Down, since that key would move past the first row.
  void AddOptionRounds(std::vector<ScreenDriver::Step>& steps, OptionRounds& rounds, std::function<bool()> onPage,
                       bool firstSelected) {
    RECT screen{0, 0, layout.width, layout.height};
    for (int i = 0; i < 4; ++i) {
      if (i > 0 || !firstSelected) steps.push_back(ScreenDriver::Key(VK_DOWN));
      steps.push_back(ScreenDriver::Advance(100));
      // Captured with the row already selected, so that the picture after the dialog has closed
      // must match it pixel for pixel.
      steps.push_back(ScreenDriver::Call([&rounds, screen] { rounds.page = ScreenDriver::Capture(screen); }));
      steps.push_back(ScreenDriver::Key(VK_RETURN));
      steps.push_back(ScreenDriver::Advance(300));
      steps.push_back(ScreenDriver::Call([&rounds, onPage] {
        ASSERT_FALSE(onPage()) << "an option dialog is open";
        HWND active = GetActiveWindow();
        ASSERT_NE(active, nullptr);
        WCHAR title[64] = {};
        // The text of control 1006 tells the dialogs apart, and ExpectFourPages compares these
        // texts later.
        GetWindowText(GetDlgItem(active, 1006), title, 64);
        rounds.opened.push_back(title);
        ::SendMessage(active, WM_COMMAND, IDCANCEL, 0);
      }));
      steps.push_back(ScreenDriver::Advance(300));
      steps.push_back(ScreenDriver::Call([&rounds, onPage, screen] {
        EXPECT_TRUE(onPage());
        EXPECT_TRUE(ScreenDriver::Capture(screen) == rounds.page) << "the page shows again";
      }));
    }
  }
  // General, Auto Update, Data Storage, Network: four different pages.
  static void ExpectFourPages(const OptionRounds& rounds) {
    // The count comes first because the set drops duplicates: four dialogs of which two were the
    // same page would leave 3 titles.
    ASSERT_EQ(rounds.opened.size(), 4u);
    EXPECT_EQ(std::set<CString>(rounds.opened.begin(), rounds.opened.end()).size(), 4u);
  }
  // Asks the frame's menu bar for the caption of the button with this command, so the frame must
  // still exist. The buffer starts zeroed and gives an empty string if nothing is written to it.
  CString SoftKeyText(int command) const {
    WCHAR text[64] = {};
    TBBUTTONINFO info{};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_TEXT;
    info.pszText = text;
    info.cchText = 64;
    ::SendMessage(Frame()->m_hMenuBar, TB_GETBUTTONINFO, command, reinterpret_cast<LPARAM>(&info));
    return text;
  }
};

TEST_P(MenuProgram, MenuOpensFromTheListAndExitEndsTheProgram) {
  WriteChannels();
  Start();
  bool sawMenu = false;
  std::vector<ScreenDriver::Step> steps{ScreenDriver::Advance(300)};
  if (layout.touch) {
    // The channel list's right tool-bar button.
    POINT right = ScreenPoint(layout.width * 9 / 10, 0);
    // Only x is taken from ScreenPoint. The y is set to 20 scaled pixels above the bottom, the
    // middle of a bar 40 high.
    right.y = layout.height - Scaled(20);
    for (auto& step : ScreenDriver::Tap(right.x, right.y)) steps.push_back(step);
  } else {
    // No tool bar to tap in this layout, so the channel list's timer 1 is started with 5
    // milliseconds, and the menu must be open when the next step looks for it.
    steps.push_back(ScreenDriver::Call([&] { Screen()->SetTimer(1, 5); }));
  }
  steps.push_back(ScreenDriver::Advance(200));
  // A failed ASSERT leaves this step only, not the test, so sawMenu is checked again after the
  // run; it also shows that the step was reached.
  steps.push_back(ScreenDriver::Call([&] {
    CChannelListMenuDlg* menu = Menu();
    ASSERT_NE(menu, nullptr);
    sawMenu = true;
    EXPECT_EQ(menu->m_nMode, CChannelListMenuDlg::MainMenu);
    Choose(menu, 1);
  }));
  steps.push_back(ScreenDriver::Advance(200));
  Run(steps);
  EXPECT_TRUE(sawMenu);
  // Exit ran after the menu had gone: the frame is closed.
  EXPECT_EQ(Frame(), nullptr);
}

TEST_P(MenuProgram, SettingsRowsOpenTheirDialogsAndReturnToTheSettingsPage) {
  if (!layout.touch) GTEST_SKIP() << "the settings page opens from the touch tool bar";
  WriteChannels();
  Start();
  CChannelListMenuDlg* menu = nullptr;
  std::vector<ScreenDriver::Step> steps{ScreenDriver::Advance(300),
                                        ScreenDriver::Call([&] { RunChannelMenu(Screen(), CChannelListMenuDlg::MainMenu); }),
                                        ScreenDriver::Advance(200)};
  // The menu's left tool-bar button.
  POINT left = ScreenPoint(layout.width / 10, 0);
  left.y = layout.height - Scaled(20);
  for (auto& step : ScreenDriver::Tap(left.x, left.y)) steps.push_back(step);
  steps.push_back(ScreenDriver::Advance(200));
  steps.push_back(ScreenDriver::Call([&] {
    menu = Menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->m_nMode, CChannelListMenuDlg::SettingsMenu);
  }));
  OptionRounds rounds;
  // The condition reads menu by reference: it is still null while the steps are being built and is
  // filled in by the step above. The page opens with no row selected, hence false and a Down
  // before the first Enter.
  AddOptionRounds(steps, rounds, [&] { return Menu() == menu && menu->m_nMode == CChannelListMenuDlg::SettingsMenu; },
                  false);
  // Posted and not sent, so the menu closes from its message loop after this step has returned.
  steps.push_back(ScreenDriver::Call([&] { menu->PostMessage(WM_CLOSE, 0, 0); }));
  steps.push_back(ScreenDriver::Advance(200));
  Run(steps);
  ExpectFourPages(rounds);
  EXPECT_NE(Frame(), nullptr);
}

TEST_P(MenuProgram, LanguageChoiceRetranslatesTheSoftKeys) {
  WriteChannels();
  Start();
  // Translations under the program's Root (Settings), the list reads the same folder.
  PhoneFolder program{"tarvel-menus-program"};
  fs::copy(MENUS_LOCALIZATION_DIR, program.File("Localization"), fs::copy_options::recursive);
  // Written after Start, so the program began without this folder and has to look translations up
  // again to show German.
  AfxGetApp()->WriteProfileString(u"Settings", u"Root", program.Phone());
  Run({ScreenDriver::Advance(300), ScreenDriver::Call([&] {
         Frame()->m_wndView.PostMessage(WM_COMMAND, ID_LANGUAGE, 0);
       }),
       ScreenDriver::Advance(200), ScreenDriver::Call([&] {
         CChannelListMenuDlg* menu = Menu();
         ASSERT_NE(menu, nullptr);
         EXPECT_EQ(menu->m_nMode, CChannelListMenuDlg::LanguageList);
         // The build ships no Localization beside the test program: English alone, checked.
         ASSERT_EQ(menu->m_pLanguageMenu->currentList->items.size(), 1u);
         EXPECT_TRUE(menu->m_pLanguageMenu->currentList->items.front()->checked);
         // No row is chosen here. The setting is stored as if German had been picked, and closing
         // the menu must then make the program read its soft-key captions again.
         AfxGetApp()->WriteProfileString(u"Settings", u"Language", u"DEU");
         menu->PostMessage(WM_CLOSE, 0, 0);
       }),
       ScreenDriver::Advance(200)});
  // Only the soft-key layout has a caption to read back; under touch the test ends with the checks
  // on the list.
  if (!layout.touch) {
    EXPECT_EQ(SoftKeyText(ID_REFRESH), CString(u"Aktualisieren"));
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, MenuProgram, ::testing::ValuesIn(AllLayouts()), LayoutNamer());

// Goes one level deeper than its base: channel list, headline list, then the news menu. OpenMenu
// builds the way there and the test supplies what happens inside the menu. The recording runner
// shows in which order the loops ended.
class NewsMenuProgram : public MenuProgram {
protected:
  void SetUp() override {
    MenuProgram::SetUp();
    InstallReadingScreens();
    // Set last, so none of the installs above can replace the recording runner.
    SetHeadlineListRunner(&RecordingHeadlines);
    // The flags are globals and would otherwise carry over from the test before.
    g_listEnded = g_frameWhenListEnded = false;
  }
  void TearDown() override {
    // The hook may hold references to locals of the finished test, so it is taken out before the
    // base class tears the program down.
    SetMessageBoxHook(nullptr);
    MenuProgram::TearDown();
  }
  std::string ChannelRows() const { return Rows(); }
  // Filled in by a step of OpenMenu, so it is null while steps are being built, and it should be
  // used only while that headline list is open.
  CNewsListDlg* list = nullptr;
  static CNewsListMenuDlg* NewsMenu() {
    return dynamic_cast<CNewsListMenuDlg*>(CWnd::FromHandlePermanent(GetForegroundWindow()));
  }
  static CNewsListDlg* List() {
    return dynamic_cast<CNewsListDlg*>(CWnd::FromHandlePermanent(GetForegroundWindow()));
  }
  static void ChooseNews(CNewsListMenuDlg* menu, int id) {
    menu->CurrentMenu()->SelectById(id, true);
    MSG enter{menu->GetSafeHwnd(), WM_KEYDOWN, VK_RETURN, 0};
    menu->PreTranslateMessage(&enter);
  }
  // The first channel's headline list, then its menu from the list's tool bar; the steps run inside.
  std::vector<ScreenDriver::Step> OpenMenu(std::vector<ScreenDriver::Step> inside) {
    // Nothing is shown yet: the returned steps first tap the channel's row, then the menu button,
    // and check after each wait that the expected window is in front.
    std::vector<ScreenDriver::Step> steps{ScreenDriver::Advance(300)};
    POINT row = RowPoint(0);
    for (auto& step : ScreenDriver::Tap(row.x, row.y)) steps.push_back(step);
    steps.push_back(ScreenDriver::Advance(600));
    steps.push_back(ScreenDriver::Call([&] {
      list = List();
      ASSERT_NE(list, nullptr);
    }));
    // The list's right tool-bar button: its timer 5 runs the menu, and the steps go on inside it.
    POINT menuButton = ScreenPoint(layout.width * 9 / 10, 0);
    menuButton.y = layout.height - Scaled(20);
    for (auto& step : ScreenDriver::Tap(menuButton.x, menuButton.y)) steps.push_back(step);
    steps.push_back(ScreenDriver::Advance(200));
    steps.push_back(ScreenDriver::Call([&] { ASSERT_NE(NewsMenu(), nullptr) << "the menu is open"; }));
    // Placed after the check for the menu, so the test's own steps start with the menu open. They
    // must close the menu and the list, or choose a row that does.
    steps.insert(steps.end(), inside.begin(), inside.end());
    return steps;
  }
};

TEST_P(NewsMenuProgram, ExitEndsTheMenuThenTheListThenTheProgram) {
  if (!layout.touch) GTEST_SKIP() << "the menu belongs to the touch layout";
  WriteChannels();
  Start();
  bool sawMenu = false;
  Run(OpenMenu({ScreenDriver::Call([&] {
                  CNewsListMenuDlg* menu = NewsMenu();
                  ASSERT_NE(menu, nullptr);
                  sawMenu = true;
                  ChooseNews(menu, 9);
                  // Straight after the key the list's loop has not returned and the frame still
                  // exists: Exit is carried out later, once the loops have unwound.
                  EXPECT_FALSE(g_listEnded);
                  EXPECT_NE(Frame(), nullptr);
                }),
                ScreenDriver::Advance(300)}));
  EXPECT_TRUE(sawMenu);
  EXPECT_TRUE(g_listEnded);
  // Both flags are needed: g_listEnded shows that the loop returned, this one that the frame
  // outlived it. With the frame gone afterwards, the order is menu, list, program.
  EXPECT_TRUE(g_frameWhenListEnded) << "the list ended before the frame went";
  EXPECT_EQ(Frame(), nullptr);
}

TEST_P(NewsMenuProgram, OptionDialogsReturnToTheOptionsPage) {
  if (!layout.touch) GTEST_SKIP() << "the menu belongs to the touch layout";
  WriteChannels();
  Start();
  CNewsListMenuDlg* menu = nullptr;
  std::vector<ScreenDriver::Step> inside{ScreenDriver::Call([&] {
                                           menu = NewsMenu();
                                           ASSERT_NE(menu, nullptr);
                                           // The page is set directly, without the tool-bar
                                           // button, because this test is about the way back from
                                           // the dialogs.
                                           menu->SwitchMode(CNewsListMenuDlg::OptionsMenu);
                                         }),
                                         ScreenDriver::Advance(100)};
  OptionRounds rounds;
  AddOptionRounds(inside, rounds, [&] { return NewsMenu() == menu && menu->m_nMode == CNewsListMenuDlg::OptionsMenu; },
                  false);
  // Menu first, list second: the wait between them lets the menu's loop return, and only then is
  // the list the foreground window that List() can find.
  inside.push_back(ScreenDriver::Call([&] { menu->PostMessage(WM_CLOSE, 0, 0); }));
  inside.push_back(ScreenDriver::Advance(200));
  inside.push_back(ScreenDriver::Call([&] {
    ASSERT_NE(List(), nullptr);
    List()->PostMessage(WM_CLOSE, 0, 0);
  }));
  inside.push_back(ScreenDriver::Advance(300));
  Run(OpenMenu(inside));
  ExpectFourPages(rounds);
  EXPECT_TRUE(g_listEnded);
  EXPECT_NE(Frame(), nullptr);
}

TEST_P(NewsMenuProgram, DeleteThisChannelClosesTheMenuThenTheList) {
  if (!layout.touch) GTEST_SKIP() << "the menu belongs to the touch layout";
  WriteChannels();
  Start();
  std::vector<std::string> asked;
  // Answers Yes and keeps the question, so the test can check both the wording and that it was
  // asked exactly once.
  SetMessageBoxHook([&](const MessageBoxCall& call) {
    asked.push_back(Narrow(CString(call.text.c_str())));
    return IDYES;
  });
  bool menuGone = false;
  Run(OpenMenu({ScreenDriver::Call([&] { ChooseNews(NewsMenu(), 3); }), ScreenDriver::Advance(300),
                ScreenDriver::Call([&] { menuGone = NewsMenu() == nullptr; })}));
  EXPECT_EQ(asked, std::vector<std::string>{"Are you sure you want to delete this channel?"});
  EXPECT_TRUE(menuGone);
  EXPECT_TRUE(g_listEnded) << "the list closed after the menu";
  EXPECT_NE(Frame(), nullptr);
  // Checked in two places: the row must be gone from the channel list on the screen, and the feed
  // from the stored Channels.opml.
  EXPECT_EQ(ChannelRows().find("Alpha Daily"), std::string::npos) << ChannelRows();
  EXPECT_EQ(ReadText(folder->Data("Channels.opml")).find("alpha.xml"), std::string::npos);
}

TEST_P(NewsMenuProgram, PropertiesReachTheListThroughTheMenuAndTheTitleIsReadAgain) {
  if (!layout.touch) GTEST_SKIP() << "the menu belongs to the touch layout";
  WriteChannels();
  Start();
  // The property sheet belongs to the channel screens, which this test installs in addition to
  // those of SetUp.
  InstallChannelScreens();
  std::string shownUrl, header;
  Run(OpenMenu({ScreenDriver::Call([&] { ChooseNews(NewsMenu(), 5); }), ScreenDriver::Advance(300),
                ScreenDriver::Call([&] {
                  // The touch layout's property sheet, from the list the command reached.
                  auto* sheet = dynamic_cast<COptionChannelInfoDlg*>(CWnd::FromHandlePermanent(GetForegroundWindow()));
                  ASSERT_NE(sheet, nullptr);
                  shownUrl = Narrow(sheet->m_pageTitle.URL);
                  // A rename meanwhile, as the sheet's title page can store one.
                  Screen()->m_pStore->SetChannelAttribute(list->m_strFeedUrl, u"text", u"Alpha Renamed");
                  ::SendMessage(sheet->m_hWnd, WM_COMMAND, IDCANCEL, 0);
                }),
                ScreenDriver::Advance(300), ScreenDriver::Call([&] {
                  EXPECT_EQ(NewsMenu(), nullptr);
                  ASSERT_NE(List(), nullptr);
                  // The sheet was cancelled and the new name went into the store alone, so the
                  // list can show it only by reading its title again after the sheet has closed.
                  header = Narrow(List()->m_strTitle);
                  List()->PostMessage(WM_CLOSE, 0, 0);
                }),
                ScreenDriver::Advance(300)}));
  EXPECT_EQ(shownUrl, "http://127.0.0.1/alpha.xml");
  EXPECT_EQ(header, "Alpha Renamed");
}

INSTANTIATE_TEST_SUITE_P(Layouts, NewsMenuProgram, ::testing::ValuesIn(AllLayouts()), LayoutNamer());

}  // namespace
