/*
 * Runs whole updates and checks what they leave in the article file. A test puts a feed in the
 * channel folder, a new CRSSXML loads and merges it, and Articles() reads the stored records back.
 * The article file stays between the parsers of one test, so a second update meets the articles of
 * the first; tests that need a clean start remove it. The article limit can be checked as soon as
 * a parser exists, so the setting must be made before constructing it. The clock and the report
 * list are shared by the process and must be reset by the test that uses them.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "FeedTestSupport.h"

using namespace feedtest;

namespace {

// Keys the articles by title so that checks do not depend on their order. Articles with equal
// titles collapse into the last one, so a size taken from this map counts titles, not records.
// Looking up a missing title with [] adds an empty record instead of failing.
std::map<std::string, ArticleRecord> ByTitle(const std::vector<ArticleRecord>& articles) {
  std::map<std::string, ArticleRecord> out;
  for (const ArticleRecord& a : articles) out[Narrow(a.title)] = a;
  return out;
}

// Searching backwards from position 0 can match at the start and nowhere else.
bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

class FeedParser : public ChannelTest {};

}  // namespace

TEST_F(FeedParser, RssLinkComesFromLinkThenPermanentGuidAndRelativeLinksFollowXmlBase) {
  PutFixture("links-rss.xml");
  CRSSXML parser(nullptr, nullptr, nullptr, 1);
  ASSERT_EQ(Update(parser), UpdateChannelDone);
  auto articles = ByTitle(Articles());
  ASSERT_EQ(articles.size(), 5u);
  EXPECT_EQ(Narrow(articles["Link and guid"].link), "http://links.example.com/a");
  EXPECT_EQ(Narrow(articles["Link and guid"].id), "");
  EXPECT_EQ(Narrow(articles["Guid only"].link), "http://links.example.com/b");
  // A guid that is not a permanent link is the item's id, never its address.
  EXPECT_EQ(Narrow(articles["Guid that is no link"].id), "urn:uuid:1b4e28ba-2fa1-11d2-883f-0016d3cca427");
  // An item without an address gets a made-up link that begins with "#", since the link is what
  // identifies a stored article.
  EXPECT_TRUE(StartsWith(Narrow(articles["Guid that is no link"].link), "#"));
  EXPECT_EQ(Narrow(articles["Relative link"].link), "http://base.example.com/p/d?q=1");
  // Never an empty link.
  std::string none = Narrow(articles["Neither link nor guid"].link);
  // A lone "#" would be the same for every such item, so something must follow it.
  EXPECT_TRUE(StartsWith(none, "#") && none.size() > 1) << none;
  // Two made-up links must differ, or the second item would be taken for the first.
  EXPECT_NE(none, Narrow(articles["Guid that is no link"].link));

  // The made-up links identify the same items at the next update.
  CRSSXML again(nullptr, nullptr, nullptr, 1);
  ASSERT_EQ(Update(again), UpdateChannelDone);
  EXPECT_EQ(Articles().size(), 5u);
}

TEST_F(FeedParser, AtomLinkIsTheAlternateOneAndALinkWithoutRelIsAlternate) {
  PutFixture("links-atom.xml");
  CRSSXML parser(nullptr, nullptr, nullptr, 1);
  ASSERT_EQ(Update(parser), UpdateChannelDone);
  auto articles = ByTitle(Articles());
  ASSERT_EQ(articles.size(), 5u);
  EXPECT_EQ(Narrow(articles["Self first"].link), "http://atom.example.com/1");
  // Relative bases are resolved against the bases around them.
  EXPECT_EQ(Narrow(articles["Nested base"].link), "http://atom.example.com/blog/2003/notes/4?a=1");
  EXPECT_EQ(Narrow(articles["Same base again"].link), "http://atom.example.com/other/5");
  EXPECT_EQ(Narrow(articles["No rel"].link), "http://atom.example.com/2");
  // A link marked as related is not the article's address, so the entry keeps its id and gets a
  // made-up link.
  EXPECT_EQ(Narrow(articles["Related only"].id), "urn:x:3");
  EXPECT_TRUE(StartsWith(Narrow(articles["Related only"].link), "#"));
  // The channel link can still be read from the loaded feed after the update.
  EXPECT_EQ(Narrow(parser.GetChannelLink()), "http://atom.example.com/");
}

namespace {

// The description stored for each article of a fixture, by title.
struct Descriptions {
  // Becomes part of the test's name, so it may hold letters, digits and underscores but no spaces.
  const char* name;
  const char* fixture;
  std::vector<std::pair<const char*, const char16_t*>> expected;
};

// ChannelTest supplies the folder and the helpers, the second base supplies GetParam().
class FeedParserDescriptions : public ChannelTest, public ::testing::WithParamInterface<Descriptions> {};

}  // namespace

TEST_P(FeedParserDescriptions, AreTakenFromTheRightElement) {
  PutFixture(GetParam().fixture);
  CRSSXML parser(nullptr, nullptr, nullptr, 1);
  ASSERT_EQ(Update(parser), UpdateChannelDone);
  auto articles = ByTitle(Articles());
  // A title that was not stored yields an empty description and so fails, because no expected text
  // is empty.
  for (const auto& [title, description] : GetParam().expected)
    EXPECT_EQ(Narrow(articles[title].description), Narrow(CString(description))) << title;
}

// The function at the end names each case after its rule, so a failure shows the rule and not an
// index.
INSTANTIATE_TEST_SUITE_P(
    Cases, FeedParserDescriptions,
    ::testing::Values(
        Descriptions{"ContentBeatsDescriptionAndEmptyContentFallsBack",
                     "content-rss.xml",
                     {{"Description first", u"<p>full one</p>"},
                      {"Content first", u"<p>full two</p>"},
                      {"Empty content", u"teaser three"},
                      // Escaped markup stays text; other references are decoded.
                      {"Entities", u"a &lt;b&gt; &#60;i&#x3E; &amp; \u00e9 \u00e9 \u00a0z"}}},
        Descriptions{"AtomContentBeatsSummaryInAnyOrderAndXhtmlIsTakenAsMarkup",
                     "content-atom.xml",
                     {{"Summary first", u"<p>long one</p>"},
                      {"Content first", u"<p>long two</p>"},
                      {"Empty content", u"short three"},
                      {"Xhtml", u"<p class=\"x\">One &lt; two</p><br />"}}}),
    [](const ::testing::TestParamInfo<Descriptions>& info) { return std::string(info.param.name); });

TEST_F(FeedParser, PublishedBeatsUpdatedAndAMissingDateIsNow) {
  FILETIME fixed;
  // The third field is the weekday, so this is 2 January 2026, 03:04:05, the date expected for the
  // item that has none.
  SYSTEMTIME st = {2026, 1, 5, 2, 3, 4, 5, 0};
  SystemTimeToFileTime(&st, &fixed);
  PlatformClock::SetFixed(fixed);
  PutFixture("dates.xml");
  CRSSXML parser(nullptr, nullptr, nullptr, 1);
  int result = Update(parser);
  // The real clock must return before the assertion: a failed ASSERT leaves the function, and
  // later tests would run with the fixed time.
  PlatformClock::UseReal();
  ASSERT_EQ(result, UpdateChannelDone);
  auto articles = ByTitle(Articles());
  EXPECT_EQ(Narrow(articles["Updated before published"].date), "2003-06-10 04:00:00");
  EXPECT_EQ(Narrow(articles["Published before updated"].date), "2003-06-08 04:00:00");
  EXPECT_EQ(Narrow(articles["Updated only"].date), "2003-06-07 04:00:00");
  EXPECT_EQ(Narrow(articles["No date"].date), "2026-01-02 03:04:05");
}

TEST_F(FeedParser, AnItemIsStoredOnceAndAChangedTitleGetsAUniqueFragment) {
  PutFixture("duplicates.xml");
  {
    CRSSXML parser(nullptr, nullptr, nullptr, 1);
    ASSERT_EQ(Update(parser), UpdateChannelDone);
  }
  EXPECT_EQ(Articles().size(), 2u);

  // The same link with new titles: each a new article whose link still leads to the page.
  for (const char* title : {"Renamed", "Renamed again"}) {
    // The same item stands twice in the feed, so one update must also recognise a duplicate that
    // it has only just queued.
    PutFeed(RssFeed({std::string("<title>") + title + "</title><link>http://dup.example.com/1</link>",
                     std::string("<title>") + title + "</title><link>http://dup.example.com/1</link>"}));
    CRSSXML parser(nullptr, nullptr, nullptr, 1);
    ASSERT_EQ(Update(parser), UpdateChannelDone);
  }
  auto articles = ByTitle(Articles());
  // The two articles from the fixture and one for each new title.
  ASSERT_EQ(articles.size(), 4u);
  EXPECT_EQ(Narrow(articles["Same item"].link), "http://dup.example.com/1");
  // The plain link is taken by "Same item", whose title differs, so the new article gets #1. At
  // the next rename #1 is taken too, which gives #2.
  EXPECT_EQ(Narrow(articles["Renamed"].link), "http://dup.example.com/1#1");
  EXPECT_EQ(Narrow(articles["Renamed again"].link), "http://dup.example.com/1#2");

  // Nothing changed: nothing new.
  CRSSXML parser(nullptr, nullptr, nullptr, 1);
  // The feed still gives the plain link, while its article is stored with #2. The duplicate check
  // must therefore find the article under its changed link, or every update would add another.
  ASSERT_EQ(Update(parser), UpdateChannelDone);
  EXPECT_EQ(Articles().size(), 4u);
}

TEST_F(FeedParser, ItemsWithTheSameLinkButOwnIdsKeepUniqueLinks) {
  PutFeed(RssFeed({"<title>A</title><link>http://same.example.com/</link><guid isPermaLink=\"false\">a</guid>",
                   "<title>B</title><link>http://same.example.com/</link><guid isPermaLink=\"false\">b</guid>"}));
  CRSSXML parser(nullptr, nullptr, nullptr, 1);
  ASSERT_EQ(Update(parser), UpdateChannelDone);
  auto articles = ByTitle(Articles());
  ASSERT_EQ(articles.size(), 2u);
  EXPECT_EQ(Narrow(articles["A"].link), "http://same.example.com/");
  // The ids tell the two items apart, but articles are also found by link, so the second link must
  // be made unique.
  EXPECT_EQ(Narrow(articles["B"].link), "http://same.example.com/#1");
}

TEST_F(FeedParser, ReadCategoryMarksNewAndStoredArticlesAndKeepsTheFullTextMark) {
  std::string unread = ReadBytes(FixturePath("read.xml"));
  // Turns the read marks into another label so that the same items first arrive unread. The
  // searched text has 12 characters, and the loop ends because the replacement does not contain
  // it.
  for (size_t at; (at = unread.find("label=\"read\"")) != std::string::npos;) unread.replace(at, 12, "label=\"new\"");
  // The upper-case spelling counts as a read mark as well, so it has to go too.
  for (size_t at; (at = unread.find("label=\"READ\"")) != std::string::npos;) unread.replace(at, 12, "label=\"new\"");
  PutFeed(unread);
  {
    CRSSXML parser(nullptr, nullptr, nullptr, 1);
    ASSERT_EQ(Update(parser), UpdateChannelDone);
    EXPECT_TRUE(parser.readIds.empty());
  }
  // The first article's full text arrives (0 becomes 1).
  {
    CRSSBinFile file(1);
    file.Open(PhonePath(BinFile()), 0, 0);
    // The flag is set through the article's link, which is the key of the record.
    ASSERT_EQ(SetArticleReadFlag(file, u"http://reader.example.com/1", ReadFlagFullTextArrived), 1);
  }
  PutFixture("read.xml");
  CRSSXML parser(nullptr, nullptr, nullptr, 1);
  ASSERT_EQ(Update(parser), UpdateChannelDone);
  auto articles = ByTitle(Articles());
  ASSERT_EQ(articles.size(), 3u);
  // Unread with full text becomes read with full text. A plain ReadFlagRead would lose the fact
  // that the full text is there.
  EXPECT_EQ(articles["Read on the service"].readFlag, ReadFlagReadFullText);
  EXPECT_EQ(articles["Unread"].readFlag, ReadFlagUnread);
  EXPECT_EQ(articles["Read, no link"].readFlag, ReadFlagRead);
  // The ids of items marked read are collected for the caller in feed order; the unread item
  // between them is left out.
  ASSERT_EQ(parser.readIds.size(), 2u);
  EXPECT_EQ(Narrow(parser.readIds[0]), "tag:reader,2005:item/0001");
  EXPECT_EQ(Narrow(parser.readIds[1]), "tag:reader,2005:item/0003");
}

TEST_F(FeedParser, NewItemsMarkedReadAreStoredRead) {
  PutFixture("read.xml");
  CRSSXML parser(nullptr, nullptr, nullptr, 1);
  ASSERT_EQ(Update(parser), UpdateChannelDone);
  auto articles = ByTitle(Articles());
  // Compare the previous test: a new item has no full text mark to keep, so it is stored with the
  // plain read flag.
  EXPECT_EQ(articles["Read on the service"].readFlag, ReadFlagRead);
  EXPECT_EQ(articles["Unread"].readFlag, ReadFlagUnread);
  int total = 0, read = 0;
  EXPECT_EQ(parser.CountArticles(total, read), 1);
  EXPECT_EQ(total, 3);
  EXPECT_EQ(read, 2);
}

TEST_F(FeedParser, OnlyTheFirstArticlesNumberItemsAreLookedAt) {
  std::vector<std::string> items;
  // The minutes run from 10 to 59, so they keep two digits. Item 50 gets 04:10 and item 51 gets
  // 04:11, so the cut after item 50 goes by position in the feed and not by date.
  for (int i = 1; i <= 80; ++i)
    items.push_back("<title>Item " + std::to_string(i) + "</title><link>http://limit.example.com/" +
                    std::to_string(i) + "</link><pubDate>Tue, 10 Jun 2003 04:" + std::to_string(10 + i % 50) +
                    ":00 GMT</pubDate>");
  PutFeed(RssFeed(items));
  SetSetting(u"ArticlesNumber", 50);
  // The second round shows that items beyond the limit do not slip in once the first 50 are
  // stored.
  for (int round = 0; round < 2; ++round) {
    CRSSXML parser(nullptr, nullptr, nullptr, 1);
    EXPECT_EQ(parser.articleLimit, 50);
    ASSERT_EQ(Update(parser), UpdateChannelDone);
    auto articles = ByTitle(Articles());
    EXPECT_EQ(articles.size(), 50u);
    EXPECT_EQ(articles.count("Item 50"), 1u);
    EXPECT_EQ(articles.count("Item 51"), 0u);
  }
}

TEST_F(FeedParser, ArticlesNumberIsKeptWithinOneAndFiveHundred) {
  std::vector<std::string> items;
  // 520 items, more than the highest limit, so that the limit and not the feed decides the count.
  for (int i = 1; i <= 520; ++i)
    items.push_back("<title>N" + std::to_string(i) + "</title><link>http://clamp.example.com/" + std::to_string(i) +
                    "</link>");
  PutFeed(RssFeed(items));
  // Zero is raised to 1 and does not mean "no limit".
  SetSetting(u"ArticlesNumber", 0);
  {
    CRSSXML parser(nullptr, nullptr, nullptr, 1);
    EXPECT_EQ(parser.articleLimit, 1);
    ASSERT_EQ(Update(parser), UpdateChannelDone);
    EXPECT_EQ(Articles().size(), 1u);
  }
  // The single article from the first part would otherwise take part in the second update.
  std::filesystem::remove(BinFile());
  SetSetting(u"ArticlesNumber", 900);
  CRSSXML parser(nullptr, nullptr, nullptr, 1);
  EXPECT_EQ(parser.articleLimit, 500);
  ASSERT_EQ(Update(parser), UpdateChannelDone);
  EXPECT_EQ(Articles().size(), 500u);
  // With 0 as the last constructor argument the limit is 0, whatever the setting says.
  CRSSXML noLimit(nullptr, nullptr, nullptr, 0);
  EXPECT_EQ(noLimit.articleLimit, 0);
}

TEST_F(FeedParser, AnUpdateBeyondTheLimitKeepsTheNewestArticles) {
  // Builds an item whose date follows from its number, so a higher day is a newer article.
  auto item = [](int day) {
    return "<title>Day " + std::to_string(day) + "</title><link>http://trim.example.com/" + std::to_string(day) +
           "</link><pubDate>" + std::to_string(day) + " Jun 2003 04:00:00 GMT</pubDate>";
  };
  SetSetting(u"ArticlesNumber", 3);
  PutFeed(RssFeed({item(1), item(2), item(3)}));
  {
    CRSSXML parser(nullptr, nullptr, nullptr, 1);
    ASSERT_EQ(Update(parser), UpdateChannelDone);
    EXPECT_EQ(Articles().size(), 3u);
  }
  // Three stored articles and two new ones make five, so the update must drop days 1 and 2 to get
  // back to three.
  PutFeed(RssFeed({item(5), item(4)}));
  CRSSXML parser(nullptr, nullptr, nullptr, 1);
  ASSERT_EQ(Update(parser), UpdateChannelDone);
  auto articles = ByTitle(Articles());
  EXPECT_EQ(articles.size(), 3u);
  // Together with the size of 3 this proves that exactly days 3, 4 and 5 remain.
  EXPECT_EQ(articles.count("Day 3") + articles.count("Day 4") + articles.count("Day 5"), 3u);
}

namespace {

// Cancels as soon as the parser reaches the item titled "Three".
int CancelAtThree(void* element) {
  // The parser passes the element it has reached as an untyped pointer. Null and elements other
  // than an item let it carry on.
  auto* e = static_cast<TiXmlElement*>(element);
  if (!e || strcmp(e->Value(), "item") != 0) return 0;
  const TiXmlElement* title = e->FirstChildElement("title");
  // An item may lack a title, and GetText() gives null for an empty one; both must be ruled out
  // before strcmp.
  return title && title->GetText() && strcmp(title->GetText(), "Three") == 0;
}

// Counts the calls of CancelAfterPolls, which has no state of its own. A test must set it to 0
// first.
int g_polls = 0;
// Answers no three times and cancels from the fourth call on.
int CancelAfterPolls(void*) { return ++g_polls > 3; }

}  // namespace

TEST_F(FeedParser, CancelStopsTheUpdateAndKeepsWhatWasQueued) {
  PutFeed(RssFeed({"<title>One</title><link>http://c.example.com/1</link>",
                   "<title>Two</title><link>http://c.example.com/2</link>",
                   "<title>Three</title><link>http://c.example.com/3</link>",
                   "<title>Four</title><link>http://c.example.com/4</link>"}));
  CRSSXML parser(nullptr, CancelAtThree, nullptr, 1);
  // A cancelled update still ends as done: the items before the cancelled one are stored, the rest
  // are not.
  ASSERT_EQ(Update(parser), UpdateChannelDone);
  auto articles = ByTitle(Articles());
  EXPECT_EQ(articles.size(), 2u);
  EXPECT_EQ(articles.count("One"), 1u);
  EXPECT_EQ(articles.count("Two"), 1u);

  // Cancelled inside the first item: that item is not stored.
  std::filesystem::remove(BinFile());
  // The new parser must start with a full allowance of three polls.
  g_polls = 0;
  CRSSXML early(nullptr, CancelAfterPolls, nullptr, 1);
  ASSERT_EQ(Update(early), UpdateChannelDone);
  EXPECT_TRUE(Articles().empty());
}

TEST_F(FeedParser, PageFilesAreNamedAfterTheChannelEvenInDottedFolders) {
  // The folder has a dot in its name, so code that looked for the extension in the whole path
  // could cut it there. The channel must be changed before the feed is written, because the
  // helpers build their paths from it.
  channel = folder / "data.v2" / "Ch100";
  std::filesystem::create_directories(channel);
  PutFeed(RssFeed({"<title>P</title><link>http://p.example.com/</link>"
                   "<description><![CDATA[<img src=\"http://p.example.com/a.jpg\">]]></description>"}));
  CRSSXML parser(nullptr, nullptr, nullptr, 1);
  Load(parser);
  EXPECT_EQ(Narrow(parser.GetBinPath()), Narrow(PhonePath(channel / "Ch100.bin")));
  ASSERT_EQ(parser.UpdateChannel(), UpdateChannelDone);
  auto articles = Articles();
  ASSERT_EQ(articles.size(), 1u);
  std::string page = Narrow(articles[0].pageFileName);
  EXPECT_TRUE(StartsWith(page, "Ch100-")) << page;
  // The last four characters are the extension of the page file.
  EXPECT_EQ(page.substr(page.size() - 4), ".htm");
  ASSERT_EQ(parser.imageJobs.size(), 1u);
  std::string job = Narrow(parser.imageJobs[0]);
  // The bar separates the fields of a job, so this finds a field that begins with the channel's
  // name.
  EXPECT_NE(job.find("|Ch100-"), std::string::npos) << job;
  // A name cut at the wrong dot or backslash would carry part of the folder "data.v2".
  EXPECT_EQ(job.find("data"), std::string::npos) << job;
}

TEST(FeedParserPaths, TheArticleFileSitsBesideTheFeedFile) {
  // The extension and a "~" before it are dropped, in either case, and .bin is added. This touches
  // the last part of the path alone: the folder "x~.xml" stays as it is. A file name without an
  // extension simply gets .bin.
  struct Case {
    const char16_t* feed;
    const char* bin;
  } cases[] = {
      {u"\\data\\ChannelData\\Ch100\\Ch100~.xml", "\\data\\ChannelData\\Ch100\\Ch100.bin"},
      {u"\\data\\ChannelData\\Ch100\\Ch100.xml", "\\data\\ChannelData\\Ch100\\Ch100.bin"},
      {u"\\data.xml\\v1.2\\Ch100\\Ch100~.xml", "\\data.xml\\v1.2\\Ch100\\Ch100.bin"},
      {u"\\x~.xml\\Ch7\\CH007~.XML", "\\x~.xml\\Ch7\\CH007.bin"},
      {u"\\data\\Ch100\\Ch100", "\\data\\Ch100\\Ch100.bin"},
  };
  for (const Case& c : cases) {
    CRSSXML parser(nullptr, nullptr, nullptr, 0);
    parser.SetPath(c.feed, 0);
    EXPECT_EQ(Narrow(parser.GetBinPath()), c.bin) << Narrow(CString(c.feed));
  }
}

TEST_F(FeedParser, AFeedWithoutChannelOrFeedLeavesTheArticleFileAlone) {
  // Well-formed XML that even has an item, but no channel or feed around it.
  PutFeed("<?xml version=\"1.0\"?><html><body><item><title>x</title></item></body></html>");
  CRSSXML parser(nullptr, nullptr, nullptr, 1);
  EXPECT_EQ(Update(parser), UpdateChannelNoFeed);
  EXPECT_FALSE(std::filesystem::exists(BinFile()));
  // A parser that never loaded anything gives the same result as a file that holds no feed.
  CRSSXML empty(nullptr, nullptr, nullptr, 1);
  EXPECT_EQ(empty.UpdateChannel(), UpdateChannelNoFeed);
  // Shows that a getter that finds nothing returns 0 and leaves the caller's string alone.
  CString out = u"kept";
  EXPECT_EQ(empty.GetChannelTitle(out), 0);
  EXPECT_EQ(empty.GetChannelLink(out), 0);
  EXPECT_EQ(empty.GetChannelImageUrl(out), 0);
  EXPECT_EQ(Narrow(out), "kept");
}

TEST_F(FeedParser, ASuccessfulUpdateRemovesTheErrorArticle) {
  CRSSXML writer(nullptr, nullptr, nullptr, 1);
  writer.SetPath(PhonePath(channel / "Ch100.xml"), 0);
  // The stored error article is the starting point: the update below has to remove it.
  ASSERT_EQ(writer.WriteErrorArticle(u"Host not found"), 1);
  ASSERT_EQ(Articles().size(), 1u);
  PutFixture("duplicates.xml");
  CRSSXML parser(nullptr, nullptr, nullptr, 1);
  ASSERT_EQ(Update(parser), UpdateChannelDone);
  for (const ArticleRecord& a : Articles()) EXPECT_NE(Narrow(a.link), Narrow(CString(ErrorArticleLink)));
  // The two articles of the fixture and nothing else.
  EXPECT_EQ(Articles().size(), 2u);
}

TEST_F(FeedParser, AFailedAppendReportsFailureAndLosesNothing) {
  CRSSXML writer(nullptr, nullptr, nullptr, 1);
  writer.SetPath(PhonePath(channel / "Ch100.xml"), 0);
  // Creates the article file, which the exclusive open below needs to exist, and a record whose
  // survival can be checked.
  ASSERT_EQ(writer.WriteErrorArticle(u"Timeout"), 1);
  PutFeed(RssFeed({"<title>A</title><link>http://f.example.com/a</link>"
                   "<description><![CDATA[<img src=\"http://f.example.com/a.jpg\">]]></description>"}));

  // Another holder keeps the article file open exclusively for the whole update.
  HANDLE holder = CreateFile(PhonePath(BinFile()), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  // The handle was opened with share mode 0, so other attempts to open the file fail until it is
  // closed.
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  CRSSXML parser(nullptr, nullptr, nullptr, 1);
  // The result is kept and checked later, so that the handle is closed before any check can end
  // the test. Articles() also needs the file to be free again.
  int result = Update(parser);
  CloseHandle(holder);
  EXPECT_EQ(result, UpdateChannelWriteFailed);
  // The picture belongs to an article that was not stored. Leaving its job out keeps pictures from
  // being fetched for nothing.
  EXPECT_TRUE(parser.imageJobs.empty());
  auto articles = Articles();
  // The error article is still there: it goes only when the new articles have been written.
  ASSERT_EQ(articles.size(), 1u);
  EXPECT_EQ(Narrow(articles[0].link), Narrow(CString(ErrorArticleLink)));

  // The next update finds the article again.
  CRSSXML next(nullptr, nullptr, nullptr, 1);
  ASSERT_EQ(Update(next), UpdateChannelDone);
  // The article was not recorded as seen, so this update queues its picture as if for the first
  // time.
  EXPECT_EQ(next.imageJobs.size(), 1u);
  articles = Articles();
  ASSERT_EQ(articles.size(), 1u);
  EXPECT_EQ(Narrow(articles[0].title), "A");
}

TEST_F(FeedParser, LongLinksAreCutBeforeTheDuplicateCheck) {
  // 24 characters of address and 20000 more, 20024 in all, beyond the longest link that is stored.
  std::string longLink = "http://long.example.com/" + std::string(20000, 'a');
  PutFeed(RssFeed({"<title>Long</title><link>" + longLink + "</link>"}));
  // The second round compares the feed's link with the stored, shortened one. If the cut came
  // after that check, the two would never match and a second article would appear.
  for (int round = 0; round < 2; ++round) {
    CRSSXML parser(nullptr, nullptr, nullptr, 1);
    ASSERT_EQ(Update(parser), UpdateChannelDone);
  }
  auto articles = Articles();
  ASSERT_EQ(articles.size(), 1u);
  EXPECT_EQ(articles[0].link.GetLength(), ArticleKeyMaxChars);
}

namespace {

// One call of the report function, kept in a form that is easy to compare.
struct Report {
  std::string group, name, value;
};
// Filled by Collect during a walk. It is never emptied by the parser, so tests clear it before
// each walk.
std::vector<Report> g_reports;
void Collect(void*, CString group, CString name, CString value) {
  g_reports.push_back({Narrow(group), Narrow(name), Narrow(value)});
}

}  // namespace

TEST_F(FeedParser, WalkReportsChannelAndItemElementsWithNormalisedDates) {
  PutFixture("rss20-namespaces.xml");
  g_reports.clear();
  CRSSXML parser(Collect, nullptr, nullptr, 1);
  // Takes the path and does the loading itself, so no separate load comes first.
  ASSERT_EQ(parser.LoadAndWalk(PhonePath(FeedFile())), 1);
  EXPECT_EQ(parser.kind, FeedKindRss20);
  // Reads the shared list at the time of the call, so it also serves the later walk after the list
  // has been cleared.
  auto has = [](const std::string& g, const std::string& n, const std::string& v) {
    for (const Report& r : g_reports)
      if (r.group == g && r.name == n && r.value == v) return true;
    return false;
  };
  EXPECT_TRUE(has("channel", "title", "Harbour Notes"));
  // The walk reports the date in the stored form, whereas the channel information page shows the
  // same date as the feed wrote it.
  EXPECT_TRUE(has("channel", "lastBuildDate", "2003-06-10 09:41:01"));
  EXPECT_TRUE(has("item", "pubDate", "2003-06-10 04:00:00"));
  EXPECT_TRUE(has("item", "guid", "https://harbour.example.org/?p=101"));
  int enclosures = 0;
  for (const Report& r : g_reports) enclosures += r.name == "enclosure";
  EXPECT_EQ(enclosures, 2);  // listed twice in the item table
  // Elements that are not in the tables are passed over without a report.
  for (const Report& r : g_reports) EXPECT_NE(r.name, "atom:link");

  // A date already in the stored form is reported as it stands.
  g_reports.clear();
  PutFeed(RssFeed({"<title>A</title><link>http://a.example.com/</link><pubDate>2004-01-02 03:04:05</pubDate>"}));
  CRSSXML stored(Collect, nullptr, nullptr, 1);
  ASSERT_EQ(stored.LoadAndWalk(PhonePath(FeedFile())), 1);
  EXPECT_TRUE(has("item", "pubDate", "2004-01-02 03:04:05"));

  g_reports.clear();
  PutFixture("atom10.xml");
  CRSSXML atom(Collect, nullptr, nullptr, 1);
  // An Atom feed loads and the walk succeeds, yet it reports nothing, so success alone does not
  // mean that there were reports.
  ASSERT_EQ(atom.LoadAndWalk(PhonePath(FeedFile())), 1);
  EXPECT_EQ(atom.kind, FeedKindOther);
  EXPECT_TRUE(g_reports.empty());
}
