/*
 * Checks which files go when an article is deleted: its page, the previews and pictures named
 * after that page, and the pictures its text refers to, but nothing the channel or another article
 * still needs. The fixture fills a channel folder with files that should go and near misses that
 * should stay; each test writes the records, deletes by link and looks at what is left. Two table
 * tests then pin down the underlying rules, ImageSourcesOf for the names found in the text and
 * IsPageFileOf for the names derived from the page.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "ArticleFiles.h"
#include "ArticleTestSupport.h"
#include "CRSSBinFile.h"

namespace {

// Members are initialised in order, so the temporary folder has to be declared before the paths
// built from it. The article file itself is not created here: each test writes its own records
// after SetUp.
class DeleteArticleTest : public ::testing::Test {
protected:
  TestFolder folder;
  std::string channel = folder.Native("Ch101");
  CString path = folder.Phone("Ch101/Ch101.bin");
  std::string native = folder.Native("Ch101/Ch101.bin");

  void SetUp() override {
    std::filesystem::create_directory(channel);
    for (const char* name : kFiles) TouchNative(channel + "/" + name);
    TouchNative(folder.Native("Ch101.tpl"));
    TouchNative(folder.Native("outside.jpg"));
    // A link inside the channel folder to a picture outside it: deleting may remove the link but
    // must not follow it to the target.
    std::filesystem::create_symlink(folder.Native("outside.jpg"), channel + "/link.jpg");
    std::filesystem::create_directory(channel + "/sub");
    TouchNative(channel + "/sub/pic4.jpg");
  }

  bool Exists(const char* name) { return ExistsNative(channel + "/" + name); }

  static constexpr const char* kFiles[] = {
      "Ch101.xml", "Ch101~.xml", "Ch101-Fav.ico", "Ch101-Logo.img", "notes.txt",
      // the article's page, preview and full-text pictures
      "Ch101-100-001.htm", "Ch101-100-001.bmp", "Ch101-100-001-01.jpg", "Ch101-100-001-12.png",
      // names that merely share the page's prefix
      "Ch101-100-001x.htm", "Ch101-100-0012.htm", "Ch101-100-0012-01.jpg",
      // pictures of the text
      "Pic1.JPG", "pic2.png", "pic3.gif", "y.jpg", "shared.jpg",
  };
};

const char kVictimText[] =
    "<p><IMG SRC=\"Pic1.JPG\" alt=x><img src='pic2.png'><img src=pic3.gif><img src=\"http://x/y.jpg\">"
    "<img src=\"sub/pic4.jpg\"><img src=shared.jpg><img src=\"Ch101.bin\"><img src=Ch101-Fav.ico>"
    "<img src=\"Ch101-100-0012.htm\"><img src=link.jpg></p>";

TEST_F(DeleteArticleTest, DeletesOnlyTheArticlesOwnFiles) {
  // The second article writes Shared.jpg with a capital, so the check for use by others has to
  // ignore case. The pages of the other two begin with the victim's base name, Ch101-100-001, and
  // catch a bare prefix match.
  WriteRecords(native, {Article("victim", "http://a/1", "", 0, 3, kVictimText, "Ch101-100-001.htm"),
                        Article("other", "http://a/2", "", 0, 2, "<img src=\"Shared.jpg\">", "Ch101-100-0012.htm"),
                        Article("third", "http://a/3", "", 0, 0, "", "Ch101-100-001x.htm")});
  CRSSBinFile file(1);
  file.Open(path, 0, 0);
  EXPECT_EQ(1, file.DeleteArticle(u"http://a/1"));
  EXPECT_EQ((std::vector<CString>{u"http://a/2", u"http://a/3"}), LinksOf(ReadAllLive(path)));

  for (const char* gone : {"Ch101-100-001.htm", "Ch101-100-001.bmp", "Ch101-100-001-01.jpg", "Ch101-100-001-12.png",
                           "Pic1.JPG", "pic2.png", "pic3.gif", "link.jpg"}) {
    EXPECT_FALSE(Exists(gone)) << gone;
  }
  for (const char* kept : {"Ch101.bin", "Ch101.xml", "Ch101~.xml", "Ch101-Fav.ico", "Ch101-Logo.img", "notes.txt",
                           "Ch101-100-001x.htm", "Ch101-100-0012.htm", "Ch101-100-0012-01.jpg", "y.jpg",
                           "shared.jpg", "sub/pic4.jpg"}) {
    EXPECT_TRUE(Exists(kept)) << kept;
  }
  // link.jpg is gone, yet the picture it pointed to is still there.
  EXPECT_TRUE(ExistsNative(folder.Native("outside.jpg")));
  EXPECT_TRUE(ExistsNative(folder.Native("Ch101.tpl")));
}

TEST_F(DeleteArticleTest, UnknownLinkDeletesNothing) {
  WriteRecords(native, {Article("victim", "http://a/1", "", 0, 3, kVictimText, "Ch101-100-001.htm")});
  CRSSBinFile file(1);
  file.Open(path, 0, 0);
  EXPECT_EQ(0, file.DeleteArticle(u"http://a/9"));
  // No record here has an empty link, so the empty one matches nothing instead of standing for the
  // first or for all.
  EXPECT_EQ(0, file.DeleteArticle(u""));
  EXPECT_TRUE(Exists("Ch101-100-001.htm"));
  EXPECT_TRUE(Exists("Pic1.JPG"));
  EXPECT_EQ(1u, ReadAllLive(path).size());
}

TEST_F(DeleteArticleTest, ErrorArticleHasNoFiles) {
  WriteRecords(native, {Article("error", "http://127.0.0.1/lasterror", "", 0, ArticleKindError, kVictimText,
                                "Ch101-100-001.htm"),
                        Article("a", "http://a/1")});
  CRSSBinFile file(1);
  file.Open(path, 0, 1);
  // The record goes, but the page and pictures it names stay, although for an ordinary article the
  // same text and page name would delete them.
  EXPECT_EQ(1, file.DeleteArticle(ErrorArticleLink));
  EXPECT_EQ(std::vector<CString>{CString(u"http://a/1")}, LinksOf(ReadAllLive(path)));
  EXPECT_TRUE(Exists("Ch101-100-001.htm"));
  EXPECT_TRUE(Exists("Pic1.JPG"));
  // The loaded copy no longer shows it.
  EXPECT_EQ(0, file.FindItem(ErrorArticleLink, u""));
}

// An empty page name owns no page files: without the mend its empty base would match every file of the folder.
TEST_F(DeleteArticleTest, EmptyPageNameOrBase) {
  // The base of .htm is empty as well, and that of Ch101.htm is the channel's own name, which
  // Ch101.bin and Ch101.xml share.
  WriteRecords(native, {Article("no page", "http://a/1", "", 0, 0, "", ""),
                        Article("dot page", "http://a/2", "", 0, 0, "", ".htm"),
                        Article("channel-named page", "http://a/3", "", 0, 0, "", "Ch101.htm"),
                        Article("empty link", "", "", 0, 0, "", "")});
  CRSSBinFile file(1);
  file.Open(path, 0, 0);
  EXPECT_EQ(1, file.DeleteArticle(u"http://a/1"));
  EXPECT_EQ(1, file.DeleteArticle(u"http://a/2"));
  EXPECT_EQ(1, file.DeleteArticle(u"http://a/3"));
  for (const char* kept : {"Ch101.bin", "Ch101.xml", "Ch101~.xml", "notes.txt", "Ch101-100-001.htm", "Pic1.JPG"})
    EXPECT_TRUE(Exists(kept)) << kept;
  // An empty link deletes the article with the empty link alone.
  EXPECT_EQ(std::vector<CString>{CString()}, LinksOf(ReadAllLive(path)));
  EXPECT_EQ(1, file.DeleteArticle(u""));
  EXPECT_TRUE(ReadAllLive(path).empty());
}

// Names come back in lower case, which lets Pic1.JPG and pic1.jpg compare equal. A value with a
// slash or backslash, the name .. and an empty value are left out, so a result cannot lead out of
// the folder. An unterminated quote runs to the end of the text.
TEST(ImageSourcesTest, ValuesAsTheTextNamesThem) {
  struct Case {
    const char16_t* text;
    std::vector<CString> sources;
  } cases[] = {
      {u"<img src=\"A.jpg\">", {u"a.jpg"}},
      {u"<IMG alt='x' SRC='b.png' />", {u"b.png"}},
      {u"<img src=c.gif><img src=d.gif>", {u"c.gif", u"d.gif"}},
      {u"<img src=e.gif\twidth=1>", {u"e.gif"}},
      {u"<img src=\"http://host/f.jpg\"><img src=\"..\"><img src=\"g\\h.jpg\"><img src=\"\">", {}},
      {u"<img src=\"unterminated.jpg", {u"unterminated.jpg"}},
      {u"<p>no pictures</p><img>", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(CString(c.text).GetLength());
    EXPECT_EQ(c.sources, ImageSourcesOf(c.text));
  }
}

// A page owns files with exactly its base name and any extension, or with the base, a hyphen and
// at least two digits: -07 and -123 match, -7 does not. Case counts here, unlike with picture
// names, and an empty base owns nothing.
TEST(PageFileTest, OwnedNames) {
  struct Case {
    const char16_t* page;
    const char16_t* file;
    bool owned;
  } cases[] = {
      {u"Ch1-5-001.htm", u"Ch1-5-001.htm", true},    {u"Ch1-5-001.htm", u"Ch1-5-001.bmp", true},
      {u"Ch1-5-001.htm", u"Ch1-5-001-07.jpg", true}, {u"Ch1-5-001.htm", u"Ch1-5-001-123.img", true},
      {u"Ch1-5-001.htm", u"Ch1-5-0012.htm", false},  {u"Ch1-5-001.htm", u"Ch1-5-001-7.jpg", false},
      {u"Ch1-5-001.htm", u"ch1-5-001.bmp", false},   {u"Ch1-5-001.htm", u"Ch1-5-001x.bmp", false},
      {u"", u"anything.htm", false},                 {u".htm", u".bmp", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.owned, IsPageFileOf(c.page, c.file)) << CString(c.file).GetLength();
  }
}

}  // namespace
