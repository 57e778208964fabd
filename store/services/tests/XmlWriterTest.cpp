/*
 * Checks that the XML writer gives back exactly the text it was given, and otherwise lays a
 * document out as TinyXML's own printer does. Texts go through a write and a parse in memory, and
 * then through a channel list saved to disk and loaded by a second object.
 */
#include <gtest/gtest.h>

#include <string>

#include "COPMLXML.h"
#include "ServicesTestSupport.h"
#include "XmlWriter.h"

namespace {

// Texts that TinyXML's own printer does not write back as they were, and the other markup characters.
const char* const kTexts[] = {
    "Escapes &#x41; and &#65; as written",
    "&amp; &lt;b&gt; &quot;",
    "AT&T <b>bold</b> 'single' \"double\"",
    "lines\nand\ttabs\r",
    "]]> ends no section",
    "\xF0\x9F\x93\xB0 news \xC3\xA9t\xC3\xA9",
};

TEST(XmlWriter, EveryTextAndAttributeReadsBackUnchanged) {
  for (const char* text : kTexts) {
    SCOPED_TRACE(text);
    TiXmlDocument document;
    TiXmlElement root("root");
    root.SetAttribute("value", text);
    TiXmlElement child("title");
    TiXmlText inner(text);
    // InsertEndChild stores a copy, so each node must be complete before it goes into its parent.
    child.InsertEndChild(inner);
    root.InsertEndChild(child);
    document.InsertEndChild(root);
    std::string written = WriteXmlDocument(document, false);
    // TinyXML would otherwise fold runs of white space while parsing, and the line feeds and tabs
    // would be lost. The flag is static, shared by all documents, and must be set before Parse.
    TiXmlBase::SetCondenseWhiteSpace(false);
    TiXmlDocument read;
    read.Parse(written.c_str(), nullptr, TIXML_ENCODING_UTF8);
    ASSERT_FALSE(read.Error()) << written;
    EXPECT_STREQ(text, read.RootElement()->Attribute("value"));
    EXPECT_STREQ(text, read.RootElement()->FirstChildElement("title")->GetText());
  }
}

TEST(XmlWriter, LaysOutAsTinyXmlDoes) {
  TiXmlDocument document;
  document.Parse("<?xml version=\"1.0\" ?><a x=\"1\"><b>text</b><c /><!-- note --><d><![CDATA[raw <x>]]></d></a>",
                 nullptr, TIXML_ENCODING_UTF8);
  TiXmlPrinter printer;
  document.Accept(&printer);
  EXPECT_EQ(printer.Str(), WriteXmlDocument(document, false));
  // The second argument only puts the UTF-8 byte order mark in front of the same text.
  EXPECT_EQ("\xEF\xBB\xBF" + printer.Str(), WriteXmlDocument(document, true));
}

TEST(XmlWriter, ChannelTitlesSurviveASaveAndReload) {
  PhoneFolder folder;
  CString path = folder.Phone("Channels.opml");
  {
    COPMLXML store(nullptr, nullptr, 1);
    store.SetPath(path, 0);
    store.CreateDefault();
    int n = 0;
    for (const char* text : kTexts) {
      CString url;
      // The number in the address ties a title to its text, so both loops must count through
      // kTexts in the same order.
      url.Format(u"http://127.0.0.1/%d.xml", n++);
      COPMLXML probe(nullptr, nullptr, 0);
      ASSERT_GT(store.AddChannel(u"News", probe.ToWide(text), url), 0) << text;
    }
  }
  COPMLXML reader(nullptr, nullptr, 1);
  ASSERT_EQ(reader.LoadAndWalk(path), 1);
  int n = 0;
  for (const char* text : kTexts) {
    CString url, title;
    url.Format(u"http://127.0.0.1/%d.xml", n++);
    ASSERT_EQ(reader.GetChannelAttribute(url, u"text", title), 1);
    CString expected = reader.ToWide(text);
    expected.Trim();  // the list reads its attributes trimmed
    EXPECT_EQ(Narrow(expected), Narrow(title));
  }
}

}  // namespace
