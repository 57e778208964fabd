/*
 * Drives CTiXML through a subclass whose HandleNode turns each visited element into one string,
 * "parent>name=text", so a whole walk can be compared as a list. Documents come from string
 * literals, fixture files or files written to a PhoneFolder, and the texts are compared as UTF-8.
 * The recorded list grows across loads, so a test that reuses the object clears it before reading
 * positions again. The remaining tests call the text conversions, the attribute strings and the
 * failure paths directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CTiXML.h"
#include "ServicesTestSupport.h"

namespace {

// Records every element the walk hands over, with its parent, name and text.
class RecordingXML : public CTiXML {
public:
  void HandleNode(TiXmlElement* parent, TiXmlElement* element) override {
    // GetNameAndText fills both outputs, so the parent's text has to land in a variable that is
    // then dropped.
    CString name, text;
    GetNameAndText(element, name, text);
    CString parentName, ignored;
    // The root arrives with a null parent; its parent name stays empty and the record starts with
    // ">", as in ">a=".
    if (parent) GetNameAndText(parent, parentName, ignored);
    seen.push_back(Narrow(parentName) + ">" + Narrow(name) + "=" + Narrow(text));
  }
  std::vector<std::string> seen;
};

// Returns the text of the first recorded element with this name, whatever its parent. For
// "a>b=one", gt is 1 and eq is 3, so the name is the one character at 2 and the text starts at 4.
// Searching for the first "=" after the name leaves later "=" or ">" in the text intact.
std::string TextOf(RecordingXML& xml, const char* element) {
  for (const std::string& line : xml.seen) {
    size_t gt = line.find('>');
    size_t eq = line.find('=', gt);
    if (line.compare(gt + 1, eq - gt - 1, element) == 0) return line.substr(eq + 1);
  }
  // Differs from "", which is what an element without text gives.
  return "<missing>";
}

TEST(CTiXML, WalksDepthFirstWithParents) {
  RecordingXML xml;
  const char text[] = "<a><b>one</b><c><d>two</d></c><e/></a>";
  // The length leaves out the literal's terminating zero.
  ASSERT_EQ(xml.LoadFromMemory(text, sizeof(text) - 1, true), 1);
  // A parent comes before its children and siblings keep document order, so d is recorded between
  // c and e. The text of d does not count as text of c.
  std::vector<std::string> expected = {">a=", "a>b=one", "a>c=", "c>d=two", "a>e="};
  EXPECT_EQ(xml.seen, expected);
}

TEST(CTiXML, EveryEncodingReadsEveryCharacter) {
  struct {
    const char* file;
    const char* title;
    const char* deepText;  // the channel's or the item's title
    // Both single-byte feeds report EncodingAnsi although their characters differ, so this value
    // alone does not tell which code page was used.
    int encoding;
  } cases[] = {
      {"xml/feed-windows-1251.xml", "Вести", "Главная новость", EncodingAnsi},
      {"xml/feed-iso-8859-1.xml", "Le Monde", "Été à Noël", EncodingAnsi},
      {"xml/feed-utf-8-bom.xml", "Nachrichten", "Grüße aus Köln", EncodingUtf8},
      {"xml/feed-utf-8.xml", "Nachrichten", "Grüße aus Köln", EncodingUtf8},
  };
  // One object for all: each load reads its own declaration.
  RecordingXML xml;
  for (const auto& c : cases) {
    xml.seen.clear();
    ASSERT_EQ(xml.LoadAndWalk(PhoneFolder::PhonePath(FixturePath(c.file))), 1) << c.file;
    EXPECT_EQ(xml.GetEncoding(), c.encoding) << c.file;
    // Stops the test before positions 2 and 4 are read from a list that is too short.
    ASSERT_GE(xml.seen.size(), 5u);
    // The positions depend on the fixtures' element order: the channel's title is visited third
    // and the item's title fifth.
    EXPECT_EQ(xml.seen[2], std::string("channel>title=") + c.title) << c.file;
    EXPECT_EQ(xml.seen[4], std::string("item>title=") + c.deepText) << c.file;
  }
  xml.seen.clear();
  ASSERT_EQ(xml.LoadAndWalk(PhoneFolder::PhonePath(FixturePath("xml/feed-windows-1251.xml"))), 1);
  // The "<b>" here is character data that must arrive as text, not as a child element.
  EXPECT_EQ(TextOf(xml, "description"), "Текст <b> ё");
  xml.seen.clear();
  ASSERT_EQ(xml.LoadAndWalk(PhoneFolder::PhonePath(FixturePath("xml/feed-iso-8859-1.xml"))), 1);
  EXPECT_EQ(TextOf(xml, "description"), "Prix : 5€ ÿ");
  xml.seen.clear();
  ASSERT_EQ(xml.LoadAndWalk(PhoneFolder::PhonePath(FixturePath("xml/feed-utf-8.xml"))), 1);
  // The emoji lies above U+FFFF, so it needs a surrogate pair in the wide text and must come back
  // as one character.
  EXPECT_EQ(TextOf(xml, "description"), "ß 😀 中文");
}

TEST(CTiXML, DocumentTextsToWide) {
  RecordingXML xml;
  struct {
    // Some literals are split in two because a hex escape swallows following hex digits: "\xA9B"
    // would be read as a single escape.
    const char* bytes;
    const char16_t* wide;
  } cases[] = {
      {"A\xC3\xA9" "B", u"A\u00E9B"},
      {"A\xE2\x82", u"A\uFFFD"},  // a truncated sequence
      {"A\xFF" "B\x80" "C", u"A\uFFFDB\uFFFDC"},  // decoding goes on after a bad byte
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
      {"\xC0\xAF", u"\uFFFD\uFFFD"},  // no UTF-8 lead, then a lone continuation byte
      {"\xED\xA0\x80", u"\uFFFD"},  // an encoded surrogate
      {"", u""},
  };
  // The number of U+FFFD matters: the truncated E2 82 and the surrogate ED A0 80 give one each,
  // while C0 AF gives two.
  for (const auto& c : cases) EXPECT_EQ(xml.ToWide(c.bytes), CString(c.wide)) << c.bytes;
  EXPECT_EQ(xml.ToWide(nullptr), CString());

  struct {
    // The lone surrogate D800 has no UTF-8 form and comes out as EF BF BD, the bytes of U+FFFD,
    // with the "y" after it kept.
    const char16_t* wide;
    const char* bytes;
  } narrow[] = {
      {u"\u20AC", "\xE2\x82\xAC"},
      {u"A\u00E9", "A\xC3\xA9"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},
      {u"x\xD800y", "x\xEF\xBF\xBDy"},
  };
  for (const auto& c : narrow) {
    char* bytes = xml.ToNarrow(c.wide);
    EXPECT_STREQ(bytes, c.bytes);
    // ToNarrow hands over an array that the caller must release with delete[].
    delete[] bytes;
  }
  EXPECT_EQ(xml.ToNarrow(nullptr), nullptr);

  DWORD codePoint = 0;
  // With both numbers 2 there is nothing left of the two-character text to decode, and the result
  // 0 says so.
  EXPECT_EQ(CTiXML::Utf8Decode("ab", 2, 2, codePoint), 0);
  EXPECT_EQ(CTiXML::Utf8Decode(nullptr, 0, 2, codePoint), 0);
  // Four bytes hold the longest UTF-8 sequence, needed by 0x10FFFF, with no room for a terminator.
  char out[4];
  EXPECT_EQ(CTiXML::Utf8Encode(0x41, nullptr), 0);
  EXPECT_EQ(CTiXML::Utf8Encode(0x10FFFF, out), 4);
}

TEST(CTiXML, AttributeStrings) {
  RecordingXML xml;
  const char text[] = "<root><o text=\"News\" type=\"rss\"/><p xmlns:dc=\"x\"/><q/></root>";
  // A null path fails with 0, and the same object must still accept the load that follows.
  ASSERT_EQ(xml.LoadFile(nullptr), 0);
  ASSERT_EQ(xml.LoadFromMemory(text, sizeof(text) - 1, false), 1);
  TiXmlElement* root = xml.GetDocument()->RootElement();
  // Each attribute becomes "name:value|", with the bar after the last one too.
  CString attributes = xml.GetAttributes(root->FirstChildElement("o"));
  EXPECT_EQ(Narrow(attributes), "text:News|type:rss|");
  // NextToken cuts the token and its bar off the argument itself, so the next line sees only the
  // rest.
  EXPECT_EQ(Narrow(CTiXML::NextToken(attributes)), "text:News");
  EXPECT_EQ(Narrow(attributes), "type:rss|");
  EXPECT_EQ(Narrow(xml.GetAttributes(root->FirstChildElement("q"))), "");

  CString pair = xml.GetAttributes(root->FirstChildElement("p"));
  EXPECT_EQ(Narrow(pair), "xmlns:dc:x|");
  pair = CTiXML::NextToken(pair);
  CString name, value;
  // The split is at the first colon: "xmlns:dc:x" gives "xmlns" and "dc:x", so a prefixed
  // attribute name is divided after its prefix.
  CTiXML::SplitNameValue(pair, name, value);
  EXPECT_EQ(Narrow(name), "xmlns");
  EXPECT_EQ(Narrow(value), "dc:x");
  CTiXML::SplitNameValue(u"novalue", name, value);
  // The name left from the previous split must be cleared when there is no colon.
  EXPECT_EQ(Narrow(name), "");
  EXPECT_EQ(Narrow(value), "novalue");

  CString empty;
  EXPECT_EQ(Narrow(CTiXML::NextToken(empty)), "");
  CString noBar(u"abc");
  // Without a bar the token is empty and the text stays, so the last token needs its closing bar
  // to be found.
  EXPECT_EQ(Narrow(CTiXML::NextToken(noBar)), "");
  EXPECT_EQ(Narrow(noBar), "abc");
  EXPECT_EQ(FindFirstOf(u"abc", nullptr), nullptr);
  const WCHAR* text2 = u"a:b|c";
  // The earliest match in the text wins, not the first character of the set: ":" at 1 comes before
  // "|" at 3.
  EXPECT_EQ(FindFirstOf(text2, u"|:"), text2 + 1);
}

TEST(CTiXML, FailedLoads) {
  PhoneFolder folder;
  RecordingXML xml;
  EXPECT_EQ(xml.LoadAndWalk(folder.Phone("missing.xml")), 0);
  // The path is remembered even though the load failed.
  EXPECT_EQ(Narrow(xml.GetPath()), Narrow(folder.Phone("missing.xml")));
  ASSERT_NE(xml.GetDocument(), nullptr);
  EXPECT_EQ(xml.GetDocument()->RootElement(), nullptr);

  WriteBytes(folder.File("broken.xml"), "<a><b></a>");
  EXPECT_EQ(xml.LoadAndWalk(folder.Phone("broken.xml")), 0);
  EXPECT_EQ(xml.GetDocument()->FirstChild(), nullptr);  // an empty document
  WriteBytes(folder.File("noroot.xml"), "<?xml version=\"1.0\"?><!-- nothing -->");
  EXPECT_EQ(xml.LoadAndWalk(folder.Phone("noroot.xml")), 0);
  WriteBytes(folder.File("empty.xml"), "");
  EXPECT_EQ(xml.LoadAndWalk(folder.Phone("empty.xml")), 0);
  // The list is never cleared in this test, so this covers all the failed loads above.
  EXPECT_TRUE(xml.seen.empty());

  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  EXPECT_EQ(xml.LoadFromMemory(deep.data(), deep.size(), true), 0);  // refused, not a stack overflow

  // Grows the path by two characters at a time until it has at least MAX_PATH.
  CString longPath = folder.Phone();
  while (longPath.GetLength() < MAX_PATH) longPath += u"\\x";
  EXPECT_EQ(xml.LoadAndWalk(longPath), 0);
}

TEST(CTiXML, WhiteSpaceIsKept) {
  RecordingXML xml;
  const char text[] = "<a><script>  line one\n    line two  </script><b>\r\n</b></a>";
  ASSERT_EQ(xml.LoadFromMemory(text, sizeof(text) - 1, true), 1);
  // Blanks at both ends and the indentation after the line break survive.
  EXPECT_EQ(TextOf(xml, "script"), "  line one\n    line two  ");
}

TEST(CTiXML, CharacterReferencesNeverCutTexts) {
  RecordingXML xml;
  // A zero character would end a zero-terminated text early, so &#0; becomes U+FFFD, in attributes
  // as well; the surrogate &#xD800; does too.
  const char text[] = "<a t=\"x&#0;y\">p&#0;q &#x1F600; &#xD800;</a>";
  ASSERT_EQ(xml.LoadFromMemory(text, sizeof(text) - 1, true), 1);
  EXPECT_EQ(xml.seen[0], ">a=p\xEF\xBF\xBDq \xF0\x9F\x98\x80 \xEF\xBF\xBD");
  EXPECT_EQ(Narrow(xml.GetAttributes(xml.GetDocument()->RootElement())), "t:x\xEF\xBF\xBDy|");
}

TEST(CTiXML, EncodingFollowsEachLoad) {
  PhoneFolder folder;
  // The file declares no encoding, so it must be read as UTF-8 and not with the code page of the
  // load before it.
  WriteBytes(folder.File("plain.xml"), "<a>Gr\xC3\xBC\xC3\x9F" "e</a>");
  RecordingXML xml;
  ASSERT_EQ(xml.LoadAndWalk(PhoneFolder::PhonePath(FixturePath("xml/feed-windows-1251.xml"))), 1);
  EXPECT_EQ(xml.GetEncoding(), EncodingAnsi);
  xml.seen.clear();
  ASSERT_EQ(xml.LoadAndWalk(folder.Phone("plain.xml")), 1);
  EXPECT_EQ(xml.GetEncoding(), EncodingUtf8);
  EXPECT_EQ(xml.seen[0], ">a=Grüße");
}

}  // namespace
