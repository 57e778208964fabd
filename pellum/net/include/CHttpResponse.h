// An HTTP response's status line and headers, in the order received.
#pragma once

#include <afx.h>

#include "CHttpHeader.h"

class CHttpResponse {
public:
  CHttpResponse() = default;
  virtual ~CHttpResponse();
  CHttpResponse(const CHttpResponse&) = delete;
  CHttpResponse& operator=(const CHttpResponse&) = delete;

  // "HTTP/d.d" and a number give the status code; anything else gives 0.
  void ParseStatusLine(const CString& line);
  BOOL GetHeader(const CString& name, CString& value) const;
  void AddHeader(const CString& name, const CString& value);

  int statusCode = 0;
  CString statusLine;  // as received, with CR LF
  CHttpHeaderList headers;  // owned
};
