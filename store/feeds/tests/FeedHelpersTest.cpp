/*
 * Checks the free functions that the feed code uses for addresses, entities, picture names,
 * download jobs and damaged XML. Most tests walk a table of inputs and expected results and print
 * the input when one fails. DecodeFeedText is checked differently: its result must equal that of
 * Utf8ToWide followed by DecodeFeedEntities, first for chosen edge cases and then for generated
 * texts. No test here loads a feed or needs a channel folder.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "FeedBytes.h"
#include "FeedPictures.h"
#include "FeedTestSupport.h"
#include "FeedText.h"
#include "FeedUrl.h"

using feedtest::Narrow;

TEST(ResolveFeedUrl, ResolvesReferencesAgainstTheBase) {
  // The shared base has the path /b/c/d;p and the query q. A relative reference replaces what
  // follows the last slash, so "../g" climbs from /b/c/ to /b/ and gives /b/g. Climbing above the
  // root stops there: three and four steps up both give /g. "?y" keeps the path but replaces the
  // query, "#s" keeps both, and an empty reference gives the base itself.
  struct Case {
    const char16_t* base;
    const char16_t* reference;
    const char* expected;
  } cases[] = {
      {u"http://a.example/b/c/d;p?q", u"g", "http://a.example/b/c/g"},
      {u"http://a.example/b/c/d;p?q", u"./g", "http://a.example/b/c/g"},
      {u"http://a.example/b/c/d;p?q", u"g/", "http://a.example/b/c/g/"},
      {u"http://a.example/b/c/d;p?q", u"/g", "http://a.example/g"},
      {u"http://a.example/b/c/d;p?q", u"//g.example/x", "http://g.example/x"},
      {u"http://a.example/b/c/d;p?q", u"?y", "http://a.example/b/c/d;p?y"},
      {u"http://a.example/b/c/d;p?q", u"#s", "http://a.example/b/c/d;p?q#s"},
      {u"http://a.example/b/c/d;p?q", u"", "http://a.example/b/c/d;p?q"},
      {u"http://a.example/b/c/d;p?q", u"../g", "http://a.example/b/g"},
      {u"http://a.example/b/c/d;p?q", u"../../../g", "http://a.example/g"},
      {u"http://a.example/b/c/d;p?q", u"../../../../g", "http://a.example/g"},
      {u"http://a.example/b/c/d;p?q", u".", "http://a.example/b/c/"},
      {u"http://a.example/b/c/d;p?q", u"..", "http://a.example/b/"},
      {u"http://a.example/b/c/d;p?q", u"../..", "http://a.example/"},
      {u"http://a.example/b/c/d;p?q", u"/./g", "http://a.example/g"},
      {u"http://a.example/b/c/d;p?q", u"/../g", "http://a.example/g"},
      {u"http://a.example/b/c/d;p?q", u"g.", "http://a.example/b/c/g."},
      {u"http://a.example/b/c/d;p?q", u"./g/.", "http://a.example/b/c/g/"},
      {u"http://a.example/b/c/d;p?q", u"g/./h", "http://a.example/b/c/g/h"},
      {u"http://a.example/b/c/d;p?q", u"g/../h", "http://a.example/b/c/h"},
      {u"http://a.example/b/c/d;p?q", u"g;x=1/../y", "http://a.example/b/c/y"},
      {u"http://a.example/b/c/d;p?q", u"https://other.example/z", "https://other.example/z"},
      {u"http://a.example", u"page.html", "http://a.example/page.html"},
      // No usable base: the reference stays as it is.
      {u"", u"page.html", "page.html"},
      {u"relative/base/", u"page.html", "page.html"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Narrow(ResolveFeedUrl(CString(c.base), CString(c.reference))), c.expected)
        << Narrow(CString(c.base)) << " + " << Narrow(CString(c.reference));
}

TEST(UrlScheme, IsLowerCasedOrEmpty) {
  EXPECT_EQ(Narrow(UrlScheme(u"HTTPS://x.example/")), "https");
  EXPECT_EQ(Narrow(UrlScheme(u"//x.example/a.jpg")), "");
  // The colon comes after a slash, so it belongs to the path and ends no scheme.
  EXPECT_EQ(Narrow(UrlScheme(u"/a:b")), "");
  EXPECT_EQ(Narrow(UrlScheme(u"data:image/png;base64,AA")), "data");
}

TEST(DecodeFeedEntities, KeepsEscapedMarkupAndDecodesTheRest) {
  // References to markup characters stay as written in named, decimal and hexadecimal form,
  // because decoding &lt;b&gt; would turn shown text into a tag. Other known references become
  // characters: &eacute;, &#233; and &#xE9; all give the same letter. Unknown names and ampersands
  // that start no reference pass through unchanged.
  struct Case {
    const char16_t* text;
    const char16_t* expected;
  } cases[] = {
      {u"a &lt;b&gt; c", u"a &lt;b&gt; c"},
      {u"&amp; &quot; &apos;", u"&amp; &quot; &apos;"},
      {u"&#60;i&#62; &#x3C;&#X3e; &#38; &#34; &#39;", u"&#60;i&#62; &#x3C;&#X3e; &#38; &#34; &#39;"},
      {u"caf&eacute; &#233; &#xE9;", u"caf\u00e9 \u00e9 \u00e9"},
      {u"a&nbsp;b &copy;&reg;", u"a\u00a0b \u00a9\u00ae"},
      {u"AT&T & co", u"AT&T & co"},
      {u"&unknown; stays", u"&unknown; stays"},
      {u"<p>tail &", u"<p>tail &"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Narrow(DecodeFeedEntities(CString(c.text))), Narrow(CString(c.expected))) << Narrow(CString(c.text));
}

// The one-pass decoding of UTF-8 bytes must give what the conversion followed by the decoding gives.
TEST(DecodeFeedText, EqualsDecodingTheConvertedText) {
  // Compares the one-pass result with the two-step one. The strings are copied within the same
  // statement, while the returned CString still exists.
  auto same = [](const std::string& bytes) {
    CString wide = Utf8ToWide(bytes.data(), bytes.size());
    std::u16string expected(DecodeFeedEntities(wide).GetString());
    std::u16string got(DecodeFeedText(bytes.data(), bytes.size()).GetString());
    return expected == got;
  };
  // The cases cover references that are cut off, names at the length limit and names with
  // characters outside ASCII. The 17 emoji take 68 bytes but 34 UTF-16 units, so a limit counted
  // in bytes would differ from one counted in units. The last string is given its length of 15,
  // because it contains zero bytes and would otherwise end at the first; it finishes with an
  // incomplete UTF-8 sequence.
  const std::string cases[] = {
      "caf&eacute; &amp; &lt;b&gt; &#233;&#x1F600; &nbsp x",
      "&", "a&", "&;", "&#;", "&amp", "&lt", "tail &eacute",
      "&\xC3\xA9t\xC3\xA9; &#12\xC3\xA9; &\xF0\x9F\x98\x80;",  // names with other characters
      "&abcdefghijklmnopqrstuvwxyzabcdef; &abcdefghijklmnopqrstuvwxyzabcdefg;",  // 32 and 33 units
      "&#0000000000000000000000000000066; &#00000000000000000000000000000066;",
      "&\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80"
      "\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80"
      "\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80"
      "\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80;",
      std::string("nul\0&a\0b; &\xFF; \xC3", 15),
  };
  for (const std::string& c : cases) EXPECT_TRUE(same(c)) << c;
  // And texts made at random from the pieces that matter.
  const char* const pieces[] = {"&", "#", "x", ";", " ", "\t", "\n", "a", "lt", "amp", "eacute", "6", "0", "<",
                                "\xC3\xA9", "\xF0\x9F\x98\x80", "\xFF", "(NUL)"};
  // A fixed seed makes every run test the same texts, so a failure can be repeated.
  unsigned seed = 12345;
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    // Gives 0 to 39 pieces; the first round has 12345 % 40 = 25.
    int n = static_cast<int>(seed % 40);
    for (int k = 0; k < n; ++k) {
      seed = seed * 1103515245u + 12345u;
      // The low bits of such a generator repeat after a few steps, so the pick comes from the
      // upper half.
      unsigned pick = (seed >> 16) % (sizeof(pieces) / sizeof(pieces[0]));
      // The last entry is a marker, not text: a C string cannot carry a zero byte, so picking it
      // adds one here. A new piece must therefore go before it.
      if (pick == sizeof(pieces) / sizeof(pieces[0]) - 1) text += '\0';
      else text += pieces[pick];
    }
    seed = seed * 1103515245u + 12345u;
    ASSERT_TRUE(same(text)) << text;
  }
}

TEST(EscapeHtml, EscapesTheMarkupCharacters) {
  // The single quote becomes the numeric &#39; while the double quote becomes &quot;.
  EXPECT_EQ(Narrow(EscapeHtml(u"<script>alert('x') & \"y\"</script>")),
            "&lt;script&gt;alert(&#39;x&#39;) &amp; &quot;y&quot;&lt;/script&gt;");
  EXPECT_EQ(Narrow(EscapeHtml(u"plain")), "plain");
}

TEST(PictureExtension, ComesFromThePathOfTheAddress) {
  // The extension is taken from the last part of the path, in lower case, and anything not
  // accepted as a picture becomes .img. In "a.jpg&x=1" it ends at the ampersand and gives .jpg. In
  // "pic?name=a.jpg" the dot lies in the query, and in "host.example.com" it lies in the host, so
  // both give .img.
  struct Case {
    const char16_t* address;
    const char* expected;
  } cases[] = {
      {u"http://p.example/a.jpg", ".jpg"},
      {u"http://p.example/a.JPEG", ".jpeg"},
      {u"http://p.example/a.png?size=1.5", ".png"},
      {u"http://p.example/a.gif#frag.x", ".gif"},
      {u"http://p.example/a.webp%20x", ".webp"},
      {u"http://p.example/a.jpg&x=1", ".jpg"},
      {u"http://p.example/pic?name=a.jpg", ".img"},
      {u"http://host.example.com", ".img"},
      {u"http://host.example.com/", ".img"},
      {u"http://p.example/dir.v2/file", ".img"},
      {u"http://p.example/a.jpegxl", ".img"},
      {u"http://p.example/a.", ".img"},
      {u"http://p.example/a.j-g", ".img"},
      {u"//cdn.example/a.jpg", ".jpg"},
      // The store's own files in the channel folder are never overwritten by a picture.
      {u"http://p.example/a.htm", ".img"},
      {u"http://p.example/a.HTML", ".img"},
      {u"http://p.example/a.bin", ".img"},
      {u"http://p.example/a.xml", ".img"},
      {u"http://p.example/a.tpl", ".img"},
      {u"http://p.example/a.ico", ".img"},
      {u"http://p.example/a.bmp", ".img"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Narrow(PictureExtension(CString(c.address))), c.expected) << Narrow(CString(c.address));
}

TEST(EncodeJobField, PercentEncodesTheFieldSeparator) {
  // A bar separates the fields of a job, so one inside an address would shift the fields after it.
  // Every bar is encoded by itself: two in a row give %7C%7C.
  EXPECT_EQ(Narrow(EncodeJobField(u"http://x.example/a|b||c")), "http://x.example/a%7Cb%7C%7Cc");
  EXPECT_EQ(Narrow(EncodeJobField(u"http://x.example/a")), "http://x.example/a");
}

TEST(RepairStrayAmpersands, KeepsAmpersandsThatStartNoXmlReference) {
  // XML itself knows five names, so &eacute; is escaped to &amp;eacute; and reaches the later
  // decoding as text instead of breaking the parse. Ampersands in CDATA, comments, processing
  // instructions and the DOCTYPE are left alone, as they need no escaping there. A null result
  // covers input with nothing to repair, a declared UTF-16 encoding and a CDATA section that never
  // ends.
  struct Case {
    const char* in;
    const char* out;  // null: unchanged
  } cases[] = {
      {"<a>AT&T &amp; &lt; &#233; &#xE9;</a>", "<a>AT&amp;T &amp; &lt; &#233; &#xE9;</a>"},
      {"<a>Caf&eacute;&nbsp;x</a>", "<a>Caf&amp;eacute;&amp;nbsp;x</a>"},
      {"<a href=\"/?a=1&b=2\"/>", "<a href=\"/?a=1&amp;b=2\"/>"},
      {"<a>&#;&#x;&</a>", "<a>&amp;#;&amp;#x;&amp;</a>"},
      {"<a><![CDATA[x & y]]> & <!-- a & b --><?pi & ?></a>", "<a><![CDATA[x & y]]> &amp; <!-- a & b --><?pi & ?></a>"},
      {"<!DOCTYPE rss [<!ENTITY e \"&#38;\"> & ]><rss>&</rss>", "<!DOCTYPE rss [<!ENTITY e \"&#38;\"> & ]><rss>&amp;</rss>"},
      {"<a>&amp; &quot; &apos; &gt;</a>", nullptr},
      {"<a>no ampersand</a>", nullptr},
      {"<?xml version=\"1.0\" encoding=\"UTF-16\"?><a>&</a>", nullptr},
      {"<a><![CDATA[unterminated & ", nullptr},
  };
  for (const Case& c : cases) {
    // The preset text shows that an unchanged input leaves the output string as it was.
    std::string out = "untouched";
    bool changed = RepairStrayAmpersands(c.in, strlen(c.in), out);
    EXPECT_EQ(changed, c.out != nullptr) << c.in;
    EXPECT_EQ(out, c.out ? c.out : "untouched") << c.in;
  }
  // UTF-16 bytes without a declaration: the zero after the ampersand belongs to the same
  // character, so inserting single bytes would ruin the text. The array has no terminator, hence
  // sizeof for the length.
  const char utf16[] = {'<', 0, 'a', 0, '&', 0};
  std::string out;
  EXPECT_FALSE(RepairStrayAmpersands(utf16, sizeof(utf16), out));
}
