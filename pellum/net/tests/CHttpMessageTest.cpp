/*
 * Checks the text handling of HTTP messages without any connection: status lines are parsed into a
 * code, request lines and headers are built, and addresses are masked for logging. Results are
 * narrowed to plain strings so that a failed expectation prints readably.
 */
#include <gtest/gtest.h>

#include <string>

#include "CHttpRequest.h"
#include "CHttpResponse.h"
#include "HttpTestSupport.h"
#include "NetText.h"

TEST(CHttpResponseTest, StatusLines) {
  const std::pair<const WCHAR*, int> cases[] = {
      {u"HTTP/1.1 200 OK\r\n", 200},   {u"HTTP/1.0 304 Not Modified\r\n", 304}, {u"http/1.1 200 OK\r\n", 0},
      {u"HTTP/1 200 OK\r\n", 0},       {u"ICY 200 OK\r\n", 0},                  {u"HTTP/1.1 \r\n", 0},
      {u"HTTP/1.1    206 Partial\r\n", 206}, {u"", 0}};
  // Code 0 stands for a line that was not accepted, such as one with a lower-case protocol name or
  // no minor version; the line itself is kept either way.
  for (const auto& [line, code] : cases) {
    CHttpResponse response;
    response.ParseStatusLine(line);
    EXPECT_EQ(code, response.statusCode) << Narrow(line);
    EXPECT_EQ(Narrow(line), Narrow(response.statusLine));
  }
}

TEST(CHttpRequestTest, RequestLineAndHeaders) {
  CHttpRequest get(HTTP_METHOD_GET, u"/feed?x=1");
  EXPECT_EQ("GET /feed?x=1 HTTP/1.1\r\n", Narrow(get.requestLine));
  CHttpRequest connect(HTTP_METHOD_CONNECT, u"example.com", 443);
  EXPECT_EQ("CONNECT example.com:443 HTTP/1.1\r\n", Narrow(connect.requestLine));
  // The space, CR and LF become %20, %0D and %0A, so a target cannot end the request line and
  // start a header; the colon stays.
  CHttpRequest injected(HTTP_METHOD_GET, u"/a b\r\nX: y");
  EXPECT_EQ("GET /a%20b%0D%0AX:%20y HTTP/1.1\r\n", Narrow(injected.requestLine));

  get.SetHeader(u"Host", u"one");
  get.SetHeader(u"Host", u"two");
  get.SetHeader(u"host", u"three");  // a different name: case counts
  get.SetHeader(u"Content-Length", 42);
  ASSERT_EQ(3u, get.headers.size());
  EXPECT_EQ("two", Narrow(get.headers[0]->value));
  EXPECT_EQ("42", Narrow(get.headers[2]->value));
  CHttpHeader extra{u"Host", u"four"};
  get.AddHeaders({&extra});
  EXPECT_EQ(4u, get.headers.size());
  // AddHeaders appended a second Host as the fourth entry. Each cookie then gets a header of its
  // own, at index 4 and 5.
  get.AddCookies({CString(u"a=1"), CString(u"b=2")});
  EXPECT_EQ("Cookie", Narrow(get.headers[5]->name));
  EXPECT_EQ("b=2", Narrow(get.headers[5]->value));
  // A failed lookup must leave the output alone. Unlike SetHeader, GetHeader ignores case.
  CString value = u"untouched";
  EXPECT_FALSE(get.GetHeader(u"Missing", value));
  EXPECT_EQ("untouched", Narrow(value));
  EXPECT_TRUE(get.GetHeader(u"CONTENT-length", value));
  EXPECT_EQ("42", Narrow(value));
}

TEST(NetText, UrlCredentialsAreMaskedForTheLog) {
  // An @ counts only before the path begins, and the last one there ends the credentials:
  // "a:b@c@host" becomes "***@host".
  struct Case {
    const char16_t* text;
    const char16_t* logged;
  } cases[] = {
      {u"Location: http://example.org/a@b", u"Location: http://example.org/a@b"},
      {u"Location: https://alice:pw@example.org/x", u"Location: https://***@example.org/x"},
      {u"Link: <ftp://u@h>; x, http://p:q@r:8080?s", u"Link: <ftp://***@h>; x, http://***@r:8080?s"},
      {u"https://a:b@c@host", u"https://***@host"},
      {u"no address", u"no address"},
  };
  for (const Case& c : cases) EXPECT_EQ(std::u16string(WithoutUrlCredentials(c.text).GetString()), c.logged);
}
