#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "Clock.h"
#include "CodePage.h"
#include "HttpDownload.h"
#include "ScriptEngineHost.h"
#include "ScriptPages.h"

namespace {

// Runs a template script file over the article page into the output file, as the fetcher does.
class ScriptRunTest : public ::testing::Test {
protected:
  // A skip or fatal failure raised in SetUp keeps the test body from running.
  void SetUp() override { REQUIRE_PAGES(); }
  // Restores the clock even when a test that fixed it has failed.
  void TearDown() override { PlatformClock::UseReal(); }

  std::string Run(const std::string& script, const std::string& page = "article.html") {
    ScriptPages& pages = ScriptPages::Get();
    WriteBytes(pages.Linux("out/template.js"), script);
    // Known content put there before each run, so an untouched page can be told from one that was
    // written or deleted.
    WriteBytes(pages.Linux("out/page.htm"), "old page");
    RunTemplateScript(CString(pages.Url(page).c_str()), CString(pages.Phone("out/page.htm").c_str()),
                      CString(pages.Phone("out/template.js").c_str()));
    const std::string out = pages.Linux("out/page.htm");
    return Exists(out) ? ReadBytes(out) : "<none>";
  }
};

}  // namespace

TEST_F(ScriptRunTest, TemplateExtractsTheArticleBody) {
  EXPECT_EQ(Run("var doc = new Document(article.url, \"utf-8\");\n"
                "var nodes = doc.getElementsByAttr(\"div\", \"class\", \"body\");\n"
                "if (nodes.length > 0) article.body = nodes[0].GetOuterHTML();\n"),
            "<div class=\"body\"><p>Gr\xC3\xB6\xC3\x9F" "e \xE2\x98\x83 \xF0\x9F\x98\x80</p><p>second</p></div>");
}

// Ids are strings because nodeOf splits them out of a text. Adding 0.5 to first.id still finds the
// same node only because halves round to the even number and this id is even; another element
// placed before it in article.html would upset that. The -1 and undefined at the end come from the
// root node that Document returns.
TEST_F(ScriptRunTest, NodeNavigationWithStringIds) {
  EXPECT_EQ(Run("var doc = new Document(article.url, \"utf-8\");\n"
                "var body = doc.getElementsByAttr(\"div\", \"class\", \"body\")[0];\n"
                "var first = body.GetFirstChild(), last = body.GetLastChild();\n"
                "article.body = [typeof body.id, first.nodeName, first.GetNextSibling().id == last.id,\n"
                "  last.GetPreviousSibling().id == first.id, first.GetParentNode().id == body.id,\n"
                "  GetNodeElement(first.id, 0) == GetNodeElement(Number(first.id) + 0.5, 0),\n"
                "  doc.id, typeof doc.body, doc.outerHTML].join(\",\");\n"),
            "string,P,true,true,true,true,-1,undefined,{outerHTML,0,-1}");
}

// A fraction is rounded to the nearest whole number and a half to the even one: 2.5 gives node 2,
// 3.5 gives node 4. Text that is not a number raises a TypeError the script can catch. The methods
// are reachable both through Code and as global functions, and GetArticleUrl gives the same
// address whatever its argument.
TEST_F(ScriptRunTest, ArgumentsCoerceToLongsAndTexts) {
  // The Document is created only for its side effect, filling the node table that GetNodeElement
  // reads.
  EXPECT_EQ(Run("new Document(article.url, \"\");\n"
                "var two = GetNodeElement(2.5, 0), four = GetNodeElement(3.5, 0);\n"
                "var failed = '';\n"
                "try { GetNodeElement(\"12x\", 0); } catch (e) { failed = e.name; }\n"
                "article.body = [two.split(',')[0], four.split(',')[0], failed,\n"
                "  Code.GetArticleUrl(\"\") == GetArticleUrl(\"x\"), GetArticleUrl(1) == article.url].join(\"|\");\n"),
            "2|4|TypeError|true|true");
}

TEST_F(ScriptRunTest, FailedRunsLeaveThePageFileUntouched) {
  struct Case {
    const char* what;
    const char* script;
  };
  // Several scripts set article.body first, to show that assigning it stores nothing by itself.
  // The last two exhaust memory, one in script code and one in the results of a host method: there
  // s doubles from 6 characters to 12,582,912, and every result is kept.
  const Case cases[] = {
      {"syntax error", "article.body = 'x' +;\n"},
      {"thrown error", "article.body = 'x'; throw new Error('stop');\n"},
      {"return", "article.body = 'x'; return;\n"},
      {"missing argument", "article.body = GetArticleUrl();\n"},
      {"null argument", "article.body = Outer2InnerHTML(null);\n"},
      {"object argument", "article.body = Outer2InnerHTML({});\n"},
      {"endless allocation", "var s = 'x'; while (s.length < 1048576) s += s;\n"
                             "var a = []; for (var i = 0; ; ++i) a.push(s + i);\n"},
      {"error inside a host method", "var s = '<a><b>'; while (s.length < 8388608) s += s; s += '</b></a>';\n"
                                     "var keep = []; for (var i = 0; ; ++i) keep.push(Outer2InnerHTML('<x><i' + i + '>' + s));\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Run(c.script), "old page");
  }
}

// The clock is fixed and a second thread moves it on by 500 at a time, so the limit is reached
// without waiting for it in real time. The final check shows that the loop was not ended before
// the limit had passed.
TEST_F(ScriptRunTest, EndlessLoopEndsAfterTheRunTimeLimit) {
  FILETIME start{};
  PlatformClock::SetFixed(start);
  std::atomic<bool> done{false};
  std::atomic<DWORD> advanced{0};
  std::thread clock([&] {
    while (!done) {
      PlatformClock::Advance(500);
      advanced += 500;
      std::this_thread::yield();
    }
  });
  const std::string result = Run("article.body = 'x'; for (;;) {}\n");
  // Has to come before the join, since the clock thread runs until it sees this flag.
  done = true;
  clock.join();
  EXPECT_EQ(result, "old page");
  EXPECT_GE(advanced.load(), CScriptSite::kRunTimeLimit);
}

// The script stores "started" itself, which tells the other thread that it is running. Being
// stopped in the loop, it never reaches the closing SetArticleBody, so that text remains.
TEST_F(ScriptRunTest, StoppedTransfersEndTheScript) {
  const std::string page = ScriptPages::Get().Linux("out/page.htm");
  std::atomic<bool> done{false};
  // Also watches done, so the thread ends if the script finishes without ever writing the page.
  std::thread stopper([&] {
    while (!done && ReadBytes(page) != "started") std::this_thread::yield();
    StopHttpTransfers(0);  // as the fetcher does when it is told to end
  });
  const std::string result = Run("SetArticleBody('started'); for (;;) {}\n");
  done = true;
  stopper.join();
  // Comes after the join, so the stop cannot arrive later than the resume.
  ResumeHttpTransfers(0);
  EXPECT_EQ(result, "started");
}

TEST_F(ScriptRunTest, EmptyBodyDeletesAndMissingScriptRunsNothing) {
  EXPECT_EQ(Run("article.body = '';\n"), "<none>");
  ScriptPages& pages = ScriptPages::Get();
  WriteBytes(pages.Linux("out/page.htm"), "old page");
  // Called directly, because Run would create the script file whose absence is tested.
  RunTemplateScript(CString(pages.Url("article.html").c_str()), CString(pages.Phone("out/page.htm").c_str()),
                    CString(pages.Phone("out/none.js").c_str()));
  EXPECT_EQ(ReadBytes(pages.Linux("out/page.htm")), "old page");
}

// The remaining steps are called in their usual order although the set-up failed. RunScript
// reports 1, and CloseEngine leaves no code object behind.
TEST(ScriptHost, SetUpFailureRunsNothing) {
  ScriptEngineHost host;  // without COM started on this thread the engine cannot be created
  EXPECT_EQ(InitEngine(&host), 0);
  EXPECT_EQ(host.engine, nullptr);
  EXPECT_EQ(RunScript(&host, CString(u"SetArticleBody('x');")), 1);
  InvokeScriptEntry(host.code);
  CloseEngine(&host);
  EXPECT_EQ(host.code, nullptr);
}
