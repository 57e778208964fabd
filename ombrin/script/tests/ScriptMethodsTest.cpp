/*
 * Exercises the methods that scripts call on the host object, directly and without a script
 * engine. A download decodes a page and makes it the current document; the scanner methods then
 * read that document, and the element lookups also need the table left by GetNodeTree. Pages come
 * from the local server, while the article body is written to files in the same temporary folder.
 * Tests that download begin with REQUIRE_PAGES, which ends them early when the server cannot run.
 */
#include <gtest/gtest.h>

#include <string>

#include "CCodeObject.h"
#include "CharsetTable.h"
#include "CodePage.h"
#include "ScriptPages.h"

namespace {

// Owns one BSTR argument. Used as a temporary it lives until the end of the full expression, so
// the pointer stays valid for the whole call it is passed to.
struct Bstr {
  BSTR value;
  explicit Bstr(const std::u16string& s) : value(SysAllocStringLen(s.data(), UINT(s.size()))) {}
  ~Bstr() { SysFreeString(value); }
};

// Takes over a returned BSTR and frees it, so it may be used once per result. A null gives an
// empty string, because SysStringLen of null is 0.
std::u16string Take(BSTR s) {
  std::u16string out(s ? s : u"", SysStringLen(s));
  SysFreeString(s);
  return out;
}

std::u16string Download(CCodeObject& code, const std::u16string& url, const std::u16string& encoding) {
  return Take(code.URLDownload(Bstr(url).value, Bstr(encoding).value));
}

}  // namespace

TEST(ScriptMethods, UrlDownloadDecodesByEncodingAndByteOrderMark) {
  REQUIRE_PAGES();
  const ScriptPages& pages = ScriptPages::Get();
  struct Case {
    const char* page;
    const char16_t* encoding;
    std::u16string text;
  };
  const Case cases[] = {
      {"cp1251.html", u"1251", u"<html><body><p>\u041F\u0440\u0438\u0432\u0435\u0442</p></body></html>"},
      {"cp1251.html", u"WINDOWS-1251", u"<html><body><p>\u041F\u0440\u0438\u0432\u0435\u0442</p></body></html>"},
      {"asmo708.html", u"708", u"<p>\u0645\u0631\u062D\u0628\u0627</p>"},
      {"asmo708.html", u"asmo-708", u"<p>\u0645\u0631\u062D\u0628\u0627</p>"},
      {"bom8.html", u"1251", u"<p>\u00E9</p>"},  // the mark wins
      {"bom16le.html", u"UTF-8", u"<p>\u0436</p>"},
      {"bom16be.html", u"", u"<p>\u0436</p>"},
      {"cp1251.html", u"bogus", u"<html><body><p>\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD</p></body></html>"},  // ANSI
      {"cp1251.html", u"", u"<html><body><p>\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD</p></body></html>"},
      {"cp1251.html", u"DOS-720", u"<html><body><p>\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD</p></body></html>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.page) + " " + tarvel::WideToUtf8(c.encoding));
    CCodeObject code(nullptr);
    EXPECT_EQ(Download(code, pages.Url(c.page), c.encoding), c.text);
    // The text returned to the script and the document kept for the scanner have to be the same.
    EXPECT_EQ(std::u16string(code.GetDocumentText().GetString()), c.text);
  }
  CCodeObject code(nullptr);
  const std::u16string article = Download(code, pages.Url("article.html"), u"UTF-8");
  EXPECT_NE(article.find(u"Gr\u00F6\u00DFe \u2603 \U0001F600"), std::u16string::npos);
}

// One good page is loaded first; each failure after it returns an empty text and must leave that
// page as the document. The final GetNodeName shows that the scanner still reads it.
TEST(ScriptMethods, FailedDownloadKeepsTheDocument) {
  REQUIRE_PAGES();
  const ScriptPages& pages = ScriptPages::Get();
  CCodeObject code(nullptr);
  const std::u16string first = Download(code, pages.Url("bom8.html"), u"");
  ASSERT_EQ(first, u"<p>\u00E9</p>");
  EXPECT_EQ(Download(code, pages.Url("big.html"), u""), u"");  // beyond the download's buffer limit
  EXPECT_EQ(Download(code, pages.Url("missing.html"), u""), u"");
  EXPECT_EQ(Download(code, u"file://" + pages.Phone("www/bom8.html"), u""), u"");  // only http and https
  EXPECT_EQ(Download(code, u"ftp://127.0.0.1/x", u""), u"");
  EXPECT_EQ(std::u16string(code.GetDocumentText().GetString()), first);
  EXPECT_EQ(Take(code.GetNodeName(0)), u"P");
}

// A number is taken only if it names a usable code page: 866 passes, while 99999 gives CP_ACP. "0"
// gives CP_ACP as well, which is itself the value 0.
TEST(ScriptMethods, CodePageOfEncoding) {
  EXPECT_EQ(CodePageOfEncoding(CString(u"UTF-8")), 65001u);
  EXPECT_EQ(CodePageOfEncoding(CString(u"koi8-r")), 20866u);
  EXPECT_EQ(CodePageOfEncoding(CString(u"866")), 866u);
  EXPECT_EQ(CodePageOfEncoding(CString(u"hz-gb-2312")), UINT(CP_ACP));  // no converter: an unknown name
  EXPECT_EQ(CodePageOfEncoding(CString(u"0")), UINT(CP_ACP));
  EXPECT_EQ(CodePageOfEncoding(CString(u"99999")), UINT(CP_ACP));
  EXPECT_EQ(DecodePage(nullptr, 0, CP_ACP).GetLength(), 0);
}

// Needs the folder but not the server, hence no REQUIRE_PAGES. An output path ending in .sft is
// written as .htm and the old .sft file disappears; the .part file must be gone afterwards. The
// text is stored as UTF-8 without a byte order mark.
TEST(ScriptMethods, SetArticleBodyWritesBesideAndRenames) {
  ScriptPages& pages = ScriptPages::Get();
  CCodeObject code(nullptr);
  const std::string sft = pages.Linux("out/page.sft"), htm = pages.Linux("out/page.htm");
  WriteBytes(sft, "old");
  code.SetOutputPath(CString(pages.Phone("out/page.sft").c_str()));
  code.SetArticleBody(Bstr(u"<p>\u00E9\U0001F600</p>").value);
  EXPECT_FALSE(Exists(sft));
  EXPECT_EQ(ReadBytes(htm), "<p>\xC3\xA9\xF0\x9F\x98\x80</p>");
  EXPECT_FALSE(Exists(htm + ".part"));

  code.SetOutputPath(CString(pages.Phone("out/page.htm").c_str()));
  code.SetArticleBody(Bstr(u"new").value);
  EXPECT_EQ(ReadBytes(htm), "new");
  // An empty body deletes the page instead of leaving a file of zero bytes.
  code.SetArticleBody(Bstr(u"").value);
  EXPECT_FALSE(Exists(htm));
  code.SetArticleBody(nullptr);  // nothing there: nothing happens
  EXPECT_FALSE(Exists(htm));
}

TEST(ScriptMethods, ScannerMethodsOverTheDocument) {
  REQUIRE_PAGES();
  CCodeObject code(nullptr);
  // Without a document the name is "<END>", the value at which the prelude's search loop stops.
  EXPECT_EQ(Take(code.GetNodeName(0)), u"<END>");  // no document yet
  EXPECT_EQ(code.GetNodeStartPos(0), -1);
  Download(code, ScriptPages::Get().Url("cp1251.html"), u"1251");
  EXPECT_EQ(Take(code.GetNodeName(1)), u"BODY");
  EXPECT_EQ(code.GetNodeStartPos(1), 6);
  // Positions count decoded characters, not bytes of the page: the six letters take 15 to 20, so P
  // ends at 24. The lookup in the next line reads the table built here.
  EXPECT_EQ(Take(code.GetNodeTree(Bstr(u"HTML").value, 0)), u"1,-1,HTML,0,38|2,1,BODY,6,31|3,2,P,12,24");
  EXPECT_EQ(Take(code.GetNodeElement(2, 1)), u"3,2,P,12,24");
  EXPECT_EQ(Take(code.GetNodeOuterHTML(12, 24)), u"<p>\u041F\u0440\u0438\u0432\u0435\u0442</p>");
  EXPECT_EQ(Take(code.GetNodeAttr(1, 100)), u"body");
  EXPECT_EQ(Take(code.GetHTML(Bstr(u"{outerHTML,12,14}").value)), u"<p>");
  EXPECT_EQ(Take(code.Outer2InnerHTML(Bstr(u"<b><i>x</i></b>").value)), u"<i>x</i>");
  EXPECT_EQ(Take(code.GetNodeElementsByAttr(Bstr(u"p").value, Bstr(u"id").value, Bstr(u"x").value)), u"");
}
