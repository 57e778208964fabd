#include <gtest/gtest.h>

#include <set>
#include <string>

#include "HtmlEntityTable.h"
#include "PeerSupport.h"
#include "UrlHelpers.h"

namespace {

std::string Decoded(const char16_t* text) {
  CString value(text);
  ReplaceHTMLEntities(value);
  return Narrow(value);
}

}  // namespace

TEST(HtmlEntities, TableHoldsTheHtml401SetOnce) {
  ASSERT_EQ(kHtmlEntityCount, 252);
  std::set<std::string> names;
  for (int i = 0; i < kHtmlEntityCount; ++i) names.insert(kHtmlEntities[i].name);
  EXPECT_EQ(names.size(), 252u);
  EXPECT_STREQ(kHtmlEntities[0].name, "nbsp");
  EXPECT_STREQ(kHtmlEntities[95].name, "yuml");
  EXPECT_EQ(kHtmlEntities[95].character, 255);
  EXPECT_STREQ(kHtmlEntities[96].name, "fnof");
  EXPECT_STREQ(kHtmlEntities[251].name, "euro");
  EXPECT_EQ(names.count("apos"), 0u);
}

TEST(HtmlEntities, ReplacesInOnePass) {
  struct Case {
    const char16_t* in;
    const char* out;
  } cases[] = {
      {u"a&amp;b", "a&b"},
      {u"a&amp;amp;b", "a&amp;b"},
      {u"a&amp b", "a&b"},
      {u"&#65; x", "A x"},
      {u"&#65 x", "A x"},
      {u"&#x41;", "A"},
      {u"&#x4a;&#74abc;", "JJ"},
      {u"&#X41;", "&#X41;"},
      {u"tail&nbsp", "tail&nbsp"},
      {u"AT&T", "AT&T"},
      {u"&euro;", "\xE2\x82\xAC"},
      {u"&Alpha;&alpha;", "\xCE\x91\xCE\xB1"},
      {u"&;", "&;"},
      {u"&apos;", "&apos;"},
      {u"&#;x", "&#;x"},
      {u"&#0;", "&#0;"},
      {u"&#x1F600;", "\xF0\x9F\x98\x80"},
      {u"&averyveryverylongname;", "&averyveryverylongname;"},
      {u"a&lt;b&gt;c&quot;", "a<b>c\""},
  };
  for (const Case& c : cases) EXPECT_EQ(Decoded(c.in), c.out) << Narrow(CString(c.in));
}

TEST(UrlHelpers, EscapeFormValue) {
  EXPECT_EQ(EscapeFormValue(u"user/-/state"), CString(u"user%2F-%2Fstate"));
  EXPECT_EQ(EscapeFormValue(u"a b+c&d=e"), CString(u"a%20b%2Bc%26d%3De"));
  EXPECT_EQ(EscapeFormValue(u"\u00e9"), CString(u"%E9"));
  EXPECT_EQ(EscapeFormValue(u"\u03b1"), CString(u"\u03b1"));
  EXPECT_EQ(EscapeFormValue(u"Az09'()*-._~\x7f"), CString(u"Az09'()*-._%7E\x7f"));
  EXPECT_EQ(EscapeFormValue(u"tag:google.com,2005:reader/item/00ff"),
            CString(u"tag%3Agoogle.com%2C2005%3Areader%2Fitem%2F00ff"));
}

TEST(UrlHelpers, EscapePathValueKeepsTheAddressReadable) {
  EXPECT_EQ(EscapePathValue(u"http://example.com/rss?a=1&b=2"), CString(u"http://example.com/rss%3Fa=1&b=2"));
  EXPECT_EQ(EscapePathValue(u"http://x/a b#c%20"), CString(u"http://x/a%20b%23c%2520"));
  EXPECT_EQ(EscapePathValue(u"http://x/\u00e9"), CString(u"http://x/%C3%A9"));
}

// A dot segment would be resolved on the way and change which path is asked for.
TEST(UrlHelpers, EscapePathValueLetsNoDotSegmentThrough) {
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"../../../accounts/ClientLogin", u"%2E%2E/%2E%2E/%2E%2E/accounts/ClientLogin"},
      {u"http://x/a/../b/./c/..", u"http://x/a/%2E%2E/b/%2E/c/%2E%2E"},
      {u".", u"%2E"},
      {u"http://x/.../a.b/.hidden/..x", u"http://x/.../a.b/.hidden/..x"},
  };
  for (const auto& [id, escaped] : cases) EXPECT_EQ(EscapePathValue(id), CString(escaped)) << Narrow(CString(id));
}

TEST(UrlHelpers, MakeAbsoluteUrl) {
  EXPECT_EQ(MakeAbsoluteUrl(u"HTTPS://Example.com/a", u"s", u"/b/"), CString(u"HTTPS://Example.com/a"));
  EXPECT_EQ(MakeAbsoluteUrl(u"file://x", u"s", u"/b/"), CString(u"file://x"));
  EXPECT_EQ(MakeAbsoluteUrl(u"/top.html", u"server", u"/b/"), CString(u"http://server/top.html"));
  EXPECT_EQ(MakeAbsoluteUrl(u"page.html", u"server", u"/b/"), CString(u"http://server/b/page.html"));
}

TEST(UrlHelpers, DirectoryAndLastSegment) {
  EXPECT_EQ(UrlDirectory(u"http://s/a/b.php?x=/y/z"), CString(u"http://s/a/"));
  EXPECT_EQ(UrlLastSegment(u"http://s/a/b.php?x=/y/z"), CString(u"b.php"));
  EXPECT_EQ(UrlDirectory(u"name"), CString());
  EXPECT_EQ(UrlLastSegment(u"name?q"), CString(u"name"));
}

TEST(UrlHelpers, NormalizeUrlHost) {
  EXPECT_EQ(NormalizeUrlHost(u"HTTP://User@Example.COM:80/Path"), CString(u"HTTP://user@example.com:80/Path"));
  EXPECT_EQ(NormalizeUrlHost(u"http://Example.COM"), CString(u"http://example.com"));
  EXPECT_EQ(NormalizeUrlHost(u"no scheme"), CString(u"no scheme"));
}

TEST(UrlHelpers, UrlToFileName) {
  EXPECT_EQ(UrlToFileName(u"http://example.com/news/item.php?id=5", 1), CString(u"example.com\\news\\item_id5.html"));
  EXPECT_EQ(UrlToFileName(u"http://example.com/news/", 0), CString(u"example.com\\news\\index.html"));
  EXPECT_EQ(UrlToFileName(u"http://example.com/a/pic.JPG#top", 0), CString(u"example.com\\a\\pic.JPG"));
  EXPECT_EQ(UrlToFileName(u"FILE:///a/b.txt", 0), CString(u"\\a\\b.txt"));
  CString longUrl = u"http://example.com/";
  for (int i = 0; i < 300; ++i) longUrl += u'x';
  EXPECT_EQ(UrlToFileName(longUrl, 1).GetLength(), 250);
}

TEST(UrlHelpers, MakeOfflineUrl) {
  EXPECT_EQ(MakeOfflineUrl(u"\\Storage\\Ch001", u"page.html"), CString(u"file://localhost/Storage/Ch001/page.html"));
  EXPECT_EQ(MakeOfflineUrl(u"\\a\\b.html"), CString(u"file://localhost/a/b.html"));
}

TEST(UrlHelpers, RedactUrlCredentials) {
  EXPECT_EQ(RedactUrlCredentials(u"http://user:secret@host/p@x"), CString(u"http://***@host/p@x"));
  EXPECT_EQ(RedactUrlCredentials(u"https://host/path"), CString(u"https://host/path"));
  EXPECT_EQ(RedactUrlCredentials(u"http://host/?next=https://bob:pw@other/x"),
            CString(u"http://host/?next=https://***@other/x"));
  EXPECT_EQ(RedactUrlCredentials(u"http://host/a\n[00:00:00 forged]"), CString(u"http://host/a\\x0A[00:00:00 forged]"));
}
