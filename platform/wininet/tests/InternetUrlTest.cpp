/*
 * Checks InternetCanonicalizeUrl and InternetCrackUrl against URLs written as plain literals. Wide
 * and Narrow convert between those literals and the UTF-16 text of the API, and Canonical folds a
 * whole canonicalize call into one string to compare. Lengths work both ways throughout: a
 * buffer's capacity goes in and a character count comes out. The tests share no state, since each
 * sets up its own buffers and URL_COMPONENTS.
 */
#include <gtest/gtest.h>
#include <wininet.h>

#include <string>
#include <vector>

#include "Utf.h"

namespace {

std::string Narrow(const WCHAR* text, size_t length) { return LowBytes(std::u16string_view(text, length)); }

// Turns each char into one UTF-16 unit without decoding, so it suits ASCII text only.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Returns "<fail>" when the call fails, so a table row can expect failure as just another string.
std::string Canonical(const std::string& url) {
  std::vector<WCHAR> buffer(4096);
  DWORD length = static_cast<DWORD>(buffer.size());
  if (!InternetCanonicalizeUrl(Wide(url).c_str(), buffer.data(), &length, ICU_BROWSER_MODE)) return "<fail>";
  return Narrow(buffer.data(), length);
}

}  // namespace

TEST(InternetUrlTest, Canonicalize) {
  // Line breaks at the ends are trimmed, while those inside become %0D%0A and so cannot start a
  // new header line. A path alone fails because there is no base URL to resolve it against.
  const std::pair<const char*, const char*> cases[] = {
      {"HTTP://example.com", "http://example.com/"},
      {"http://example.com/a/../b/./c", "http://example.com/b/c"},
      {"http://example.com/a b?x=1 2", "http://example.com/a%20b?x=1%202"},
      {"  http://example.com/x\r\n", "http://example.com/x"},
      {"http://example.com/a\r\nHost: evil", "http://example.com/a%0D%0AHost:%20evil"},
      {"mailto:someone@example.com", "mailto:someone@example.com"},
      {"/relative/path", "<fail>"},
  };
  for (const auto& [url, expected] : cases) EXPECT_EQ(expected, Canonical(url)) << url;
}

TEST(InternetUrlTest, CanonicalizeReportsTheSizeItNeeds) {
  // 19 characters of prefix plus 3000 make 3019, far beyond the 100 offered below.
  std::u16string url = u"http://example.com/" + std::u16string(3000, u'a');
  std::vector<WCHAR> small(100);
  DWORD length = static_cast<DWORD>(small.size());
  EXPECT_FALSE(InternetCanonicalizeUrl(url.c_str(), small.data(), &length, ICU_BROWSER_MODE));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
  // On failure the length counts the terminator (3020), so it can size the next buffer directly;
  // on success it leaves it out (3019).
  EXPECT_EQ(url.size() + 1, length);
  std::vector<WCHAR> big(length);
  EXPECT_TRUE(InternetCanonicalizeUrl(url.c_str(), big.data(), &length, ICU_BROWSER_MODE));
  EXPECT_EQ(url.size(), length);
}

TEST(InternetUrlTest, CrackFillsTheAskedComponents) {
  WCHAR scheme[16], host[64], user[16], password[16], path[128], extra[64];
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.lpszScheme = scheme;
  parts.dwSchemeLength = 16;
  parts.lpszHostName = host;
  parts.dwHostNameLength = 64;
  parts.lpszUserName = user;
  parts.dwUserNameLength = 16;
  parts.lpszPassword = password;
  parts.dwPasswordLength = 16;
  parts.lpszUrlPath = path;
  parts.dwUrlPathLength = 128;
  parts.lpszExtraInfo = extra;
  parts.dwExtraInfoLength = 64;
  // ASSERT rather than EXPECT, because the checks below read buffers that nothing else has filled.
  ASSERT_TRUE(InternetCrackUrl(u"https://me:pw@news.example.com:8443/feed/rss?x=1#top", 0, 0, &parts));
  EXPECT_EQ(INTERNET_SCHEME_HTTPS, parts.nScheme);
  EXPECT_EQ(8443, parts.nPort);
  EXPECT_EQ("https", Narrow(scheme, parts.dwSchemeLength));
  EXPECT_EQ("news.example.com", Narrow(host, parts.dwHostNameLength));
  EXPECT_EQ("me", Narrow(user, parts.dwUserNameLength));
  EXPECT_EQ("pw", Narrow(password, parts.dwPasswordLength));
  EXPECT_EQ("/feed/rss", Narrow(path, parts.dwUrlPathLength));
  // The extra part takes the query and the fragment together, with their leading marks.
  EXPECT_EQ("?x=1#top", Narrow(extra, parts.dwExtraInfoLength));
}

TEST(InternetUrlTest, WithoutExtraBufferTheQueryStaysInThePath) {
  WCHAR host[64], path[128];
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.lpszHostName = host;
  parts.dwHostNameLength = 64;
  parts.lpszUrlPath = path;
  parts.dwUrlPathLength = 128;
  ASSERT_TRUE(InternetCrackUrl(u"http://example.com/a?b=c#frag", 0, 0, &parts));
  // The query joins the path, but "#frag" does not appear in it.
  EXPECT_EQ("/a?b=c", Narrow(path, parts.dwUrlPathLength));
  EXPECT_EQ(80, parts.nPort);
  EXPECT_EQ(INTERNET_SCHEME_HTTP, parts.nScheme);
}

TEST(InternetUrlTest, CrackFailures) {
  WCHAR host[8], path[128];
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.lpszHostName = host;
  parts.dwHostNameLength = 8;
  parts.lpszUrlPath = path;
  parts.dwUrlPathLength = 128;
  // The host has 24 characters and the buffer holds 8.
  EXPECT_FALSE(InternetCrackUrl(u"http://a-long-host-name.example/", 0, 0, &parts));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
  // The length is also an output, so it is set again before the struct is reused.
  parts.dwHostNameLength = 8;
  EXPECT_FALSE(InternetCrackUrl(u"/only/a/path", 0, 0, &parts));
  // The next URL is well formed, which leaves the struct size as the reason for the refusal.
  parts.dwStructSize = 60;
  EXPECT_FALSE(InternetCrackUrl(u"http://h/", 0, 0, &parts));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
}

TEST(InternetUrlTest, SchemeNumbersAndDefaultPorts) {
  const struct {
    const char* url;
    INTERNET_SCHEME scheme;
    int port;
  } cases[] = {{"ftp://h/x", INTERNET_SCHEME_FTP, 21},     {"http://h/", INTERNET_SCHEME_HTTP, 80},
               {"https://h/", INTERNET_SCHEME_HTTPS, 443}, {"mailto:a@b", INTERNET_SCHEME_MAILTO, 0},
               {"news:comp.x", INTERNET_SCHEME_NEWS, 0},   {"foo://bar/baz", INTERNET_SCHEME_UNKNOWN, 0}};
  for (const auto& c : cases) {
    // With null pointers and zero lengths no component text is asked for; scheme and port are
    // still reported, with port 0 where the scheme has no default.
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    ASSERT_TRUE(InternetCrackUrl(Wide(c.url).c_str(), 0, 0, &parts)) << c.url;
    EXPECT_EQ(c.scheme, parts.nScheme) << c.url;
    EXPECT_EQ(c.port, parts.nPort) << c.url;
  }
}
