// One header line of a request or a response.
#pragma once

#include <afx.h>

#include <vector>

struct CHttpHeader {
  CString name;
  CString value;
};

typedef std::vector<CHttpHeader*> CHttpHeaderList;

// The first header whose name matches without regard to case; value is untouched when there is none.
inline BOOL FindHeader(const CHttpHeaderList& headers, const CString& name, CString& value) {
  for (const CHttpHeader* header : headers) {
    if (header->name.CompareNoCase(name) == 0) {
      value = header->value;
      return TRUE;
    }
  }
  return FALSE;
}
