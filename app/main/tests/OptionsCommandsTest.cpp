// The option pages from the main program's menu command: each opens, Cancel writes nothing, and a data move to
// another card keeps every channel and shows them again without a restart.
#include <filesystem>

#include "AppScreenTest.h"
#include "COPMLXML.h"
#include "TarvelCommands.h"

namespace {

using OptionsFromTheView = MainProgram;

CString DialogText(HWND dialog, int id) {
  WCHAR text[128] = {};
  GetWindowText(GetDlgItem(dialog, id), text, 128);
  return text;
}

TEST_P(OptionsFromTheView, EachCommandOpensItsPage) {
  WriteChannels();
  Start();
  struct Page {
    UINT command;
    const char16_t* title;
    const char* shot;
  };
  const Page pages[] = {{ID_AUTO_UPDATE, u"Auto Update", "options-auto-update"},
                        {ID_GENERAL, u"General", "options-general"},
                        {ID_NETWORK, u"Network", "options-network"},
                        {ID_DATA_STORAGE, u"Data Storage", "options-storage"}};
  for (const Page& page : pages) {
    SCOPED_TRACE(page.shot);
    CString title;
    Run({ScreenDriver::Advance(300), ScreenDriver::Call([&] { ::PostMessage(Frame()->m_hWnd, WM_COMMAND, page.command, 0); }),
         ScreenDriver::Advance(100), ScreenDriver::Call([&] {
           HWND active = GetActiveWindow();
           title = DialogText(active, 1006);
           SaveScreen(page.shot);
           ::SendMessage(active, WM_COMMAND, IDCANCEL, 0);
         })});
    EXPECT_EQ(title, CString(page.title));
  }
}

TEST_P(OptionsFromTheView, MovingToAnotherCardKeepsTheChannelsShown) {
  std::filesystem::create_directories(folder->Root() + "/Card2");
  std::string cards = folder->Root() + "/Card:" + folder->Root() + "/Card2";
  setenv("TARVEL_STORAGE_CARDS", cards.c_str(), 1);
  std::string sizes = folder->Root() + "/Card=134217728:67108864;" + folder->Root() + "/Card2=134217728:67108864";
  setenv("TARVEL_CARD_SIZES", sizes.c_str(), 1);
  WriteChannels();
  WriteText(folder->Data("Ch002/Ch002.bin"), "articles");
  Start();
  std::string before;
  Run({ScreenDriver::Advance(300), ScreenDriver::Call([&] {
         before = Rows();
         ::PostMessage(Frame()->m_hWnd, WM_COMMAND, ID_DATA_STORAGE, 0);
       }),
       ScreenDriver::Advance(100), ScreenDriver::Call([&] {
         HWND active = GetActiveWindow();
         HWND list = GetDlgItem(active, 1015);
         CString card2 = AppTestFolder::Phone(folder->Root() + "/Card2").Mid(1);
         int index = static_cast<int>(::SendMessage(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                    reinterpret_cast<LPARAM>(card2.GetString())));
         ::SendMessage(list, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
         ::SendMessage(GetDlgItem(active, 1016), BM_SETCHECK, BST_CHECKED, 0);
         SaveScreen("options-storage-two-cards");
         ::SendMessage(active, WM_COMMAND, IDOK, 0);
       }),
       ScreenDriver::Advance(300)});
  std::string moved = folder->Root() + "/Card2/Program Files/Tarvel/ChannelData";
  EXPECT_TRUE(std::filesystem::exists(moved + "/Channels.opml"));
  EXPECT_EQ(ReadText(moved + "/Ch002/Ch002.bin"), "articles");
  EXPECT_FALSE(std::filesystem::exists(folder->Data("Channels.opml")));
  EXPECT_NE(std::string(AppTestFolder::Linux(Screen()->m_pStore->GetPath())).find("Card2"), std::string::npos);
  EXPECT_NE(before.find("Alpha"), std::string::npos) << before;
  EXPECT_EQ(Rows(), before);
  unsetenv("TARVEL_CARD_SIZES");
}

INSTANTIATE_TEST_SUITE_P(Layouts, OptionsFromTheView, ::testing::ValuesIn(AllLayouts()), LayoutNamer());

}  // namespace
