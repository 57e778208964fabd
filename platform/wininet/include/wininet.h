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
#define ERROR_INTERNET_EXTENDED_ERROR 12003
#define ERROR_INTERNET_INTERNAL_ERROR 12004
#define ERROR_INTERNET_INVALID_OPERATION 12016
#define ERROR_INTERNET_OPERATION_CANCELLED 12017
#define ERROR_INTERNET_INCORRECT_HANDLE_TYPE 12018
#define ERROR_INTERNET_SEC_CERT_DATE_INVALID 12037
#define ERROR_INTERNET_SEC_CERT_CN_INVALID 12038
#define ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR 12040
#define ERROR_INTERNET_INVALID_CA 12045
#define ERROR_HTTP_REDIRECT_FAILED 12156
#define ERROR_INTERNET_SECURITY_CHANNEL_ERROR 12157
#ifndef ERROR_IO_PENDING
#define ERROR_IO_PENDING 997L
#endif

// Sessions and requests: a root handle (InternetOpen) and the URL handles opened under it (InternetOpenUrl). Only
// http and https, at most 10 redirects (https to http refused), no content encoding asked for; the proxy of a root
// opened with INTERNET_OPEN_TYPE_PROXY is an HTTP proxy given as "host:port". Certificates are checked against the
// system's trust store and the CA file named by TARVEL_CA_FILE, the host name against the certificate's names.
//
// One thread per process runs every transfer (libcurl's multi interface) and calls the status callbacks. With
// INTERNET_FLAG_ASYNC, InternetOpenUrl returns null with ERROR_IO_PENDING: the callback gets HANDLE_CREATED, then
// REQUEST_COMPLETE once the answer's head is in (dwResult the handle) or the request failed (dwError). A read finds
// no data yet: it fails with ERROR_IO_PENDING and REQUEST_COMPLETE follows once the buffer holds data (its
// dwBufferLength set), 0 bytes at the end, or dwError. Once InternetCloseHandle returns, no callback runs for that
// handle or its children and nothing more is written into a pending read's buffer. Without the flag, the calls wait.
typedef LPVOID HINTERNET;
typedef HINTERNET* LPHINTERNET;

typedef void(CALLBACK* INTERNET_STATUS_CALLBACK)(HINTERNET handle, DWORD_PTR context, DWORD status,
                                                  LPVOID information, DWORD informationLength);
#define INTERNET_INVALID_STATUS_CALLBACK ((INTERNET_STATUS_CALLBACK)(-1L))

struct INTERNET_ASYNC_RESULT {
  DWORD_PTR dwResult;
  DWORD dwError;
};
typedef INTERNET_ASYNC_RESULT* LPINTERNET_ASYNC_RESULT;

struct INTERNET_BUFFERSA {
  DWORD dwStructSize;
  INTERNET_BUFFERSA* Next;
  LPCSTR lpcszHeader;
  DWORD dwHeadersLength;
  DWORD dwHeadersTotal;
  LPVOID lpvBuffer;
  DWORD dwBufferLength;  // in, the buffer's size; out, the bytes read
  DWORD dwBufferTotal;
  DWORD dwOffsetLow;
  DWORD dwOffsetHigh;
};
typedef INTERNET_BUFFERSA* LPINTERNET_BUFFERSA;

#define INTERNET_OPEN_TYPE_PRECONFIG 0
#define INTERNET_OPEN_TYPE_DIRECT 1
#define INTERNET_OPEN_TYPE_PROXY 3

#define INTERNET_FLAG_ASYNC 0x10000000u
#define INTERNET_FLAG_RELOAD 0x80000000u
#define INTERNET_FLAG_NO_CACHE_WRITE 0x04000000u
#define INTERNET_FLAG_EXISTING_CONNECT 0x20000000u
#define INTERNET_FLAG_PRAGMA_NOCACHE 0x00000100u
#define INTERNET_FLAG_NO_AUTO_REDIRECT 0x00200000u

#define INTERNET_OPTION_CONNECT_TIMEOUT 2
#define INTERNET_OPTION_RECEIVE_TIMEOUT 6

#define INTERNET_STATUS_HANDLE_CREATED 60
#define INTERNET_STATUS_HANDLE_CLOSING 70
#define INTERNET_STATUS_REQUEST_COMPLETE 100

#define IRF_ASYNC 0x00000001
#define IRF_SYNC 0x00000004
#define IRF_USE_CONTEXT 0x00000008
#define IRF_NO_WAIT 0x00000008

#define HTTP_QUERY_STATUS_CODE 19
#define HTTP_QUERY_STATUS_TEXT 20
#define HTTP_QUERY_FLAG_NUMBER 0x20000000u

HINTERNET InternetOpen(LPCWSTR agent, DWORD accessType, LPCWSTR proxy, LPCWSTR proxyBypass, DWORD flags);
// INTERNET_OPTION_CONNECT_TIMEOUT (a DWORD of milliseconds) on a root handle, for the URL handles opened after it.
BOOL InternetSetOption(HINTERNET handle, DWORD option, LPVOID buffer, DWORD length);
// Returns the previous callback. The URL handles of a root use the root's callback.
INTERNET_STATUS_CALLBACK InternetSetStatusCallback(HINTERNET handle, INTERNET_STATUS_CALLBACK callback);
// headers: extra request lines separated by CR LF (length -1: terminated).
HINTERNET InternetOpenUrl(HINTERNET root, LPCWSTR url, LPCWSTR headers, DWORD headersLength, DWORD flags,
                          DWORD_PTR context);
BOOL InternetReadFileEx(HINTERNET request, LPINTERNET_BUFFERSA buffers, DWORD flags, DWORD_PTR context);
BOOL InternetReadFile(HINTERNET request, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead);
// The final answer's status code (as a number with HTTP_QUERY_FLAG_NUMBER, else as text) or reason text; length in
// bytes.
BOOL HttpQueryInfo(HINTERNET request, DWORD infoLevel, LPVOID buffer, LPDWORD length, LPDWORD index);
// The status line of the last answer to a request this thread opened; length in characters.
BOOL InternetGetLastResponseInfo(LPDWORD error, LPWSTR buffer, LPDWORD length);
// Closing a root closes its URL handles. HANDLE_CLOSING reaches the callback before the call returns.
BOOL InternetCloseHandle(HINTERNET handle);

#define InternetOpenW InternetOpen
#define InternetSetOptionW InternetSetOption
#define InternetSetStatusCallbackW InternetSetStatusCallback
#define InternetOpenUrlW InternetOpenUrl
#define InternetReadFileExA InternetReadFileEx
#define HttpQueryInfoW HttpQueryInfo
#define InternetGetLastResponseInfoW InternetGetLastResponseInfo
