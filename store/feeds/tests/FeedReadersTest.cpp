// The subscription list and the site template readers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CPLChannelXML.h"
#include "CTemplateXML.h"
#include "FeedTestSupport.h"

using namespace feedtest;

namespace {

// One row of three strings for each callback. The tests share it and so clear it first; its
// address doubles as the context pointer that both callbacks check.
std::vector<std::vector<std::string>> g_calls;

int OnSubscription(void* context, CString title, CString feedUrl, CString labels) {
  EXPECT_EQ(context, &g_calls);
  g_calls.push_back({Narrow(title), Narrow(feedUrl), Narrow(labels)});
  return 7;
}

void OnTemplate(void* context, CString group, CString name, CString value) {
  EXPECT_EQ(context, &g_calls);
  g_calls.push_back({Narrow(group), Narrow(name), Narrow(value)});
}

CString Fixture(const char* name) { return PhonePath(FixturePath(name)); }

}  // namespace

// These tests don't use the ChannelTest fixture, so they call SandboxRoot themselves to set up the
// private settings folder before a reader is made.
TEST(SubscriptionList, ReportsEverySubscriptionWithAddressAndTitle) {
  SandboxRoot();
  g_calls.clear();
  CPLChannelXML reader(&g_calls, OnSubscription);
  ASSERT_EQ(reader.LoadFile(Fixture("subscriptions.xml")), 1);
  // The result is 0 although the callback returned 7 for each subscription, so the callback's
  // value must not leak into it.
  EXPECT_EQ(reader.ParseSubscriptions(), 0);
  std::vector<std::vector<std::string>> expected = {
      {"Harbour Notes", "http://harbour.example.org/feed/", "Sea;Daily"},
      {"No prefix", "http://plain.example.org/atom", ""},
      {"Capital prefix", "http://capital.example.org/rss", "Tech"},
  };
  EXPECT_EQ(g_calls, expected);
}

// Goes through the ways to get no report: a list without the mark, a reader without a callback,
// and a reader with no document, both before any load and after a failed one.
TEST(SubscriptionList, AnUnmarkedListOrNoCallbackReportsNothing) {
  SandboxRoot();
  g_calls.clear();
  CPLChannelXML unmarked(&g_calls, OnSubscription);
  ASSERT_EQ(unmarked.LoadFile(Fixture("subscriptions-unmarked.xml")), 1);
  unmarked.ParseSubscriptions();
  EXPECT_TRUE(g_calls.empty());

  CPLChannelXML silent(&g_calls, nullptr);
  ASSERT_EQ(silent.LoadFile(Fixture("subscriptions.xml")), 1);
  EXPECT_EQ(silent.ParseSubscriptions(), 0);
  // Calls ParseObject directly on each entry, so the null callback is checked there too and not
  // just by way of ParseSubscriptions.
  TiXmlElement* list = silent.GetDocument()->RootElement()->FirstChildElement("list");
  for (TiXmlElement* o = list->FirstChildElement("object"); o; o = o->NextSiblingElement("object"))
    EXPECT_EQ(silent.ParseObject(o), 0);
  EXPECT_TRUE(g_calls.empty());

  CPLChannelXML none(&g_calls, OnSubscription);
  EXPECT_EQ(none.ParseSubscriptions(), 0);
  // A missing file gives 0 from LoadFile, and parsing afterwards must still be harmless and report
  // nothing.
  EXPECT_EQ(none.LoadFile(Fixture("no-such-file.xml")), 0);
  EXPECT_EQ(none.ParseSubscriptions(), 0);
  EXPECT_TRUE(g_calls.empty());
}

// The channel row carries the template's name as its second value, so the name has to be known by
// the time the channel is reported.
TEST(SiteTemplate, ReportsNameChannelAndScriptInDocumentOrder) {
  SandboxRoot();
  g_calls.clear();
  CTemplateXML reader(OnTemplate, &g_calls);
  ASSERT_EQ(reader.LoadAndWalk(Fixture("template.xml")), 1);
  ASSERT_EQ(g_calls.size(), 3u);
  EXPECT_EQ(g_calls[0], (std::vector<std::string>{"template", "name", "Harbour Notes"}));
  EXPECT_EQ(g_calls[1], (std::vector<std::string>{"channel", "Harbour Notes", "https://harbour.example.org/feed/"}));
  EXPECT_EQ(g_calls[2][0], "parse_article");
  EXPECT_EQ(g_calls[2][1], "parse_article");
  // The script keeps its lines.
  EXPECT_EQ(g_calls[2][2], "var body = document.getElementById(\"post\");\nif (body) {\n  result = body.innerHTML;\n}");
}

// With a different root there is no "template" row and the channel's name stays empty, yet both
// scripts are reported in order. A null callback doesn't make the walk fail.
TEST(SiteTemplate, AnotherRootStillReportsItsChildrenButNothingDeeper) {
  SandboxRoot();
  g_calls.clear();
  CTemplateXML reader(OnTemplate, &g_calls);
  ASSERT_EQ(reader.LoadAndWalk(Fixture("template-other-root.xml")), 1);
  std::vector<std::vector<std::string>> expected = {
      {"channel", "", ""},
      {"parse_article", "parse_article", "first();"},
      {"parse_article", "parse_article", "second();"},
  };
  EXPECT_EQ(g_calls, expected);

  g_calls.clear();
  CTemplateXML silent(nullptr, &g_calls);
  EXPECT_EQ(silent.LoadAndWalk(Fixture("template.xml")), 1);
  CTemplateXML broken(OnTemplate, &g_calls);
  // Both elements are left open, so the load must give 0 without a single callback. The length
  // passed below leaves out the terminating zero.
  const char text[] = "<template name=\"x\"><channel>";
  EXPECT_EQ(broken.LoadFromMemory(text, sizeof(text) - 1, true), 0);
  EXPECT_TRUE(g_calls.empty());
}
