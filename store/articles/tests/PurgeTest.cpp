/*
 * Checks how the article file is cut down to its article limit. Most tests write records straight
 * to disk, open a CRSSBinFile with its date index, purge, and then read the live articles back
 * from the file, so the result on disk counts and not just the object's memory. The index decides
 * the order of deletion, and ArticlesNumber decides how many stay. Further tests cover the limit
 * during AddChannelItem, the page files that go with an article, and a limit that cannot be read
 * from the settings.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "ArticleTestSupport.h"
#include "CRSSBinFile.h"

namespace {

// Builds dates that sort as text in the order of n for the counts used here. n = 59 gives
// 2024-01-02 00:59:00, and n = 599 gives 2024-01-15 09:59:00.
std::string DateOf(int n) {
  char text[32];
  snprintf(text, sizeof(text), "2024-%02d-%02d %02d:%02d:00", 1 + n / 1000 % 12, 1 + n / 40 % 25, n / 60 % 24, n % 60);
  return text;
}

class PurgeTest : public ArticleFileTest {
protected:

  // Articles "a<n>" dated in the order of n, written in a shuffled order.
  std::vector<ArticleRecord> Dated(int count) {
    std::vector<int> order(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) order[static_cast<size_t>(i)] = i;
    // The fixed seed gives the same order at every run, so a failure can be repeated.
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    std::vector<ArticleRecord> records;
    for (int n : order) {
      std::string link = "http://a/" + std::to_string(n);
      records.push_back(Article("t", link.c_str(), DateOf(n).c_str()));
    }
    return records;
  }

  int Purge(int articlesNumber, int oldestOnly = 0) {
    CRSSBinFile file(1);
    // Replaces the limit the constructor set up. The file is then opened with its date index,
    // without which DeleteOldest removes nothing.
    file.ArticlesNumber = articlesNumber;
    file.Open(path, 1, 1);
    return file.DeleteOldest(oldestOnly);
  }
};

std::vector<CString> Sorted(std::vector<CString> links) {
  std::sort(links.begin(), links.end());
  return links;
}

// The newest are the highest numbers: count 20 and keep 5 give 15 to 19. Both sides of a
// comparison are sorted as text, where "10" comes before "9". keep must not exceed count, or the
// numbers start below zero.
std::vector<CString> NewestLinks(int count, int keep) {
  std::vector<CString> links;
  for (int n = count - keep; n < count; ++n) links.push_back(CString(("http://a/" + std::to_string(n)).c_str()));
  return Sorted(links);
}

// Limits of 0 and -3 still keep one article, so a limit below 1 works like 1, and a limit above
// the count removes nothing.
TEST_F(PurgeTest, KeepsExactlyTheNewestArticles) {
  struct Case {
    int count;
    int limit;
    int kept;
  } cases[] = {{600, 100, 100}, {600, 500, 500}, {120, 500, 120}, {30, 0, 1}, {30, -3, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " articles, limit " << c.limit);
    WriteRecords(native, Dated(c.count));
    // DeleteOldest answers whether it deleted, not how many: going from 600 to 100 also returns 1.
    EXPECT_EQ(c.count > c.kept ? 1 : 0, Purge(c.limit));
    EXPECT_EQ(NewestLinks(c.count, c.kept), Sorted(LinksOf(ReadAllLive(path))));
  }
}

TEST_F(PurgeTest, SecondPurgeDeletesNothingMore) {
  WriteRecords(native, Dated(20));
  CRSSBinFile file(1);
  file.ArticlesNumber = 5;
  file.Open(path, 1, 1);
  EXPECT_EQ(20, file.GetDateIndexCount());
  EXPECT_EQ(1, file.DeleteOldest(0));
  // The index shrinks together with the file, so the second call on the same object sees 5
  // articles and stops.
  EXPECT_EQ(5, file.GetDateIndexCount());
  EXPECT_EQ(0, file.DeleteOldest(0));
  EXPECT_EQ(NewestLinks(20, 5), Sorted(LinksOf(ReadAllLive(path))));
}

TEST_F(PurgeTest, OldestOnlyDeletesOne) {
  WriteRecords(native, Dated(10));
  // Ten articles are five over the limit, yet with oldestOnly set just the oldest one goes.
  EXPECT_EQ(1, Purge(5, 1));
  std::vector<CString> links = LinksOf(ReadAllLive(path));
  EXPECT_EQ(9u, links.size());
  EXPECT_EQ(links.end(), std::find(links.begin(), links.end(), CString(u"http://a/0")));
  // Nine articles at a limit of 9 are not over it, so even the single deletion is not made.
  EXPECT_EQ(0, Purge(9, 1));
}

// Undated articles, and those whose date or link is too long for the index, go first; the error article stays
// and is not counted.
TEST_F(PurgeTest, UnindexableArticlesCountAsOldest) {
  // Nine characters of prefix and 260 more make a link of 269.
  std::string longLink = "http://a/" + std::string(260, 'x');
  WriteRecords(native, {
                           Article("error", "http://127.0.0.1/lasterror", "", 0, ArticleKindError),
                           Article("t", "http://a/new1", "2024-05-01 00:00:00"),
                           Article("t", "http://a/undated", ""),
                           Article("t", "http://a/new2", "2024-05-02 00:00:00"),
                           Article("t", "http://a/longdate", "2024-05-03 00:00:00 and some more text"),
                           Article("t", longLink.c_str(), "2024-05-04 00:00:00"),
                           Article("t", "http://a/old", "2020-01-01 00:00:00"),
                       });
  // Six articles count, so three must go. They are the undated one, the one with the long date and
  // the one with the long link, although the last two carry the newest dates.
  EXPECT_EQ(1, Purge(3));
  EXPECT_EQ((std::vector<CString>{u"http://127.0.0.1/lasterror", u"http://a/new1", u"http://a/new2", u"http://a/old"}),
            LinksOf(ReadAllLive(path)));
  EXPECT_EQ(1, Purge(1));
  EXPECT_EQ((std::vector<CString>{u"http://127.0.0.1/lasterror", u"http://a/new2"}), LinksOf(ReadAllLive(path)));
}

TEST_F(PurgeTest, EqualDatesGoInFileOrder) {
  WriteRecords(native, {Article("t", "http://a/first", "2024-01-01 00:00:00"),
                        Article("t", "http://a/second", "2024-01-01 00:00:00"),
                        Article("t", "http://a/third", "2024-01-01 00:00:00")});
  // One of three equal dates has to go, and it is the one that stands first in the file.
  EXPECT_EQ(1, Purge(2));
  EXPECT_EQ((std::vector<CString>{u"http://a/second", u"http://a/third"}), LinksOf(ReadAllLive(path)));
}

TEST_F(PurgeTest, WithoutIndexNothingIsPurged) {
  WriteRecords(native, Dated(10));
  CRSSBinFile file(1);
  file.ArticlesNumber = 2;
  // The second argument 0 opens the file without the date index. Ten articles then exceed the
  // limit of 2 and still nothing is deleted.
  file.Open(path, 0, 1);
  EXPECT_EQ(0, file.DeleteOldest(0));
  EXPECT_EQ(10u, ReadAllLive(path).size());
}

TEST_F(PurgeTest, IndexOrderAndLastRecordCurrent) {
  WriteRecords(native, {Article("t", "http://a/b", "2024-01-02 00:00:00"), Article("t", "http://a/u", ""),
                        Article("t", "http://a/a", "2024-01-01 00:00:00"),
                        Article("gone", "http://a/g", "2023-01-01 00:00:00", 0, ArticleTypeDeleted)});
  CRSSBinFile file(1);
  file.Open(path, 1, 0);
  // The deleted record is not indexed, which leaves three of four.
  ASSERT_EQ(3, file.GetDateIndexCount());
  EXPECT_EQ(CString(u"http://a/u"), file.GetDateIndexLink(0));
  EXPECT_EQ(CString(u"http://a/a"), file.GetDateIndexLink(1));
  EXPECT_EQ(CString(u"http://a/b"), file.GetDateIndexLink(2));
  // Positions count from 0 in file order: b is 0, u is 1, a is 2. The deleted record after them
  // does not become the current one.
  EXPECT_EQ(2, file.currentRecord);
  EXPECT_EQ(CString(u"http://a/a"), file.link);
  EXPECT_EQ(1, file.AddToDateIndex(u"2024-01-01 00:00:00", u"http://a/c"));
  // An equal date goes in behind the one already there, so c follows a.
  EXPECT_EQ(CString(u"http://a/c"), file.GetDateIndexLink(2));
  EXPECT_EQ(0, file.AddToDateIndex(u"", u"http://a/v"));
  // A new undated article goes behind the undated u but ahead of all dated ones.
  EXPECT_EQ(CString(u"http://a/v"), file.GetDateIndexLink(1));
}

TEST_F(PurgeTest, AddChannelItemKeepsTheLimit) {
  WriteRecords(native, Dated(3));
  CRSSBinFile file(1);
  file.ArticlesNumber = 3;
  file.Open(path, 1, 1);
  for (int n = 3; n < 6; ++n) {
    std::string link = "http://a/" + std::to_string(n);
    ASSERT_EQ(1, file.AddChannelItem(u"t", CString(link.c_str()), u"", CString(DateOf(n).c_str()), 0, 0, u"", u""));
    // Each addition to a full file pushes out the oldest: after n = 3 the articles 1, 2 and 3
    // remain.
    EXPECT_EQ(NewestLinks(n + 1, 3), Sorted(LinksOf(ReadAllLive(path))));
  }
  // The error article is neither indexed nor counted.
  ASSERT_EQ(1, file.AddChannelItem(u"e", ErrorArticleLink, u"", u"", 0, ArticleKindError, u"", u""));
  EXPECT_EQ(4u, ReadAllLive(path).size());
}

TEST_F(PurgeTest, PurgedArticlesTakeTheirPagesAlong) {
  WriteRecords(native, {Article("t", "http://a/old", "2020-01-01 00:00:00", 0, 3, "", "Ch101-1-001.htm"),
                        Article("t", "http://a/new", "2024-01-01 00:00:00", 0, 3, "", "Ch101-1-002.htm")});
  // The first three names share the stem of the old article's page and go with it. The fourth
  // belongs to the article that stays.
  for (const char* name : {"Ch101-1-001.htm", "Ch101-1-001.bmp", "Ch101-1-001-01.jpg", "Ch101-1-002.htm"})
    TouchNative(folder.Native(name));
  EXPECT_EQ(1, Purge(1));
  EXPECT_FALSE(ExistsNative(folder.Native("Ch101-1-001.htm")));
  EXPECT_FALSE(ExistsNative(folder.Native("Ch101-1-001.bmp")));
  EXPECT_FALSE(ExistsNative(folder.Native("Ch101-1-001-01.jpg")));
  EXPECT_TRUE(ExistsNative(folder.Native("Ch101-1-002.htm")));
  EXPECT_TRUE(ExistsNative(native));
}

TEST_F(PurgeTest, SettingsThatCannotBeReadPurgeNothing) {
  // Stores a real limit first, so that the settings file exists and can be renamed below.
  SetSettingDword(u"ArticlesNumber", 500);
  std::vector<ArticleRecord> records = Dated(120);
  records.push_back(Article("t", "http://a/paged", "2000-01-01 00:00:00", 0, 3, "", "Ch101-1-001.htm"));
  WriteRecords(native, records);
  TouchNative(folder.Native("Ch101-1-001.htm"));
  // The hive is there but cannot be read (its name is taken by a folder): the 500 is not known.
  std::string hive = std::string(getenv("TARVEL_CONFIG_HOME")) + "/tarvel/HKCU.reg";
  std::filesystem::rename(hive, hive + ".aside");
  std::filesystem::create_directory(hive);
  {
    CRSSBinFile file(1);
    EXPECT_EQ(CRSSBinFile::ArticlesNumberUnknown, file.ArticlesNumber);
    file.Open(path, 1, 1);
    // With the limit unknown nothing may be deleted, neither by a direct purge nor by the addition
    // that follows.
    EXPECT_EQ(0, file.DeleteOldest(0));
    EXPECT_EQ(1, file.AddChannelItem(u"t", u"http://a/added", u"", u"2030-01-01 00:00:00", 0, 0, u"", u""));
  }
  std::filesystem::remove(hive);
  std::filesystem::rename(hive + ".aside", hive);
  // 120 dated articles, the paged one and the added one make 122.
  EXPECT_EQ(122u, ReadAllLive(path).size());
  EXPECT_TRUE(ExistsNative(folder.Native("Ch101-1-001.htm")));
  // Readable again: the limit holds.
  EXPECT_EQ(0, Purge(500));
  DeleteSetting(u"ArticlesNumber");
}

}  // namespace
