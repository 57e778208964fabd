// The headline list's commands inside the running program: counts against the header and Channels.opml, the
// deletes and their refusal during an update, Change Category, properties and the title after the menu.
#include <filesystem>
#include <mutex>
#include <set>

#include "AppScreenTest.h"
#include "CCategoryEditDlg.h"
#include "CNewsListDlg.h"
#include "CNewsListMenuDlg.h"
#include "CTVTFullScreenMenu.h"
#include "CChannelListMenuDlg.h"
#include "COPMLXML.h"
#include "Clock.h"
#include "CUpdateEngine.h"
#include "UpdateFlags.h"
#include "LoopbackHttpServer.h"
#include "TarvelMessages.h"
#include "TempFolder.h"
#include "COptionChannelInfoDlg.h"
#include "CRSSBinFile.h"
#include "CTouchPopupMenu.h"
#include "ChannelCommands.h"
#include "MessageBox.h"
#include "NewsListHooks.h"
#include "NewsListMenu.h"
#include "ReadingScreens.h"
#include "TarvelCommands.h"

namespace fs = std::filesystem;

namespace {

// News: Alpha (1, four articles, three unread) and beta (2); Others before Sport in the file; a Google Reader
// channel with a label.
const char kChannels[] =
    "<?xml version=\"1.0\"?><opml version=\"1.0\"><head><title>Channels</title></head><body>"
    "<outline text=\"Others\">"
    "<outline text=\"Gamma Scores\" xmlUrl=\"http://127.0.0.1/gamma.xml\" uniqueID=\"3\"/></outline>"
    "<outline text=\"News\">"
    "<outline text=\"Alpha Daily\" xmlUrl=\"http://127.0.0.1/alpha.xml\" uniqueID=\"1\" itemCount=\"4\""
    " newItemCount=\"3\"/>"
    "<outline text=\"beta world report\" xmlUrl=\"http://127.0.0.1/beta.xml\" uniqueID=\"2\"/></outline>"
    "<outline text=\"Google Reader\">"
    "<outline text=\"Reader feed\" xmlUrl=\"http://127.0.0.1/reader.xml\" uniqueID=\"5\" label=\"Tech\"/></outline>"
    "<outline text=\"Sport\"/>"
    "</body></opml>";

// Has to match Alpha's xmlUrl in kChannels, because the tests look up the stored attributes by
// this address.
const char kAlpha[] = "http://127.0.0.1/alpha.xml";

struct Article {
  const WCHAR* title;
  const WCHAR* link;
  DWORD readFlag;
  DWORD type;
};

// The error article, three unread (one with its full text) and one read.
const Article kArticles[] = {
    {u"Feed failed: Tap for details.", ErrorArticleLink, ReadFlagUnread, ArticleKindError},
    {u"A", u"http://x/a", ReadFlagUnread, ArticleFlagNone},
    {u"B", u"http://x/b", ReadFlagUnread, ArticleFlagNone},
    {u"C", u"http://x/c", ReadFlagRead, ArticleFlagNone},
    {u"D", u"http://x/d", ReadFlagUnreadFullText, ArticleFlagFullText},
};

// Opens the headline list of channel 1 inside the running program, sends it commands from scripted
// steps and compares what it shows with what is stored. A test writes its files first, then calls
// Start, then hands its steps to InAlphaList.
class HeadlineCommands : public MainProgram {
protected:
  void SetUp() override {
    MainProgram::SetUp();
    InstallChannelScreens();
    InstallReadingScreens();
  }
  // The menu runner and the message box hook are process-wide, and most hooks here capture a
  // test's local variables by reference, so both are cleared before the next test can reach them.
  void TearDown() override {
    SetNewsListMenuRunner(nullptr);
    SetMessageBoxHook(nullptr);
    MainProgram::TearDown();
  }
  // Writes five articles although kChannels gives Alpha an itemCount of 4: the error article is
  // stored but not counted. A failed save ends just this helper, not the test that called it.
  void WriteAlpha() {
    fs::create_directories(folder->Data("Ch001"));
    CRSSBinFile file(0);
    file.Open(folder->DataPhone("Ch001/Ch001.bin"), 0, 0);
    for (const Article& a : kArticles)
      file.AddPendingItem(a.title, a.link, u"", u"2026-01-01 08:00:00", a.readFlag, a.type, u"text", u"");
    ASSERT_EQ(file.SaveBufToFile(), 1);
  }
  // The headline list while it shows (a dialog it ran may have left another window in front).
  CNewsListDlg* List() const {
    // The handle outlives the window, so it is tested before use; the cast then gives null if the
    // window is not a headline list.
    if (!shown || !::IsWindow(shown) || !::IsWindowVisible(shown)) return nullptr;
    return dynamic_cast<CNewsListDlg*>(CWnd::FromHandlePermanent(shown));
  }
  int AlphaRow() const {
    // Looks for the channel number, which stays the same when the channel is renamed; -1 means the
    // row is gone.
    for (int i = 0; i < Channels()->count; ++i)
      if (Channels()->Row(i)->channel == 1) return i;
    return -1;
  }
  // Opens Alpha's headline list by a tap, then the steps run while it shows; a list still open is closed after.
  void InAlphaList(std::vector<ScreenDriver::Step> inside) {
    // The rows are sorted by name: Alpha Daily is the first.
    std::vector<ScreenDriver::Step> steps{ScreenDriver::Advance(300),
                                          ScreenDriver::Call([&] { ASSERT_EQ(AlphaRow(), 0); })};
    POINT tap = RowPoint(0);
    for (auto& step : ScreenDriver::Tap(tap.x, tap.y)) steps.push_back(step);
    steps.push_back(ScreenDriver::Advance(400));
    steps.push_back(ScreenDriver::Call([&] {
      // The list is in front at this moment. Its handle is kept because later steps open other
      // windows over it.
      shown = GetForegroundWindow();
      ASSERT_NE(List(), nullptr);
    }));
    for (auto& step : inside) steps.push_back(step);
    steps.push_back(ScreenDriver::Advance(300));
    // Does nothing when a step has already made the list close, as deleting the channel does.
    steps.push_back(ScreenDriver::Call([&] {
      if (List()) List()->PostMessage(WM_CLOSE, 0, 0);
    }));
    steps.push_back(ScreenDriver::Advance(300));
    Run(steps);
    // Makes List() answer null again until the next list is opened.
    shown = nullptr;
  }
  static void Select(CNewsListDlg* list, const WCHAR* link) {
    // Cleared first, so a link that is not in the list leaves no row selected instead of the
    // former one.
    list->m_pList->selected = -1;
    for (int i = 0; i < list->m_pList->count; ++i)
      if (list->m_pList->Row(i)->link == link) list->m_pList->selected = i;
  }
  // Puts unread before total, the same order as StoredCounts, so the two strings can be compared:
  // 3 unread of 4 gives 3/4.
  std::string Counts(CNewsListDlg* list) {
    int total = 0, unread = 0;
    list->GetCounts(nullptr, &total, &unread);
    return std::to_string(unread) + "/" + std::to_string(total);
  }
  std::string StoredCounts() {
    return StoredAttribute(kAlpha, "newItemCount") + "/" + StoredAttribute(kAlpha, "itemCount");
  }
  HWND shown = nullptr;
  // A missing folder gives an empty set, just as an empty one does.
  std::set<std::string> AlphaFiles() {
    std::set<std::string> names;
    if (fs::exists(folder->Data("Ch001")))
      for (const auto& entry : fs::directory_iterator(folder->Data("Ch001"))) names.insert(entry.path().filename());
    return names;
  }
};

// Runs one list through a chain of actions, so each row's expected counts build on the rows before
// it. The header follows an opened article at once, while the stored counts catch up with the next
// command or when the list closes.
TEST_P(HeadlineCommands, CountsFollowTheHeaderAndTheChannelList) {
  WriteChannels(kChannels);
  WriteAlpha();
  Start();
  int questions = 0;
  SetMessageBoxHook([&](const MessageBoxCall&) {
    ++questions;
    return IDYES;
  });
  // Open stands for a tap on a row; the others are sent as menu commands. A failure message shows
  // the action as its number, with Open as 0.
  enum Action { Open, Read, Unread, Delete, AllRead, AllUnread };
  struct {
    Action action;
    const WCHAR* link;
    const char* header;  // unread/total
    const char* stored;  // newItemCount/itemCount in Channels.opml
  } cases[] = {
      {Open, u"http://x/a", "2/4", "3/4"},           // opening writes nothing yet
      {Open, u"http://x/a", "2/4", "3/4"},           // read twice, counted once
      {Unread, u"http://x/a", "3/4", "3/4"},
      {Read, ErrorArticleLink, "3/4", "3/4"},        // the error article never counts
      {Unread, ErrorArticleLink, "3/4", "3/4"},
      {Read, u"http://x/c", "3/4", "3/4"},           // already read
      {Delete, u"http://x/b", "2/3", "2/3"},         // unread
      {Delete, u"http://x/c", "2/2", "2/2"},         // read
      {Delete, ErrorArticleLink, "2/2", "2/2"},
      {AllRead, nullptr, "0/2", "0/2"},
      {Read, u"http://x/a", "0/2", "0/2"},           // never below 0
      {AllUnread, nullptr, "2/2", "2/2"},
      {Unread, u"http://x/d", "2/2", "2/2"},         // never above the total
      {Open, u"http://x/a", "1/2", "2/2"},           // the list's copy follows the marks
  };
  std::vector<ScreenDriver::Step> steps;
  // The steps run later, inside InAlphaList, when this loop is over, so the case is copied into
  // its step.
  for (const auto& c : cases)
    steps.push_back(ScreenDriver::Call([&, c] {
      CNewsListDlg* list = List();
      ASSERT_NE(list, nullptr);
      // The two whole-list actions carry no link and leave the selection as it is.
      if (c.link) Select(list, c.link);
      switch (c.action) {
        case Open:  // what a tap does before the reader shows
          // Select must have found the link, since the selected row is used without a test.
          list->m_pList->Row(list->m_pList->selected)->read = 1;
          list->BuildArticleRecord(c.link, u"");
          break;
        case Read: list->SendMessage(WM_COMMAND, ID_LIST_MARK_READ, 0); break;
        case Unread: list->SendMessage(WM_COMMAND, ID_LIST_MARK_UNREAD, 0); break;
        case Delete: list->SendMessage(WM_COMMAND, ID_LIST_DELETE_ARTICLE, 0); break;
        case AllRead: list->SendMessage(WM_COMMAND, ID_LIST_MARK_ALL_READ, 0); break;
        case AllUnread: list->SendMessage(WM_COMMAND, ID_LIST_MARK_ALL_UNREAD, 0); break;
      }
      std::string where = "after " + std::to_string(static_cast<int>(c.action)) + " " + (c.link ? Narrow(c.link) : "");
      EXPECT_EQ(Counts(list), c.header) << where;
      EXPECT_EQ(StoredCounts(), c.stored) << where;
    }));
  // The rows below a deleted one closed the gap; the file keeps the full-text half of the flags.
  steps.push_back(ScreenDriver::Call([&] {
    CNewsListDlg* list = List();
    ASSERT_EQ(list->m_pList->count, 2);
    // Each row's top must equal its index times the row height, so after three deletes the two
    // that are left stand at 0 and one pitch.
    for (int i = 0; i < list->m_pList->count; ++i) EXPECT_EQ(list->m_pList->Row(i)->top, i * list->m_pList->Pitch());
    CRSSBinFile file(0);
    file.Open(list->ArticleFilePath(), 0, 1);
    ASSERT_TRUE(file.FindItem(u"http://x/d", u""));
    // Marking everything read and then unread has passed over this article, and it must still be
    // known as one with its full text.
    EXPECT_EQ(file.ReadFlag, static_cast<DWORD>(ReadFlagUnreadFullText));
    EXPECT_FALSE(file.FindItem(u"http://x/b", u""));
    SaveScreen("headline-counts");
  }));
  InAlphaList(steps);
  // One question for each of the three deletes; marking articles, even the whole list, asks
  // nothing.
  EXPECT_EQ(questions, 3);
  // The list's counts when it closed reach the row and Channels.opml.
  EXPECT_EQ(StoredCounts(), "1/2");
  EXPECT_EQ(Channels()->Row(AlphaRow())->newItemCount, 1);
  EXPECT_EQ(Channels()->Row(AlphaRow())->itemCount, 2);
}

// The question comes before the selection is looked at: a Yes with no row selected removes
// nothing, and the list keeps its five rows, the error article among them, and its counts of 3/4.
TEST_P(HeadlineCommands, DeleteArticleWithoutASelectedRowOnlyAsks) {
  WriteChannels(kChannels);
  WriteAlpha();
  Start();
  std::vector<std::string> asked;
  SetMessageBoxHook([&](const MessageBoxCall& call) {
    asked.push_back(Narrow(CString(call.text.c_str())));
    return IDYES;
  });
  InAlphaList({ScreenDriver::Call([&] {
    List()->m_pList->selected = -1;
    List()->SendMessage(WM_COMMAND, ID_LIST_DELETE_ARTICLE, 0);
    EXPECT_EQ(List()->m_pList->count, 5);
    EXPECT_EQ(Counts(List()), "3/4");
  })});
  EXPECT_EQ(asked, std::vector<std::string>{"Are you sure you want to delete this item?"});
}

// Goes through both delete commands with a Yes, a No, an update already running and an update that
// starts while the question is open. The first alone may delete; the other three must leave the
// files and the stored channel as they were.
TEST_P(HeadlineCommands, DeletesAskAndAreRefusedWhileAnUpdateRuns) {
  struct {
    UINT command;
    int answer;
    // updating sets the flag before the command is sent, updateMeanwhile from within the message
    // box.
    bool updating, updateMeanwhile;
    bool deleted;
  } cases[] = {
      {ID_LIST_DELETE_ALL_ITEMS, IDYES, false, false, true},  {ID_LIST_DELETE_ALL_ITEMS, IDNO, false, false, false},
      {ID_LIST_DELETE_ALL_ITEMS, IDYES, true, false, false},  {ID_LIST_DELETE_ALL_ITEMS, IDYES, false, true, false},
      {ID_LIST_DELETE_CHANNEL, IDYES, false, false, true},    {ID_LIST_DELETE_CHANNEL, IDNO, false, false, false},
      {ID_LIST_DELETE_CHANNEL, IDYES, true, false, false},    {ID_LIST_DELETE_CHANNEL, IDYES, false, true, false},
  };
  // Includes notes.txt, a file that does not belong to the channel and must survive both deletes.
  const std::set<std::string> all = {"Ch001.bin", "Ch001.xml", "Ch001.tpl", "Ch001-Fav.ico", "Ch001-Logo.img",
                                     "Ch001_1.htm", "Ch001_1.bmp", "notes.txt"};
  int index = 0;
  for (const auto& c : cases) {
    std::string where = "case " + std::to_string(index++);
    WriteChannels(kChannels);
    WriteAlpha();
    for (const std::string& name : all)
      if (name != "Ch001.bin") WriteText(folder->Data("Ch001/" + name), "x");
    Start();
    std::vector<std::string> boxes;
    SetMessageBoxHook([&](const MessageBoxCall& call) {
      boxes.push_back(Narrow(CString(call.text.c_str())));
      // Raises the flag while the question is still open, so a command that tested it only
      // beforehand would go on to delete.
      if (c.updateMeanwhile) View()->m_bDownloading = 1;
      // Only the question gets the case's answer; the refusal has nothing but OK.
      return (call.type & MB_YESNO) == MB_YESNO ? c.answer : IDOK;
    });
    bool listClosed = false;
    InAlphaList({ScreenDriver::Call([&] {
                   // Opened during the update: the list's own flag says nothing of it.
                   if (c.updating) View()->m_bDownloading = 1;
                   EXPECT_EQ(List()->m_bDownloading, 0);
                   List()->SendMessage(WM_COMMAND, c.command, 0);
                   // Lowered again so that the remaining steps, and the closing of the list, run
                   // as they do without an update.
                   View()->m_bDownloading = 0;
                 }),
                 ScreenDriver::Advance(300), ScreenDriver::Call([&] {
                   CNewsListDlg* list = List();
                   // Read in a later step, because the list needs time to close after the command
                   // has returned.
                   listClosed = list == nullptr;
                   if (c.command == ID_LIST_DELETE_ALL_ITEMS && c.deleted) {
                     ASSERT_NE(list, nullptr);
                     EXPECT_EQ(Counts(list), "0/0");
                     EXPECT_EQ(list->m_pList->count, 0);
                     SaveScreen("headline-deleted-all");
                   }
                 })});
    std::vector<std::string> expectedBoxes;
    const char* question = c.command == ID_LIST_DELETE_ALL_ITEMS ? "Are you sure you want to delete all these items?"
                                                                   : "Are you sure you want to delete this channel?";
    const char* refusal = "The data cannot be deleted while channels are updated.";
    // A running update is refused without a question; one that begins during the question is
    // refused after the Yes; otherwise the question is the only box.
    if (c.updating) expectedBoxes = {refusal};
    else if (c.updateMeanwhile) expectedBoxes = {question, refusal};
    else expectedBoxes = {question};
    EXPECT_EQ(boxes, expectedBoxes) << where;
    std::set<std::string> left = AlphaFiles();
    if (!c.deleted) {
      EXPECT_EQ(left, all) << where;
      EXPECT_EQ(StoredAttribute(kAlpha, "uniqueID"), "1") << where;
    } else if (c.command == ID_LIST_DELETE_ALL_ITEMS) {
      // Deleting the articles takes the article file, the xml and the numbered page and picture,
      // but leaves the template, icon and logo, which belong to the channel itself.
      EXPECT_EQ(left, (std::set<std::string>{"Ch001.tpl", "Ch001-Fav.ico", "Ch001-Logo.img", "notes.txt"})) << where;
      EXPECT_EQ(StoredCounts(), "0/0") << where;
      EXPECT_EQ(Channels()->Row(AlphaRow())->itemCount, 0) << where;
    } else {
      // Store, address set, row and files gone; the list closed by itself.
      EXPECT_TRUE(listClosed) << where;
      EXPECT_EQ(StoredAttribute(kAlpha, "uniqueID"), "(no channel)") << where;
      // The address must leave this set together with the stored entry.
      EXPECT_EQ(View()->m_feedUrls.count(CString(kAlpha)), 0u) << where;
      EXPECT_EQ(AlphaRow(), -1) << where;
      // The folder stays here only for the sake of notes.txt.
      EXPECT_EQ(left, std::set<std::string>{"notes.txt"}) << where;
      EXPECT_EQ(Rows().find("Alpha"), std::string::npos) << Rows();
      // The rows below the deleted channel must move up and leave no gap.
      for (int i = 0; i < Channels()->count; ++i) EXPECT_EQ(Channels()->Row(i)->top, i * Channels()->Pitch());
    }
    // Ends the program and starts over with a fresh folder for the next case. The last SetUp is
    // matched by the TearDown that the test framework calls itself.
    TearDown();
    SetUp();
  }
}

// Null when some other window is in front.
CCategoryEditDlg* Editor() { return dynamic_cast<CCategoryEditDlg*>(CWnd::FromHandlePermanent(GetForegroundWindow())); }

TEST_P(HeadlineCommands, ChangeCategoryOffersNoReaderNamesKeepsOthersLastAndReloads) {
  WriteChannels(kChannels);
  WriteAlpha();
  Start();
  std::string rows;
  // Posted, not sent: the command shows a modal dialog, and a sent message would hold up this step
  // until that dialog closed.
  InAlphaList({ScreenDriver::Call([&] { List()->PostMessage(WM_COMMAND, ID_LIST_CHANGE_CATEGORY, 0); }),
               ScreenDriver::Advance(300), ScreenDriver::Call([&] {
                 CCategoryEditDlg* editor = Editor();
                 ASSERT_NE(editor, nullptr);
                 for (int i = 0; i < editor->m_list.GetItemCount(); ++i)
                   rows += (i ? "|" : "") + Narrow(editor->m_list.GetItemText(i, 0));
                 SaveScreen("headline-change-category");
                 // Row 1 is Sport in the expected order of News, Sport, Others.
                 editor->m_list.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
                 ::SendMessage(editor->m_hWnd, WM_COMMAND, IDOK, 0);
               }),
               ScreenDriver::Advance(800), ScreenDriver::Call([&] {
                 ASSERT_NE(List(), nullptr);
                 // Reloaded while the list shows: the row knows its new category.
                 ASSERT_GE(AlphaRow(), 0);
                 EXPECT_EQ(Narrow(Channels()->Row(AlphaRow())->category), "Sport");
               })});
  // The file's order is Others, News, Google Reader, Sport: the reader category is left out and
  // Others moves to the end.
  EXPECT_EQ(rows, "News|Sport|Others");
  std::string opml = ReadText(folder->Data("Channels.opml"));
  size_t sport = opml.find("text=\"Sport\"");
  ASSERT_NE(sport, std::string::npos);
  // Sport is the last category in kChannels, so an address that comes after it lies inside it;
  // before the change Alpha stood further up, under News.
  EXPECT_GT(opml.find("alpha.xml"), sport);
}

// Covers two things in one run: the properties show the stored address and title, and after the
// menu the list takes its title from the channel list again.
TEST_P(HeadlineCommands, PropertiesShowTheChannelAndTheMenuReadsTheTitleAgain) {
  WriteChannels(kChannels);
  WriteAlpha();
  Start();
  std::string url, title, header;
  // A menu that renames the channel in Channels.opml, as the properties can.
  SetNewsListMenuRunner([](CNewsListDlg* list) {
    // The lambda can capture nothing, because the runner is a plain function pointer, so it finds
    // the store through the list's parent.
    auto* screen = dynamic_cast<CChannelListDlg*>(list->m_pParent);
    screen->m_pStore->SetChannelAttribute(list->m_strFeedUrl, u"text", u"Alpha Renamed");
    return 1;
  });
  InAlphaList({ScreenDriver::Call([&] { List()->PostMessage(WM_COMMAND, ID_LIST_PROPERTIES, 0); }),
               ScreenDriver::Advance(300), ScreenDriver::Call([&] {
                 // The touch layout shows the sheet, the soft keys the dialog.
                 CWnd* top = CWnd::FromHandlePermanent(GetForegroundWindow());
                 auto* sheet = dynamic_cast<COptionChannelInfoDlg*>(top);
                 auto* info = dynamic_cast<COptionChannelInfoMainDialog*>(top);
                 // The layout decides which of the two windows must appear, so the other kind
                 // counts as a failure too.
                 ASSERT_TRUE(layout.touch ? sheet != nullptr : info != nullptr);
                 url = Narrow(sheet ? sheet->m_pageTitle.URL : info->URL);
                 title = Narrow(sheet ? sheet->m_pageTitle.Title : info->Title);
                 if (sheet) EXPECT_EQ(sheet->m_pageDetails.m_nChannel, 1);
                 SaveScreen("headline-properties");
                 ::SendMessage(top->m_hWnd, WM_COMMAND, IDCANCEL, 0);
               }),
               ScreenDriver::Advance(300), ScreenDriver::Call([&] {
                 ASSERT_NE(List(), nullptr);
                 List()->SetTimer(5, 5, nullptr);
               }),
               ScreenDriver::Advance(300), ScreenDriver::Call([&] { header = Narrow(List()->m_strTitle); })});
  EXPECT_EQ(url, kAlpha);
  EXPECT_EQ(title, "Alpha Daily");
  EXPECT_EQ(header, "Alpha Renamed");
}

// Null unless the touch menu is the front window, which the tests also use to see that it has
// closed.
CNewsListMenuDlg* TouchMenu() {
  return dynamic_cast<CNewsListMenuDlg*>(CWnd::FromHandlePermanent(GetForegroundWindow()));
}

// Runs the menu row as the keys do: selection, then Enter.
void ChooseInMenu(CNewsListMenuDlg* menu, int id) {
  menu->CurrentMenu()->SelectById(id, true);
  // The key is handed straight to PreTranslateMessage instead of passing through the message
  // queue.
  MSG enter{menu->GetSafeHwnd(), WM_KEYDOWN, VK_RETURN, 0};
  menu->PreTranslateMessage(&enter);
}

// The channel is deleted from the menu, which lies over the list, so two windows have to close one
// after the other without either being closed by the test.
TEST_P(HeadlineCommands, TouchMenuDeletesTheChannelThenMenuAndListClose) {
  if (!layout.touch) GTEST_SKIP() << "the menu belongs to the touch layout";
  WriteChannels(kChannels);
  WriteAlpha();
  Start();
  // The fixture's SetUp does not call this; the two tests that use the real menu do so themselves.
  InstallMenuScreens();
  SetMessageBoxHook([](const MessageBoxCall&) { return IDYES; });
  bool sawMenu = false;
  InAlphaList({ScreenDriver::Call([&] { List()->SetTimer(5, 5, nullptr); }), ScreenDriver::Advance(200),
               ScreenDriver::Call([&] {
                 CNewsListMenuDlg* menu = TouchMenu();
                 ASSERT_NE(menu, nullptr);
                 sawMenu = true;
                 // Row 3 of the menu deletes the channel.
                 ChooseInMenu(menu, 3);
               }),
               ScreenDriver::Advance(300), ScreenDriver::Call([&] {
                 EXPECT_EQ(TouchMenu(), nullptr);
                 EXPECT_EQ(List(), nullptr);
               })});
  // Confirms that the step really got as far as the menu, since a failed ASSERT inside a step ends
  // only that step.
  EXPECT_TRUE(sawMenu);
  EXPECT_EQ(StoredAttribute(kAlpha, "uniqueID"), "(no channel)");
  EXPECT_EQ(View()->m_feedUrls.count(CString(kAlpha)), 0u);
  EXPECT_EQ(AlphaRow(), -1);
  // Only the article file was written here, so unlike the case with notes.txt the emptied folder
  // goes as well.
  EXPECT_FALSE(fs::exists(folder->Data("Ch001")));
}

TEST_P(HeadlineCommands, TouchMenuPropertiesReachTheListAndTheTitleIsReadAgain) {
  if (!layout.touch) GTEST_SKIP() << "the menu belongs to the touch layout";
  WriteChannels(kChannels);
  WriteAlpha();
  Start();
  InstallMenuScreens();
  std::string url, title, header;
  InAlphaList({ScreenDriver::Call([&] { List()->SetTimer(5, 5, nullptr); }), ScreenDriver::Advance(200),
               ScreenDriver::Call([&] {
                 CNewsListMenuDlg* menu = TouchMenu();
                 ASSERT_NE(menu, nullptr);
                 // Row 5 of the menu opens the properties.
                 ChooseInMenu(menu, 5);
               }),
               ScreenDriver::Advance(300), ScreenDriver::Call([&] {
                 auto* sheet = dynamic_cast<COptionChannelInfoDlg*>(CWnd::FromHandlePermanent(GetForegroundWindow()));
                 ASSERT_NE(sheet, nullptr);
                 // Read before the rename below, so these are the values the sheet was opened
                 // with.
                 url = Narrow(sheet->m_pageTitle.URL);
                 title = Narrow(sheet->m_pageTitle.Title);
                 // Renamed meanwhile, as the sheet's title page can.
                 Screen()->m_pStore->SetChannelAttribute(CString(kAlpha), u"text", u"Alpha Renamed");
                 ::SendMessage(sheet->m_hWnd, WM_COMMAND, IDCANCEL, 0);
               }),
               ScreenDriver::Advance(300), ScreenDriver::Call([&] {
                 // The menu has closed by itself once the sheet is gone, while the list stays
                 // open.
                 EXPECT_EQ(TouchMenu(), nullptr);
                 ASSERT_NE(List(), nullptr);
                 header = Narrow(List()->m_strTitle);
                 // Asks for a repaint, so that the screenshot taken after the next wait shows the
                 // new title.
                 List()->Invalidate();
               }),
               ScreenDriver::Advance(100),
               ScreenDriver::Call([&] { SaveScreen("headline-title-read-again"); })});
  EXPECT_EQ(url, kAlpha);
  EXPECT_EQ(title, "Alpha Daily");
  EXPECT_EQ(header, "Alpha Renamed");
}

// Feeds over loopback; a held path answers only when the client goes away.
class Feeds {
public:
  Feeds() {
    server.Start([this](const HttpTestRequest& request) {
      HttpTestResponse response;
      // Guards held, which a test may extend while requests come in. The delay is merely noted in
      // the response, so the lock is free again before the waiting starts.
      std::lock_guard<std::mutex> guard(lock);
      if (held.count(request.path)) response.delayMilliseconds = 60000;
      // The one item is named after the path: /alpha gives the title /alpha and a link ending in
      // /alpha/1.
      response.body = "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>T</title><item><title>" +
                      request.path + "</title><link>http://127.0.0.1:1" + request.path + "/1</link></item>"
                      "</channel></rss>";
      return response;
    });
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(server.Port()) + path; }
  int Count(const std::string& path) {
    int n = 0;
    // Adds 1 for each request whose path matches exactly, so 0 means the feed was not asked for.
    for (const HttpTestRequest& request : server.Requests()) n += request.path == path;
    return n;
  }
  std::string Paths() {
    std::string out;
    for (const HttpTestRequest& request : server.Requests()) out += request.path + " ";
    return out;
  }
  void Hold(const std::string& path) {
    std::lock_guard<std::mutex> guard(lock);
    held.insert(path);
  }
  // Alpha (1) and beta (2) in one category.
  std::string Channels() const {
    // Built on request rather than kept as a constant like kChannels, because the addresses
    // contain the server's port.
    return "<?xml version=\"1.0\"?><opml version=\"1.0\"><head><title>Channels</title></head><body>"
           "<outline text=\"News\">"
           "<outline text=\"Alpha Daily\" xmlUrl=\"" + Url("/alpha") + "\" uniqueID=\"1\"/>"
           "<outline text=\"beta world report\" xmlUrl=\"" + Url("/beta") + "\" uniqueID=\"2\"/>"
           "</outline></body></opml>";
  }

private:
  std::mutex lock;
  std::set<std::string> held;
  // Declared last and so destroyed first, while the lock and the set its handler uses still exist.
  LoopbackHttpServer server;
};

// Adds feeds that really answer and a scripted connection, so the tests can count which channels a
// refresh asks for.
class HeadlineRefresh : public HeadlineCommands {
protected:
  void SetUp() override {
    HeadlineCommands::SetUp();
    // Written after the base SetUp. Full text and pictures are off, which leaves the feeds
    // themselves as the requests to count.
    AppTestFolder::SetSettingNumber(u"DownloadFulltext", 0);
    AppTestFolder::SetSettingNumber(u"DownloadImage", 0);
    AppTestFolder::SetSettingNumber(u"UseFreeConnections", 0);
    // The variable belongs to the process and would otherwise carry one test's connection script
    // into the next.
    unsetenv("TARVEL_CONNMGR_STATE");
    g_bDownloadAborted = 0;
  }
  void TearDown() override {
    unsetenv("TARVEL_CONNMGR_STATE");
    HeadlineCommands::TearDown();
    g_bDownloadAborted = 0;  // the program's flag outlives it
  }
  void ScriptConnection(const std::string& script) {
    // The file has to be there before the variable points to it.
    WriteText(connection.File("connmgr"), script);
    setenv("TARVEL_CONNMGR_STATE", connection.File("connmgr").c_str(), 1);
  }
  // Waits on the real clock (the update thread's) until the update has ended.
  ScreenDriver::Step UpdateEnded() {
    return Until([this] {
      CUpdateEngine* engine = View()->Engine();
      // Both have to be over, the download and the headline phase, before the counts can be relied
      // on.
      return !engine->IsDownloading() && !engine->IsHeadlinePhase();
    }, "update ends");
  }
  // The update's threads wait on the program's clock: it goes on while the step waits.
  ScreenDriver::Step Until(std::function<bool()> done, const std::string& what) {
    // The condition is copied into the step, which runs after this call has returned. An unmet
    // condition moves the clock on by 20 and lets the step be tried again; the text names what was
    // being waited for.
    return ScreenDriver::Step{0, [done] {
      if (done()) return true;
      PlatformClock::Advance(20);
      return false;
    }, what};
  }
  // The list's own Refresh: the touch tool bar's middle button, the command in the soft-key layout.
  void RefreshFromList() {
    if (layout.touch) {
      RECT client;
      List()->GetClientRect(&client);
      // The middle of the bar, half its height above the lower edge: with a client area of 240 by
      // 320 and a bar of 40 this is 120, 300.
      LPARAM at = MAKELPARAM((client.left + client.right) / 2, client.bottom - List()->BarHeight() / 2);
      List()->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
      List()->SendMessage(WM_LBUTTONUP, 0, at);
    } else {
      List()->SendMessage(WM_COMMAND, ID_LIST_REFRESH, 0);
    }
  }
  Feeds feeds;
  TempFolder connection{"tarvel-list-connmgr"};
};

// Answering No must leave the engine as it was before: not loading, not waiting, and with no
// single channel chosen, which is -1.
TEST_P(HeadlineRefresh, DeclinedThenTheMainRefreshUpdatesEveryChannel) {
  WriteChannels(feeds.Channels());
  Start();
  ScriptConnection("probe none\n");
  // SetUp turns this off; with it on and no connection in the script, the refresh asks first.
  AppTestFolder::SetSettingNumber(u"UseFreeConnections", 1);
  SetMessageBoxHook([](const MessageBoxCall&) { return IDNO; });
  InAlphaList({ScreenDriver::Call([&] {
    RefreshFromList();
    EXPECT_FALSE(View()->Engine()->IsDownloading());
    EXPECT_FALSE(View()->Engine()->IsWaitingForConnection());
    EXPECT_EQ(View()->Engine()->GetSingleChannel(), -1);
  })});
  // Connection script and hook are both taken away, so the second refresh runs without a question.
  unsetenv("TARVEL_CONNMGR_STATE");
  SetMessageBoxHook(nullptr);
  // Had the engine kept Alpha as its single channel, this refresh would ask for Alpha alone and
  // the count for beta would be 0.
  Run({ScreenDriver::Call([&] { View()->SendMessage(WM_COMMAND, ID_REFRESH, 0); }), UpdateEnded()});
  EXPECT_EQ(feeds.Count("/alpha"), 1);
  EXPECT_EQ(feeds.Count("/beta"), 1);
}

// While an update runs, the list's refresh stops it instead of starting one for this channel. Both
// feeds are held, so the update cannot finish by itself before the button is pressed.
TEST_P(HeadlineRefresh, DuringAnUpdateItCancels) {
  feeds.Hold("/alpha");
  feeds.Hold("/beta");
  WriteChannels(feeds.Channels());
  Start();
  // Started from the channel list's view, so the update covers every channel and the engine's
  // single channel is -1 from the beginning.
  InAlphaList({ScreenDriver::Call([&] { View()->SendMessage(WM_COMMAND, ID_REFRESH, 0); }),
               Until([&] { return List()->m_bDownloading == 1; }, "the update has started"),
               Until([&] { return feeds.Count("/alpha") == 1; }, "the first feed is asked for"),
               ScreenDriver::Advance(100), ScreenDriver::Call([&] {
                 EXPECT_EQ(List()->m_bDownloading, 1);
                 RefreshFromList();
                 // Still -1: pressing refresh during the update must not pick out this channel for
                 // a later one.
                 EXPECT_EQ(View()->Engine()->GetSingleChannel(), -1);
               }),
               UpdateEnded(), ScreenDriver::Advance(600), ScreenDriver::Call([&] {
                 // The list keeps its own flag beside the view's, and both have to be lowered when
                 // the cancelled update ends.
                 EXPECT_EQ(List()->m_bDownloading, 0);
                 EXPECT_EQ(View()->m_bDownloading, 0);
               })});
  // The held feed was the last one asked for.
  EXPECT_EQ(feeds.Count("/beta"), 0);
}

// The chosen channel has to survive the time between the press and the connection coming up, and
// must be forgotten once its update is done.
TEST_P(HeadlineRefresh, ThroughAConnectionWaitItUpdatesThisChannelAlone) {
  WriteChannels(feeds.Channels());
  Start();
  // No connection now; the one started comes up a little later.
  ScriptConnection("probe none\nstatus 200 16\n");
  InAlphaList({ScreenDriver::Call([&] {
                 RefreshFromList();
                 EXPECT_TRUE(View()->Engine()->IsWaitingForConnection());
                 // This is Alpha's position in the list, not its uniqueID, which is 1.
                 EXPECT_EQ(View()->Engine()->GetSingleChannel(), 0);
               }),
               Until([&] { return View()->Engine()->IsDownloading() != 0; }, "the connection is up"),
               UpdateEnded(), ScreenDriver::Advance(600)});
  EXPECT_EQ(feeds.Count("/alpha"), 1);
  EXPECT_EQ(feeds.Count("/beta"), 0);
  EXPECT_EQ(View()->Engine()->GetSingleChannel(), -1);
}

// Runs the refresh tests in every layout. The tests of HeadlineCommands are not repeated here,
// since they are registered under their own fixture's name.
INSTANTIATE_TEST_SUITE_P(Layouts, HeadlineRefresh, ::testing::ValuesIn(AllLayouts()), LayoutNamer());

INSTANTIATE_TEST_SUITE_P(Layouts, HeadlineCommands, ::testing::ValuesIn(AllLayouts()), LayoutNamer());

}  // namespace
