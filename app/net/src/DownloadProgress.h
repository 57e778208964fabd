// WM_URL_DOWNLOAD_PROGRESS of HttpDownload: sent to the caller's window, else posted to this process's top-level
// windows (a fetcher's progress must not reach the main program's screens).
#pragma once

#include <windows.h>

void ReportDownloadProgress(HWND window, WPARAM bytes, LPARAM done);
