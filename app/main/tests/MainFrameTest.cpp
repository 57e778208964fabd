/*
 * Sends the frame, the channel screen and the program's own broadcasts the messages they get in
 * use, then checks the outcome in windows, settings of the program object and files on disk.
 * SendMessage returns after the handler has finished, so most results are checked directly after
 * it, while posted messages need a Run to be handled. Two requests that carry pointers are
 * honoured only when sent from another thread, which SendFromWorker does. Tests that loop over
 * cases needing a new program end or rebuild it inside the loop.
 */
#include <filesystem>

#include "AppScreenTest.h"
#include "COPMLXML.h"
#include "ChannelListHeader.h"
#include "ColourEffects.h"
#include "MessageBox.h"
#include "TarvelCommands.h"
#include "TarvelMessages.h"
#include "Translation.h"
#include "WindowSystem.h"
#include "aygshell.h"

namespace {

using MainFrame = MainProgram;

UINT Registered(const WCHAR* name) { return RegisterWindowMessage(name); }

bool MenuKeyEnabled(CMainFrame* frame) {
  // The structure starts zeroed, so if the query fails the state stays 0 and the key counts as
  // disabled. cbSize must be filled in before the call.
  TBBUTTONINFO info{};
  info.cbSize = sizeof info;
  info.dwMask = TBIF_STATE;
  ::SendMessage(frame->m_hMenuBar, TB_GETBUTTONINFO, ID_MENU, reinterpret_cast<LPARAM>(&info));
  return (info.fsState & TBSTATE_ENABLED) != 0;
}

TEST_P(MainFrame, BringToFrontLeavesUpdateModeOnlyAfterThreeSeconds) {
  WriteChannels();
  Start(u"/update");
  struct {
    DWORD since;
    int updateMode;
  } cases[] = {{2999, 1}, {3000, 1}, {3001, 0}};
  EXPECT_TRUE(::IsIconic(Frame()->m_hWnd));
  for (const auto& c : cases) {
    // The mode is set again for each case because an earlier one may have cleared it. The start
    // tick is put back by c.since; the unsigned subtraction stays right even if the tick count is
    // smaller than that.
    app->m_bUpdateMode = 1;
    app->m_dwStartTick = GetTickCount() - c.since;
    ::SendMessage(Frame()->m_hWnd, WM_BRING_TO_FRONT, 0, 0);
    EXPECT_EQ(app->m_bUpdateMode, c.updateMode) << c.since;
  }
}

TEST_P(MainFrame, MenuKeyFollowsTheUpdateBroadcasts) {
  WriteChannels();
  Start();
  Run({ScreenDriver::Advance(300)});
  CMainFrame* frame = Frame();
  if (layout.touch) {
    // The touch layout has no menu bar, so there is no key to follow and the rest of the test does
    // not apply.
    EXPECT_EQ(frame->m_hMenuBar, nullptr);
    return;
  }
  ASSERT_NE(frame->m_hMenuBar, nullptr);
  EXPECT_TRUE(MenuKeyEnabled(frame));
  ::SendMessage(frame->m_hWnd, Registered(TARVEL_MSG_DOWNLOAD_START), 0, 0);
  // A start disables the key, and either of the two end messages enables it again. Each end
  // message is therefore tested after a start of its own.
  EXPECT_FALSE(MenuKeyEnabled(frame));
  ::SendMessage(frame->m_hWnd, Registered(TARVEL_MSG_HEADLINES_FINISHED), 0, 0);
  EXPECT_TRUE(MenuKeyEnabled(frame));
  ::SendMessage(frame->m_hWnd, Registered(TARVEL_MSG_DOWNLOAD_START), 0, 0);
  ::SendMessage(frame->m_hWnd, Registered(TARVEL_MSG_DOWNLOAD_FINISHED), 0, 0);
  EXPECT_TRUE(MenuKeyEnabled(frame));
  // Outside update mode "Finished" ends nothing.
  EXPECT_TRUE(::IsWindow(frame->m_hWnd));
}

TEST_P(MainFrame, FinishedInUpdateModeAndUninstallEndTheProgram) {
  struct {
    const char16_t* commandLine;
    // The download message ends the program only because this case starts it with /update; the
    // uninstall message does so in a normal start.
    const char16_t* message;
  } cases[] = {{u"/update", TARVEL_MSG_DOWNLOAD_FINISHED}, {u"", TARVEL_MSG_UNINSTALL}};
  for (const auto& c : cases) {
    WriteChannels();
    Start(c.commandLine);
    HWND frame = Frame()->m_hWnd;
    ::SendMessage(frame, Registered(c.message), 0, 0);
    EXPECT_FALSE(::IsWindow(frame)) << Narrow(c.message);
    MSG quit;
    // The quit message is taken off the queue here. Left there, it would end the message loop of
    // the next case as soon as that began.
    EXPECT_TRUE(PeekMessage(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    // The frame is already destroyed, so the program object must not keep pointing to it.
    // ExitInstance is called by hand because no Run loop ended here, and it has to come before
    // app.reset() deletes the object.
    app->m_pMainWnd = nullptr;
    app->ExitInstance();
    started = false;
    app.reset();
  }
}

TEST_P(MainFrame, PageFileIsWrittenOnlyForASendFromWithin) {
  WriteChannels();
  Start();
  std::string base = folder->Data("Ch001/Ch001_3");
  WriteText(base + ".sft", "old");
  CString name = folder->DataPhone("Ch001/Ch001_3.sft");
  HWND frame = Frame()->m_hWnd;
  // Posted: the pointers are not trusted, nothing changes.
  ::PostMessage(frame, WM_WRITE_PAGE_FILE, reinterpret_cast<WPARAM>(u"<p>posted</p>"),
                reinterpret_cast<LPARAM>(name.GetString()));
  // The posted request is handled only when the loop runs, so without this step the two checks
  // below would pass for the wrong reason.
  Run({ScreenDriver::Advance(50)});
  EXPECT_TRUE(std::filesystem::exists(base + ".sft"));
  EXPECT_FALSE(std::filesystem::exists(base + ".htm"));
  // Sent: the file goes and the text is written under ".htm".
  // Sent from this thread: not a worker's, refused too.
  ::SendMessage(frame, WM_WRITE_PAGE_FILE, reinterpret_cast<WPARAM>(u""), reinterpret_cast<LPARAM>(name.GetString()));
  EXPECT_TRUE(std::filesystem::exists(base + ".sft"));
  SendFromWorker(frame, WM_WRITE_PAGE_FILE, reinterpret_cast<WPARAM>(u"<p>Caf\u00e9</p>"),
                reinterpret_cast<LPARAM>(name.GetString()));
  EXPECT_FALSE(std::filesystem::exists(base + ".sft"));
  // The text arrives as UTF-16 and is stored as UTF-8: the one unit U+00E9 becomes the two bytes
  // C3 A9.
  EXPECT_EQ(ReadText(base + ".htm"), "<p>Caf\xc3\xa9</p>");
  // An empty text only deletes.
  WriteText(base + ".sft", "again");
  // The page written a moment ago is removed first, so that its absence below shows that the empty
  // text created no file.
  std::filesystem::remove(base + ".htm");
  SendFromWorker(frame, WM_WRITE_PAGE_FILE, reinterpret_cast<WPARAM>(u""), reinterpret_cast<LPARAM>(name.GetString()));
  EXPECT_FALSE(std::filesystem::exists(base + ".sft"));
  EXPECT_FALSE(std::filesystem::exists(base + ".htm"));
}

TEST_P(MainFrame, ChannelChangedDeletesTheCopyAndReloads) {
  WriteChannels();
  Start();
  WriteText(folder->Data("Ch002/Ch002.bi~"), "copy");
  WriteText(folder->Data("Ch002/Ch002.bin"), "kept");
  Run({ScreenDriver::Advance(300), ScreenDriver::Call([&] {
         // The channel goes straight into the store, so the list on the screen can learn of it
         // only through the message. The 2 in that message names the channel whose copy,
         // Ch002.bi~, is to go.
         COPMLXML* store = Screen()->m_pStore;
         store->AddChannel(u"Sport", u"Epsilon", u"http://127.0.0.1/epsilon.xml");
         ::SendMessage(Frame()->m_hWnd, WM_CHANNEL_CHANGED, 2, 0);
       }),
       ScreenDriver::Advance(100)});
  EXPECT_FALSE(std::filesystem::exists(folder->Data("Ch002/Ch002.bi~")));
  EXPECT_TRUE(std::filesystem::exists(folder->Data("Ch002/Ch002.bin")));
  EXPECT_NE(Rows().find("Epsilon"), std::string::npos) << Rows();
}

TEST_P(MainFrame, ItemCountsReachTheRowAndTheList) {
  WriteChannels();
  Start();
  Run({ScreenDriver::Advance(300), ScreenDriver::Call([&] {
         ::SendMessage(Frame()->m_hWnd, WM_CHANNEL_ITEM_COUNTS, 3, MAKELPARAM(9, 4));
         ::SendMessage(Frame()->m_hWnd, WM_CHANNEL_ITEM_COUNTS, 77, MAKELPARAM(1, 1));
       })});
  // The low word is the item count and the high word the new items, so MAKELPARAM(9, 4) shows as
  // (9/4) in the row of channel 3. Number 77 belongs to no channel and changes nothing.
  EXPECT_EQ(Rows(), "Alpha Daily(12/3) beta world report(40/0) delta(-1/-1) Gamma Scores(9/4)");
  std::string list = ReadText(folder->Data("Channels.opml"));
  EXPECT_NE(list.find("uniqueID=\"3\" itemCount=\"9\" newItemCount=\"4\""), std::string::npos) << list;
}

TEST_P(MainFrame, CategoryPopupKeepsItsTexts) {
  WriteChannels();
  Start();
  std::string root = folder->Root() + "/program";
  // The text is written as raw UTF-16 units, two bytes each, and the mark at its start tells the
  // reader the byte order.
  std::u16string line = u"\xFEFFOthers=Andere\r\nRead=Gelesen\r\n";
  WriteText(root + "/Localization/FrameTest/Default.txt",
            std::string(reinterpret_cast<const char*>(line.data()), line.size() * 2));
  AppTestFolder::SetSettingString(u"Root", AppTestFolder::Phone(root));
  AppTestFolder::SetSettingString(u"Language", u"FrameTest");
  struct {
    int firstId;
    // The first item decides how the popup is treated. When it is ID_ALL_CATEGORIES the other
    // entries are category names and keep their text, so "Others" stays; after ID_MARK_READ the
    // same entry is translated to "Andere".
    const char* expected;
  } cases[] = {{ID_ALL_CATEGORIES, "Others"}, {ID_MARK_READ, "Andere"}};
  for (const auto& c : cases) {
    HMENU popup = CreatePopupMenu();
    AppendMenu(popup, MF_STRING, c.firstId, c.firstId == ID_ALL_CATEGORIES ? u"All Categories" : u"Read");
    AppendMenu(popup, MF_STRING, 16700, u"Others");
    ::SendMessage(Frame()->m_hWnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), 0);
    WCHAR text[64] = {};
    GetMenuString(popup, 1, text, 64, MF_BYPOSITION);
    EXPECT_EQ(Narrow(text), c.expected);
    DestroyMenu(popup);
  }
}

TEST_P(MainFrame, DeleteAsksRemovesTheRowAndTheFiles) {
  struct {
    int answer;
    bool updating;        // before the command
    bool updateMeanwhile;  // an update starts while the box is open
    const char* rows;
    bool filesGone;
  } cases[] = {
      {IDYES, false, false, "Alpha Daily(12/3) delta(-1/-1) Gamma Scores(5/5)", true},
      {IDNO, false, false, "Alpha Daily(12/3) beta world report(40/0) delta(-1/-1) Gamma Scores(5/5)", false},
      {IDYES, true, false, "Alpha Daily(12/3) beta world report(40/0) delta(-1/-1) Gamma Scores(5/5)", false},
      {IDYES, false, true, "Alpha Daily(12/3) beta world report(40/0) delta(-1/-1) Gamma Scores(5/5)", false},
  };
  int index = 0;
  for (const auto& c : cases) {
    WriteChannels();
    WriteText(folder->Data("Ch002/Ch002.bin"), "articles");
    WriteText(folder->Data("Ch002.tpl"), "template");
    Start();
    std::vector<std::u16string> captions;
    // The hook answers the question with the case's choice and any other box with OK. It holds
    // references to captions and c, so it must be taken out before this round of the loop ends.
    SetMessageBoxHook([&](const MessageBoxCall& call) {
      captions.push_back(call.caption);
      // This runs while the question is open, after the command has begun. The last case therefore
      // passes only if the update state is looked at again once the answer is in.
      if (c.updateMeanwhile) View()->m_bDownloading = 1;
      return call.caption == u"Confirm Delete" ? c.answer : IDOK;
    });
    Run({ScreenDriver::Advance(300), ScreenDriver::Call([&] {
           // Row 1 is the second row, the beta channel, whose files are Ch002 and Ch002.tpl.
           Channels()->selected = 1;
           View()->m_bDownloading = c.updating ? 1 : 0;
           ::SendMessage(View()->m_hWnd, WM_COMMAND, ID_DELETE_CHANNEL, 0);
         })});
    EXPECT_EQ(Rows(), c.rows) << "case " << index;
    EXPECT_EQ(!std::filesystem::exists(folder->Data("Ch002")), c.filesGone) << "case " << index;
    EXPECT_EQ(!std::filesystem::exists(folder->Data("Ch002.tpl")), c.filesGone) << "case " << index;
    std::string list = ReadText(folder->Data("Channels.opml"));
    EXPECT_EQ(list.find("beta.xml") == std::string::npos, c.filesGone) << "case " << index;
    EXPECT_EQ(View()->m_feedUrls.count(u"http://127.0.0.1/beta.xml") == 0, c.filesGone) << "case " << index;
    if (c.filesGone) {
      // The rows below moved up one place.
      CTouchChannelCtrl* ctrl = Channels();
      for (int i = 0; i < ctrl->count; ++i) EXPECT_EQ(ctrl->Row(i)->top, i * ctrl->Pitch());
    }
    // Both update cases must finish with an error box. Only the last caption is compared, so it
    // does not matter whether the question came first.
    bool refused = c.updating || c.updateMeanwhile;
    EXPECT_EQ(!captions.empty() && captions.back() == u"Error", refused) << "case " << index;
    SetMessageBoxHook(nullptr);
    // Each case needs the full list and files again, so the fixture is taken down and set up by
    // hand between the rounds.
    TearDown();
    SetUp();
    ++index;
  }
}

// S x S source saves a thumbnail and answers 1; narrower answers 0 and writes nothing; a save that writes nothing (a
// blank picture, a missing folder) answers 0; a posted request touches nothing.
TEST_P(MainFrame, ThumbnailOfASquareSource) {
  WriteChannels();
  Start();
  int S = layout.touch ? Scaled(32) : 32;
  // With S = 32 the sources are 32 x 32, 96 x 64 and 31 x 64. The third is tall enough but one
  // pixel too narrow, which is enough to refuse it.
  struct {
    int width, height;
    const char* target;
    bool blank;
    LRESULT expected;
  } cases[] = {{S, S, "Ch001/thumb-a.bmp", false, 1},          {S * 3, S * 2, "Ch001/thumb-b.bmp", false, 1},
               {S - 1, S * 2, "Ch001/thumb-c.bmp", false, 0},      {S, S, "missing/folder/thumb-d.bmp", false, 0},
               {S, S, "Ch001/thumb-e.bmp", true, 0}};
  Run({ScreenDriver::Advance(300)});
  std::filesystem::create_directories(folder->Data("Ch001"));
  for (const auto& c : cases) {
    // A single colour makes the blank picture. The others multiply the index by an odd number, so
    // no two of these pixels share a 24-bit value and the picture cannot pass for blank.
    std::vector<uint32_t> pixels(static_cast<size_t>(c.width * c.height), 0x3366CC);
    if (!c.blank)
      for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint32_t>((i * 2654435761u) & 0xFFFFFF);
    std::string source = folder->Data("Ch001/source.png");
    ASSERT_TRUE(ScreenDriver::SavePng(source, c.width, c.height, pixels));
    CString target = folder->DataPhone(c.target), from = folder->DataPhone("Ch001/source.png");
    LRESULT result = SendFromWorker(Screen()->m_hWnd, WM_MAKE_THUMBNAIL, reinterpret_cast<WPARAM>(target.GetString()),
                                   reinterpret_cast<LPARAM>(from.GetString()));
    EXPECT_EQ(result, c.expected) << c.target;
    EXPECT_EQ(std::filesystem::exists(folder->Data(c.target)), c.expected == 1) << c.target;
  }
  static CString posted = folder->DataPhone("Ch001/thumb-posted.bmp");
  static CString from = folder->DataPhone("Ch001/source.png");
  ::PostMessage(Screen()->m_hWnd, WM_MAKE_THUMBNAIL, reinterpret_cast<WPARAM>(posted.GetString()),
                reinterpret_cast<LPARAM>(from.GetString()));
  Run({ScreenDriver::Advance(50)});
  EXPECT_FALSE(std::filesystem::exists(folder->Data("Ch001/thumb-posted.bmp")));
}

TEST(ProgressText, ShareOfTheWorkDone) {
  // The text is 100 minus the share left, padded to two places: 25 gives "75%" and 95 gives " 5%".
  // Nothing left, a negative rest or no running update gives an empty text, and a rest above 100
  // counts as 100, so 130 gives " 0%".
  struct {
    bool running;
    int left;
    const char* text;
  } cases[] = {{true, 25, "75%"}, {true, 95, " 5%"}, {true, 0, ""}, {false, 25, ""},
               {true, 100, " 0%"}, {true, -5, ""}, {true, 130, " 0%"}};
  for (const auto& c : cases) EXPECT_EQ(Narrow(ProgressText(c.running, c.left)), c.text) << c.left;
}

INSTANTIATE_TEST_SUITE_P(Layouts, MainFrame, ::testing::ValuesIn(AllLayouts()), LayoutNamer());

}  // namespace
