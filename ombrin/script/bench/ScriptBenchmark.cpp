// Measures the node-tree build and a typical template run over pages of 100 KB, 1 MB and 4 MB, and the build over
// many unclosed tags mixed with stray end tags; prints the times. Not a test.
#include <chrono>
#include <cstdio>
#include <string>

#include "HtmlNodeParser.h"
#include "ScriptEngineHost.h"
#include "ScriptPrelude.h"
#include "TempFolder.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// A news page: a head with scripts and styles, many teaser blocks, and the article body among them.
std::u16string MakePage(size_t bytes) {
  // The script holds a div of class "body" inside a string, so the page also has markup-like text
  // that is not an element.
  std::u16string page =
      u"<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>News</title>"
      u"<script>var t = \"<div class='body'>\"; for (var i = 0; i < 3; i++) {}</script>"
      u"<link rel=\"stylesheet\" href=\"s.css\"></head><body><div id=\"page\">";
  const std::u16string teaser =
      u"<div class=\"teaser\" style=\"margin:0 4px 8px 4px;padding:2px;border:1px solid #ccc;color:#333\">"
      u"<h3><a href=\"/news/12345.html\">A headline of some length</a></h3><!-- teaser -->"
      u"<p>Some words of the teaser text, with <b>bold</b> and <i>italic</i> parts.<br>More text.</p>"
      u"<img src=\"/img/1.jpg\" alt=\"\"></div>\n";
  size_t count = 0;
  // The size is counted in UTF-16 units, and the last block may carry the page past it.
  while (page.size() < bytes) {
    page += teaser;
    // True only once, after the twentieth teaser, so the page has a single article body near its
    // start, whatever its size.
    if (++count == 20) {
      page += u"<div class=\"body\"><p>The article itself.</p><p>Its second paragraph.</p></div>";
    }
  }
  page += u"</div></body></html>";
  return page;
}

CString ToCString(const std::u16string& s) { return CString(s.data(), int(s.size())); }

double BuildSeconds(const CString& text, int rounds) {
  HtmlNodeParser parser;
  int position = 0;
  // The start tag is found before the clock starts, so only the tree build is timed.
  const CString name = HtmlNodeParser::FindNextTagName(text, position);
  const auto start = Clock::now();
  // One parser serves all rounds, and the result is the mean time of a round.
  for (int i = 0; i < rounds; ++i) {
    parser.BuildNodeTree(text, name, position);
  }
  return Seconds(start) / rounds;
}

// The loop steps over tags until it meets HTML or the end mark. Adding the name's length and 1
// passes the "<" and the name: HEAD found at 21 continues at 26.
const char kTemplate[] =
    "var root = new Node(), position = 0, name;\n"
    "while ((name = GetNodeName(position)) != \"HTML\" && name != \"<END>\")\n"
    "  position = GetNodeStartPos(position) + name.length + 1;\n"
    "GetNodeTree(\"HTML\", position);\n"
    "var nodes = root.getElementsByAttr(\"div\", \"class\", \"body\");\n"
    "if (nodes.length > 0) article.body = nodes[0].GetOuterHTML();\n";

double TemplateSeconds(const CString& text, const CString& output) {
  // The time covers creating and closing the engine as well as the script, as each run has a host
  // of its own.
  const auto start = Clock::now();
  ScriptEngineHost host;
  if (InitEngine(&host)) {
    // The path and the text must be in place before the script runs; the page is given directly,
    // so no download enters the time.
    host.code->SetOutputPath(output);
    host.code->SetDocumentText(text);
    RunScript(&host, CString(ScriptPrelude) + CString(kTemplate) + CString(ScriptEpilogue));
    InvokeScriptEntry(host.code);
  }
  CloseEngine(&host);
  // Taken before the file is checked and deleted, to keep that work out of the result.
  const double seconds = Seconds(start);
  // The output file is the only sign that the template found a body, and deleting it afterwards
  // keeps one size's file from passing for the next one's.
  if (GetFileAttributes(output) == INVALID_FILE_ATTRIBUTES) {
    std::printf("(the template found no article body)\n");
  }
  DeleteFile(output);
  return seconds;
}

}  // namespace

int main() {
  // COM is set up before the first engine is made and released after the last one is closed.
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  TempFolder temp("tarvel-script-bench");
  const std::string dir = temp.Path();
  const CString output = CString((dir + "/page.htm").c_str());
  std::printf("%-28s %10s %12s %12s\n", "page", "chars", "ms", "ms per MB");
  for (size_t size : {size_t(100) * 1024, size_t(1024) * 1024, size_t(4) * 1024 * 1024}) {
    const CString page = ToCString(MakePage(size));
    const double mb = double(page.GetLength()) / (1024 * 1024);
    // The 100 KB page is built 20 times because a single short build is easily distorted by noise;
    // the larger ones need only 3.
    const double build = BuildSeconds(page, size < 1024 * 1024 ? 20 : 3);
    std::printf("%-28s %10d %12.2f %12.2f\n", ("build " + std::to_string(size / 1024) + " KB").c_str(),
                page.GetLength(), build * 1e3, build * 1e3 / mb);
    const double run = TemplateSeconds(page, output);
    std::printf("%-28s %10d %12.2f %12.2f\n", ("template " + std::to_string(size / 1024) + " KB").c_str(),
                page.GetLength(), run * 1e3, run * 1e3 / mb);
  }
  // Unclosed tags with stray end tags: the time per tag stays the same as the count grows.
  for (int tags : {100000, 200000}) {
    std::u16string page = u"<html><body>";
    // Neither end tag matches an open element, so the open ones pile up. A build that searched all
    // of them for every stray tag would take about twice as long per tag at 200000 as at 100000.
    for (int i = 0; i < tags; ++i) {
      page += (i % 2) ? u"<div>" : u"<span>";
      page += u"x</b></td>";
    }
    page += u"</body></html>";
    const double build = BuildSeconds(ToCString(page), 3);
    std::printf("%-28s %10zu %12.2f %12.4f us per tag\n",
                ("unclosed " + std::to_string(tags) + " tags").c_str(), page.size(), build * 1e3,
                build * 1e6 / tags);
  }
  CoUninitialize();
  return 0;
}
