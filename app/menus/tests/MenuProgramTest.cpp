// The menu, the language list and the about box reached from the running program.
#include <gtest/gtest.h>

#include "AboutBox.h"
#include "AppScreenTest.h"
#include "CChannelListMenuDlg.h"
#include "CTVTFullScreenMenu.h"
#include "TarvelCommands.h"
#include "Translation.h"

#include <filesystem>

#include "AppFolder.h"
#include "PhoneFolder.h"

namespace fs = std::filesystem;

namespace {

class MenuProgram : public MainProgram {
protected:
  void SetUp() override {
    MainProgram::SetUp();
    InstallMenuScreens();
  }
  static CChannelListMenuDlg* Menu() {
    return dynamic_cast<CChannelListMenuDlg*>(CWnd::FromHandlePermanent(GetForegroundWindow()));
  }
  static void Choose(CChannelListMenuDlg* menu, int id) {
    menu->CurrentMenu()->SelectById(id, true);
    MSG enter{menu->GetSafeHwnd(), WM_KEYDOWN, VK_RETURN, 0};
    menu->PreTranslateMessage(&enter);
  }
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
    right.y = layout.height - Scaled(20);
    for (auto& step : ScreenDriver::Tap(right.x, right.y)) steps.push_back(step);
  } else {
    steps.push_back(ScreenDriver::Call([&] { Screen()->SetTimer(1, 5); }));
  }
  steps.push_back(ScreenDriver::Advance(200));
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

TEST_P(MenuProgram, LanguageChoiceRetranslatesTheSoftKeys) {
  WriteChannels();
  Start();
  // Translations under the program's Root (Settings), the list reads the same folder.
  PhoneFolder program{"tarvel-menus-program"};
  fs::copy(MENUS_LOCALIZATION_DIR, program.File("Localization"), fs::copy_options::recursive);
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
         AfxGetApp()->WriteProfileString(u"Settings", u"Language", u"DEU");
         menu->PostMessage(WM_CLOSE, 0, 0);
       }),
       ScreenDriver::Advance(200)});
  if (!layout.touch) EXPECT_EQ(SoftKeyText(ID_REFRESH), CString(u"Aktualisieren"));
}

INSTANTIATE_TEST_SUITE_P(Layouts, MenuProgram, ::testing::ValuesIn(AllLayouts()), LayoutNamer());

}  // namespace
