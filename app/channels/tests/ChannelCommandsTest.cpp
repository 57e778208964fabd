/*
 * Sends the view its commands for marking channels, deleting all data and exporting the list, then
 * compares the rows on screen, the attributes in Channels.opml and the files on disk. The fixture
 * prepares article files with chosen read flags before Start and reads them back once the command
 * has run. Message boxes are answered by a hook that each test installs as it needs. The tests go
 * through tables of cases and call TearDown and SetUp after each one, so every case begins with a
 * new program and has to write its own files again.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

#include "AppScreenTest.h"
#include "COPMLXML.h"
#include "CRSSBinFile.h"
#include "ChannelCommands.h"
#include "MessageBox.h"
#include "TarvelCommands.h"
#include "commdlg.h"

namespace {

HWND TarvelViewWindow();

class ChannelCommands : public MainProgram {
protected:
  void SetUp() override {
    MainProgram::SetUp();
    InstallChannelScreens();
  }
  // The hook goes first: the tests' hooks refer to local variables of the test body, which no
  // longer exist when the framework calls this after the test. A box shown while the program shuts
  // down would otherwise reach them.
  void TearDown() override {
    SetMessageBoxHook(nullptr);
    MainProgram::TearDown();
  }
  // Articles with the read flags given, in the channel's article file.
  void WriteArticles(int channel, const std::vector<DWORD>& flags) {
    std::filesystem::create_directories(folder->Data(Folder(channel)));
    CRSSBinFile file(0);
    file.Open(BinPath(channel), 0, 0);
    for (size_t i = 0; i < flags.size(); ++i) {
      CString link;
      link.Format(u"http://127.0.0.1/%d/%d", channel, static_cast<int>(i));
      ASSERT_EQ(file.AddChannelItem(u"T", link, u"", u"2026-01-01 08:00:00", flags[i], 0, u"", u""), 1);
    }
  }
  // Reads until ReadRecord finds no further record, so comparing the result with a list of flags
  // also catches lost or added articles.
  std::vector<DWORD> Flags(int channel) {
    CRSSBinFile file(0);
    file.Open(BinPath(channel), 0, 1);
    std::vector<DWORD> flags;
    for (int i = 0; file.ReadRecord(i); ++i) flags.push_back(file.ReadFlag);
    return flags;
  }
  static std::string Folder(int channel) {
    char name[16];
    // Pads to three digits, so channel 1 gives "Ch001". Sixteen bytes are enough for any int: the
    // longest has eleven characters, which makes fourteen with the prefix and the final zero.
    std::snprintf(name, sizeof name, "Ch%03d", channel);
    return name;
  }
  CString BinPath(int channel) { return folder->DataPhone(Folder(channel) + "/" + Folder(channel) + ".bin"); }
  // The default of -1 leaves the selection as it is. The command is sent, not posted, so its
  // handler has returned when the step ends and the results can be checked right after Run.
  void Command(UINT id, int selected = -1) {
    Run({ScreenDriver::Advance(300), ScreenDriver::Call([=] {
           if (selected >= 0) Channels()->selected = selected;
           ::SendMessage(View()->m_hWnd, WM_COMMAND, id, 0);
         })});
  }
};

// Alpha 1 (12/3), beta 2 (40/0), delta 4 (-/-), Gamma 3 (5/5); a channel of number 0 ("Zero").
const char kChannelsWithZero[] =
    "<?xml version=\"1.0\"?><opml version=\"1.0\"><head><title>Channels</title></head><body>"
    "<outline text=\"News\">"
    "<outline text=\"Alpha Daily\" xmlUrl=\"http://127.0.0.1/alpha.xml\" uniqueID=\"1\" itemCount=\"12\""
    " newItemCount=\"3\"/>"
    "<outline text=\"beta world report\" xmlUrl=\"http://127.0.0.1/beta.xml\" uniqueID=\"2\" itemCount=\"40\""
    " newItemCount=\"0\"/>"
    "<outline text=\"Zero\" xmlUrl=\"http://127.0.0.1/zero.xml\" uniqueID=\"0\" itemCount=\"7\" newItemCount=\"1\"/>"
    "</outline></body></opml>";

TEST_P(ChannelCommands, MarkingSetsCountsAndFlagsKeepingTheFullTextHalf) {
  // Value 2 in a flag means read and value 1 is the half that must survive: {0, 1, 2, 3} becomes
  // {2, 3, 2, 3} when marked read and {0, 1, 0, 1} when marked unread. A command for one channel
  // has to leave the other channel's flags alone.
  struct {
    UINT command;
    int selected;
    const char* rows;
    std::vector<DWORD> alpha, beta;
    const char* zeroUnread;
  } cases[] = {
      {ID_MARK_READ, 0, "Alpha Daily(12/0) beta world report(40/0) Zero(7/1)", {2, 3, 2, 3}, {0, 1, 2, 3}, "1"},
      {ID_MARK_UNREAD, 1, "Alpha Daily(12/3) beta world report(40/40) Zero(7/1)", {0, 1, 2, 3}, {0, 1, 0, 1}, "1"},
      {ID_MARK_ALL_READ, 1, "Alpha Daily(12/0) beta world report(40/0) Zero(7/1)", {2, 3, 2, 3}, {2, 3, 2, 3}, "0"},
      {ID_MARK_ALL_UNREAD, 0, "Alpha Daily(12/12) beta world report(40/40) Zero(7/1)", {0, 1, 0, 1}, {0, 1, 0, 1},
       "7"},
      // the row of number 0 changes in Channels.opml only
      {ID_MARK_READ, 2, "Alpha Daily(12/3) beta world report(40/0) Zero(7/1)", {0, 1, 2, 3}, {0, 1, 2, 3}, "0"},
  };
  int index = 0;
  for (const auto& c : cases) {
    WriteChannels(kChannelsWithZero);
    // Four articles are written per channel while the list claims 12 and 40. The expected rows
    // follow the list's counts: marking beta unread gives 40/40, not 40/4.
    WriteArticles(1, {0, 1, 2, 3});
    WriteArticles(2, {0, 1, 2, 3});
    Start();
    Command(c.command, c.selected);
    EXPECT_EQ(Rows(), c.rows) << "case " << index;
    EXPECT_EQ(Flags(1), c.alpha) << "case " << index;
    EXPECT_EQ(Flags(2), c.beta) << "case " << index;
    // Checked in the file because the row on screen stays at 7/1 in every case, even where the
    // stored count becomes 0 or 7.
    EXPECT_EQ(StoredAttribute("http://127.0.0.1/zero.xml", "newItemCount"), c.zeroUnread) << "case " << index;
    EXPECT_EQ(StoredAttribute("http://127.0.0.1/alpha.xml", "itemCount"), "12") << "case " << index;
    // Number 0 has no article folder, and marking must not create one.
    EXPECT_FALSE(std::filesystem::exists(folder->Data("Ch000"))) << "case " << index;
    TearDown();
    SetUp();
    ++index;
  }
}

TEST_P(ChannelCommands, DeleteAllDataKeepsListTemplatesAndFoldersAndIsRefusedInAnUpdate) {
  // Only a Yes with no update running deletes. The last case answers Yes as well, but an update
  // begins while the question is open, so the state has to be looked at again after the answer.
  struct {
    int answer;
    bool updating, updateMeanwhile;
    bool deleted;
  } cases[] = {{IDYES, false, false, true}, {IDNO, false, false, false}, {IDYES, true, false, false},
               {IDYES, false, true, false}};
  int index = 0;
  for (const auto& c : cases) {
    WriteChannels();
    WriteArticles(1, {0, 1});
    WriteText(folder->Data("Ch001/Ch001.xml"), "feed");
    WriteText(folder->Data("Ch001.tpl"), "template");
    WriteText(folder->Data("Ch001/pages/p1.html"), "page");
    Start();
    std::vector<std::u16string> captions;
    // The case's answer goes to the delete question alone; other boxes get OK. Setting the
    // download flag in here imitates an update that starts while a box is showing.
    SetMessageBoxHook([&](const MessageBoxCall& call) {
      captions.push_back(call.caption);
      if (c.updateMeanwhile) View()->m_bDownloading = 1;
      return call.caption == u"Confirm Delete" ? c.answer : IDOK;
    });
    Run({ScreenDriver::Advance(300), ScreenDriver::Call([&] {
           View()->m_bDownloading = c.updating ? 1 : 0;
           ::SendMessage(View()->m_hWnd, WM_COMMAND, ID_DELETE_ALL_DATA, 0);
         })});
    EXPECT_EQ(!std::filesystem::exists(folder->Data("Ch001/Ch001.bin")), c.deleted) << "case " << index;
    EXPECT_EQ(!std::filesystem::exists(folder->Data("Ch001/pages/p1.html")), c.deleted) << "case " << index;
    // Files inside the subfolder go, but the folder itself has to stay.
    EXPECT_TRUE(std::filesystem::exists(folder->Data("Ch001/pages"))) << "case " << index;
    EXPECT_TRUE(std::filesystem::exists(folder->Data("Ch001.tpl"))) << "case " << index;
    EXPECT_TRUE(std::filesystem::exists(folder->Data("Channels.opml"))) << "case " << index;
    if (c.deleted) {
      // Delta starts at -1/-1 and must come out at 0/0 like the rest.
      EXPECT_EQ(Rows(), "Alpha Daily(0/0) beta world report(0/0) delta(0/0) Gamma Scores(0/0)");
      EXPECT_EQ(StoredAttribute("http://127.0.0.1/beta.xml", "itemCount"), "0");
      EXPECT_EQ(StoredAttribute("http://127.0.0.1/delta.xml", "newItemCount"), "0");
    } else {
      EXPECT_EQ(Rows(), "Alpha Daily(12/3) beta world report(40/0) delta(-1/-1) Gamma Scores(5/5)") << index;
    }
    bool refused = c.updating || c.updateMeanwhile;
    // A refusal must be the last box shown. After a plain No the last caption is the question's,
    // which does not count as a refusal.
    EXPECT_EQ(!captions.empty() && captions.back() == u"Error", refused) << "case " << index;
    // Before the question when already updating.
    if (c.updating) EXPECT_EQ(captions.size(), 1u);
    TearDown();
    SetUp();
    ++index;
  }
}

// Lets the steps of ExportTo, a free function without access to the fixture, reach the view. Each
// case has to set it again after Start, because the view is a new one.
CChildView* g_view = nullptr;
HWND TarvelViewWindow() { return g_view ? g_view->m_hWnd : nullptr; }

// The save dialog gets the target's path (relative to its start folder, the root) and OK.
std::vector<ScreenDriver::Step> ExportTo(const CString& target, std::u16string* title) {
  // The steps run after this function has returned, so the lambda copies target and the title
  // pointer. The string that title points to must live until Run is done.
  return {ScreenDriver::Advance(300), ScreenDriver::Call([] {
            ::PostMessage(TarvelViewWindow(), WM_COMMAND, ID_EXPORT, 0);
          }),
          ScreenDriver::Advance(300), ScreenDriver::Call([=] {
            HWND dialog = GetForegroundWindow();
            WCHAR text[100] = {0};
            GetWindowText(dialog, text, 100);
            *title = text;
            // Mid(1) drops the path's first character, the leading separator, as the name is taken
            // relative to the root.
            SetDlgItemText(dialog, IDC_FILEDLG_NAME, CString(target).Mid(1));
          }),
          ScreenDriver::Key(VK_F1)};
}

TEST_P(ChannelCommands, ExportCopiesTheListByteForByteAndReportsAFailedCopy) {
  WCHAR appFolder[MAX_PATH] = {};
  GetAppFolder(appFolder);
  std::string programList = AppTestFolder::Linux(CString(appFolder)) + "/ChannelData/Channels.opml";
  struct {
    bool dataList;       // the data root holds a list
    const char* target;  // under the test's folder
    const char* expected;
  } cases[] = {
      {true, "out/export", "data"},
      {true, "out/existing.opml", "data"},  // replaced
      {false, "out/program.opml", "program"},
      {true, "missing/folder/export.opml", nullptr},
  };
  // The line break and the byte order mark after the document would be easily lost if the export
  // parsed and rewrote the list, so they show whether the bytes were really copied.
  const std::string data = std::string(kFixtureChannels) + "\r\n\xEF\xBB\xBF";
  const std::string program = "<?xml version=\"1.0\"?><opml><body/></opml>";
  int index = 0;
  for (const auto& c : cases) {
    WriteChannels(data);
    std::filesystem::create_directories(folder->Root() + "/out");
    WriteText(folder->Root() + "/out/existing.opml", "old");
    // The program folder is the test program's, shared by the test processes: one case at a time holds it.
    int guard = -1;
    if (!c.dataList) {
      std::filesystem::create_directories(std::filesystem::path(programList).parent_path());
      // The lock is a file of its own beside the list, since the list is created and removed while
      // the lock is held. flock waits until no other test process has it.
      guard = open((programList + ".lock").c_str(), O_CREAT | O_RDWR, 0600);
      ASSERT_GE(guard, 0);
      flock(guard, LOCK_EX);
      ASSERT_FALSE(std::filesystem::exists(programList));
      std::filesystem::create_directories(std::filesystem::path(programList).parent_path());
      WriteText(programList, program);
    }
    Start();
    g_view = View();
    // Removed only after Start: the program has loaded its channels from the data root, and the
    // export must then fall back to the list in the program folder.
    if (!c.dataList) std::filesystem::remove(folder->Data("Channels.opml"));
    std::vector<std::u16string> captions;
    SetMessageBoxHook([&](const MessageBoxCall& call) {
      captions.push_back(call.caption);
      return IDOK;
    });
    std::u16string title;
    std::string target = folder->Root() + "/" + c.target;
    // A name without the extension is expected to gain it: out/export is looked for as
    // out/export.opml, while out/existing.opml stays as it is.
    if (target.find('.') == std::string::npos || target.rfind(".opml") != target.size() - 5) target += ".opml";
    Run(ExportTo(AppTestFolder::Phone(folder->Root() + "/" + c.target), &title));
    EXPECT_EQ(title, u"Name File to Export to") << "case " << index;
    if (c.expected) {
      EXPECT_EQ(ReadText(target), std::string(c.expected) == "data" ? data : program) << "case " << index;
      EXPECT_TRUE(captions.empty()) << "case " << index;
    } else {
      EXPECT_FALSE(std::filesystem::exists(target)) << "case " << index;
      // A failed copy must not leave its partial file behind either.
      EXPECT_FALSE(std::filesystem::exists(target + ".part")) << "case " << index;
      ASSERT_EQ(captions.size(), 1u) << "case " << index;
      EXPECT_EQ(captions[0], u"Error");
    }
    // The old file may change only in the case that names it as the target.
    EXPECT_EQ(ReadText(folder->Root() + "/out/existing.opml"), c.target == std::string("out/existing.opml") ? data : "old");
    if (!c.dataList) {
      // The list is removed before closing the descriptor gives up the lock, so the next process
      // to get it finds no program list, as its own check demands.
      std::filesystem::remove(programList);
      close(guard);
    }
    TearDown();
    SetUp();
    ++index;
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, ChannelCommands, ::testing::ValuesIn(AllLayouts()), LayoutNamer());

}  // namespace
