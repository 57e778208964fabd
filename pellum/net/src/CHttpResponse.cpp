/*
 * Holds a parsed status line and the response headers, which it owns and deletes. Headers are
 * appended in arrival order without merging duplicates.
 */
#include "CHttpResponse.h"

CHttpResponse::~CHttpResponse() {
  for (CHttpHeader* header : headers) delete header;
}

void CHttpResponse::ParseStatusLine(const CString& line) {
  statusLine = line;
  statusCode = 0;
  auto digit = [](WCHAR c) { return c >= '0' && c <= '9'; };
  // Needs "HTTP/", a digit, a dot and a digit; anything else leaves statusCode at 0. "HTTP/1.1 404
  // Not Found" passes, and parsing goes on at index 8 to give 404.
  if (line.GetLength() < 8 || line.Left(5).Compare(u"HTTP/") != 0 || !digit(line[5]) || line[6] != '.' ||
      !digit(line[7]))
    return;
  int i = 8;
  while (i < line.GetLength() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r' || line[i] == '\n')) ++i;
  bool negative = false;
  if (line[i] == '-' || line[i] == '+') {
    negative = line[i] == '-';
    ++i;
  }
  if (!digit(line[i])) return;
  long long value = 0;
  while (digit(line[i]) && value < 1000000000LL) value = value * 10 + (line[i++] - '0');
  statusCode = static_cast<int>(negative ? -value : value);
}

BOOL CHttpResponse::GetHeader(const CString& name, CString& value) const { return FindHeader(headers, name, value); }

void CHttpResponse::AddHeader(const CString& name, const CString& value) {
  headers.push_back(new CHttpHeader{name, value});
}
