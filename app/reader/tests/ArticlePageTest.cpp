/*
 * Checks how an article's body is filtered and how its page is put together. The rows of kCases go
 * one by one through FilterArticleBody, with a picture loader that knows just the files named in
 * the row. The page tests call BuildArticlePageText on a sample article and search the returned
 * HTML for pieces that must or must not be there.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <set>

#include "ArticlePage.h"
#include "ArticleRecord.h"
#include "PhoneFolder.h"

namespace {

struct FilterCase {
  const char* what;
  const char16_t* body;
  bool live;
  std::vector<std::u16string> files;  // picture files present in the channel's folder (as the loader sees them)
  const char16_t* expected;
  std::vector<std::u16string> names;  // pictures registered, in order
};

// Names run through the alphabet: 1 gives pa.jpg and 13 gives pm.jpg, matching the tags from
// ManyTags, so n may not exceed 26.
std::vector<std::u16string> Pictures(int n) {
  std::vector<std::u16string> files;
  for (int i = 1; i <= n; ++i) files.push_back(u"p" + std::u16string(1, char16_t(u'a' + i - 1)) + u".jpg");
  return files;
}

std::u16string ManyTags(int n) {
  std::u16string body;
  for (int i = 1; i <= n; ++i) body += u"<img src=p" + std::u16string(1, char16_t(u'a' + i - 1)) + u".jpg>";
  return body;
}

std::u16string ManyExpected(int n) {
  std::u16string body;
  for (int i = 1; i <= n; ++i) {
    // Twelve pictures are the most a page registers: number 12 becomes newscontent12, number 13
    // the filler.
    if (i <= 12) {
      // Two digits with a leading zero: 3 gives 03, 12 gives 12.
      char16_t number[3] = {char16_t(u'0' + i / 10), char16_t(u'0' + i % 10), 0};
      body += u"<img src=\"newscontent" + std::u16string(number) + u"\">";
    } else {
      body += u"<img src=\"newsfiller\">";
    }
  }
  return body;
}

// Stops at the same limit as ManyExpected, so 13 tags leave 12 registered names.
std::vector<std::u16string> ManyNames(int n) {
  std::vector<std::u16string> names;
  for (int i = 1; i <= n && i <= 12; ++i) {
    char16_t number[3] = {char16_t(u'0' + i / 10), char16_t(u'0' + i % 10), 0};
    names.push_back(u"newscontent" + std::u16string(number));
  }
  return names;
}

// Both strings must be defined ahead of kCases, which keeps their c_str() pointers; objects in one
// source file are initialised from top to bottom.
const std::u16string kMany = ManyTags(13);
const std::u16string kManyExpected = ManyExpected(13);

// The rows with a way up, a folder part or a drive list their file as present, so the filler there
// can come only from the filter's refusal to ask for it, not from a failed load. The quoted
// picture offline is present too and still gets the filler.
const FilterCase kCases[] = {
    {"bare src", u"<p><img src=pic.jpg> a</p>", false, {u"pic.jpg"}, u"<p><img src=\"newscontent01\"> a</p>",
     {u"newscontent01"}},
    {"bare src, upper-case tag, tab", u"<IMG SRC=pic.jpg\talt=x>", false, {u"pic.jpg"},
     u"<IMG SRC=\"newscontent01\"\talt=x>", {u"newscontent01"}},
    {"quoted src offline", u"<img src=\"pic.jpg\">", false, {u"pic.jpg"}, u"<img src=\"newsfiller\">", {}},
    {"quoted src live", u"<img src=\"http://x/pic.jpg\">", true, {}, u"<img src=\"http://x/pic.jpg\">", {}},
    {"missing picture offline", u"<img src=gone.jpg>", false, {}, u"<img src=\"newsfiller\">", {}},
    {"two tags, one src", u"<img src=a.png> and <img src=a.png>", false, {u"a.png"},
     u"<img src=\"newscontent01\"> and <img src=\"newscontent01\">", {u"newscontent01"}},
    {"src=1 keeps the text's other 1s", u"1 <img src=1> 1 of 1", false, {}, u"1 <img src=\"newsfiller\"> 1 of 1", {}},
    {"src=1 found keeps the text's other 1s", u"<img src=1> 1 of 1", false, {u"1"},
     u"<img src=\"newscontent01\"> 1 of 1", {u"newscontent01"}},
    {"a way up is never loaded", u"<img src=..\\x.bmp>", false, {u"..\\x.bmp"}, u"<img src=\"newsfiller\">", {}},
    {"a folder part is never loaded", u"<img src=sub/x.bmp>", false, {u"sub/x.bmp"}, u"<img src=\"newsfiller\">",
     {}},
    {"a drive is never loaded", u"<img src=c:x.bmp>", false, {u"c:x.bmp"}, u"<img src=\"newsfiller\">", {}},
    {"empty src left alone", u"<img src= alt=1>", false, {}, u"<img src= alt=1>", {}},
    {"13 pictures", kMany.c_str(), false, Pictures(13), kManyExpected.c_str(), ManyNames(13)},
    {"upper-case link offline", u"<a href=HTTP://x.org/>HTTP://x</a>", false, {},
     u"<a href=h t t p://x.org/>h t t p://x</a>", {}},
    {"link live", u"<a href=http://x.org/>x</a>", true, {}, u"<a href=http://x.org/>x</a>", {}},
    {"widths", u"<table WIDTH=500 style=\"Width:10px\">width: 3</table>", false, {},
     u"<table width&eq;500 style=\"width&amp;#58;10px\">width&#58; 3</table>", {}},
    {"two scripts with text between", u"a<script>x()</script>keep<SCRIPT src=y></script>b", false, {},
     u"akeepb", {}},
    {"style, textarea, iframe", u"<style>p{}</style>1<textarea>t</textarea>2<iframe src=z></iframe>3", false,
     {}, u"123", {}},
    {"an unclosed script is kept", u"a<script>x()", false, {}, u"a<script>x()", {}},
};

class ArticleFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(ArticleFilter, BodyAndRegisteredPictures) {
  const FilterCase& c = GetParam();
  const CString folder = u"\\Card\\ChannelData\\Ch007\\";
  // Holds full paths; the folder ends in a backslash, so a name can simply be appended.
  std::set<CString> present;
  for (const auto& file : c.files) present.insert(folder + CString(file.c_str()));
  std::vector<CString> asked;
  PictureLoader load = [&](const CString& path) -> HBITMAP {
    // Noted before the lookup, so that requests for absent files are checked below as well.
    asked.push_back(path);
    return present.count(path) ? CreateBitmap(1, 1, 1, 32, nullptr) : nullptr;
  };
  CString body = c.body;
  std::vector<RegisteredPicture> pictures;
  FilterArticleBody(body, folder, c.live, load, &pictures);
  EXPECT_EQ(Utf8Of(body), Utf8Of(CString(c.expected))) << c.what;
  std::vector<std::string> names, expected;
  for (auto& picture : pictures) names.push_back(Utf8Of(picture.name));
  for (auto& name : c.names) expected.push_back(Utf8Of(CString(name.c_str())));
  EXPECT_EQ(names, expected) << c.what;
  // What follows the folder must be a plain file name: a separator or a drive colon would let an
  // article reach outside its channel's folder.
  for (const CString& path : asked) {
    CString name = path.Mid(folder.GetLength());
    EXPECT_LT(name.FindOneOf(u"\\/:"), 0) << c.what << ": asked for " << Utf8Of(path);
  }
  // The loader created these bitmaps and the filter handed them over, which leaves the test to
  // free them.
  for (auto& picture : pictures) DeleteObject(picture.bitmap);
}

// Test names may hold only letters, digits and underscores and must differ, so "two tags, one src"
// becomes two_tags__one_src; two descriptions that differ just in punctuation would clash.
INSTANTIATE_TEST_SUITE_P(Cases, ArticleFilter, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FilterCase>& info) {
                           std::string name;
                           for (const char* c = info.param.what; *c; ++c)
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return name;
                         });

// The channel title carries markup characters on purpose, so that the escaping test can look for
// them in their escaped form.
ReaderArticle Article(const CString& link, const CString& title) {
  ReaderArticle article;
  article.channel = 7;
  article.channelTitle = u"News & <Views>";
  article.title = title;
  article.link = link;
  article.date = u"2026-01-01 08:30:00";
  return article;
}

TEST(ArticlePageText, LinkAndTitlesAreEscaped) {
  CString page = BuildArticlePageText(Article(u"http://x/?a=1&b=\"2\"<", u"A & \"B\" <c>"), false, u"body");
  EXPECT_NE(page.Find(u"<a href=\"http://x/?a=1&amp;b=&quot;2&quot;&lt;\">"), -1) << Utf8Of(page);
  EXPECT_NE(page.Find(u"<B>A &amp; &quot;B&quot; &lt;c&gt;</B>"), -1) << Utf8Of(page);
  EXPECT_NE(page.Find(u"<P>News &amp; &lt;Views&gt;</P>"), -1) << Utf8Of(page);
  EXPECT_NE(page.Find(u"Read More Online...</a>"), -1);
}

TEST(ArticlePageText, ErrorArticleIsRedWithoutReadMore) {
  // The special link alone marks the article as an error; the title is an ordinary one.
  ReaderArticle article = Article(ErrorArticleLink, u"Feed failed");
  CString page = BuildArticlePageText(article, false, u"why");
  EXPECT_NE(page.Find(u"<font color=\"#FF0000\">Feed failed</font>"), -1) << Utf8Of(page);
  EXPECT_EQ(page.Find(u"Read More Online"), -1);
  // The colon goes together with the hint, leaving the bare message.
  EXPECT_EQ(Utf8Of(WithoutTapForDetails(u"Feed failed: Tap for details.")), "Feed failed");
}

TEST(ArticlePageText, FullTextArticleHasNoReadMoreAndLogoReplacesTitle) {
  ReaderArticle article = Article(u"http://x/1", u"T");
  // The link is an ordinary one, so the missing online link below is due to this flag.
  article.fullText = 1;
  article.wasRead = 1;
  CString page = BuildArticlePageText(article, true, u"page");
  EXPECT_EQ(page.Find(u"Read More Online"), -1);
  EXPECT_NE(page.Find(u"<P><img src=\"logo\"></P>"), -1);
  // The page was built with a logo, which stands in place of the channel title rather than beside
  // it.
  EXPECT_EQ(page.Find(u"News &amp;"), -1);
  EXPECT_NE(page.Find(u"<img src=\"news-read\">"), -1);
  EXPECT_NE(page.Find(u"</BODY></HTML>"), -1);
}

}  // namespace
