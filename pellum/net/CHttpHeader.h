// One header line of a request or a response.
#pragma once

#include <afx.h>

#include <vector>

struct CHttpHeader {
  CString name;
  CString value;
};

typedef std::vector<CHttpHeader*> CHttpHeaderList;
