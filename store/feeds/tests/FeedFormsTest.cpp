// The feeds in the forms that real sites publish.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FeedTestSupport.h"

using namespace feedtest;

namespace {

// One stored article as the test expects it. A null date means that the feed gives none.
struct Expected {
  const char16_t* title;
  const char16_t* link;
  const char16_t* date;
  const char16_t* description;
};

// A fixture file with the channel texts and articles that must come out of it. The articles are
// compared by position, so their order matters.
struct Form {
  const char* fixture;
  const char16_t* channelTitle;
  const char16_t* channelLink;
  std::vector<Expected> articles;  // in feed order
};

class FeedForms : public ChannelTest {};

}  // namespace

TEST_F(FeedForms, TitlesLinksDatesAndDescriptionsAreRead) {
  // Titles are expected as plain text and descriptions as markup. The first article shows both:
  // its title holds a bare & and <currents>, while its description keeps the p and b tags. The
  // forms also differ in encoding, so the expected texts are written as UTF-16 escapes that do not
  // depend on how this source is saved.
  const Form forms[] = {
      {"rss20-namespaces.xml",
       u"Harbour Notes",
       u"https://harbour.example.org/",
       {{u"Tides & <currents>", u"https://harbour.example.org/2003/06/tides/", u"2003-06-10 04:00:00",
         u"<p>The full text, with <b>markup</b>.</p>"},
        {u"Wind from the west", u"https://harbour.example.org/2003/06/wind/", u"2003-06-09 16:30:00",
         u"<p>Gusts of 40 &lt; 50 knots</p>"}}},
      {"rss091.xml",
       u"Caf\u00e9 Chronicle",
       u"http://chronicle.example.com/",
       {{u"R\u00e9sum\u00e9 of the week", u"http://chronicle.example.com/week/12", nullptr,
         u"Prices\u00a0rose &amp; <b>fell</b> \u2014 again."},
        {u"Second note", u"http://chronicle.example.com/week/13", nullptr, u"Plain text"}}},
      {"rdf10.xml",
       u"Lattice Journal",
       u"http://lattice.example.net/",
       {{u"Primes in rows", u"http://lattice.example.net/a/1", u"2003-06-10 02:00:00", u"Counting <i>primes</i>"},
        {u"Knots", u"http://lattice.example.net/a/2", u"2003-06-09 12:30:00", u"Untangling"}}},
      {"atom10.xml",
       u"Orchard Log",
       u"http://orchard.example.com/blog/",
       {{u"Pruning & grafting", u"http://orchard.example.com/blog/2003/06/pruning", u"2003-06-10 02:00:00",
         u"<p>Cut <em>above</em> the bud &amp; seal.</p>"},
        {u"<b>Apples</b>", u"http://fruit.example.org/notes/apples.html", u"2003-06-09 12:30:00",
         u"<p>Red and green</p>"}}},
      {"cp1251.xml",
       u"\u041d\u043e\u0432\u043e\u0441\u0442\u0438 \u0434\u043d\u044f",
       u"http://novosti.example.ru/",
       {{u"\u041f\u043e\u0433\u043e\u0434\u0430 \u0432 \u041c\u043e\u0441\u043a\u0432\u0435",
         u"http://novosti.example.ru/pogoda", u"2003-06-10 00:00:00",
         u"\u0421\u043e\u043b\u043d\u0435\u0447\u043d\u043e, \u0431\u0435\u0437 "
         u"\u043e\u0441\u0430\u0434\u043a\u043e\u0432"}}},
      {"latin1.xml",
       u"Se\u00f1al Caf\u00e9",
       u"http://senal.example.es/",
       {{u"A\u00f1o nuevo: \u00a1ol\u00e9!", u"http://senal.example.es/ano", u"2003-06-10 04:00:00",
         u"M\u00fcller & S\u00f8n"}}},
      {"utf8-bom.xml",
       u"\u00dcn\u00efcode \u2014 \u03a9",
       u"http://bom.example.org/",
       {{u"\u20ac and \u2713", u"http://bom.example.org/1", u"2003-06-10 04:00:00",
         u"\u65e5\u672c\u8a9e\u306e\u30c6\u30ad\u30b9\u30c8"}}},
  };
  for (const Form& form : forms) {
    SCOPED_TRACE(form.fixture);
    // The article file outlives the parser. Without this, the articles of the previous form would
    // still be stored and the count below would be wrong.
    std::filesystem::remove(BinFile());
    PutFixture(form.fixture);
    CRSSXML parser(nullptr, nullptr, nullptr, 1);
    Load(parser);
    // The channel getters work on the loaded feed, before any update has run.
    EXPECT_EQ(Narrow(parser.GetChannelTitle()), Narrow(CString(form.channelTitle)));
    EXPECT_EQ(Narrow(parser.GetChannelLink()), Narrow(CString(form.channelLink)));
    ASSERT_EQ(parser.UpdateChannel(), UpdateChannelDone);
    auto articles = Articles();
    // Must stop the test on a mismatch, because the loop uses the same index for both lists.
    ASSERT_EQ(articles.size(), form.articles.size());
    for (size_t i = 0; i < articles.size(); ++i) {
      const Expected& e = form.articles[i];
      EXPECT_EQ(Narrow(articles[i].title), Narrow(CString(e.title)));
      EXPECT_EQ(Narrow(articles[i].link), Narrow(CString(e.link)));
      // A stored date has 19 characters, as in 2003-06-10 04:00:00. Without a feed date the value
      // depends on the clock, so its length is what can be checked.
      if (e.date) EXPECT_EQ(Narrow(articles[i].date), Narrow(CString(e.date)));
      else EXPECT_EQ(articles[i].date.GetLength(), 19);  // no date in the feed: the time of the update
      EXPECT_EQ(Narrow(articles[i].description), Narrow(CString(e.description)));
      EXPECT_EQ(articles[i].readFlag, ReadFlagUnread);
      // Ordinary articles have type 0; the error article is stored with ArticleKindError instead.
      EXPECT_EQ(articles[i].type, 0u);
    }
  }
}

TEST_F(FeedForms, ChannelImageAndKindsAreRecognised) {
  PutFixture("rss20-namespaces.xml");
  CRSSXML rss(nullptr, nullptr, nullptr, 1);
  Load(rss);
  EXPECT_EQ(Narrow(rss.GetChannelImageUrl()), "https://harbour.example.org/logo.png");
  struct Case {
    const char* fixture;
    int kind;
  } cases[] = {
      {"rss20-namespaces.xml", FeedKindRss20},
      {"rss091.xml", FeedKindRss091},
      {"rdf10.xml", FeedKindRdf},
      {"atom10.xml", FeedKindOther},
  };
  // No update runs in this loop, so the article file needs no clearing between fixtures.
  for (const Case& c : cases) {
    PutFixture(c.fixture);
    CRSSXML parser(nullptr, nullptr, nullptr, 1);
    Load(parser);
    // The kind is read after the page has been built, so the test relies on that call to have
    // worked it out from the loaded feed.
    parser.BuildChannelInfoHtml();
    // Atom has no kind of its own here and counts as FeedKindOther.
    EXPECT_EQ(parser.kind, c.kind) << c.fixture;
  }
}

// Texts given as markup rather than as escaped text, and Atom's text types.
TEST_F(FeedForms, MarkupInsideTextsIsKept) {
  // The expected texts of one fixture. Article titles and descriptions treat references
  // differently: for the blink entry the title holds a real <blink>, while the description keeps
  // &lt;blink&gt; so that a browser shows the tag as text. Elements written straight into a
  // description come back as markup, with empty ones closed as in <br />.
  struct Case {
    const char* fixture;
    const char16_t* channelTitle;
    std::vector<std::pair<const char16_t*, const char16_t*>> articles;  // title, description, in feed order
  } cases[] = {
      {"markup-rss.xml",
       u"Quayside Daily",
       {{u"Unescaped paragraphs", u"<p>Intro</p><p>More &amp; more</p>"},
        {u"Text and inline tags", u"Lead <b>bold</b> &amp; <a href=\"https://quayside.example.net/x?a=1&amp;b=2\">link</a> end"},
        {u"Example RSS title", u"<p>Escaped as usual</p>"},
        {u"Wrapped in a div", u"<p>Inside</p><br />"},
        {u"Content with elements", u"<p>Full <em>story</em></p><hr /><p></p>"},
        {u"CDATA as usual", u"<p>Kept <i>as is</i></p>"}}},
      {"markup-atom.xml",
       u"Compass &amp; Chart",
       {{u"Xhtml summary", u"<p>Sum <em>up</em></p>"},
        {u"Html content in a div", u"<p>Wrapped</p>"},
        {u"Example Atom", u"Example <b>Atom</b> summary"},
        {u"History of the <blink> tag", u"History of the &lt;blink&gt; tag &amp; &amp;amp; more"},
        {u"Html <i>kept</i> & decoded", u"<p>Kept &amp; shown</p>"},
        {u"Styled title", u"1 &lt; 2 &amp;&amp; 3 &gt; 2"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    // Both fixtures use the same channel folder, so the first one's articles must go before the
    // second is counted.
    std::filesystem::remove(BinFile());
    PutFixture(c.fixture);
    CRSSXML parser(nullptr, nullptr, nullptr, 1);
    Load(parser);
    // The Atom channel title is expected with &amp; still in it, although article titles such as
    // the one with "kept" hold a bare &.
    EXPECT_EQ(Narrow(parser.GetChannelTitle()), Narrow(CString(c.channelTitle)));
    ASSERT_EQ(parser.UpdateChannel(), UpdateChannelDone);
    auto articles = Articles();
    // Guards the indexing of c.articles in the loop.
    ASSERT_EQ(articles.size(), c.articles.size());
    for (size_t i = 0; i < articles.size(); ++i) {
      EXPECT_EQ(Narrow(articles[i].title), Narrow(CString(c.articles[i].first)));
      EXPECT_EQ(Narrow(articles[i].description), Narrow(CString(c.articles[i].second)));
    }
  }
}
