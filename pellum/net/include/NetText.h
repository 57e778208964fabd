// Text on the wire: conversions to the ANSI code page and host name lookup.
#pragma once

#include <afx.h>

// A new NUL-terminated byte string (delete[] by the caller): the whole CString in the given code page.
char* ToNarrowString(const CString& text, UINT codePage);
char* DuplicateString(const char* text);
// IPv4 address in network byte order, or INADDR_NONE (0xFFFFFFFF) when the host does not resolve.
ULONG LookupAddress(const char* host);
// The text with the "user:password@" of every address in it replaced by "***@", for the run log.
CString WithoutUrlCredentials(const CString& text);
// Outside text for a run-log line: addresses without their "user:password@", control characters as "\xHH", so
// that nothing can add a line or hide a secret.
CString ForRunLog(const CString& text);
