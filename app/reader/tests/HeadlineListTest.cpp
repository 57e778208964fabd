/*
 * Runs the headline list and the article reader as real modal dialogs and checks their rows,
 * counts, stored articles, settings and screen pictures. A test writes articles into a channel's
 * file, queues steps on the driver and then calls DoModal, which blocks while the steps run and
 * returns when one of them closes the dialog. The reader is opened from within such a step, so its
 * own steps have to be queued before its DoModal is called. Touch and soft-key screens share the
 * tests, and expectations branch on screen.touch. The environment, message box hook, reader host
 * and system colours outlive a single dialog, so tests that change them have to think of the tests
 * that follow.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include <aygshell.h>

#include "ArticleRecord.h"
#include "CNewsListDlg.h"
#include "CNewsReadDlg.h"
#include "CDownloadManager.h"
#include "CRSSBinFile.h"
#include "CTVTFullScreenMenu.h"
#include "CTouchPopupMenu.h"
#include "MessageBox.h"
#include "PhoneFolder.h"
#include "ReaderHost.h"
#include "ReadingScreens.h"
#include <htmlctrl.h>
#include "ReaderTesting.h"
#include "RgbaImage.h"
#include "ScreenDriver.h"
#include "ReaderMessages.h"
#include "TouchEdition.h"
#include "WindowSystem.h"

namespace {

// The test that deletes the channel's file by name spells this number out as Ch007.bin, so the two
// must change together.
const int kChannel = 7;

// Six articles, of which the counts see five: the error article gets a row but is left out of both
// total and unread. One of the five is read, so a fresh list reports total 5 and unread 4 over 6
// rows. Many tests rely on these numbers and on the row order, so a changed date or flag here
// shifts expectations throughout.
std::vector<FixtureArticle> Fixture() {
  std::vector<FixtureArticle> a(6);
  a[0] = {u"Old read", u"http://x/read", u"2026-01-01 07:00:00", ReadFlagRead, ArticleFlagNone, u"read text", u""};
  a[1] = {u"Feed failed: Tap for details.", ErrorArticleLink, u"2026-01-01 06:00:00", ReadFlagUnread,
          ArticleKindError, u"why", u""};
  a[2] = {u"Unread early", u"http://x/early", u"2026-01-01 05:00:00", ReadFlagUnread, ArticleFlagNone,
          u"early text", u""};
  a[3] = {u"Same title", u"http://x/one", u"2026-01-01 08:00:00", ReadFlagUnread, ArticleFlagPreview,
          u"one text", u"one.htm"};
  a[4] = {u"Same title", u"http://x/two", u"2026-01-01 08:30:00", ReadFlagUnreadFullText, ArticleFlagFullText,
          u"two text", u"two.htm"};
  // The tests that use this fixture do not write gone.htm, so the full text flag points at a page
  // that is absent. Opening the article has to fall back to the description.
  a[5] = {u"Page gone", u"http://x/gone", u"2026-01-01 04:00:00", ReadFlagUnreadFullText, ArticleFlagFullText,
          u"gone description", u"gone.htm"};
  return a;
}

// Base fixture that owns the screen, the driver, the channel data and a main window. Tests either
// pass one check to Run or queue their own steps when they need to act between several waits.
class HeadlineList : public ::testing::Test {
protected:
  void SetUp() override {
    // The font face is set before anything is drawn, because the golden pictures are compared with
    // what the dialogs draw and another font would change them.
    setenv("TARVEL_FONT_FACE", "DejaVu Sans Mono", 1);
    StartImaging();
    // The main window lies below the task bar, as the program's frame does.
    shell::EnsureTaskBar();
    // The rectangle stays zero if there is no task bar, and the main window then covers the whole
    // screen. With a bar ending at y = 26 on a screen 320 high, the window starts at 26 and is 294
    // high.
    RECT bar{0, 0, 0, 0};
    if (HWND taskBar = shell::TaskBar()) ::GetWindowRect(taskBar, &bar);
    main.CreateEx(0, nullptr, u"Main", WS_POPUP | WS_VISIBLE, 0, bar.bottom, screen.width,
                  screen.height - bar.bottom, nullptr, nullptr);
    app.m_pMainWnd = &main;
  }
  void TearDown() override {
    // The application's pointer is cleared before the window goes, so it does not refer to a
    // destroyed window.
    app.m_pMainWnd = nullptr;
    main.DestroyWindow();
  }
  // Shows the dialog, lets it settle for 200 ms, runs check and closes it. The steps are queued
  // first because DoModal does not return until the dialog ends. Asking the driver whether it is
  // done afterwards catches a dialog that closed early and left the check unrun.
  void Run(CNewsListDlg& dialog, const std::function<void()>& check) {
    driver.Add(ScreenDriver::Advance(200));
    driver.Add(ScreenDriver::Call(check));
    // Closing is a step of its own. A failed ASSERT inside check leaves just that lambda, so the
    // close is still in the queue and the dialog does not depend on check reaching its end.
    driver.Add(ScreenDriver::Call([&] { dialog.PostMessage(WM_CLOSE, 0, 0); }));
    dialog.DoModal();
    EXPECT_TRUE(driver.Done()) << driver.Failure();
  }
  // The screen's name is part of the file name, so each screen layout is compared with its own
  // golden picture.
  void Save(const std::string& name) {
    std::string path = std::string(READER_GOLDEN_DIR) + "/" + name + "-" + screen.Name() + ".png";
    std::string message;
    EXPECT_TRUE(ScreenDriver::MatchesGolden(path, &message)) << message;
  }
  // Members are built in this order: the driver takes its size and dpi from screen, and the
  // configuration home exists before the application and the data and outlives them.
  ReaderScreen screen = TestScreen();
  ScopedConfigHome home;
  ReaderTestApp app;
  ScreenDriver driver{screen.width, screen.height, screen.dpi};
  ReaderData data;
  CWnd main;
};

TEST_F(HeadlineList, LoadsCountsAndOrdersTheRows) {
  data.WriteArticles(kChannel, Fixture());
  // Both articles get both kinds of file, a page and a .bmp. What the rows show must therefore
  // come from the article's flags and not from which files happen to exist.
  data.WriteFile(kChannel, "one.htm", "<p>one page</p>");
  data.WriteFile(kChannel, "one.bmp", "not a picture");
  data.WriteFile(kChannel, "two.htm", "<p>two page</p>");
  data.WriteFile(kChannel, "two.bmp", "not a picture");
  CNewsListDlg dialog(u"Channel & Co", u"http://x/feed", kChannel, nullptr);
  Run(dialog, [&] {
    int channel = 0, total = 0, unread = 0;
    dialog.GetCounts(&channel, &total, &unread);
    EXPECT_EQ(channel, kChannel);
    EXPECT_EQ(total, 5);
    EXPECT_EQ(unread, 4);
    ASSERT_EQ(dialog.m_pList->count, 6);
    // The error article leads the list although its date, 06:00, is older than that of two unread
    // articles, 08:00 and 08:30.
    EXPECT_EQ(Utf8Of(dialog.m_pList->Row(0)->link), Utf8Of(CString(ErrorArticleLink)));
    // Unread before read, newest first.
    EXPECT_EQ(Utf8Of(dialog.m_pList->Row(5)->link), "http://x/read");
    for (int i = 0; i < dialog.m_pList->count; ++i) {
      TouchListItem* row = dialog.m_pList->Row(i);
      if (row->link == u"http://x/one") {
        // With the preview bit alone the row takes the picture, whose name is that of the page
        // with .bmp in place of .htm, and leaves the page name empty. The full text bit alone
        // gives the opposite.
        EXPECT_NE(row->imagePath.Find(u"one.bmp"), -1);
        EXPECT_TRUE(row->pageFile.IsEmpty());
      }
      if (row->link == u"http://x/two") {
        EXPECT_TRUE(row->imagePath.IsEmpty());
        EXPECT_EQ(Utf8Of(row->pageFile), "two.htm");
      }
    }
    // Soft keys need a starting row for the arrow keys, so the first is selected. On a touch
    // screen nothing is selected until the user picks a row.
    EXPECT_EQ(dialog.m_pList->selected, screen.touch ? -1 : 0);
    Save("headline-list");
  });
}

TEST_F(HeadlineList, NoArticleFileShowsNoRows) {
  CNewsListDlg dialog(u"Empty", u"http://x/feed", kChannel, nullptr);
  Run(dialog, [&] {
    // Starting at -1 makes a count that was not written fail the test. The null channel pointer
    // also shows that GetCounts accepts callers who want just some of the values.
    int total = -1, unread = -1;
    dialog.GetCounts(nullptr, &total, &unread);
    EXPECT_EQ(total, 0);
    EXPECT_EQ(unread, 0);
    EXPECT_EQ(dialog.m_pList->count, 0);
    // The list reports itself as loaded even without an article file, which tells an empty channel
    // from a list that has not been filled yet.
    EXPECT_EQ(dialog.m_pList->loaded, 1);
  });
}

TEST_F(HeadlineList, OpeningCountsOnceAndFindsTheArticleByItsLink) {
  data.WriteArticles(kChannel, Fixture());
  data.WriteFile(kChannel, "two.htm", "<p>two page \xc3\xa9</p>");
  CNewsListDlg dialog(u"Channel", u"http://x/feed", kChannel, nullptr);
  Run(dialog, [&] {
    int unread = 0;
    // Building the record is what marks an article read: unread drops from 4 to 3 here. The record
    // still says wasRead 0, since it holds the state from before the opening, and a second build
    // returns 1 and leaves the count at 3.
    ReaderArticle two = dialog.BuildArticleRecord(u"http://x/two", u"Same title");
    dialog.GetCounts(nullptr, nullptr, &unread);
    EXPECT_EQ(unread, 3);
    EXPECT_EQ(two.fullText, 1);
    // The page file is read as UTF-8: the bytes c3 a9 are one character in the record's wide text
    // and come back as the same two bytes.
    EXPECT_EQ(Utf8Of(two.body), "<p>two page \xc3\xa9</p>");
    EXPECT_EQ(Utf8Of(two.date), "2026-01-01 08:30:00");
    EXPECT_EQ(two.wasRead, 0);
    ReaderArticle again = dialog.BuildArticleRecord(u"http://x/two", u"Same title");
    dialog.GetCounts(nullptr, nullptr, &unread);
    EXPECT_EQ(unread, 3);
    EXPECT_EQ(again.wasRead, 1);
    // The other article of the same title keeps its own state.
    ReaderArticle one = dialog.BuildArticleRecord(u"http://x/one", u"Same title");
    EXPECT_EQ(one.wasRead, 0);
    EXPECT_EQ(Utf8Of(one.date), "2026-01-01 08:00:00");
    // Opening the error article leaves unread at 2, the value after the articles two and one were
    // opened, because it was not part of the count.
    dialog.BuildArticleRecord(ErrorArticleLink, u"Feed failed: Tap for details.");
    dialog.GetCounts(nullptr, nullptr, &unread);
    EXPECT_EQ(unread, 2);
    ReaderArticle gone = dialog.BuildArticleRecord(u"http://x/gone", u"Page gone");
    // The record's fullText tells what the body really holds. It is 0 here in spite of the
    // article's flag, as the body is the feed's description.
    EXPECT_EQ(gone.fullText, 0);
    EXPECT_EQ(Utf8Of(gone.body), "gone description");
  });
}

TEST_F(HeadlineList, SteppingWraps) {
  data.WriteArticles(kChannel, Fixture());
  CNewsListDlg dialog(u"Channel", u"http://x/feed", kChannel, nullptr);
  Run(dialog, [&] {
    int last = dialog.m_pList->count - 1;
    CString lastLink = dialog.m_pList->Row(last)->link;
    CString firstLink = dialog.m_pList->Row(0)->link;
    // Stepping forward from the last row gives the first, and stepping back from the first gives
    // the last. A link that is not in the list acts as a position outside it: forward enters at
    // the first row, backward at the last.
    EXPECT_EQ(Utf8Of(dialog.GetNeighbourArticle(1, lastLink, lastLink).link), Utf8Of(firstLink));
    EXPECT_EQ(Utf8Of(dialog.GetNeighbourArticle(-1, firstLink, firstLink).link), Utf8Of(lastLink));
    EXPECT_EQ(Utf8Of(dialog.GetNeighbourArticle(1, u"http://x/none", u"http://x/none").link), Utf8Of(firstLink));
    EXPECT_EQ(Utf8Of(dialog.GetNeighbourArticle(-1, u"http://x/none", u"http://x/none").link), Utf8Of(lastLink));
    EXPECT_EQ(Utf8Of(dialog.GetNeighbourArticle(1, firstLink, firstLink).link),
              Utf8Of(dialog.m_pList->Row(1)->link));
    // A neighbour is opened as well as found, so asking for the row after the first has marked row
    // 1 read.
    EXPECT_TRUE(dialog.m_pList->Row(1)->read);
  });
}

TEST_F(HeadlineList, DeletingARowClosesTheGapAndKeepsTheCountsSound) {
  data.WriteArticles(kChannel, Fixture());
  CNewsListDlg dialog(u"Channel", u"http://x/feed", kChannel, nullptr);
  Run(dialog, [&] {
    int total = 0, unread = 0;
    // Removing the error article takes away a row but changes neither count: rows go from 6 to 5,
    // while total stays 5 and unread 4. Deleting the unread article next lowers all three by one.
    dialog.DeleteArticleOfLink(ErrorArticleLink);
    dialog.GetCounts(nullptr, &total, &unread);
    EXPECT_EQ(total, 5);
    EXPECT_EQ(unread, 4);
    EXPECT_EQ(dialog.m_pList->count, 5);
    dialog.DeleteArticleOfLink(u"http://x/early");
    dialog.GetCounts(nullptr, &total, &unread);
    EXPECT_EQ(total, 4);
    EXPECT_EQ(unread, 3);
    ASSERT_EQ(dialog.m_pList->count, 4);
    // Row positions are stored, so they have to be worked out again after a deletion. With a pitch
    // of 40, the four remaining rows must lie at 0, 40, 80 and 120, without a hole where the
    // removed one was.
    int pitch = dialog.m_pList->Pitch();
    for (int i = 0; i < dialog.m_pList->count; ++i) {
      EXPECT_NE(dialog.m_pList->Row(i)->link, CString(u"http://x/early"));
      EXPECT_EQ(dialog.m_pList->Row(i)->top, i * pitch);
    }
    // The article file is opened separately to show that the deletion reached the disk; otherwise
    // the article would come back at the next load. FindItem gives 0 for a link that it does not
    // find.
    CRSSBinFile file(0);
    file.Open(dialog.ArticleFilePath(), 0, 0);
    EXPECT_EQ(file.FindItem(u"http://x/early", u""), 0);
    // The count is forced to 0 while unread rows remain. Deleting one of those rows must leave it
    // at 0 and not take it to -1.
    dialog.m_nUnread = 0;
    dialog.DeleteArticleOfLink(u"http://x/one");
    dialog.GetCounts(nullptr, nullptr, &unread);
    EXPECT_EQ(unread, 0);
  });
}

class ArticleReader : public HeadlineList {};

TEST_F(ArticleReader, OpensFullScreenInTouchAndStepsAndSizesFonts) {
  data.WriteArticles(kChannel, Fixture());
  // With no stored value the default applies: reading starts in full screen on touch and in the
  // normal view with soft keys.
  ClearSetting(u"FullScreenReading");
  SetSetting(u"HtmlFontSize", 2);
  CNewsListDlg dialog(u"Channel", u"http://x/feed", kChannel, nullptr);
  driver.Add(ScreenDriver::Advance(200));
  CNewsReadDlg* reader = nullptr;
  driver.Add(ScreenDriver::Call([&] {
    ReaderArticle article = dialog.BuildArticleRecord(dialog.m_pList->Row(1)->link, dialog.m_pList->Row(1)->title);
    // These steps are queued before the reader's DoModal further down, which keeps this outer step
    // from returning until the reader has closed. The locals captured by reference, such as reader
    // and article, are therefore still alive when the inner steps run.
    driver.Add(ScreenDriver::Advance(300));
    driver.Add(ScreenDriver::Call([&] {
      // The window is looked up by its handle and cast, so the result is null, and the ASSERT
      // fails, if some other window is in front.
      reader = dynamic_cast<CNewsReadDlg*>(CWnd::FromHandlePermanent(GetForegroundWindow()));
      ASSERT_NE(reader, nullptr);
      EXPECT_EQ(reader->m_bFullScreenReading, screen.touch ? 1 : 0);
      EXPECT_EQ(reader->m_bPageBuilt, 1);
      std::string path = std::string(READER_GOLDEN_DIR) + "/reader-page-" + screen.Name() + ".png";
      std::string message;
      EXPECT_TRUE(ScreenDriver::MatchesGolden(path, &message)) << message;
      // The Home key leaves full screen at once. On touch the view returns to full screen by
      // itself within the 6100 ms waited below, while with soft keys it stays normal.
      reader->SendMessage(WM_READER_NAVIGATE, VK_HOME, 0);
      EXPECT_EQ(reader->m_bFullScreenReading, 0);
    }));
    driver.Add(ScreenDriver::Advance(6100));
    driver.Add(ScreenDriver::Call([&] {
      EXPECT_EQ(reader->m_bFullScreenReading, screen.touch ? 1 : 0);
      CString before = reader->m_article.link;
      reader->SendMessage(WM_READER_NAVIGATE, VK_RIGHT, 0);
      EXPECT_NE(Utf8Of(reader->m_article.link), Utf8Of(before));
      const UINT commands[5] = {ID_FONT_SMALLEST, ID_FONT_SMALLER, ID_FONT_MEDIUM, ID_FONT_LARGER, ID_FONT_LARGEST};
      // The sizes run downwards from 4 although the setting starts at 2, so that each command has
      // to change the stored value. A command without effect would leave the number of the one
      // before it and fail.
      for (int size = 4; size >= 0; --size) {
        reader->SendMessage(WM_COMMAND, commands[size], 0);
        EXPECT_EQ(AfxGetApp()->GetProfileInt(u"Settings", u"HtmlFontSize", -1), static_cast<UINT>(size));
      }
      // A changed channel ends the reader with IDOK, which is the result that the DoModal call
      // below expects.
      reader->SendMessage(WM_CHANNEL_CHANGED, 0, 0);
    }));
    CNewsReadDlg run(article, &dialog);
    EXPECT_EQ(run.DoModal(), IDOK);
  }));
  driver.Add(ScreenDriver::Call([&] { dialog.PostMessage(WM_CLOSE, 0, 0); }));
  dialog.DoModal();
  EXPECT_TRUE(driver.Done()) << driver.Failure();
}

}  // namespace

namespace {

// Runs a reader of the list's row over the loaded list; the steps run while it shows.
class ReaderRun : public HeadlineList {
protected:
  // Queues the opening of one row, shows the list and returns after both dialogs have closed. The
  // callback whileOpen runs as a single step 300 ms after the reader was queued; it must close the
  // reader or queue steps that do so, or DoModal does not return. The optional callback after gets
  // both objects once the reader is closed and before it is destroyed.
  void Open(int row, const std::function<void(CNewsListDlg&)>& whileOpen,
            const std::function<void(CNewsListDlg&, CNewsReadDlg&)>& after = nullptr) {
    data.WriteArticles(kChannel, Fixture());
    driver.Add(ScreenDriver::Advance(200));
    driver.Add(ScreenDriver::Call([&, row] {
      ReaderArticle article =
          list.BuildArticleRecord(list.m_pList->Row(row)->link, list.m_pList->Row(row)->title);
      driver.Add(ScreenDriver::Advance(300));
      driver.Add(ScreenDriver::Call([&] { whileOpen(list); }));
      CNewsReadDlg reader(article, &list);
      result = static_cast<int>(reader.DoModal());
      // The reader just sets a flag when the user confirms a deletion. Its caller removes the row
      // after the reader has closed, and this line plays that part.
      if (reader.m_deleteRequested) list.DeleteArticleOfLink(reader.m_article.link);
      if (after) after(list, reader);
      // The list's close is queued when the reader has already ended, so it cannot reach the list
      // while the reader is still running on top of it.
      driver.Add(ScreenDriver::Call([&] { list.PostMessage(WM_CLOSE, 0, 0); }));
    }));
    list.DoModal();
    EXPECT_TRUE(driver.Done()) << driver.Failure();
  }
  static CNewsReadDlg* Reader() {
    return dynamic_cast<CNewsReadDlg*>(CWnd::FromHandlePermanent(GetForegroundWindow()));
  }
  // The list belongs to the fixture and not to Open, so tests can look at its rows after Open has
  // returned.
  CNewsListDlg list{u"Channel", u"http://x/feed", kChannel, nullptr};
  // Stays -1 if the reader did not run, a value that neither IDOK nor IDCANCEL has.
  int result = -1;
};

TEST_F(ReaderRun, DeleteNoKeepsTheReaderAndYesRemovesTheRow) {
  CString shown;
  Open(2, [&](CNewsListDlg&) {
    CNewsReadDlg* reader = Reader();
    ASSERT_NE(reader, nullptr);
    shown = reader->m_article.link;
    // The hook answers the confirmation in place of a user. SendMessage returns after the command
    // has been handled, so the answer can be switched between the two commands and the hook
    // removed right after the second.
    SetMessageBoxHook([](const MessageBoxCall&) { return IDNO; });
    reader->SendMessage(WM_COMMAND, ID_DELETE_ARTICLE, 0);
    EXPECT_TRUE(reader->IsWindowVisible());
    EXPECT_EQ(reader->m_deleteRequested, 0);
    SetMessageBoxHook([](const MessageBoxCall&) { return IDYES; });
    reader->SendMessage(WM_COMMAND, ID_DELETE_ARTICLE, 0);
    SetMessageBoxHook(nullptr);
  });
  for (int i = 0; i < list.m_pList->count; ++i) EXPECT_NE(Utf8Of(list.m_pList->Row(i)->link), Utf8Of(shown));
  EXPECT_EQ(list.m_pList->count, 5);
}

TEST_F(ReaderRun, KeysOneAndThreeStepLikeTheArrows) {
  Open(1, [&](CNewsListDlg& l) {
    CNewsReadDlg* reader = Reader();
    ASSERT_NE(reader, nullptr);
    CString first = reader->m_article.link;
    // PreTranslateMessage is called directly because a message passed with SendMessage goes
    // straight to the window procedure and would skip it. From row 1 the keys lead to row 2 with
    // 3, back to row 1 with 1 and on to row 0 with the left arrow.
    MSG key{reader->m_pHtml->GetSafeHwnd(), WM_KEYDOWN, '3', 0};
    EXPECT_TRUE(reader->m_pHtml->PreTranslateMessage(&key));
    EXPECT_EQ(Utf8Of(reader->m_article.link), Utf8Of(l.m_pList->Row(2)->link));
    key.wParam = '1';
    EXPECT_TRUE(reader->m_pHtml->PreTranslateMessage(&key));
    EXPECT_EQ(Utf8Of(reader->m_article.link), Utf8Of(first));
    key.wParam = VK_LEFT;
    EXPECT_TRUE(reader->m_pHtml->PreTranslateMessage(&key));
    EXPECT_EQ(Utf8Of(reader->m_article.link), Utf8Of(l.m_pList->Row(0)->link));
    reader->PostMessage(WM_CHANNEL_CHANGED, 0, 0);
  });
  EXPECT_EQ(result, IDOK);
}

TEST_F(ReaderRun, SoftKeyFontChecksFollowTheSize) {
  if (screen.touch) GTEST_SKIP() << "soft keys only";
  Open(1, [&](CNewsListDlg&) {
    CNewsReadDlg* reader = Reader();
    ASSERT_NE(reader, nullptr);
    // The size is changed first and the menu fetched afterwards, so the loop below checks that the
    // mark followed the command: the smallest size is ticked and the other four are not.
    reader->SendMessage(WM_COMMAND, ID_FONT_SMALLEST, 0);
    HMENU popup = reinterpret_cast<HMENU>(::SendMessage(reader->m_hMenuBar, SHCMBM_GETSUBMENU, 0, 32797));
    ASSERT_NE(popup, nullptr);
    const UINT commands[5] = {ID_FONT_SMALLEST, ID_FONT_SMALLER, ID_FONT_MEDIUM, ID_FONT_LARGER, ID_FONT_LARGEST};
    for (UINT command : commands) {
      MENUITEMINFO info{};
      info.cbSize = sizeof info;
      info.fMask = MIIM_STATE;
      GetMenuItemInfo(popup, command, FALSE, &info);
      EXPECT_EQ((info.fState & MFS_CHECKED) != 0, command == ID_FONT_SMALLEST) << command;
    }
    EXPECT_EQ(AfxGetApp()->GetProfileInt(u"Settings", u"HtmlFontSize", -1), 0u);
    reader->PostMessage(WM_CLOSE, 0, 0);
  });
}

TEST_F(ReaderRun, ATappedWebLinkOpensAndClosesTheReader) {
  TempFolder folder{"tarvel-open"};
  std::string record = folder.File("opened.txt");
  std::string script = folder.File("open.sh");
  {
    std::ofstream out(script);
    out << "#!/bin/sh\nprintf '%s' \"$1\" > " << record << "\n";
  }
  std::system(("chmod +x " + script).c_str());
  // Points the program's link opener at the script, which writes its first argument to a file. No
  // browser starts, and the test can read exactly which address was passed on.
  setenv("TARVEL_XDG_OPEN", script.c_str(), 1);
  Open(1, [&](CNewsListDlg&) {
    CNewsReadDlg* reader = Reader();
    ASSERT_NE(reader, nullptr);
    NM_HTMLVIEW notice{};
    notice.hdr.hwndFrom = reader->m_pHtml->CurrentView();
    notice.hdr.code = NM_HOTSPOT;
    // A web address that appears just inside another target does not count as a web link: nothing
    // is opened and the reader stays.
    notice.szTarget = "file:///a?http://x";
    reader->m_pHtml->SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notice));
    EXPECT_TRUE(reader->IsWindowVisible());
    notice.szTarget = "h t t p://x.org/?a=1&b=\"2\"";
    reader->m_pHtml->SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notice));
  });
  unsetenv("TARVEL_XDG_OPEN");
  EXPECT_EQ(result, IDCANCEL);
  std::string opened;
  // The opener runs as a separate process and the shell creates the file before it has content.
  // The loop therefore waits for text and not for the file, up to 500 times 10 ms, or about 5
  // seconds.
  for (int i = 0; i < 500 && opened.empty(); ++i) {
    std::ifstream in(record);
    std::getline(in, opened);
    if (opened.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(opened, "http://x.org/?a=1&b=\"2\"");
}

TEST_F(ReaderRun, MenuChecksTheSizeAndARowSetsIt) {
  SetSetting(u"HtmlFontSize", 4);
  Open(1, [&](CNewsListDlg&) {
    CNewsReadDlg* reader = Reader();
    ASSERT_NE(reader, nullptr);
    driver.Add(ScreenDriver::Advance(50));
    driver.Add(ScreenDriver::Call([&] {
      auto* menu = dynamic_cast<CNewsReadMenuDlg*>(CWnd::FromHandlePermanent(GetForegroundWindow()));
      ASSERT_NE(menu, nullptr);
      std::vector<CTouchMenuItem*> rows(menu->m_pMenu->currentList->items.begin(),
                                        menu->m_pMenu->currentList->items.end());
      ASSERT_EQ(rows.size(), 5u);
      for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(IsImageLoaded(static_cast<CTouchMenuBaseItem*>(rows[i])->icon), i == 4) << i;
      if (!screen.touch) EXPECT_EQ(menu->m_pMenu->ValidSelected(), rows[0]);
      if (screen.touch) {
        // Enter with no row chosen does nothing.
        MSG enter{menu->GetSafeHwnd(), WM_KEYDOWN, VK_RETURN, 0};
        menu->PreTranslateMessage(&enter);
      }
      std::string name = "reader-menu-" + screen.Name();
      std::string message;
      EXPECT_TRUE(ScreenDriver::MatchesGolden(std::string(READER_GOLDEN_DIR) + "/" + name + ".png", &message))
          << message;
      RECT client;
      menu->GetClientRect(&client);
      // The pen goes down in the bar at the bottom corner and is lifted over the second row. A row
      // has to be pressed as well as released, so the size stays 4 and the menu stays open.
      POINT inBar{client.right - 5, client.bottom - 5};
      POINT overRow{client.right / 2, (rows[1]->top + rows[1]->bottom) / 2};
      menu->ClientToScreen(&inBar);
      menu->ClientToScreen(&overRow);
      driver.Add(ScreenDriver::Press(inBar.x, inBar.y));
      driver.Add(ScreenDriver::Move(overRow.x, overRow.y, 30));
      driver.Add(ScreenDriver::Release(overRow.x, overRow.y, 30));
      driver.Add(ScreenDriver::Advance(600));
      // The menu pointer and the point are copied because they are locals of the enclosing step,
      // which has returned by the time this one runs. A reference to them would then be dangling.
      driver.Add(ScreenDriver::Call([&, menu, overRow] {
        EXPECT_EQ(ReaderFontSize(), 4);
        EXPECT_EQ(CWnd::FromHandlePermanent(GetForegroundWindow()), menu);
        driver.Add(ScreenDriver::Tap(overRow.x, overRow.y));
        driver.Add(ScreenDriver::Advance(600));
        driver.Add(ScreenDriver::Call([&] {
          EXPECT_EQ(ReaderFontSize(), 1);
          EXPECT_EQ(AfxGetApp()->GetProfileInt(u"Settings", u"HtmlFontSize", -1), 1u);
          // The reader is looked up again for the same reason: the pointer found at the start
          // belongs to a step that has ended.
          CNewsReadDlg* r = Reader();
          ASSERT_NE(r, nullptr);
          r->PostMessage(WM_CLOSE, 0, 0);
        }));
      }));
    }));
    // The timer brings up the menu after this step has returned. The menu's steps are queued above
    // it and wait 50 ms, well past the timer's 5 ms, so they find the menu in front.
    reader->SetTimer(2, 5, nullptr);
  });
}

}  // namespace

namespace {

TEST_F(HeadlineList, TheChannelListsRunnerGivesBackTheCounts) {
  data.WriteArticles(kChannel, Fixture());
  driver.Add(ScreenDriver::Advance(200));
  driver.Add(ScreenDriver::Call([] {
    auto* list = dynamic_cast<CNewsListDlg*>(CWnd::FromHandlePermanent(GetForegroundWindow()));
    ASSERT_NE(list, nullptr);
    // Reading one article inside the list must show in the result: new items are 3 and not 4,
    // while the item count stays at 5.
    list->BuildArticleRecord(u"http://x/early", u"Unread early");
    list->PostMessage(WM_CLOSE, 0, 0);
  }));
  HeadlineListResult result;
  EXPECT_TRUE(RunHeadlineList(&main, u"Channel", u"http://x/feed", kChannel, &result));
  EXPECT_EQ(result.channel, kChannel);
  EXPECT_EQ(result.itemCount, 5);
  EXPECT_EQ(result.newItemCount, 3);
}

}  // namespace

namespace {

TEST_F(ReaderRun, AFlickOnThePageStepsThroughTheGestureLayer) {
  if (!screen.touch) GTEST_SKIP() << "touch only";
  CString first;
  Open(1, [&](CNewsListDlg&) {
    CNewsReadDlg* reader = Reader();
    ASSERT_NE(reader, nullptr);
    first = reader->m_article.link;
    int y = screen.height / 2;
    // The pen moves from right to left across two thirds of the width, for example from x = 400 to
    // x = 80 on a screen 480 wide. It stays at half height, clear of the edges.
    driver.Add(ScreenDriver::Drag(POINT{screen.width * 5 / 6, y}, POINT{screen.width / 6, y}, 120, 6));
    driver.Add(ScreenDriver::Advance(300));
    driver.Add(ScreenDriver::Call([&] {
      CNewsReadDlg* r = Reader();
      ASSERT_NE(r, nullptr);
      EXPECT_NE(Utf8Of(r->m_article.link), Utf8Of(first));
      r->PostMessage(WM_CLOSE, 0, 0);
    }));
  });
}

}  // namespace

namespace {

// The host's callback captures nothing, so it reaches the test's manager through this pointer. It
// has to be set before a list asks for the manager.
CDownloadManager* g_manager = nullptr;

TEST_F(HeadlineList, PendingFullTextAndTheRefreshButtonFollowTheDownloadManager) {
  data.WriteArticles(kChannel, Fixture());
  CDownloadManager manager;
  g_manager = &manager;
  ReaderHost host;
  host.downloadManager = [] { return g_manager; };
  SetReaderHost(host);
  manager.AddJob(u"http://x/early", u"early.htm", u"", kChannel, nullptr, nullptr);
  CNewsListDlg dialog(u"Channel", u"http://x/feed", kChannel, nullptr);
  Run(dialog, [&] {
    for (int i = 0; i < dialog.m_pList->count; ++i) {
      TouchListItem* row = dialog.m_pList->Row(i);
      // Pending comes from the manager's queue and not from the article file: the one article with
      // a job is marked, and the other five are not.
      EXPECT_EQ(row->pending, row->link == u"http://x/early" ? 1 : 0) << Utf8Of(row->link);
    }
    // A waiting job turns the refresh button into a cancel button on touch. With soft keys the
    // flag stays 0.
    EXPECT_EQ(dialog.m_bShowCancel, screen.touch ? 1 : 0);
  });
  manager.ClearQueue();
  // The manager is a local of this test, so the host and the pointer are reset before it goes out
  // of scope. A later test would otherwise reach a destroyed object.
  SetReaderHost(ReaderHost());
  g_manager = nullptr;
}

TEST_F(HeadlineList, AHighlightChangeRelaysTheList) {
  data.WriteArticles(kChannel, Fixture());
  CNewsListDlg dialog(u"Channel", u"http://x/feed", kChannel, nullptr);
  // Read before the steps run, since one of them changes the colour for the whole process.
  const COLORREF before = GetSysColor(COLOR_HIGHLIGHT);
  driver.Add(ScreenDriver::Advance(200));
  driver.Add(ScreenDriver::SetColor(COLOR_HIGHLIGHT, RGB(160, 20, 20)));
  driver.Add(ScreenDriver::Advance(100));
  driver.Add(ScreenDriver::Call([&] {
    EXPECT_EQ(dialog.m_crHighlight, RGB(160, 20, 20));
    Save("headline-list-red");
    dialog.PostMessage(WM_CLOSE, 0, 0);
  }));
  dialog.DoModal();
  EXPECT_TRUE(driver.Done()) << driver.Failure();
  // System colours are the process's: the later tests see the usual one.
  const int index = COLOR_HIGHLIGHT;
  SetSysColors(1, &index, &before);
}

TEST_F(ReaderRun, ARotationRefitsAndAResizeMovesTheChild) {
  Open(1, [&](CNewsListDlg&) {
    CNewsReadDlg* reader = Reader();
    ASSERT_NE(reader, nullptr);
    driver.Add(ScreenDriver::Rotate());
    driver.Add(ScreenDriver::Advance(300));
    driver.Add(ScreenDriver::Call([&] {
      CNewsReadDlg* r = Reader();
      ASSERT_NE(r, nullptr);
      RECT child;
      r->m_pHtml->GetWindowRect(&child);
      // Borders grow with the resolution in whole pixels: 1 at 96 dpi and 2 at 192. A screen
      // turned to a width of 640 at 192 dpi thus needs a child of 640 + 2 * 2 = 644, which puts
      // both borders outside the visible area.
      int lx = screen.dpi / 96;
      // The child spans the turned screen's width plus its borders.
      EXPECT_EQ(child.right - child.left, GetSystemMetrics(SM_CXSCREEN) + 2 * lx);
      EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), screen.height);
      r->PostMessage(WM_CLOSE, 0, 0);
    }));
    // Queued after the check, this turns the screen back to the orientation that screen.width and
    // screen.height describe.
    driver.Add(ScreenDriver::Rotate());
  });
}

}  // namespace

namespace {

TEST_F(HeadlineList, SoftKeysBottomBandTakesNoPen) {
  if (screen.touch) GTEST_SKIP() << "soft keys only";
  std::vector<FixtureArticle> many;
  for (int i = 0; i < 20; ++i) {
    FixtureArticle a;
    a.title.Format(u"Article %d", i);
    a.link.Format(u"http://x/%d", i);
    a.date.Format(u"2026-01-01 %02d:00:00", i);
    many.push_back(a);
  }
  data.WriteArticles(kChannel, many);
  CNewsListDlg dialog(u"Channel", u"http://x/feed", kChannel, nullptr);
  POINT band{0, 0};
  driver.Add(ScreenDriver::Advance(200));
  driver.Add(ScreenDriver::Call([&] {
    RECT client;
    dialog.GetClientRect(&client);
    // The point lies 3 pixels above the lower edge of the client area, inside the band that
    // ignores the pen.
    band = POINT{client.right / 2, client.bottom - 3};
    dialog.ClientToScreen(&band);
    // The rows have to reach past the bottom edge. With a short list there would be no row under
    // the band, and the tap would do nothing for a reason that proves nothing.
    EXPECT_GT(dialog.m_pList->count * dialog.m_pList->Pitch() + dialog.HeaderHeight(), client.bottom);
    driver.Add(ScreenDriver::Tap(band.x, band.y));
    driver.Add(ScreenDriver::Advance(600));
    driver.Add(ScreenDriver::Call([&] {
      // No reader opened and no row was read.
      EXPECT_EQ(CWnd::FromHandlePermanent(GetForegroundWindow()), &dialog);
      int unread = 0;
      dialog.GetCounts(nullptr, nullptr, &unread);
      EXPECT_EQ(unread, 20);
      dialog.PostMessage(WM_CLOSE, 0, 0);
    }));
  }));
  dialog.DoModal();
  EXPECT_TRUE(driver.Done()) << driver.Failure();
}

}  // namespace

namespace {

// A 24-bit 4 x 3 .bmp.
std::string SmallBitmap() {
  // A row takes 4 * 3 = 12 bytes, already a multiple of 4 as the format demands, so no padding is
  // added. The pixels take 12 * 3 = 36 bytes, and after the 54 bytes of headers the file is 90
  // bytes long.
  const int w = 4, h = 3, stride = 12;
  std::string bits(stride * h, '\x40');
  std::string file = "BM";
  // The values are copied in the machine's own byte order, which matches the format on a
  // little-endian machine.
  auto put32 = [&](uint32_t v) { file.append(reinterpret_cast<const char*>(&v), 4); };
  auto put16 = [&](uint16_t v) { file.append(reinterpret_cast<const char*>(&v), 2); };
  // File header of 14 bytes: the two letters, the total size, a reserved zero and the offset of
  // the pixels. The information header of 40 bytes follows, which together gives the offset 54.
  put32(54 + bits.size()), put32(0), put32(54);
  put32(40), put32(w), put32(h), put16(1), put16(24), put32(0), put32(bits.size()), put32(2835), put32(2835),
      put32(0), put32(0);
  return file + bits;
}

TEST_F(ReaderRun, ErrorArticleTitleAndPictureNamesOfAnOldPage) {
  data.WriteFile(kChannel, "pic.bmp", SmallBitmap());
  std::vector<FixtureArticle> articles = Fixture();
  // Open writes the plain fixture itself, so this test queues the same sequence by hand to store a
  // description with a picture in it.
  articles[2].description = u"<img src=pic.bmp> early";
  data.WriteArticles(kChannel, articles);
  driver.Add(ScreenDriver::Advance(200));
  driver.Add(ScreenDriver::Call([&] {
    // Row 0 is the error article.
    ReaderArticle article = list.BuildArticleRecord(list.m_pList->Row(0)->link, list.m_pList->Row(0)->title);
    driver.Add(ScreenDriver::Advance(300));
    driver.Add(ScreenDriver::Call([&] {
      CNewsReadDlg* reader = Reader();
      ASSERT_NE(reader, nullptr);
      // The reader shows the error title up to the colon. The rest, which asks for a tap, makes
      // sense in the list but not in the opened article.
      EXPECT_EQ(Utf8Of(reader->m_article.title), "Feed failed");
      // Step to the article with the picture: it is registered; the next page drops the name.
      int row = -1;
      for (int i = 0; i < list.m_pList->count; ++i)
        if (list.m_pList->Row(i)->link == u"http://x/early") row = i;
      ASSERT_GT(row, 0);
      // The reader starts on row 0, so as many steps as the row's index lead to the article. The
      // ASSERT above guards against an article that was not found, for which row would be -1 and
      // the loop would not run.
      for (int i = 0; i < row; ++i) reader->NavigateArticle(1);
      driver.Add(ScreenDriver::Advance(300));
      driver.Add(ScreenDriver::Call([&] {
        CNewsReadDlg* r = Reader();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(Utf8Of(r->m_article.link), "http://x/early");
        EXPECT_NE(r->m_pHtml->FindImage(u"newscontent01"), nullptr);
        // The picture is registered under a made-up name, and the page's src is rewritten to it
        // from pic.bmp. Both halves are checked, because a picture whose name the page does not
        // use would not be drawn.
        EXPECT_NE(r->m_article.body.Find(u"src=\"newscontent01\""), -1) << Utf8Of(r->m_article.body);
        r->NavigateArticle(1);
        // Checked without a wait: stepping on drops the old page's pictures at once, so the same
        // name can be given to a picture of the next page.
        EXPECT_EQ(r->m_pHtml->FindImage(u"newscontent01"), nullptr);
        driver.Add(ScreenDriver::Advance(300));
        driver.Add(ScreenDriver::Call([&] { Reader()->PostMessage(WM_CLOSE, 0, 0); }));
      }));
    }));
    CNewsReadDlg reader(article, &list);
    reader.DoModal();
    driver.Add(ScreenDriver::Call([&] { list.PostMessage(WM_CLOSE, 0, 0); }));
  }));
  list.DoModal();
  EXPECT_TRUE(driver.Done()) << driver.Failure();
}

}  // namespace

namespace {

TEST_F(ReaderRun, MenuKeysMoveAndRunTheRowsAndPassTheOthersOn) {
  SetSetting(u"HtmlFontSize", 2);
  Open(1, [&](CNewsListDlg&) {
    CNewsReadDlg* reader = Reader();
    ASSERT_NE(reader, nullptr);
    driver.Add(ScreenDriver::Advance(50));
    driver.Add(ScreenDriver::Call([&] {
      auto* menu = dynamic_cast<CNewsReadMenuDlg*>(CWnd::FromHandlePermanent(GetForegroundWindow()));
      ASSERT_NE(menu, nullptr);
      MSG key{menu->GetSafeHwnd(), WM_KEYDOWN, VK_DOWN, 0};
      EXPECT_TRUE(menu->PreTranslateMessage(&key));
      // Right moves the selection forward like Down. Soft keys go from row 0 to 1, 2 and back to
      // 1; touch goes from none to 0, 1 and back to 0. Enter then stores the row's index as the
      // size, hence 1 and 0 below.
      key.wParam = VK_RIGHT;
      EXPECT_TRUE(menu->PreTranslateMessage(&key));
      key.wParam = VK_UP;
      EXPECT_TRUE(menu->PreTranslateMessage(&key));
      // Soft keys start on the first row, touch on none: the selection is now the second row or the first.
      key.wParam = VK_RETURN;
      EXPECT_TRUE(menu->PreTranslateMessage(&key));
      driver.Add(ScreenDriver::Advance(300));
      driver.Add(ScreenDriver::Call([&] {
        EXPECT_EQ(ReaderFontSize(), screen.touch ? 0 : 1);
        Reader()->PostMessage(WM_CLOSE, 0, 0);
      }));
    }));
    reader->SetTimer(2, 5, nullptr);
  });
}

}  // namespace

namespace {

// Registering the same name again returns the same number, so the test obtains the identifiers
// that the dialog uses without sharing a constant with it.
UINT Registered(const WCHAR* name) { return RegisterWindowMessage(name); }

TEST_F(HeadlineList, DownloadMessagesFollowTheUpdate) {
  std::vector<FixtureArticle> articles = Fixture();
  data.WriteArticles(kChannel, articles);
  CNewsListDlg dialog(u"Channel", u"http://x/feed", kChannel, nullptr);
  // Each message, then what the list shows 100 ms later; a new article is stored before each message.
  struct {
    const WCHAR* message;
    int downloading;
    int rows;
  } cases[] = {
      {u"Tarvel.Download.Start", 1, 6},
      {u"Tarvel.Download.Refresh", 1, 8},             // whichever channel was stored
      {u"Tarvel.Download.Headlines.Finished", 1, 8},  // not handled
      {u"Tarvel.Download.Finished", 0, 10},
  };
  int stored = 0;
  driver.Add(ScreenDriver::Advance(200));
  for (const auto& c : cases) {
    // The case is copied, since the steps run after the loop has ended. The counter is shared by
    // reference, so it goes on from step to step and gives new links; title and link get the same
    // number because it advances after both have used it.
    driver.Add(ScreenDriver::Call([&, c] {
      FixtureArticle added;
      added.title.Format(u"New %d", stored);
      added.link.Format(u"http://x/new%d", stored++);
      added.date = u"2026-01-02 08:00:00";
      articles.push_back(added);
      // WriteArticles adds to an existing file, so just the new article is passed.
      data.WriteArticles(kChannel, {added});
      dialog.SendMessage(Registered(c.message), 0, 0);
    }));
    driver.Add(ScreenDriver::Advance(100));
    driver.Add(ScreenDriver::Call([&, c] {
      std::string what = Utf8Of(CString(c.message));
      EXPECT_EQ(dialog.m_bDownloading, c.downloading) << what;
      EXPECT_EQ(dialog.m_bShowCancel, c.downloading) << what;
      EXPECT_EQ(dialog.m_pList->count, c.rows) << what;
      if (c.downloading) ScreenDriver::SaveScreen("headline-list-updating-" + screen.Name() + ".png");
    }));
  }
  // A changed channel closes the list.
  driver.Add(ScreenDriver::Call([&] { dialog.SendMessage(WM_CHANNEL_CHANGED, kChannel, 0); }));
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(driver.Done()) << driver.Failure();
}

CDownloadManager* g_fullTextManager = nullptr;

// The message names no article, so the list compares its waiting rows with the manager's queue. A
// row whose job is gone is read again from the article file; a row whose job is still queued keeps
// what it has.
TEST_F(HeadlineList, FullTextMessageUpdatesOnlyTheRowsWhosePageCame) {
  // Three articles wait for their pages; two of them come, one with a preview, one without either bit.
  std::vector<FixtureArticle> articles = {
      {u"Both bits", u"http://x/both", u"2026-01-01 08:00:00", ReadFlagUnread, ArticleFlagNone, u"", u""},
      {u"No bits", u"http://x/none", u"2026-01-01 07:00:00", ReadFlagUnread, ArticleFlagNone, u"", u""},
      {u"Still waiting", u"http://x/wait", u"2026-01-01 06:00:00", ReadFlagUnread, ArticleFlagNone, u"", u""},
  };
  data.WriteArticles(kChannel, articles);
  CDownloadManager before, after;
  for (const FixtureArticle& a : articles) before.AddJob(a.link, u"p.htm", u"", kChannel, nullptr, nullptr);
  after.AddJob(u"http://x/wait", u"p.htm", u"", kChannel, nullptr, nullptr);
  g_fullTextManager = &before;
  ReaderHost host;
  host.downloadManager = [] { return g_fullTextManager; };
  SetReaderHost(host);
  CNewsListDlg dialog(u"Channel", u"http://x/feed", kChannel, nullptr);
  Run(dialog, [&] {
    for (int i = 0; i < dialog.m_pList->count; ++i) EXPECT_EQ(dialog.m_pList->Row(i)->pending, 1);
    // The jobs have written their pages into the article file.
    articles[0].type = ArticleFlagPreview | ArticleFlagFullText;
    articles[0].pageFile = u"both.htm";
    articles[1].pageFile = u"none.htm";
    articles[2].type = ArticleFlagPreview | ArticleFlagFullText;
    articles[2].pageFile = u"wait.htm";
    // Writing adds to the file, so the old one is removed first. Otherwise the three articles
    // would be stored a second time next to their earlier versions.
    std::filesystem::remove(data.Linux(dialog.ArticleFilePath()));
    data.WriteArticles(kChannel, articles);
    // Swapping the manager stands for two finished jobs. The third article has its flags and page
    // name in the file as well, so its unchanged row shows that the queue decides and not the
    // stored data.
    g_fullTextManager = &after;
    dialog.SendMessage(Registered(u"Tarvel.Download.Item.Get.Fulltext"), 0, 0);
    struct {
      const char* link;
      int pending;
      const char* image;  // the end of the thumbnail path
      const char* page;
      int fullText;
    } expected[] = {
        {"http://x/both", 0, "both.bmp", "both.htm", 1},
        {"http://x/none", 0, "", "", 0},
        {"http://x/wait", 1, "", "", 0},
    };
    for (const auto& e : expected) {
      TouchListItem* row = nullptr;
      for (int i = 0; i < dialog.m_pList->count; ++i)
        if (Utf8Of(dialog.m_pList->Row(i)->link) == e.link) row = dialog.m_pList->Row(i);
      ASSERT_NE(row, nullptr) << e.link;
      std::string image = Utf8Of(row->imagePath);
      EXPECT_EQ(row->pending, e.pending) << e.link;
      // Compares the end of the path, since the folder in front differs from run to run. The min
      // keeps the start position from going below zero: an empty path gives an empty text that
      // fails the comparison and does not throw.
      EXPECT_EQ(image.substr(image.size() - std::min(image.size(), std::strlen(e.image))), e.image) << e.link;
      // An expected empty ending matches the end of whatever path there is, so emptiness needs a
      // check of its own.
      EXPECT_EQ(image.empty(), std::strlen(e.image) == 0) << e.link;
      EXPECT_EQ(Utf8Of(row->pageFile), e.page) << e.link;
      EXPECT_EQ(row->fullText, e.fullText) << e.link;
    }
  });
  SetReaderHost(ReaderHost());
  g_fullTextManager = nullptr;
  before.ClearQueue();
  after.ClearQueue();
}

TEST_F(HeadlineList, PopupRefreshItemReadsCancelWhileDownloadingTranslated) {
  PhoneFolder program{"tarvel-reader-program"};
  // The language file is UTF-16 with a byte order mark in front. The escape ends at the letter R,
  // which is not a hexadecimal digit, so the mark and the first key stay apart.
  std::u16string lines = u"\xFEFFRefresh=Neu laden\r\nCancel=Abbrechen\r\nMark All As Read=Alle gelesen\r\n";
  std::filesystem::create_directories(program.File("Localization/T"));
  {
    std::ofstream out(program.File("Localization/T/Default.txt"), std::ios::binary);
    // The stream counts bytes and the string counts 16-bit units, hence the factor 2.
    out.write(reinterpret_cast<const char*>(lines.data()), lines.size() * 2);
  }
  SetSetting(u"Root", program.Phone());
  SetSetting(u"Language", CString(u"T"));
  data.WriteArticles(kChannel, Fixture());
  CNewsListDlg dialog(u"Channel", u"http://x/feed", kChannel, nullptr);
  Run(dialog, [&] {
    for (int downloading : {0, 1}) {
      dialog.m_bDownloading = downloading;
      // A new popup is made for each pass, because the dialog replaces the item texts when the
      // menu opens. The second pass must start from the English text again and not from the first
      // translation.
      HMENU popup = CreatePopupMenu();
      AppendMenu(popup, MF_STRING, ID_LIST_MARK_ALL_READ, u"Mark All As Read");
      AppendMenu(popup, MF_STRING, ID_LIST_REFRESH, u"Refresh");
      dialog.SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), 0);
      WCHAR text[64] = {};
      GetMenuString(popup, 0, text, 64, MF_BYPOSITION);
      EXPECT_EQ(Utf8Of(text), "Alle gelesen");
      GetMenuString(popup, 1, text, 64, MF_BYPOSITION);
      // The refresh item is chosen by the download state and then translated, while the first item
      // reads the same in both states.
      EXPECT_EQ(Utf8Of(text), downloading ? "Abbrechen" : "Neu laden");
      DestroyMenu(popup);
    }
    dialog.m_bDownloading = 0;
    // The soft keys' menu holds the list's commands in their order.
    if (!screen.touch) {
      HMENU menu = reinterpret_cast<HMENU>(::SendMessage(dialog.m_hMenuBar, SHCMBM_GETSUBMENU, 0, ID_SOFTKEY_MENU));
      ASSERT_NE(menu, nullptr);
      std::vector<UINT> ids;
      for (int i = 0; i < GetMenuItemCount(menu); ++i) ids.push_back(GetMenuItemID(menu, i));
      // The full sequence is compared, so an entry that was added, dropped or moved fails the
      // test.
      EXPECT_EQ(ids, (std::vector<UINT>{32806, 32808, 0, 32864, 32831, 32832, 0, 32827}));
    }
  });
  ClearSetting(u"Root");
  ClearSetting(u"Language");
}

}  // namespace

namespace {

class ArticleMenu : public HeadlineList {
protected:
  void SetUp() override {
    HeadlineList::SetUp();
    // The real xdg-email with a mailer that records its arguments.
    std::ofstream out(script);
    // The arguments go to a .part file that is renamed at the end. The record thus appears in one
    // step with its full content, and Recorded can take its existence as the sign that it is
    // complete.
    out << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " << record << ".part\nmv " << record
        << ".part " << record << "\n";
    out.close();
    ASSERT_EQ(std::system(("chmod +x " + script).c_str()), 0);
    setenv("MAILER", script.c_str(), 1);
    setenv("XDG_CURRENT_DESKTOP", "", 1);
    unsetenv("TARVEL_XDG_EMAIL");
    // The display's name is kept because tests share one process and the later ones need it back.
    // If there was none, savedDisplay stays empty and TearDown leaves the variable unset.
    if (const char* display = std::getenv("DISPLAY")) savedDisplay = display;
    unsetenv("DISPLAY");
  }
  void TearDown() override {
    unsetenv("MAILER");
    if (!savedDisplay.empty()) setenv("DISPLAY", savedDisplay.c_str(), 1);
    shell::SetGestureAnswer(-1);
    SetMessageBoxHook(nullptr);
    HeadlineList::TearDown();
  }
  // The mail program's arguments once it has run (it runs as a process of its own).
  std::string Recorded() {
    for (int i = 0; i < 500; ++i) {
      std::ifstream in(record);
      if (in) return std::string(std::istreambuf_iterator<char>(in), {});
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "";
  }
  // The folder must stay declared before the two paths, as their initialisers ask it for file
  // names.
  TempFolder mail{"tarvel-list-mail"};
  std::string script = mail.File("mailer.sh"), record = mail.File("mail.txt");
  std::string savedDisplay;
};

TEST_F(ArticleMenu, HoldOnARowOffersItsCommands) {
  SetMessageBoxHook([](const MessageBoxCall&) { return IDYES; });
  struct {
    int choice;  // the row's id, -1: a tap outside the box
    const WCHAR* link;
    int read;  // the row's mark afterwards
    int rows;
    int unread;
    bool mailed;
  } cases[] = {
      {1, u"http://x/early", 0, 6, 4, false},   {-1, u"http://x/early", 0, 6, 4, false},
      {6, u"http://x/early", 1, 6, 3, false},   {7, u"http://x/early", 0, 6, 4, false},
      {8, u"http://x/early", -1, 5, 3, false},  {9, u"http://x/early", 0, 6, 4, true},
  };
  for (const auto& c : cases) {
    std::string where = "choice " + std::to_string(c.choice);
    // Each round starts afresh: an earlier mail must not be taken for this round's, and the
    // article file is removed because writing would add to it.
    std::filesystem::remove(record);
    std::filesystem::remove(data.Linux(data.ChannelFolder(kChannel) + u"\\Ch007.bin"));
    data.WriteArticles(kChannel, Fixture());
    CNewsListDlg dialog(u"Channel", u"http://x/feed", kChannel, nullptr);
    POINT hold{0, 0}, choose{0, 0};
    std::vector<std::string> rows;
    driver.Add(ScreenDriver::Advance(200));
    driver.Add(ScreenDriver::Call([&] {
      int index = -1;
      for (int i = 0; i < dialog.m_pList->count; ++i)
        if (dialog.m_pList->Row(i)->link == c.link) index = i;
      ASSERT_GE(index, 0);
      if (c.choice == 7) {
        // Read first, so that the menu has something to mark unread.
        dialog.m_pList->selected = index;
        dialog.SendMessage(WM_COMMAND, ID_LIST_MARK_READ, 0);
        ASSERT_EQ(dialog.m_pList->Row(index)->read, 1);
      }
      RECT client;
      dialog.GetClientRect(&client);
      int pitch = dialog.m_pList->Pitch();
      // The middle of the row on the screen, counted from below the header. With a header of 30, a
      // pitch of 40 and index 3 it is 30 + 120 + 20 = 170; this holds while the list is not
      // scrolled.
      hold = POINT{client.right / 2, dialog.HeaderHeight() + index * pitch + pitch / 2};
      dialog.ClientToScreen(&hold);
      // Makes the gesture check report a hold, so the coming press opens the menu. The answer is
      // set back once the menu is there, as the next press would otherwise count as a hold too.
      shell::SetGestureAnswer(GN_CONTEXTMENU);
    }));
    // Written as a step with its own lambda because the point is still 0, 0 when the step is
    // queued. The lambda reads it when it runs, after the step before has filled it in; the same
    // goes for choose below.
    driver.Add(ScreenDriver::Step{0, [&] { user::InjectPen(user::Pen::Down, hold.x, hold.y); return true; }, "hold"});
    driver.Add(ScreenDriver::Advance(300));
    driver.Add(ScreenDriver::Call([&] {
      CTouchPopupMenu* menu = dialog.m_pArticleMenu;
      ASSERT_NE(menu, nullptr) << where;
      shell::SetGestureAnswer(0);
      for (CTouchMenuItem* item : menu->rootList.items) {
        rows.push_back(Utf8Of(CString(item->rowText.GetText())) + ":" + std::to_string(item->commandId));
        if (item->commandId == c.choice)
          choose = {(menu->box.left + menu->box.right) / 2,
                    menu->box.top + (item->top + item->bottom) / 2 - menu->scroller.offset};
      }
      if (c.choice < 0) choose = {menu->box.left + 2, menu->box.bottom + 10};
      if (c.choice == 9) ScreenDriver::SaveScreen("headline-article-menu-" + screen.Name() + ".png");
    }));
    // The pen is still down from the hold. Lifting it must leave the menu open, as the choice
    // takes a press and release of its own.
    driver.Add(ScreenDriver::Step{50, [&] { user::InjectPen(user::Pen::Up, hold.x, hold.y); return true; }, "lift"});
    driver.Add(ScreenDriver::Advance(300));
    driver.Add(ScreenDriver::Step{0, [&] { user::InjectPen(user::Pen::Down, choose.x, choose.y); return true; },
                                  "press on the row"});
    driver.Add(ScreenDriver::Step{50, [&] { user::InjectPen(user::Pen::Up, choose.x, choose.y); return true; },
                                  "release"});
    driver.Add(ScreenDriver::Advance(300));
    driver.Add(ScreenDriver::Call([&] {
      EXPECT_EQ(dialog.m_pArticleMenu, nullptr) << where;
      EXPECT_EQ(dialog.m_pList->count, c.rows) << where;
      int read = -1;
      for (int i = 0; i < dialog.m_pList->count; ++i)
        if (dialog.m_pList->Row(i)->link == c.link) read = dialog.m_pList->Row(i)->read;
      EXPECT_EQ(read, c.read) << where;
      int unread = 0;
      dialog.GetCounts(nullptr, nullptr, &unread);
      EXPECT_EQ(unread, c.unread) << where;
      dialog.PostMessage(WM_CLOSE, 0, 0);
    }));
    dialog.DoModal();
    EXPECT_TRUE(driver.Done()) << driver.Failure();
    // Five commands are offered whatever the row's state, so both read marks appear together. The
    // check runs after the dialog has closed, on texts collected while the menu was open.
    std::vector<std::string> expected = {"Cancel:1", "Mark as Read:6", "Mark as Unread:7", "Delete this Article:8",
                                         "Email this Article:9"};
    EXPECT_EQ(rows, expected) << where;
    if (c.mailed) {
      std::string mailto = Recorded();
      EXPECT_NE(mailto.find("mailto:"), std::string::npos) << mailto;
      // The title travels inside the mailto address, so its space arrives as %20.
      EXPECT_NE(mailto.find("Unread%20early"), std::string::npos) << mailto;
      EXPECT_NE(mailto.find("http"), std::string::npos) << mailto;
    } else {
      EXPECT_FALSE(std::filesystem::exists(record)) << where;
    }
  }
}

}  // namespace
