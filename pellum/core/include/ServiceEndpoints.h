// Addresses of the Google Reader service: one host for every endpoint, always over HTTPS.
#pragma once

#include "CString.h"

extern const WCHAR kDefaultServiceHost[];

// The setting "ServiceHost" ("host" or "host:port"); the default when it is empty or not a host.
CString ReadServiceHost();
int IsValidServiceHost(const CString& host);
// The service's addresses for one host value (read at each sign-in): ClientLogin, the reader base used for
// feed downloads and the API base used for the token, the subscription list and edit-tag.
CString ClientLoginUrl(const CString& host);
CString ReaderBaseUrl(const CString& host);
CString ReaderApiBaseUrl(const CString& host);
