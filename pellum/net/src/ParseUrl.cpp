/*
 * Splits a URL into service, server, object and port with WinINet, after canonicalizing it. Both
 * entry points return 0 on failure. In that case service is kServiceOther, port keeps the caller's
 * value, and server and object are not set if the failure came before the split.
 */
#include "ParseUrl.h"

#include <wininet.h>

#include <vector>

namespace {

// Room for 2084 characters and the terminator in each of server and object.
const DWORD kPartLength = 2085;
const DWORD kCanonicalLength = 2084;

// Gopher is grouped with FTP, and schemes without a case of their own become kServiceOther.
int ServiceOf(INTERNET_SCHEME scheme) {
  switch (scheme) {
    case INTERNET_SCHEME_FTP:
    case INTERNET_SCHEME_GOPHER:
      return kServiceFtp;
    case INTERNET_SCHEME_HTTP:
      return kServiceHttp;
    case INTERNET_SCHEME_HTTPS:
      return kServiceHttps;
    case INTERNET_SCHEME_FILE:
      return kServiceFile;
    case INTERNET_SCHEME_NEWS:
      return kServiceNews;
    case INTERNET_SCHEME_MAILTO:
      return kServiceMailto;
    default:
      return kServiceOther;
  }
}

}  // namespace

int ParseUrlEx(const WCHAR* url, int& service, CString& server, CString& object, unsigned short& port, DWORD flags) {
  service = kServiceOther;
  if (!url) return 0;
  // The extra zeroed element keeps the text terminated when it is read back as a string below.
  std::vector<WCHAR> serverBuffer(kPartLength + 1, 0);
  std::vector<WCHAR> objectBuffer(kPartLength + 1, 0);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.lpszHostName = serverBuffer.data();
  parts.dwHostNameLength = kPartLength;
  parts.lpszUrlPath = objectBuffer.data();
  parts.dwUrlPathLength = kPartLength;

  std::vector<WCHAR> canonical(kCanonicalLength + 1, 0);
  DWORD length = kCanonicalLength;
  if (!InternetCanonicalizeUrl(url, canonical.data(), &length, flags)) {
    // When the buffer is too small, WinINet stores the needed size in length, so one retry with
    // that size is enough; other errors end the parse.
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return 0;
    canonical.assign(length + 1, 0);
    if (!InternetCanonicalizeUrl(url, canonical.data(), &length, flags)) return 0;
  }
  // A length of 0 tells WinINet that the URL is null-terminated.
  int result = InternetCrackUrl(canonical.data(), 0, 0, &parts);
  if (result) {
    port = parts.nPort;
    service = ServiceOf(parts.nScheme);
  }
  server = serverBuffer.data();
  object = objectBuffer.data();
  return result;
}

int ParseUrl(const WCHAR* url, int& service, CString& server, CString& object, unsigned short& port) {
  // Browser mode leaves characters after '?' or '#' unencoded.
  return ParseUrlEx(url, service, server, object, port, ICU_BROWSER_MODE);
}
