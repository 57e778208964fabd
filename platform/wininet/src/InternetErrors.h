// libcurl's results as WinInet error numbers.
#pragma once

#include <curl/curl.h>

#include "WinTypes.h"

namespace tarvel {

// text: libcurl's error buffer, which tells certificate failures apart.
DWORD InternetErrorFromCurl(CURLcode code, const char* text);

}  // namespace tarvel
