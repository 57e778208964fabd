// Splits an absolute address into what a connection needs.
#pragma once

#include <afx.h>

// The service of an address: its scheme's family.
enum UrlService {
  kServiceOther = 0,
  kServiceFtp = 1,  // ftp and gopher
  kServiceHttp = 2,
  kServiceHttps = 3,
  kServiceFile = 4,
  kServiceNews = 5,
  kServiceMailto = 6,
};

int ParseUrl(const WCHAR* url, int& service, CString& server, CString& object, unsigned short& port);
int ParseUrlEx(const WCHAR* url, int& service, CString& server, CString& object, unsigned short& port, DWORD flags);
