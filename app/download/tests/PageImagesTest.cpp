/*
 * Checks that the images of a saved page are found, named and rewritten without disturbing the
 * rest of it. FindPageImages lists the image tags of a text with their full addresses and local
 * names, and ReplacePageImages puts those names into the same text. The encoding tests wrap this
 * pair between DecodePageBytes and EncodePageText, handing the encoding found by the first to the
 * second, so that whole pages can be compared byte by byte.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PageImages.h"
#include "PageText.h"
#include "Utf.h"

namespace {

const CString kArticle(u"http://site.example/news/item.html");
const CString kPage(u"\\ChannelData\\Ch001\\x.htm");

struct Case {
  const char* name;
  const char* page;
  const char* rewritten;
  std::vector<const char*> fetched;  // addresses of the first tags, in order
};

std::string Narrow(const CString& text) {
  return LowBytes(std::u16string_view(text.GetString(), static_cast<size_t>(text.GetLength())));
}

TEST(PageImages, RewriteTable) {
  // Thirteen tags are one more than the download limit. The expected names pad the number to two
  // digits, from x-01.gif to x-13.gif.
  std::string thirteen, thirteenOut;
  for (int i = 1; i <= 13; ++i) {
    thirteen += "<img src=\"p" + std::to_string(i) + ".gif\">";
    char name[16];
    snprintf(name, sizeof name, "x-%02d.gif", i);
    thirteenOut += std::string("<img src=") + name + ">";
  }
  // The rewritten value loses its quotes and everything outside it stays. The extension is taken
  // from before the query, even an encoded one, while the fetched address keeps that query:
  // "photo.jpg%3Fw=1" is named x-01.jpg. With no extension, or a page's, the name ends in .img.
  // Numbers go to distinct addresses, so a, b, a gives 01, 02, 01, and a data: image uses up no
  // number.
  const Case cases[] = {
      {"upper case tag, quotes and a later attribute", "<IMG SRC=\"Pics/a.JPG\" width=10>",
       "<IMG SRC=x-01.JPG width=10>", {"http://site.example/news/Pics/a.JPG"}},
      {"a bare value matching other text", "<p>Step 1 of 1</p><img src=1 alt=1>",
       "<p>Step 1 of 1</p><img src=x-01.img alt=1>", {"http://site.example/news/1"}},
      {"single quotes hold a blank", "<img src='a b.png' alt='c'>", "<img src=x-01.png alt='c'>",
       {"http://site.example/news/a b.png"}},
      {"line ends around the attribute", "<img\nsrc=p.gif\nalt=x>", "<img\nsrc=x-01.gif\nalt=x>",
       {"http://site.example/news/p.gif"}},
      {"https", "<img src=\"https://cdn.example/i.png\">", "<img src=x-01.png>", {"https://cdn.example/i.png"}},
      {"scheme-relative", "<img src=\"//cdn.example/x.png\">", "<img src=x-01.png>", {"http://cdn.example/x.png"}},
      {"root-relative", "<img src=\"/x.png\">", "<img src=x-01.png>", {"http://site.example/x.png"}},
      {"query", "<img src=\"photo.jpg?w=1\">", "<img src=x-01.jpg>", {"http://site.example/news/photo.jpg?w=1"}},
      {"encoded query", "<img src=\"photo.jpg%3Fw=1\">", "<img src=x-01.jpg>",
       {"http://site.example/news/photo.jpg%3Fw=1"}},
      {"no dot, a page extension", "<img src=\"pic\"><img src=\"other.htm\">", "<img src=x-01.img><img src=x-02.img>",
       {"http://site.example/news/pic", "http://site.example/news/other.htm"}},
      {"a repeated address shares its name", "<img src=\"a.gif\"><img src=b.gif><img src='a.gif'>",
       "<img src=x-01.gif><img src=x-02.gif><img src=x-01.gif>",
       {"http://site.example/news/a.gif", "http://site.example/news/b.gif"}},
      {"character references", "<img src=\"a.gif?x=1&amp;y=2\">", "<img src=x-01.gif>",
       {"http://site.example/news/a.gif?x=1&y=2"}},
      {"data: keeps its tag and number", "<img src=\"data:image/gif;base64,R0lG\"><img src=b.gif>",
       "<img src=\"data:image/gif;base64,R0lG\"><img src=x-01.gif>", {"http://site.example/news/b.gif"}},
      {"no image", "<p>src=1</p>", "<p>src=1</p>", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CString page(c.page);
    std::vector<PageImage> images = FindPageImages(page, kArticle, kPage);
    EXPECT_EQ(Narrow(ReplacePageImages(page, images, images.size())), c.rewritten);
    std::vector<std::string> fetched;
    for (const PageImage& image : images) {
      EXPECT_EQ(image.localPath, CString(u"\\ChannelData\\Ch001\\") + image.localName);
      // Only the first tag of an address is marked for fetching. In the repeated case the third
      // tag is rewritten to x-01.gif, yet a.gif is listed once.
      if (image.first) fetched.push_back(Narrow(image.address));
    }
    EXPECT_EQ(fetched, std::vector<std::string>(c.fetched.begin(), c.fetched.end()));
  }

  CString many(thirteen.c_str());
  std::vector<PageImage> images = FindPageImages(many, kArticle, kPage);
  ASSERT_EQ(images.size(), 13u);
  EXPECT_EQ(Narrow(ReplacePageImages(many, images, images.size())), thirteenOut);
  // The limit applies to the number and not to the rewriting: image 12 is the last within it,
  // while image 13 lies beyond and still got its local name above.
  EXPECT_EQ(images[11].number, kMaxPageImageDownloads);
  EXPECT_GT(images[12].number, kMaxPageImageDownloads);
}

TEST(PageImages, PartialReplacementStopsAtTheCount) {
  CString page(u"<img src=a.gif><img src=b.gif>");
  std::vector<PageImage> images = FindPageImages(page, kArticle, kPage);
  // With a count of 1 the second tag keeps its own address, although the list holds an entry for
  // it.
  EXPECT_EQ(Narrow(ReplacePageImages(page, images, 1)), "<img src=x-01.gif><img src=b.gif>");
}

// Latin-1, UTF-8 and UTF-16 pages come back byte for byte but for the replaced value.
TEST(PageText, EncodingsRoundTripOutsideTheValues) {
  // The byte E9 followed by a blank is not valid UTF-8, which makes this page Latin-1. Bytes 80
  // and 9F are included because Windows-1252 gives them other characters than Latin-1 does, and
  // they must still come back unchanged.
  const std::string latin1 = "<p>caf\xE9 \x80\x9F\xFF</p><img src=\"a.gif\"><p>\xE0</p>";
  // The four bytes F0 9F 98 80 are one character beyond the 16-bit range. It becomes a surrogate
  // pair in the decoded text and has to be joined again on the way out.
  const std::string utf8 = "<p>caf\xC3\xA9 \xE2\x82\xAC</p><img src=\"a.gif\"><p>\xF0\x9F\x98\x80</p>";
  // The UTF-16 strings start with their byte order marks, which the output has to keep.
  std::string utf16le = "\xFF\xFE", utf16be = "\xFE\xFF", utf16leOut = "\xFF\xFE", utf16beOut = "\xFE\xFF";
  const char16_t wide[] = u"<p>\u20AC\u00E9</p><img src=\"a.gif\">";
  const char16_t wideOut[] = u"<p>\u20AC\u00E9</p><img src=x-01.gif>";
  // Building the string from the array stops at the terminator, so no null character gets into the
  // page. U+20AC is written as AC 20 in little-endian order and as 20 AC in big-endian order.
  for (char16_t c : std::u16string(wide)) {
    utf16le += static_cast<char>(c & 0xFF), utf16le += static_cast<char>(c >> 8);
    utf16be += static_cast<char>(c >> 8), utf16be += static_cast<char>(c & 0xFF);
  }
  for (char16_t c : std::u16string(wideOut)) {
    utf16leOut += static_cast<char>(c & 0xFF), utf16leOut += static_cast<char>(c >> 8);
    utf16beOut += static_cast<char>(c >> 8), utf16beOut += static_cast<char>(c & 0xFF);
  }
  // UTF-8 with a mark has an encoding value of its own, since the text alone would not tell the
  // encoder to write the mark back.
  struct {
    std::string in, out;
    PageEncoding encoding;
  } cases[] = {
      {latin1, "<p>caf\xE9 \x80\x9F\xFF</p><img src=x-01.gif><p>\xE0</p>", PageEncoding::Latin1},
      {utf8, "<p>caf\xC3\xA9 \xE2\x82\xAC</p><img src=x-01.gif><p>\xF0\x9F\x98\x80</p>", PageEncoding::Utf8},
      {"\xEF\xBB\xBF" + utf8, "\xEF\xBB\xBF<p>caf\xC3\xA9 \xE2\x82\xAC</p><img src=x-01.gif><p>\xF0\x9F\x98\x80</p>",
       PageEncoding::Utf8Mark},
      {utf16le, utf16leOut, PageEncoding::Utf16LE},
      {utf16be, utf16beOut, PageEncoding::Utf16BE},
      {"\xC3(", "\xC3(", PageEncoding::Latin1},  // a cut sequence is not UTF-8
  };
  for (const auto& c : cases) {
    PageEncoding encoding;
    CString text = DecodePageBytes(c.in, encoding);
    EXPECT_EQ(encoding, c.encoding);
    std::vector<PageImage> images = FindPageImages(text, kArticle, kPage);
    std::string bytes;
    ASSERT_TRUE(EncodePageText(ReplacePageImages(text, images, images.size()), encoding, bytes));
    EXPECT_EQ(bytes, c.out);
  }
}

TEST(PageText, Latin1CannotTakeWiderCharacters) {
  std::string bytes;
  // U+20AC lies above FF and has no Latin-1 byte, so the encoder must report failure and not write
  // a substitute.
  EXPECT_FALSE(EncodePageText(CString(u"\u20AC"), PageEncoding::Latin1, bytes));
}

}  // namespace
