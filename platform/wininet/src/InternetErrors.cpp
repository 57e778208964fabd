// Error numbers of the WinInet stand-in and their message table, the one behind GetModuleHandle(L"wininet.dll").
#include "InternetErrors.h"

#include <cstring>

#include "MessageTable.h"
#include "wininet.h"

namespace {

// Turns libcurl's outcome for a transfer into the WinInet number a caller sees, and supplies the
// text for such numbers. The table is registered during static initialisation through g_module, so
// it is in place before main starts. InternetErrorFromCurl keeps no state of its own: the number
// depends on the result code and, for certificate and receive failures, on words in libcurl's
// error text. Each entry's text ends in CR LF.
const MessageTableEntry kMessages[] = {
    {ERROR_INTERNET_TIMEOUT, u"The operation timed out\r\n"},
    {ERROR_INTERNET_EXTENDED_ERROR, u"The server returned extended information\r\n"},
    {ERROR_INTERNET_INTERNAL_ERROR, u"An internal error occurred in the Internet functions\r\n"},
    {ERROR_INTERNET_INVALID_URL, u"The URL is invalid\r\n"},
    {ERROR_INTERNET_UNRECOGNIZED_SCHEME, u"The URL does not use a recognized protocol\r\n"},
    {ERROR_INTERNET_NAME_NOT_RESOLVED, u"The server name or address could not be resolved\r\n"},
    {ERROR_INTERNET_INVALID_OPERATION, u"The requested operation is invalid\r\n"},
    {ERROR_INTERNET_OPERATION_CANCELLED, u"The operation was canceled\r\n"},
    {ERROR_INTERNET_INCORRECT_HANDLE_TYPE, u"The handle is of the wrong type for the requested operation\r\n"},
    {ERROR_INTERNET_CANNOT_CONNECT, u"A connection with the server could not be established\r\n"},
    {ERROR_INTERNET_CONNECTION_ABORTED, u"The connection with the server was terminated abnormally\r\n"},
    {ERROR_INTERNET_CONNECTION_RESET, u"The connection with the server was reset\r\n"},
    {ERROR_INTERNET_SEC_CERT_DATE_INVALID, u"The server's security certificate has expired or is not yet valid\r\n"},
    {ERROR_INTERNET_SEC_CERT_CN_INVALID, u"The host name in the server's security certificate does not match\r\n"},
    {ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR, u"A redirection from a secure to an unsecured address was refused\r\n"},
    {ERROR_INTERNET_INVALID_CA, u"The security certificate was issued by an authority that is not trusted\r\n"},
    {ERROR_HTTP_REDIRECT_FAILED, u"The redirection failed\r\n"},
    {ERROR_INTERNET_SECURITY_CHANNEL_ERROR, u"A secure connection could not be established\r\n"},
};

// The table is registered with the first load of this file, which every program that opens a root handle links.
const HMODULE g_module = RegisterMessageModule(u"wininet.dll", kMessages, sizeof kMessages / sizeof kMessages[0]);

}  // namespace

namespace tarvel {

// Several libcurl codes share one number, so the mapping cannot be reversed. A null text is
// accepted and selects the general number of its group.
DWORD InternetErrorFromCurl(CURLcode code, const char* text) {
  (void)g_module;
  switch (code) {
    case CURLE_OK:
      return 0;
    case CURLE_URL_MALFORMAT:
      return ERROR_INTERNET_INVALID_URL;
    case CURLE_UNSUPPORTED_PROTOCOL:
      return ERROR_INTERNET_UNRECOGNIZED_SCHEME;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT:
      return ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_OPERATION_TIMEDOUT:
      return ERROR_INTERNET_TIMEOUT;
    case CURLE_PEER_FAILED_VERIFICATION:
      // The order decides when a text holds both words: "expired" wins over "name". The search is
      // case-sensitive, hence the two spellings of "name" below. A text with neither word, or no
      // text, gives 12045.
      if (text && std::strstr(text, "expired")) return ERROR_INTERNET_SEC_CERT_DATE_INVALID;
      if (text && (std::strstr(text, "name") || std::strstr(text, "Name"))) return ERROR_INTERNET_SEC_CERT_CN_INVALID;
      return ERROR_INTERNET_INVALID_CA;
    case CURLE_SSL_CONNECT_ERROR:
      return ERROR_INTERNET_SECURITY_CHANNEL_ERROR;
    case CURLE_ABORTED_BY_CALLBACK:
      return ERROR_INTERNET_OPERATION_CANCELLED;
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
      return ERROR_INTERNET_CONNECTION_ABORTED;
    case CURLE_RECV_ERROR:
      // Only the text separates the two: "Connection reset by peer" gives 12031, other receive
      // failures give 12030.
      return text && std::strstr(text, "reset") ? ERROR_INTERNET_CONNECTION_RESET : ERROR_INTERNET_CONNECTION_ABORTED;
    case CURLE_OUT_OF_MEMORY:
      // This is a general system error number, so kMessages has no entry for it.
      return ERROR_NOT_ENOUGH_MEMORY;
    default:
      // Catches each code not listed above, so a failure can never come out as 0, which callers
      // read as success.
      return ERROR_INTERNET_INTERNAL_ERROR;
  }
}

}  // namespace tarvel
