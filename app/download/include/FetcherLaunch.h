// The fetcher program for one article: its command line, its start and the wait for its end.
#pragma once

#include <afx.h>

#ifndef WM_URL_DOWNLOAD_END
#define WM_URL_DOWNLOAD_END 0x8B2
#endif

// How long the fetcher may run, and how long one still running is given after it was told to end.
const DWORD kFetcherWaitMs = 60000;
const DWORD kFetcherEndGraceMs = 2000;

// One argument as the platform's split gives it back whole: between double quotes, a quote as \", the backslashes
// before a quote or the closing quote doubled.
CString QuoteArgument(const CString& argument);
// The fetcher's arguments: "-p" and the proxy when useProxy is set and the proxy (blanks trimmed) is not empty, the
// URL with its control characters percent-encoded, the page file and the script file when there is one, each
// quoted. False (and no line) for an address that is not http or https, or a proxy holding a blank or a quote.
bool BuildFetcherCommandLine(const CString& url, const CString& pageFile, const CString& scriptFile, int useProxy,
                             CString proxy, CString& line);

// Runs the fetcher and returns its exit code (the error number gets it too, the error text its message), or
// 0x800C0008 when it cannot be started. After kFetcherWaitMs, or once stop is signalled, a fetcher still running
// is told to end (WM_URL_DOWNLOAD_END to every program), given kFetcherEndGraceMs and then ended with -1.
int RunFetcher(const CString& url, const CString& pageFile, const CString& scriptFile, DWORD* errorNumber,
               CString* errorText, int useProxy, HANDLE stop = nullptr);
// Where RunFetcher finds the program (default: the program folder's "\Ombrin.exe"); tests name their own.
void SetFetcherProgram(const CString& path);
