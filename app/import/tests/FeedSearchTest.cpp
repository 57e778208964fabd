/*
 * Checks the feed search from keywords to results: the scanner that picks entries out of an
 * answer, the category chosen for them, and the request itself. The first two run on tables of
 * inputs and expected texts. The last sends requests to a local server, whose port goes into the
 * base address setting, and scans the body that comes back.
 */
#include <gtest/gtest.h>

#include <string>

#include "AppTestSupport.h"
#include "PhoneFolder.h"
#include "FeedSearch.h"
#include "HttpDownload.h"
#include "LoopbackHttpServer.h"
#include "Utf.h"

namespace {

std::string Entries(const FeedSearchAnswer& answer) {
  std::string out;
  for (const auto& entry : answer.entries) out += Utf8Of(entry.address) + "=" + Utf8Of(entry.title) + ";";
  return out;
}

CString Wide(const std::string& text) {
  std::u16string wide = ToUtf16(text);
  return CString(wide.c_str());
}

TEST(FeedSearch, ScannerReadsTheAnswersEntries) {
  // Some rows are easy to misread. The doubled backslash before u0041 is an escaped backslash, so
  // the title keeps those characters and does not become A. An address listed twice gives two
  // entries, both with the later title. A null address yields nothing and is not counted, while
  // the ftp one counts as skipped.
  struct {
    const char* answer;
    const char* entries;
    int notHttp;
  } cases[] = {
      {R"({"URL":"http://a/1","Title":"One","x":1})", "http://a/1=One;", 0},
      {R"({"url":"http://a/1","title":"Say \"hi\", all"},{"url":"http://a/2","title":"Two","x":1})",
       "http://a/1=Say \"hi\", all;http://a/2=Two;", 0},
      {R"({"title":"Last","url":"http://a/1"})", "http://a/1=Last;", 0},
      {R"({"url":"http://a/1","title":"Caf\u00e9 \ud83d\ude00"})", "http://a/1=Café 😀;", 0},
      {R"({"url":"http://a/1","title":"\\u0041"})", "http://a/1=\\u0041;", 0},
      {R"({"url":"http://a/1","title":"<b>Bold</b> &amp; &#233;"})", "http://a/1=Bold & é;", 0},
      {R"([{"url":"http://a/1","title":"Old"},{"url":"http://a/1","title":"New"}])",
       "http://a/1=New;http://a/1=New;", 0},
      {R"({"url":null,"title":"Nothing"})", "", 0},
      {R"({"url":"http:\/\/a\/1","title":"Slashes"})", "http://a/1=Slashes;", 0},
      {R"({"url":"ftp://a/1","title":"F"},{"url":"HTTPS://a/2","title":"S"})", "HTTPS://a/2=S;", 1},
      {R"({"responseData":null,"responseStatus":400})", "", 0},
      {"", "", 0},
  };
  for (const auto& c : cases) {
    FeedSearchAnswer answer = ScanFeedSearchAnswer(Wide(c.answer));
    EXPECT_EQ(Entries(answer), c.entries) << c.answer;
    EXPECT_EQ(answer.skippedNotHttp, c.notHttp) << c.answer;
  }
}

TEST(FeedSearch, CategoryOfTheResults) {
  // Blank keywords and the reserved name, in another case or followed by " - Tech", fall back to
  // Others; one letter more, as in the last row, makes an ordinary category.
  struct {
    const char* keywords;
    const char* category;
  } cases[] = {{"  linux news ", "linux news"}, {"", "Others"}, {"   ", "Others"},
               {"google READER", "Others"}, {"Google Reader - Tech", "Others"}, {"Google Readers", "Google Readers"}};
  for (const auto& c : cases) EXPECT_EQ(Utf8Of(FeedSearchCategory(Wide(c.keywords))), c.category) << c.keywords;
}

// The request reaches the base address the setting names, with the keywords encoded.
TEST(FeedSearch, QueryGoesToTheConfiguredService) {
  AppTestFolder folder;
  LoopbackHttpServer server;
  ASSERT_TRUE(server.Start([](const HttpTestRequest&) {
    HttpTestResponse response;
    response.body = R"({"responseData":{"entries":[{"url":"http://127.0.0.1/f","title":"Feed","link":""}]}})";
    return response;
  }));
  // Checked before the setting is written, so the built-in base address is used.
  EXPECT_EQ(Utf8Of(FeedSearchAddress(u"a b")),
            "http://feedsearch.tarvel.net/ajax/services/feed/find?v=1.0&q=a+b");
  // The base ends in a slash, yet the path the server sees must start with just one.
  AppTestFolder::SetSettingString(kFeedSearchBaseSetting,
                                  Wide("http://127.0.0.1:" + std::to_string(server.Port()) + "/"));
  struct {
    const char* keywords;
    const char* query;
  } cases[] = {{"a b", "v=1.0&q=a+b"}, {"é/x", "v=1.0&q=%C3%A9%2Fx"}, {"", "v=1.0&q="}};
  for (const auto& c : cases) {
    // Cleared for each case, so that the count of one and index 0 mean this case's request.
    server.ClearRequests();
    DWORD error = 0;
    LPBYTE body = nullptr;
    DWORD length = 0;
    ASSERT_EQ(HttpDownload(FeedSearchAddress(Wide(c.keywords)), nullptr, &error, nullptr, nullptr, &body, &length),
              0);
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].path, "/ajax/services/feed/find");
    EXPECT_EQ(server.Requests()[0].query, c.query);
    // The body is copied by its length before LocalFree releases it.
    std::string text(reinterpret_cast<char*>(body), length);
    LocalFree(body);
    EXPECT_EQ(Entries(ScanFeedSearchAnswer(Wide(text))), "http://127.0.0.1/f=Feed;");
  }
}

}  // namespace
