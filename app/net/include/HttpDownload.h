// The WinInet download of every plain transfer of a program: one URL into a file, into a buffer, or both.
//
// One HttpDownload runs at a time in a process; further calls wait for their turn. A download fails
// (HTTP_DOWNLOAD_FAILED, progress (-1, 1), the error number and its text set) when it cannot be opened, when the
// server answers 400 or more (12003, the text is the status line), when the transfer is cut (12002 time-out,
// 12030 connection lost, 12017 cancelled, ...), or when the buffer would pass 32 MB (8). The target file is written
// beside itself and renamed into place only when the whole body arrived: a failure keeps the old file.
#pragma once

#include <afx.h>
#include <wininet.h>

#ifndef WM_URL_DOWNLOAD_PROGRESS
#define WM_URL_DOWNLOAD_PROGRESS 0x8B1
#endif

#define HTTP_DOWNLOAD_FAILED ((int)0x800C0008)
#define HTTP_DOWNLOAD_BUFFER_LIMIT (32u * 1024 * 1024)

// Download globals of the program.
extern int g_bStopHttpTransfer;    // read-only: the number of stops of all transfers held (StopHttpTransfers(0))
extern HANDLE g_hHttpCancelEvent;  // read-only: the running transfer's cancel event, null while none runs
extern int g_bHttpUseProxy;        // open through g_szHttpProxy instead of directly
extern WCHAR g_szHttpProxy[260];   // "host:port" of an HTTP proxy
extern DWORD g_dwHttpRequestError; // the error of the last request that completed with one

// Returns 0 when the whole body arrived, else HTTP_DOWNLOAD_FAILED. errorText is emptied at the start; errorNumber
// is written only on failure. resultBuffer (LocalFree it) holds the body and at least two zero bytes after it; it
// and resultLength are set only on success. Progress WM_URL_DOWNLOAD_PROGRESS: (bytes so far, 0) after each
// block, (total, 1) at the end, (-1, 1) on failure; sent to progressWindow, else posted to this process's
// top-level windows.
int HttpDownload(LPCWSTR url, LPCWSTR targetFile, DWORD* errorNumber, CString* errorText, HWND progressWindow,
                 LPBYTE* resultBuffer, DWORD* resultLength);

// Stops are counted: each StopHttpTransfers adds one (thread 0: every call; else the calls of that thread), each
// ResumeHttpTransfers with the same thread takes one back. While one holds, the calls it covers end at once with
// 12017: the running one, those waiting for their turn and new ones.
void StopHttpTransfers(DWORD threadId);
void ResumeHttpTransfers(DWORD threadId);

// The status callback of the root handle; context is the address of the URL handle slot.
void CALLBACK OnInternetStatus(HINTERNET handle, DWORD_PTR context, DWORD status, LPVOID information,
                               DWORD informationLength);
// The error of the last failed step: g_dwHttpRequestError when set (then cleared), else the thread's last error;
// its text from the WinInet module's table and the system's, or for 12003 the server's last status line.
CString GetInternetErrorText(DWORD* errorNumber);
// The text of one error number, as GetInternetErrorText gives it.
CString InternetErrorText(DWORD errorNumber);
