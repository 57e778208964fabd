// An HTTP request: the request line, ordered headers and, for POST, a body.
#pragma once

#include <afx.h>

#include <vector>

#include "CHttpHeader.h"

enum HttpMethod { HTTP_METHOD_GET = 0, HTTP_METHOD_POST = 1, HTTP_METHOD_CONNECT = 2 };
// "GET", "POST", "CONNECT"
extern const WCHAR* const HttpMethodNames[3];

class CHttpRequest {
public:
  // port < 0: "%s %s HTTP/1.1\r\n", else "%s %s:%d HTTP/1.1\r\n". Control characters and spaces in the target are
  // sent percent-encoded.
  CHttpRequest(int method, const CString& target, int port = -1);
  virtual ~CHttpRequest();
  CHttpRequest(const CHttpRequest&) = delete;
  CHttpRequest& operator=(const CHttpRequest&) = delete;

  // The first header of that exact name gets the value; otherwise a header is appended.
  void SetHeader(const CString& name, const CString& value);
  void SetHeader(const CString& name, int value);
  // Appends a copy of each, without looking for duplicates.
  void AddHeaders(const CHttpHeaderList& headers);
  // One "Cookie" header per text.
  void AddCookies(const std::vector<CString>& cookies);
  // First header whose name matches without regard to case; value is untouched when there is none.
  BOOL GetHeader(const CString& name, CString& value) const;

  int method;
  CString target;
  CString requestLine;  // with CR LF
  CHttpHeaderList headers;  // owned
  CString body;  // sent for POST only
};
