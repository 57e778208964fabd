/*
 * Feeds GuardedSource with extremely deep or mixed markup and measures the HTML it returns as
 * plain text. Nested builds the deep pages, while Depth and Count check the result against
 * kMaxDepth and kMaxTableDepth. The same deep pages then go through a real viewer window, to show
 * that layout and painting get through them.
 */
#include <cstring>

#include "HtmlSource.h"
#include "ViewerTestSupport.h"

using namespace viewertest;

namespace {

class DepthTest : public ViewerTest {};

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  // The search resumes one character after each hit, so overlapping matches would count too. An
  // empty text gives 0.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The deepest nesting of the guard's output, which writes every element with its end tag.
int Depth(const std::string& html) {
  // For "<div><p>x</p><br></div>" the depth runs 1, 2, 1, skips the br, then 0, and the result is
  // 2.
  int depth = 0, deepest = 0;
  for (size_t at = html.find('<'); at != std::string::npos; at = html.find('<', at + 1)) {
    if (html.compare(at, 2, "</") == 0) {
      --depth;
    } else {
      // Void elements have no end tag, so counting them would raise the depth for good. These are
      // prefix matches, and col needs its following space or bracket so that "<colgroup", which
      // does have an end tag, is not taken for it.
      static const char* const voids[] = {"<br", "<img", "<hr", "<input", "<meta", "<link", "<col ", "<col>", "<wbr"};
      bool isVoid = false;
      for (const char* v : voids) isVoid = isVoid || html.compare(at, strlen(v), v) == 0;
      if (!isVoid) deepest = std::max(deepest, ++depth);
    }
  }
  return deepest;
}

// The tags are left open, so each one lands inside the one before. A '#' becomes the index: "<div
// id=d#>" gives d0, d1 and so on.
std::string Nested(const std::string& open, int times, const std::string& inner = "x") {
  std::string out;
  for (int i = 0; i < times; ++i) {
    std::string tag = open;
    size_t at = tag.find('#');
    if (at != std::string::npos) tag.replace(at, 1, std::to_string(i));
    out += tag;
  }
  return out + inner;
}

// Deep trees reach litehtml cut at the limit; the page still lays out, and what is shallow survives.
TEST_F(DepthTest, DeepTreesAreCutAndLaidOut) {
  struct Case {
    const char* name;
    std::string page;
  };
  // The ids matter for b: an HTML parser reopens an unclosed b in every new paragraph, but keeps
  // at most three with identical attributes. Distinct ids let them all pile up.
  const Case cases[] = {
      {"div", "<p>before</p>" + Nested("<div id=d#>", 100000)},
      {"table", "<p>before</p>" + Nested("<table><tr><td id=t#>", 100000)},
      {"b across p", "<p>before</p>" + Nested("<p><b id=b#>x", 100000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string guarded = htmlview::GuardedSource(c.page);
    EXPECT_LE(Depth(guarded), htmlview::kMaxDepth);
    EXPECT_NE(guarded.find("before"), std::string::npos);
    // Each table in these pages sits inside the one before, so the plain count is also the nesting
    // depth.
    EXPECT_LE(Count(guarded, "<table"), static_cast<size_t>(htmlview::kMaxTableDepth));
    // Copying char by char is a correct widening only because the pages are pure ASCII.
    std::u16string wide(c.page.begin(), c.page.end());
    HWND viewer = Viewer(RECT{0, 0, 242, 300});
    SetPage(viewer, wide);
    EXPECT_GT(SendMessage(viewer, DTM_LAYOUTHEIGHT, 0, 0), 0);
    UpdateWindow(nullptr);
    DestroyWindow(viewer);
  }
}

// What the guard writes out means what the page said: entities decoded once and written again, scripts gone.
TEST_F(DepthTest, GuardKeepsTextAndAttributesAndDropsScripts) {
  std::string guarded = htmlview::GuardedSource(
      "<p title='a&quot;b'>1 &lt; 2 &amp; h&#116;tp</p><script>alert(1)</script><style>a > b { color: red }</style>");
  EXPECT_NE(guarded.find("title=\"a&quot;b\""), std::string::npos);
  EXPECT_NE(guarded.find("1 &lt; 2 &amp; http"), std::string::npos);
  EXPECT_EQ(guarded.find("alert"), std::string::npos);
  // Style content is raw text in HTML, where entities are not decoded, so writing the '>' as an
  // entity would break the selector.
  EXPECT_NE(guarded.find("a > b { color: red }"), std::string::npos);
}

}  // namespace
