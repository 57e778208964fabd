// URL canonicalising and cracking over libcurl's URL parser.
#include <curl/curl.h>

#include <cstring>
#include <string>

#include "wininet.h"

namespace {

// Joins a surrogate pair into one code point before encoding it, and turns a lone half into
// U+FFFD, so malformed UTF-16 still gives valid UTF-8. The pair D83D DE00 gives 0x10000 + (0x3D <<
// 10) + 0x200 = 0x1F600, written as F0 9F 98 80.
std::string ToUtf8(const WCHAR* text, size_t length) {
  std::string out;
  out.reserve(length);
  for (size_t i = 0; i < length; ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Decodes one sequence per turn. The lead byte fixes how many continuation bytes must follow, and
// a byte that can't lead becomes U+FFFD and is stepped over.
std::u16string ToUtf16(const std::string& text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    uint32_t c;
    int extra;
    if (b < 0x80) {
      c = b;
      extra = 0;
    } else if ((b & 0xE0) == 0xC0) {
      c = b & 0x1F;
      extra = 1;
    } else if ((b & 0xF0) == 0xE0) {
      c = b & 0x0F;
      extra = 2;
    } else if ((b & 0xF8) == 0xF0) {
      c = b & 0x07;
      extra = 3;
    } else {
      out += u'\xFFFD';
      ++i;
      continue;
    }
    // With continuation bytes due, the last one must lie inside the text; otherwise a single
    // U+FFFD stands for the cut-off tail and decoding ends. This check must come before the loop
    // below, which reads text[i + k] unchecked.
    if (i + extra >= text.size() + (extra ? 0 : 1)) {
      out += u'\xFFFD';
      break;
    }
    bool good = true;
    for (int k = 1; k <= extra; ++k) {
      unsigned char n = static_cast<unsigned char>(text[i + k]);
      if ((n & 0xC0) != 0x80) good = false;
      c = (c << 6) | (n & 0x3F);
    }
    // Only the lead byte is skipped, so the byte that broke the sequence is looked at again: C3 41
    // becomes U+FFFD followed by 'A'.
    if (!good) {
      out += u'\xFFFD';
      ++i;
      continue;
    }
    i += extra + 1;
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

bool IsSchemeChar(char c, bool first) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  return !first && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.');
}

// Length of "scheme" before its colon, or 0 when the text has none.
size_t SchemeLength(const std::string& url) {
  size_t i = 0;
  while (i < url.size() && IsSchemeChar(url[i], i == 0)) ++i;
  return (i > 0 && i < url.size() && url[i] == ':') ? i : 0;
}

// Changes ASCII letters only, whatever the locale, and leaves the bytes of multi-byte UTF-8
// characters alone.
std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// Leading and trailing controls and spaces go; inside, controls, spaces and characters that may not stand in a URL
// are percent-encoded.
std::string EncodeUnsafe(const std::string& url) {
  // Bytes are compared as unsigned, since a signed char would make those from 0x80 up negative and
  // trim them as if they were controls.
  size_t first = 0, last = url.size();
  while (first < last && static_cast<unsigned char>(url[first]) <= 0x20) ++first;
  while (last > first && static_cast<unsigned char>(url[last - 1]) <= 0x20) --last;
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = first; i < last; ++i) {
    unsigned char c = static_cast<unsigned char>(url[i]);
    // The zero byte must be caught by the first test, because strchr would also match the
    // terminator of its list. '%' is not in the list, so escapes already in the address are not
    // encoded twice; bytes from 0x80 up pass through here.
    if (c <= 0x20 || c == 0x7F || std::strchr("\"<>\\^`{|}", c)) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// The pieces of one address in UTF-8, filled by Crack. The query and fragment are held without
// their '?' and '#', the host without IPv6 brackets, and port 0 means that none is known.
struct CrackedUrl {
  std::string scheme, host, user, password, path, query, fragment, canonical;
  int port = 0;
  INTERNET_SCHEME number = INTERNET_SCHEME_UNKNOWN;
};

// The comparison is exact, so the name must already be in lower case. A scheme outside the table
// is not an error; it just gets the unknown number.
INTERNET_SCHEME SchemeNumber(const std::string& scheme) {
  static const struct {
    const char* name;
    INTERNET_SCHEME number;
  } kSchemes[] = {{"ftp", INTERNET_SCHEME_FTP},   {"gopher", INTERNET_SCHEME_GOPHER}, {"http", INTERNET_SCHEME_HTTP},
                  {"https", INTERNET_SCHEME_HTTPS}, {"file", INTERNET_SCHEME_FILE},   {"news", INTERNET_SCHEME_NEWS},
                  {"mailto", INTERNET_SCHEME_MAILTO}};
  for (const auto& entry : kSchemes)
    if (scheme == entry.name) return entry.number;
  return INTERNET_SCHEME_UNKNOWN;
}

// Copies the string libcurl allocated and frees it with curl_free. A part that is absent and one
// that can't be read both come back empty.
std::string Part(CURLU* url, CURLUPart part, unsigned int flags = 0) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, flags) != CURLUE_OK || !text) return std::string();
  std::string out = text;
  curl_free(text);
  return out;
}

// 0 on success, else the error for SetLastError.
DWORD Crack(const std::string& input, CrackedUrl& out) {
  // Trimming has to come before the scheme is looked for, as a leading space would make
  // SchemeLength return 0.
  std::string url = EncodeUnsafe(input);
  size_t schemeLength = SchemeLength(url);
  if (!schemeLength) return ERROR_INTERNET_UNRECOGNIZED_SCHEME;
  out.scheme = Lower(url.substr(0, schemeLength));
  out.number = SchemeNumber(out.scheme);
  std::string rest = url.substr(schemeLength + 1);
  if (rest.compare(0, 2, "//") != 0) {
    // An opaque address (mailto:, news:): everything after the colon is the path.
    if (out.number == INTERNET_SCHEME_HTTP || out.number == INTERNET_SCHEME_HTTPS) return ERROR_INTERNET_INVALID_URL;
    out.path = rest;
    out.canonical = out.scheme + ":" + rest;
    return 0;
  }
  CURLU* parsed = curl_url();
  if (!parsed) return ERROR_NOT_ENOUGH_MEMORY;
  std::string text = out.scheme + ":" + rest;
  // Schemes libcurl can't transfer are still accepted for parsing, and characters that need
  // escaping are encoded rather than refused.
  CURLUcode result = curl_url_set(parsed, CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME | CURLU_URLENCODE);
  if (result != CURLUE_OK) {
    curl_url_cleanup(parsed);
    return ERROR_INTERNET_INVALID_URL;
  }
  // From here the parts are read from the parsed handle, so they are in the form libcurl gives
  // them, which can differ from the caller's text.
  out.canonical = Part(parsed, CURLUPART_URL);
  out.host = Part(parsed, CURLUPART_HOST);
  if (out.host.size() >= 2 && out.host.front() == '[' && out.host.back() == ']')
    out.host = out.host.substr(1, out.host.size() - 2);
  out.user = Part(parsed, CURLUPART_USER);
  out.password = Part(parsed, CURLUPART_PASSWORD);
  out.path = Part(parsed, CURLUPART_PATH);
  out.query = Part(parsed, CURLUPART_QUERY);
  out.fragment = Part(parsed, CURLUPART_FRAGMENT);
  std::string port = Part(parsed, CURLUPART_PORT, CURLU_DEFAULT_PORT);
  out.port = port.empty() ? 0 : std::atoi(port.c_str());
  curl_url_cleanup(parsed);
  if (out.canonical.empty()) return ERROR_INTERNET_INVALID_URL;
  return 0;
}

// One component by the structure's rules; false when its buffer is too small.
bool Store(const std::string& value, const WCHAR* original, size_t originalLength, LPWSTR& buffer, DWORD& length) {
  // A length of 0 on entry means the caller doesn't want this component, so neither buffer nor
  // length is touched.
  if (length == 0) return true;
  std::u16string wide = ToUtf16(value);
  if (buffer) {
    // The length coming in is the capacity in characters, terminator included. "http" needs 5;
    // given 4, the length becomes 5 and the call fails. On success it becomes 4, without the
    // terminator.
    if (wide.size() + 1 > length) {
      length = static_cast<DWORD>(wide.size() + 1);
      return false;
    }
    std::memcpy(buffer, wide.data(), wide.size() * sizeof(WCHAR));
    buffer[wide.size()] = 0;
    length = static_cast<DWORD>(wide.size());
    return true;
  }
  // No buffer: point into the address as given, where the text stands there as it is.
  std::u16string_view whole(original, originalLength);
  // A pointer found this way has no terminator of its own, so only the length marks the end, and
  // it is valid just as long as the caller's address. Text changed on the way, such as "/a b"
  // turned into "/a%20b", isn't found there and gives a null pointer with length 0.
  size_t at = wide.empty() ? std::u16string_view::npos : whole.find(wide);
  if (at == std::u16string_view::npos) {
    buffer = nullptr;
    length = 0;
  } else {
    buffer = const_cast<LPWSTR>(original + at);
    length = static_cast<DWORD>(wide.size());
  }
  return true;
}

}  // namespace

BOOL InternetCanonicalizeUrl(LPCWSTR url, LPWSTR buffer, LPDWORD length, DWORD flags) {
  if (!url || !length) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  size_t urlLength = 0;
  while (url[urlLength]) ++urlLength;
  CrackedUrl cracked;
  if (DWORD error = Crack(ToUtf8(url, urlLength), cracked)) {
    // An address without a scheme is reported here as an invalid URL, while InternetCrackUrl
    // passes the scheme error on unchanged.
    SetLastError(error == ERROR_INTERNET_UNRECOGNIZED_SCHEME ? ERROR_INTERNET_INVALID_URL : error);
    return FALSE;
  }
  std::u16string wide = ToUtf16(cracked.canonical);
  // A null buffer is a way to ask for the size: the length then receives the characters needed
  // with the terminator, while a successful call reports them without it.
  if (!buffer || wide.size() + 1 > *length) {
    *length = static_cast<DWORD>(wide.size() + 1);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(buffer, wide.data(), wide.size() * sizeof(WCHAR));
  buffer[wide.size()] = 0;
  *length = static_cast<DWORD>(wide.size());
  return TRUE;
}

BOOL InternetCrackUrl(LPCWSTR url, DWORD length, DWORD flags, LPURL_COMPONENTS components) {
  if (!url || !components || components->dwStructSize != sizeof(URL_COMPONENTS)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  size_t urlLength = length;
  // A length of 0 means the address is null-terminated and has to be measured; any other length is
  // taken as given.
  if (urlLength == 0)
    while (url[urlLength]) ++urlLength;
  CrackedUrl cracked;
  if (DWORD error = Crack(ToUtf8(url, urlLength), cracked)) {
    SetLastError(error);
    return FALSE;
  }
  // The scheme number and port are set before any text is stored, so they are filled in even when
  // a buffer proves too small.
  components->nScheme = cracked.number;
  components->nPort = static_cast<INTERNET_PORT>(cracked.port);
  std::string extra;
  if (!cracked.query.empty()) extra = "?" + cracked.query;
  std::string path = cracked.path;
  if (components->dwExtraInfoLength == 0) {
    path += extra;
    extra.clear();
  }
  if (!cracked.fragment.empty()) extra += "#" + cracked.fragment;
  bool fits = Store(cracked.scheme, url, urlLength, components->lpszScheme, components->dwSchemeLength);
  // Store stands before "&& fits" so that it runs even after an earlier failure; one call thus
  // reports the needed length of each buffer that is too small.
  fits = Store(cracked.host, url, urlLength, components->lpszHostName, components->dwHostNameLength) && fits;
  fits = Store(cracked.user, url, urlLength, components->lpszUserName, components->dwUserNameLength) && fits;
  fits = Store(cracked.password, url, urlLength, components->lpszPassword, components->dwPasswordLength) && fits;
  fits = Store(path, url, urlLength, components->lpszUrlPath, components->dwUrlPathLength) && fits;
  fits = Store(extra, url, urlLength, components->lpszExtraInfo, components->dwExtraInfoLength) && fits;
  if (!fits) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  return TRUE;
}
