#include <gtest/gtest.h>

#include <filesystem>

#include <aygshell.h>

#include "ArticleRecord.h"
#include "CNewsListDlg.h"
#include "CNewsReadDlg.h"
#include "CRSSBinFile.h"
#include "ReaderTesting.h"
#include "RgbaImage.h"
#include "ScreenDriver.h"
#include "ReaderMessages.h"
#include "TouchEdition.h"

namespace {

const int kChannel = 7;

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
  a[5] = {u"Page gone", u"http://x/gone", u"2026-01-01 04:00:00", ReadFlagUnreadFullText, ArticleFlagFullText,
          u"gone description", u"gone.htm"};
  return a;
}

class HeadlineList : public ::testing::Test {
protected:
  void SetUp() override {
    setenv("TARVEL_FONT_FACE", "DejaVu Sans Mono", 1);
    StartImaging();
    // The main window lies below the task bar, as the program's frame does.
    shell::EnsureTaskBar();
    RECT bar{0, 0, 0, 0};
    if (HWND taskBar = shell::TaskBar()) ::GetWindowRect(taskBar, &bar);
    main.CreateEx(0, nullptr, u"Main", WS_POPUP | WS_VISIBLE, 0, bar.bottom, screen.width,
                  screen.height - bar.bottom, nullptr, nullptr);
    app.m_pMainWnd = &main;
  }
  void TearDown() override {
    app.m_pMainWnd = nullptr;
    main.DestroyWindow();
  }
  void Run(CNewsListDlg& dialog, const std::function<void()>& check) {
    driver.Add(ScreenDriver::Advance(200));
    driver.Add(ScreenDriver::Call(check));
    driver.Add(ScreenDriver::Call([&] { dialog.PostMessage(WM_CLOSE, 0, 0); }));
    dialog.DoModal();
    EXPECT_TRUE(driver.Done()) << driver.Failure();
  }
  void Save(const std::string& name) {
    std::string path = std::string(READER_GOLDEN_DIR) + "/" + name + "-" + screen.Name() + ".png";
    std::string message;
    EXPECT_TRUE(ScreenDriver::MatchesGolden(path, &message)) << message;
  }
  ReaderScreen screen = TestScreen();
  ReaderTestApp app;
  ScreenDriver driver{screen.width, screen.height, screen.dpi};
  ReaderData data;
  CWnd main;
};

TEST_F(HeadlineList, LoadsCountsAndOrdersTheRows) {
  data.WriteArticles(kChannel, Fixture());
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
    EXPECT_EQ(Utf8Of(dialog.m_pList->Row(0)->link), Utf8Of(CString(ErrorArticleLink)));
    // Unread before read, newest first.
    EXPECT_EQ(Utf8Of(dialog.m_pList->Row(5)->link), "http://x/read");
    for (int i = 0; i < dialog.m_pList->count; ++i) {
      TouchListItem* row = dialog.m_pList->Row(i);
      if (row->link == u"http://x/one") {
        EXPECT_NE(row->imagePath.Find(u"one.bmp"), -1);
        EXPECT_TRUE(row->pageFile.IsEmpty());
      }
      if (row->link == u"http://x/two") {
        EXPECT_TRUE(row->imagePath.IsEmpty());
        EXPECT_EQ(Utf8Of(row->pageFile), "two.htm");
      }
    }
    EXPECT_EQ(dialog.m_pList->selected, screen.touch ? -1 : 0);
    Save("headline-list");
  });
}

TEST_F(HeadlineList, NoArticleFileShowsNoRows) {
  CNewsListDlg dialog(u"Empty", u"http://x/feed", kChannel, nullptr);
  Run(dialog, [&] {
    int total = -1, unread = -1;
    dialog.GetCounts(nullptr, &total, &unread);
    EXPECT_EQ(total, 0);
    EXPECT_EQ(unread, 0);
    EXPECT_EQ(dialog.m_pList->count, 0);
    EXPECT_EQ(dialog.m_pList->loaded, 1);
  });
}

TEST_F(HeadlineList, OpeningCountsOnceAndFindsTheArticleByItsLink) {
  data.WriteArticles(kChannel, Fixture());
  data.WriteFile(kChannel, "two.htm", "<p>two page \xc3\xa9</p>");
  CNewsListDlg dialog(u"Channel", u"http://x/feed", kChannel, nullptr);
  Run(dialog, [&] {
    int unread = 0;
    ReaderArticle two = dialog.BuildArticleRecord(u"http://x/two", u"Same title");
    dialog.GetCounts(nullptr, nullptr, &unread);
    EXPECT_EQ(unread, 3);
    EXPECT_EQ(two.fullText, 1);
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
    dialog.BuildArticleRecord(ErrorArticleLink, u"Feed failed: Tap for details.");
    dialog.GetCounts(nullptr, nullptr, &unread);
    EXPECT_EQ(unread, 2);
    ReaderArticle gone = dialog.BuildArticleRecord(u"http://x/gone", u"Page gone");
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
    EXPECT_EQ(Utf8Of(dialog.GetNeighbourArticle(1, lastLink, lastLink).link), Utf8Of(firstLink));
    EXPECT_EQ(Utf8Of(dialog.GetNeighbourArticle(-1, firstLink, firstLink).link), Utf8Of(lastLink));
    EXPECT_EQ(Utf8Of(dialog.GetNeighbourArticle(1, u"http://x/none", u"http://x/none").link), Utf8Of(firstLink));
    EXPECT_EQ(Utf8Of(dialog.GetNeighbourArticle(-1, u"http://x/none", u"http://x/none").link), Utf8Of(lastLink));
    EXPECT_EQ(Utf8Of(dialog.GetNeighbourArticle(1, firstLink, firstLink).link),
              Utf8Of(dialog.m_pList->Row(1)->link));
    EXPECT_TRUE(dialog.m_pList->Row(1)->read);
  });
}

TEST_F(HeadlineList, DeletingARowClosesTheGapAndKeepsTheCountsSound) {
  data.WriteArticles(kChannel, Fixture());
  CNewsListDlg dialog(u"Channel", u"http://x/feed", kChannel, nullptr);
  Run(dialog, [&] {
    int total = 0, unread = 0;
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
    int pitch = dialog.m_pList->Pitch();
    for (int i = 0; i < dialog.m_pList->count; ++i) {
      EXPECT_NE(dialog.m_pList->Row(i)->link, CString(u"http://x/early"));
      EXPECT_EQ(dialog.m_pList->Row(i)->top, i * pitch);
    }
    CRSSBinFile file(0);
    file.Open(dialog.ArticleFilePath(), 0, 0);
    EXPECT_EQ(file.FindItem(u"http://x/early", u""), 0);
    dialog.m_nUnread = 0;
    dialog.DeleteArticleOfLink(u"http://x/one");
    dialog.GetCounts(nullptr, nullptr, &unread);
    EXPECT_EQ(unread, 0);
  });
}

class ArticleReader : public HeadlineList {};

TEST_F(ArticleReader, OpensFullScreenInTouchAndStepsAndSizesFonts) {
  data.WriteArticles(kChannel, Fixture());
  ClearSetting(u"FullScreenReading");
  SetSetting(u"HtmlFontSize", 2);
  CNewsListDlg dialog(u"Channel", u"http://x/feed", kChannel, nullptr);
  driver.Add(ScreenDriver::Advance(200));
  CNewsReadDlg* reader = nullptr;
  driver.Add(ScreenDriver::Call([&] {
    ReaderArticle article = dialog.BuildArticleRecord(dialog.m_pList->Row(1)->link, dialog.m_pList->Row(1)->title);
    driver.Add(ScreenDriver::Advance(300));
    driver.Add(ScreenDriver::Call([&] {
      reader = dynamic_cast<CNewsReadDlg*>(CWnd::FromHandlePermanent(GetForegroundWindow()));
      ASSERT_NE(reader, nullptr);
      EXPECT_EQ(reader->m_bFullScreenReading, screen.touch ? 1 : 0);
      EXPECT_EQ(reader->m_bPageBuilt, 1);
      std::string path = std::string(READER_GOLDEN_DIR) + "/reader-page-" + screen.Name() + ".png";
      std::string message;
      EXPECT_TRUE(ScreenDriver::MatchesGolden(path, &message)) << message;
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
      for (int size = 4; size >= 0; --size) {
        reader->SendMessage(WM_COMMAND, commands[size], 0);
        EXPECT_EQ(AfxGetApp()->GetProfileInt(u"Settings", u"HtmlFontSize", -1), static_cast<UINT>(size));
      }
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
