// Addresses of the Google Reader service: one host for every endpoint, always over HTTPS.
#pragma once

#include "CString.h"

extern const WCHAR kDefaultServiceHost[];

// The setting "ServiceHost" ("host" or "host:port"); the default when it is empty or not a host.
CString ReadServiceHost();
int IsValidServiceHost(const CString& host);
CString MakeClientLoginUrl(const CString& host);
CString MakeReaderBaseUrl(const CString& host);
CString MakeReaderApiBaseUrl(const CString& host);
