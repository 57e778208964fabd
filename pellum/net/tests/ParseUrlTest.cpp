#include "ParseUrl.h"

#include <gtest/gtest.h>

#include <string>

#include "HttpTestSupport.h"

TEST(ParseUrlTest, SplitsAddresses) {
  const struct {
    const WCHAR* url;
    int service;
    const char* server;
    const char* object;
    int port;
  } cases[] = {
      {u"https://secure.example.com/reader/api?client=x&n=1", 3, "secure.example.com", "/reader/api?client=x&n=1", 443},
      {u"http://example.com", 2, "example.com", "/", 80},
      {u"http://example.com:8080/feed.xml", 2, "example.com", "/feed.xml", 8080},
      {u"ftp://files.example.com/a", 1, "files.example.com", "/a", 21},
      {u"mailto:someone@example.com", 6, "", "someone@example.com", 0},
      {u"foo://bar/baz", 0, "bar", "/baz", 0},
  };
  for (const auto& c : cases) {
    int service = -1;
    CString server, object;
    unsigned short port = 0;
    EXPECT_NE(0, ParseUrl(c.url, service, server, object, port)) << Narrow(c.url);
    EXPECT_EQ(c.service, service) << Narrow(c.url);
    EXPECT_EQ(c.server, Narrow(server)) << Narrow(c.url);
    EXPECT_EQ(c.object, Narrow(object)) << Narrow(c.url);
    EXPECT_EQ(c.port, port) << Narrow(c.url);
  }
}

TEST(ParseUrlTest, RelativeAndMissingAddressesDoNotSplit) {
  int service = -1;
  CString server = u"kept", object;
  unsigned short port = 7;
  EXPECT_EQ(0, ParseUrl(nullptr, service, server, object, port));
  EXPECT_EQ(0, service);
  EXPECT_EQ("kept", Narrow(server));
  service = -1;
  EXPECT_EQ(0, ParseUrl(u"/just/a/path", service, server, object, port));
  EXPECT_EQ(0, service);
}

TEST(ParseUrlTest, LongAddresses) {
  // The canonical buffer grows beyond 2084 characters; each part is limited to 2084.
  CString path = u"/";
  for (int i = 0; i < 2083; ++i) path += u"a";
  int service;
  CString server, object;
  unsigned short port;
  CString url = CString(u"http://example.com") + path;
  EXPECT_NE(0, ParseUrl(url, service, server, object, port));
  EXPECT_EQ(2084, object.GetLength());
  url += u"b";
  EXPECT_EQ(0, ParseUrl(url, service, server, object, port));
}

TEST(ParseUrlTest, ControlCharactersAreEncoded) {
  int service;
  CString server, object;
  unsigned short port;
  ASSERT_NE(0, ParseUrl(u"http://example.com/a\r\nX-Injected: 1", service, server, object, port));
  EXPECT_EQ(-1, object.Find(u'\r'));
  EXPECT_EQ(-1, object.Find(u'\n'));
  EXPECT_EQ(-1, object.Find(u' '));
}
