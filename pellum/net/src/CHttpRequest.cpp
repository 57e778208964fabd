/*
 * Formats a request's first line once, in the constructor, and collects headers as heap objects
 * that the request owns and deletes. SetHeader overwrites the first entry of the same name, while
 * AddHeaders and AddCookies append, so a name may occur more than once. What goes to the log
 * passes through ForRunLog first.
 */
#include "CHttpRequest.h"

#include "NetText.h"
#include "RunLog.h"

const WCHAR* const HttpMethodNames[3] = {u"GET", u"POST", u"CONNECT"};

namespace {

// Controls, spaces and DEL never reach the request line: they travel percent-encoded.
CString EncodeTarget(const CString& target) {
  static const char kHex[] = "0123456789ABCDEF";
  CString out;
  for (int i = 0; i < target.GetLength(); ++i) {
    WCHAR c = target[i];
    // A space becomes %20 and a line feed %0A, since raw ones would break the request line apart;
    // '%' itself is kept, so text that is already encoded is not encoded twice.
    if (c <= 0x20 || c == 0x7F) {
      out += WCHAR('%');
      out += static_cast<WCHAR>(kHex[(c >> 4) & 15]);
      out += static_cast<WCHAR>(kHex[c & 15]);
    } else {
      out += c;
    }
  }
  return out;
}

bool IsSecretHeader(const CString& name) {
  CString bare = name;
  bare.Trim();
  return bare.CompareNoCase(u"Authorization") == 0 || bare.CompareNoCase(u"Proxy-Authorization") == 0 ||
         bare.CompareNoCase(u"Cookie") == 0;
}

}  // namespace

CHttpRequest::CHttpRequest(int method, const CString& target, int port) : method(method), target(target) {
  // An index outside 0 to 2 falls back to GET in the text, while the method field keeps the value
  // passed in.
  const WCHAR* name = (method >= 0 && method < 3) ? HttpMethodNames[method] : HttpMethodNames[0];
  CString line = EncodeTarget(target);
  // A negative port means the target is written alone; otherwise "h" with 443 becomes "h:443".
  if (port < 0)
    requestLine.Format(u"%s %s HTTP/1.1\r\n", name, line.GetString());
  else
    requestLine.Format(u"%s %s:%d HTTP/1.1\r\n", name, line.GetString(), port);
  WriteRunLogF(u"%s", ForRunLog(requestLine.Left(requestLine.GetLength() - 2)).GetString());
}

CHttpRequest::~CHttpRequest() {
  for (CHttpHeader* header : headers) delete header;
}

void CHttpRequest::SetHeader(const CString& name, const CString& value) {
  for (CHttpHeader* header : headers) {
    // The match is exact, including case.
    if (header->name.Compare(name) == 0) {
      header->value = value;
      return;
    }
  }
  headers.push_back(new CHttpHeader{name, value});
}

void CHttpRequest::SetHeader(const CString& name, int value) {
  CString text;
  text.Format(u"%d", value);
  SetHeader(name, text);
}

void CHttpRequest::AddHeaders(const CHttpHeaderList& list) {
  for (const CHttpHeader* header : list) {
    if (!header) continue;
    // Copies the entry, because the destructor deletes what is in headers and the caller's list
    // keeps its own objects.
    headers.push_back(new CHttpHeader{header->name, header->value});
    WriteRunLogF(u"Header (%s : %s)", ForRunLog(header->name).GetString(),
                 IsSecretHeader(header->name) ? u"" : ForRunLog(header->value).GetString());
  }
}

void CHttpRequest::AddCookies(const std::vector<CString>& cookies) {
  for (const CString& cookie : cookies) headers.push_back(new CHttpHeader{CString(u"Cookie"), cookie});
}

BOOL CHttpRequest::GetHeader(const CString& name, CString& value) const { return FindHeader(headers, name, value); }
