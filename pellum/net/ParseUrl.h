// Splits an absolute address into what a connection needs.
#pragma once

#include <afx.h>

// Service numbers: 1 ftp/gopher, 2 http, 3 https, 4 file, 5 news, 6 mailto, 0 any other scheme.
int ParseUrl(const WCHAR* url, int& service, CString& server, CString& object, unsigned short& port);
int ParseUrlEx(const WCHAR* url, int& service, CString& server, CString& object, unsigned short& port, DWORD flags);
