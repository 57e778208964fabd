// WinInet: URL canonicalising and cracking (over libcurl's URL parser).
#pragma once

#include "WinTypes.h"

typedef WORD INTERNET_PORT;

enum INTERNET_SCHEME {
  INTERNET_SCHEME_PARTIAL = -2,
  INTERNET_SCHEME_UNKNOWN = -1,
  INTERNET_SCHEME_DEFAULT = 0,
  INTERNET_SCHEME_FTP = 1,
  INTERNET_SCHEME_GOPHER = 2,
  INTERNET_SCHEME_HTTP = 3,
  INTERNET_SCHEME_HTTPS = 4,
  INTERNET_SCHEME_FILE = 5,
  INTERNET_SCHEME_NEWS = 6,
  INTERNET_SCHEME_MAILTO = 7,
};

#define INTERNET_INVALID_PORT_NUMBER 0
#define INTERNET_DEFAULT_FTP_PORT 21
#define INTERNET_DEFAULT_GOPHER_PORT 70
#define INTERNET_DEFAULT_HTTP_PORT 80
#define INTERNET_DEFAULT_HTTPS_PORT 443

#define INTERNET_MAX_HOST_NAME_LENGTH 256
#define INTERNET_MAX_URL_LENGTH 2083

// Flags of InternetCanonicalizeUrl and InternetCrackUrl.
#define ICU_ESCAPE 0x80000000u
#define ICU_NO_ENCODE 0x20000000u
#define ICU_DECODE 0x10000000u
#define ICU_NO_META 0x08000000u
#define ICU_ENCODE_SPACES_ONLY 0x04000000u
#define ICU_BROWSER_MODE 0x02000000u
#define ICU_ENCODE_PERCENT 0x00001000u

// For each component: a buffer with its size in characters (terminator included) receives a copy and the length
// becomes the copied length; a null pointer with a non-zero length receives a pointer into the URL and the
// component's length; a length of 0 asks for nothing. Without a buffer for the extra information, the query stays
// part of the URL path. A fragment never becomes part of the path.
struct URL_COMPONENTS {
  DWORD dwStructSize;  // sizeof(URL_COMPONENTS)
  LPWSTR lpszScheme;
  DWORD dwSchemeLength;
  INTERNET_SCHEME nScheme;
  LPWSTR lpszHostName;
  DWORD dwHostNameLength;
  INTERNET_PORT nPort;  // the scheme's default when the URL has none
  LPWSTR lpszUserName;
  DWORD dwUserNameLength;
  LPWSTR lpszPassword;
  DWORD dwPasswordLength;
  LPWSTR lpszUrlPath;
  DWORD dwUrlPathLength;
  LPWSTR lpszExtraInfo;  // query and fragment, from "?" or "#" on
  DWORD dwExtraInfoLength;
};
typedef URL_COMPONENTS* LPURL_COMPONENTS;
typedef URL_COMPONENTS URL_COMPONENTSW;
typedef LPURL_COMPONENTS LPURL_COMPONENTSW;

// length: in, the buffer's size in characters; out, the characters written without the terminator, or, failing with
// ERROR_INSUFFICIENT_BUFFER, the size needed with the terminator. ERROR_INTERNET_INVALID_URL when it does not parse.
BOOL InternetCanonicalizeUrl(LPCWSTR url, LPWSTR buffer, LPDWORD length, DWORD flags);
// length 0: the URL is NUL-terminated. Fails with ERROR_INTERNET_INVALID_URL, ERROR_INTERNET_UNRECOGNIZED_SCHEME or
// ERROR_INSUFFICIENT_BUFFER.
BOOL InternetCrackUrl(LPCWSTR url, DWORD length, DWORD flags, LPURL_COMPONENTS components);
#define InternetCanonicalizeUrlW InternetCanonicalizeUrl
#define InternetCrackUrlW InternetCrackUrl

#define INTERNET_ERROR_BASE 12000
#define ERROR_INTERNET_INVALID_URL 12005
#define ERROR_INTERNET_UNRECOGNIZED_SCHEME 12006
#define ERROR_INTERNET_NAME_NOT_RESOLVED 12007
#define ERROR_INTERNET_TIMEOUT 12002
#define ERROR_INTERNET_CANNOT_CONNECT 12029
#define ERROR_INTERNET_CONNECTION_ABORTED 12030
#define ERROR_INTERNET_CONNECTION_RESET 12031
