// One run of the fetcher: the plain download or the scripted extraction the arguments ask for.
#pragma once

#include <windows.h>

#include "FetcherArguments.h"

// The exit code: 0 after a plain download, a script run or nothing to do; the WinInet error number of a failed
// plain download. The connection is only probed: none is started unasked, and its statuses and the download's
// progress go to statusWindow alone.
DWORD RunFetcherArguments(const FetcherArguments& arguments, HWND statusWindow);
// Whether this build runs scripts (the script library is linked).
bool FetcherRunsScripts();
