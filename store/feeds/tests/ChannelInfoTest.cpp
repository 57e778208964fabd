/*
 * Checks the HTML page about a channel and the error article that stands for a failed download.
 * Page() loads the feed file that the test has just put in place and returns the built page.
 * Write() loads no feed: it gives a parser the path and stores one record, which the test reads
 * back through Articles(). Both helpers make a new parser for every call, so what passes from one
 * call to the next lies in the channel folder.
 */
#include <gtest/gtest.h>

#include <string>

#include "FeedTestSupport.h"

using namespace feedtest;

namespace {

class ChannelInfo : public ChannelTest {
protected:
  std::string Page() {
    CRSSXML parser(nullptr, nullptr, nullptr, 1);
    Load(parser);
    CString out;
    // The call must hand back the caller's own string, not a copy.
    CString& returned = parser.BuildChannelInfoHtml(out);
    EXPECT_EQ(&returned, &out);
    return Narrow(out);
  }
};

class ErrorArticle : public ChannelTest {
protected:
  int Write(const CString& text) {
    CRSSXML parser(nullptr, nullptr, nullptr, 1);
    // The feed file need not exist here: the path is enough to find the article file beside it.
    parser.SetPath(PhonePath(channel / "Ch100.xml"), 0);
    return parser.WriteErrorArticle(text);
  }
};

}  // namespace

TEST_F(ChannelInfo, RssTwoShowsItsVersionAndTheChannelLinesInFeedOrder) {
  PutFixture("rss20-namespaces.xml");
  EXPECT_EQ(Page(),
            "<HTML><BODY><B>RSS Version: </B>2.0<BR>"
            "<B>Title: </B>Harbour Notes<BR>\n"
            "<B>Link: </B>https://harbour.example.org/<BR>\n"
            "<B>Description: </B>Boats &amp; weather<BR>\n"
            "<B>Language: </B>en-gb<BR>\n"
            "<B>Last Build Date: </B>Tue, 10 Jun 2003 09:41:01 GMT<BR>\n"
            "</BODY></HTML>");
}

TEST_F(ChannelInfo, OtherVersionsHaveNoDetailsLineAndFeedTextIsEscaped) {
  // The cloud and image elements give no line on the page, and the TTL label is the same for this
  // upper-case tag.
  PutFeed("<rss version=\"0.92\"><channel><title>&lt;script&gt;alert(1)&lt;/script&gt;</title>"
          "<TTL>60</TTL><cloud domain=\"x\"/><image><url>http://x/</url></image></channel></rss>");
  EXPECT_EQ(Page(),
            "<HTML><BODY>No details Available.<BR>"
            "<B>Title: </B>&lt;script&gt;alert(1)&lt;/script&gt;<BR>\n"
            "<B>TTL: </B>60<BR>\n"
            "</BODY></HTML>");
  // An Atom feed gives the same bare page as a parser that has loaded nothing.
  PutFixture("atom10.xml");
  EXPECT_EQ(Page(), "<HTML><BODY>No details Available.<BR></BODY></HTML>");
  CRSSXML empty(nullptr, nullptr, nullptr, 1);
  EXPECT_EQ(Narrow(empty.BuildChannelInfoHtml()), "<HTML><BODY>No details Available.<BR></BODY></HTML>");
}

TEST_F(ErrorArticle, IsOneTrimmedEscapedRecordThatReplacesTheLastOne) {
  FILETIME fixed;
  // The third field is the day of the week, so this is 2026-03-01 10:20:30.
  SYSTEMTIME st = {2026, 3, 0, 1, 10, 20, 30, 0};
  SystemTimeToFileTime(&st, &fixed);
  PlatformClock::SetFixed(fixed);
  EXPECT_EQ(Write(u"  first  "), 1);
  // 60000 milliseconds move the clock to 10:21:30, which proves below that the stored record is
  // the second one.
  PlatformClock::Advance(60000);
  EXPECT_EQ(Write(u" \r\n Host <evil> & co\t\n"), 1);
  PlatformClock::UseReal();
  auto articles = Articles();
  ASSERT_EQ(articles.size(), 1u);
  const ArticleRecord& a = articles[0];
  EXPECT_EQ(Narrow(a.title), "Error occured on last update");
  EXPECT_EQ(Narrow(a.link), Narrow(CString(ErrorArticleLink)));
  EXPECT_EQ(Narrow(a.link), "http://127.0.0.1/lasterror");
  EXPECT_EQ(Narrow(a.id), "");
  EXPECT_EQ(Narrow(a.date), "2026-03-01 10:21:30");
  EXPECT_EQ(a.readFlag, 0u);
  EXPECT_EQ(a.type, ArticleKindError);
  EXPECT_EQ(Narrow(a.description),
            "An error occured while attempting to download the channel data:Host &lt;evil&gt; &amp; co.");
  EXPECT_EQ(Narrow(a.pageFileName), "");

  // An empty text still writes a record; the full stop belongs to the fixed wording.
  EXPECT_EQ(Write(u""), 1);
  articles = Articles();
  ASSERT_EQ(articles.size(), 1u);
  EXPECT_EQ(Narrow(articles[0].description), "An error occured while attempting to download the channel data:.");

  // The error article is not counted as an article.
  CRSSXML counter(nullptr, nullptr, nullptr, 1);
  counter.SetPath(PhonePath(channel / "Ch100.xml"), 0);
  // Starting from -1 shows that the zeros below were set by the call.
  int total = -1, read = -1;
  EXPECT_EQ(counter.CountArticles(total, read), 1);
  EXPECT_EQ(total, 0);
  EXPECT_EQ(read, 0);
  EXPECT_EQ(counter.DeleteErrorArticle(), 1);
  EXPECT_TRUE(Articles().empty());
}

TEST_F(ErrorArticle, AnArticleFileInAFolderThatIsMissingIsNotWritten) {
  CRSSXML parser(nullptr, nullptr, nullptr, 1);
  parser.SetPath(PhonePath(folder / "missing" / "Ch100.xml"), 0);
  EXPECT_EQ(parser.WriteErrorArticle(u"x"), 0);
  // Deleting succeeds even where there is no article file, unlike writing.
  EXPECT_EQ(parser.DeleteErrorArticle(), 1);
}
