// WM_URL_DOWNLOAD_PROGRESS of HttpDownload: sent to the caller's window, else posted to this process's top-level
// windows.
#pragma once

#include <windows.h>

void ReportDownloadProgress(HWND window, WPARAM bytes, LPARAM done);

// Until windows can receive it, each report also goes to this observer (tests).
using DownloadProgressObserver = void (*)(HWND window, WPARAM bytes, LPARAM done);
void SetDownloadProgressObserver(DownloadProgressObserver observer);
