/*
 * Checks the HTML scanner through small literal pages whose expected positions can be counted by
 * hand. Building a tree fills the parser's node table and returns it as rows
 * "id,parentId,NAME,start,end" joined by "|"; the attribute search and the lookup of related nodes
 * then read that table, so a build has to come first. Finding a tag name and cutting slices work
 * on a text alone. Positions start at 0, and the end is the index of the element's last character.
 */
#include <gtest/gtest.h>

#include <string>

#include "HtmlNodeParser.h"

namespace {

// Copies by length into a standard string, so that a failed comparison is made on plain UTF-16
// text.
std::u16string S(const CString& s) { return std::u16string(s.GetString(), size_t(s.GetLength())); }

std::u16string Build(HtmlNodeParser& parser, const char16_t* text, const char16_t* name, int position = 0) {
  return S(parser.BuildNodeTree(CString(text), CString(name), position));
}

}  // namespace

// In the nested case the P row is 3,2,P,12,19: "<p>" starts at 12, "a" is at 15 and the ">" of
// "</p>" is at 19. Ids are given as tags open and are not closed up afterwards, so dropping the
// unclosed P leaves ids 1 and 3, with B moved to parent 1. Rows need not follow document order:
// the nodes under a dropped br come out as 5, 4, 2.
TEST(HtmlNodeParser, BuildNodeTreeCases) {
  struct Case {
    const char* what;
    const char16_t* text;
    const char16_t* name;
    std::u16string result;
  };
  // An empty result means that the given element was not found at the position or never closed. In
  // the "scripts" case "</scripts>" does not end the script, so the rest of the page, "</div>"
  // included, counts as script content and DIV stays open.
  const Case cases[] = {
      {"nested", u"<html><body><p>a</p></body></html>", u"HTML", u"1,-1,HTML,0,33|2,1,BODY,6,26|3,2,P,12,19"},
      {"unclosed element dropped", u"<div><p><b>x</b></div>", u"DIV", u"1,-1,DIV,0,21|3,1,B,8,15"},
      {"br with a slash is not output", u"<div><br/><p>a</p></div>", u"DIV", u"1,-1,DIV,0,23|3,1,P,10,17"},
      {"meta with a slash removes nothing", u"<div><p><meta x=1/></p></div>", u"DIV",
       u"1,-1,DIV,0,28|2,1,P,5,22"},
      {"comment gives no node", u"<div><!-- <p>x</p> --></div>", u"DIV", u"1,-1,DIV,0,27"},
      {"script content gives no node", u"<div><script><p>x</p></script></div>", u"DIV", u"1,-1,DIV,0,35"},
      {"text with br inside", u"<div>a<br>b</div>", u"DIV", u"1,-1,DIV,0,16"},
      {"each node under a dropped br takes its parent", u"<div><p>a</p><br><p>b</p><p>c</p></div>", u"DIV",
       u"1,-1,DIV,0,38|5,1,P,25,32|4,1,P,17,24|2,1,P,5,12"},
      {"stray end tag amid unclosed ones", u"<div><span><i>x</b></span></div>", u"DIV",
       u"1,-1,DIV,0,31|2,1,SPAN,5,25"},
      {"stray end tag of no open name", u"<div><p>a</td></p></div>", u"DIV", u"1,-1,DIV,0,23|2,1,P,5,17"},
      {"script ended with a blank", u"<div><script>x</script ><p>a</p></div>", u"DIV",
       u"1,-1,DIV,0,37|2,1,P,24,31"},
      {"script ended with a line feed", u"<div><script>x</script\n><p>a</p></div>", u"DIV",
       u"1,-1,DIV,0,37|2,1,P,24,31"},
      {"scripts is still script", u"<div><script>x</scripts><p>a</p></div>", u"DIV", u""},
      {"other name at the position", u"<p>x</p>", u"DIV", u""},
      {"end tag with a blank", u"<div>x</div >", u"DIV", u"1,-1,DIV,0,12"},
      {"quotes are not read", u"<div title=\"a>b\"><p>c</p></div>", u"DIV", u"1,-1,DIV,0,30|2,1,P,17,24"},
      {"positions in UTF-16 units", u"<div>\U0001F600<p>a</p></div>", u"DIV", u"1,-1,DIV,0,20|2,1,P,7,14"},
      {"given element self-closed ends the walk", u"<div/><p>a</p>", u"DIV", u""},
      {"empty text", u"", u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new parser for each case, since a failed build would leave the previous case's table in
    // place.
    HtmlNodeParser parser;
    EXPECT_EQ(Build(parser, c.text, c.name), c.result);
  }
}

// The second build finds P where DIV was asked for and returns an empty text, yet the two nodes of
// the first build, DIV and P, remain.
TEST(HtmlNodeParser, FailedBuildKeepsTheTable) {
  HtmlNodeParser parser;
  ASSERT_FALSE(Build(parser, u"<div><p>a</p></div>", u"DIV").empty());
  EXPECT_EQ(Build(parser, u"<p>a</p>", u"DIV"), u"");
  EXPECT_EQ(parser.GetNodeTable().size(), 2u);
}

// The position goes in as the place to search from and comes back as the index of the tag's "<",
// or -1 when there is no tag. In the second case the comment, the meta tag and the end tag are
// passed over, which leaves BR at 32.
TEST(HtmlNodeParser, FindNextTagName) {
  struct Case {
    const char16_t* text;
    int from;
    const char16_t* name;
    int position;
  };
  const Case cases[] = {
      {u"<!DOCTYPE html><html>", 0, u"!DOCTYPE", 0},
      {u"<!-- <p> --><meta charset=x></p><br/>", 0, u"BR", 32},
      {u"<script>if (a<b) x();</script>", 0, u"SCRIPT", 0},
      {u"<script>if (a<b) x();</script>", 1, u"B)", 13},  // script content is not skipped
      {u"text only", 0, u"", -1},
      {u"<Div\tclass=x>", 0, u"DIV", 0},
      {u"<a>", 5, u"", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::u16string(c.text).size()));
    // A copy, because the call overwrites it with the place found.
    int position = c.from;
    EXPECT_EQ(S(HtmlNodeParser::FindNextTagName(CString(c.text), position)), c.name);
    EXPECT_EQ(position, c.position);
  }
}

// An outer slice starts at the first "<" at or after the start and includes the end index: 0 to 6
// gives "<div>", which begins at 2. An end of -1 or one beyond the text means the end of the text,
// and a start with no "<" after it gives an empty slice.
TEST(HtmlNodeParser, Slices) {
  const CString doc(u"xx<div><p>a</p> word</div>yy");
  EXPECT_EQ(S(HtmlNodeParser::GetOuterSlice(doc, 0, -1)), u"<div><p>a</p> word</div>yy");
  EXPECT_EQ(S(HtmlNodeParser::GetOuterSlice(doc, 0, 6)), u"<div>");
  EXPECT_EQ(S(HtmlNodeParser::GetOuterSlice(doc, 0, 500)), u"<div><p>a</p> word</div>yy");
  EXPECT_EQ(S(HtmlNodeParser::GetOuterSlice(doc, 27, -1)), u"");
  EXPECT_EQ(S(HtmlNodeParser::GetTagText(CString(u"<a href=\"x\">link</a>"), 0, 100)), u"a href=\"x\"");
  EXPECT_EQ(S(HtmlNodeParser::GetTagText(CString(u"<a href=\"x\">link</a>"), 0, 3)), u"a h");
  EXPECT_EQ(S(HtmlNodeParser::GetTagText(CString(u"x<a>"), 0, 0)), u"");
  // The inner span runs from the first inner tag to the last inner end tag, so text outside those
  // is lost: " word" is cut, and an element holding only text gives nothing.
  EXPECT_EQ(S(HtmlNodeParser::GetInnerSpan(CString(u"<div>only text</div>"))), u"");
  EXPECT_EQ(S(HtmlNodeParser::GetInnerSpan(CString(u"<div><p>a</p> word</div>"))), u"<p>a</p>");
  EXPECT_EQ(S(HtmlNodeParser::GetInnerSpan(CString(u"no tags"))), u"");

  HtmlNodeParser parser;
  parser.SetDocumentText(doc);
  // Only the slices survive expansion: "ab" and "cd" around the marker are dropped. In the next
  // line the unknown {x,1} and the unclosed {open add nothing, and the two valid slices are joined
  // in the order written.
  EXPECT_EQ(S(parser.ExpandSlices(CString(u"ab{outerHTML,0,-1}cd"))), u"<div><p>a</p> word</div>yy");
  EXPECT_EQ(S(parser.ExpandSlices(CString(u"{outerHTML,7,14}{x,1}{outerHTML,2,6}{open"))), u"<p>a</p><div>");
}

TEST(HtmlNodeParser, FindNodesByAttr) {
  // One hundred characters push the class attribute far into the tag; they also put the end of the
  // first P at 134.
  const std::u16string style(100, u'x');
  const std::u16string page = u"<div><p style=\"" + style + u"\" class=\"Body\">a</p><p class='body' >b</p>"
                              u"<p title=\"a>b\" class=\"body\">c</p><p\nclass=body>d</p><p class=other>e</p>"
                              u"<p x class = body>f</p></div>";
  HtmlNodeParser parser;
  parser.SetDocumentText(CString(page.c_str(), int(page.size())));
  // The document text is set but the node table is still empty, and the search goes through the
  // table.
  EXPECT_EQ(S(parser.FindNodesByAttr(CString(u"p"), CString(u"class"), CString(u"body"))), u"");  // no build yet
  ASSERT_FALSE(S(parser.BuildNodeTree(parser.GetDocumentText(), CString(u"DIV"), 0)).empty());
  // The name matches in either case, as does the value: CLASS finds class, and body finds "Body".
  // The last P, with blanks around its "=", is not among the results.
  const std::u16string found = S(parser.FindNodesByAttr(CString(u"p"), CString(u"CLASS"), CString(u"body")));
  // The class after a long style is found; the one after a ">" inside quotes is not (the tag is read to its
  // first ">"); a class on the next line is found.
  EXPECT_EQ(found, u"2,1,P,5,134|3,1,P,135,156|5,1,P,190,208");
}

// The P tag has no ">" of its own before "<b", so its attributes end there: its class is a, and
// class=b belongs to the B element.
TEST(HtmlNodeParser, FindNodesByAttrReadsAnUnendedTagToTheNextTag) {
  HtmlNodeParser parser;
  parser.SetDocumentText(CString(u"<div><p class=a<b class=b>x</b></p></div>"));
  ASSERT_FALSE(S(parser.BuildNodeTree(parser.GetDocumentText(), CString(u"DIV"), 0)).empty());
  EXPECT_EQ(S(parser.FindNodesByAttr(CString(u"p"), CString(u"class"), CString(u"b"))), u"");
}

// Relation 0 is the node itself, 1 its first child, 2 its last child, 3 the previous sibling and 4
// the next. With three LI nodes under UL, node 3 has 2 before it and 4 after it. Another relation,
// an unknown id or a missing relative gives an empty text.
TEST(HtmlNodeParser, GetRelatedNode) {
  HtmlNodeParser parser;
  for (int relation = 0; relation <= 5; ++relation) {
    EXPECT_EQ(S(parser.GetRelatedNode(1, relation)), u"") << relation;
  }
  ASSERT_FALSE(Build(parser, u"<ul><li>a</li><li>b</li><li>c</li></ul>", u"UL").empty());
  struct Case {
    int id;
    int relation;
    std::u16string result;
  };
  const Case cases[] = {
      {1, 0, u"1,-1,UL,0,38"},     {1, 1, u"2,1,LI,4,13"},  {1, 2, u"4,1,LI,24,33"}, {1, 3, u""},
      {1, 4, u""},                 {1, 5, u""},             {3, 3, u"2,1,LI,4,13"},  {3, 4, u"4,1,LI,24,33"},
      {2, 3, u""},                 {4, 4, u""},             {2, 1, u""},             {9, 0, u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(S(parser.GetRelatedNode(c.id, c.relation)), c.result) << c.id << " " << c.relation;
  }
}
