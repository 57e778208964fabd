/*
 * Downloads one URL through asynchronous WinINet into a file, a memory buffer or both, while the
 * calling thread blocks. HttpDownload logs the call and hands it to a transfer object, whose Run
 * takes the turn, opens the URL and reads block by block. OnInternetStatus turns the engine's
 * notifications into the shared events that Open and Run wait on. Those events are globals, so
 * they are created after the turn is taken and closed before it is given back. Failures inside Run
 * end in Fail, which releases everything before it reports.
 */
#include "HttpDownload.h"

#include <cstring>

#include "DownloadProgress.h"
#include "HttpTurn.h"
#include "RunLog.h"

// Nonzero routes the transfer through g_szHttpProxy. Both are read when a transfer opens its root
// handle, so a change does not affect a running one.
int g_bHttpUseProxy = 0;
WCHAR g_szHttpProxy[260] = u"10.0.0.172:80";
// Error of an asynchronous request, which the caller's GetLastError cannot show. The callback sets
// it; WaitError and GetInternetErrorText clear it as they read it, so one failure is not reported
// twice.
DWORD g_dwHttpRequestError = 0;

namespace {

const WCHAR kUserAgent[] = u"Tarvel Mobile";
constexpr DWORD kConnectTimeout = 30000;
constexpr DWORD kOpenWait = 30000;
constexpr DWORD kReadWait = 50000;
constexpr DWORD kBlock = 131072;

// The wait events of the running transfer: [0] request complete, [1] handle closing, [2] request failed,
// [3] cancel. Only the one running transfer uses them.
HANDLE g_hHttpEvents[4] = {};

// What one call holds; everything is let go in the order the engine needs: the URL handle and the root first, so
// that nothing is written into the read buffer after it is freed.
class CHttpTransfer {
public:
  CHttpTransfer(LPCWSTR url, LPCWSTR targetFile, HWND window) : m_url(url), m_target(targetFile), m_window(window) {}
  ~CHttpTransfer() { Release(); }

  int Run(DWORD* errorNumber, CString* errorText, LPBYTE* resultBuffer, DWORD* resultLength);

private:
  int Fail(DWORD error, const CString& text, DWORD* errorNumber, CString* errorText);
  bool Open(DWORD& error, CString& text);
  bool Append(const BYTE* block, DWORD count);
  void CloseInternet();
  void Release();

  // The strings are borrowed from the caller and must stay valid until Run returns.
  LPCWSTR m_url;
  LPCWSTR m_target;
  HWND m_window;
  // Stops are counted by thread id, so a stop reaches this transfer through the thread that
  // constructed it.
  DWORD m_thread = GetCurrentThreadId();
  HINTERNET m_root = nullptr;
  HINTERNET m_request = nullptr;  // the slot the status callback fills
  HANDLE m_file = INVALID_HANDLE_VALUE;
  CString m_partFile;
  BYTE* m_readBuffer = nullptr;
  BYTE* m_result = nullptr;
  DWORD m_resultHeld = 0;
  // The allocation behind m_result is one byte larger than this; Append counts on that extra byte.
  DWORD m_resultCapacity = 0;
  bool m_haveTurn = false;
};

void CloseEvents() {
  for (HANDLE& event : g_hHttpEvents) {
    if (event) CloseHandle(event);
    event = nullptr;
  }
}

void CHttpTransfer::CloseInternet() {
  if (m_request) InternetCloseHandle(m_request);
  m_request = nullptr;
  if (m_root) InternetCloseHandle(m_root);
  m_root = nullptr;
}

// Runs on failure, on success and again in the destructor; each step resets its field, so a repeat
// does nothing. A file still open here means an unfinished download, hence the part file is
// deleted.
void CHttpTransfer::Release() {
  CloseInternet();
  if (m_file != INVALID_HANDLE_VALUE) {
    CloseHandle(m_file);
    m_file = INVALID_HANDLE_VALUE;
    DeleteFile(m_partFile);
  }
  if (m_readBuffer) LocalFree(m_readBuffer);
  m_readBuffer = nullptr;
  if (m_result) LocalFree(m_result);
  m_result = nullptr;
  if (m_haveTurn) {
    // The cancel event is withdrawn before it is closed, otherwise a stop could signal a dead
    // handle. The turn goes last because the next transfer fills the same event array.
    SetHttpTurnCancel(m_thread, nullptr);
    CloseEvents();
    ReleaseHttpTurn();
    m_haveTurn = false;
  }
}

// Releasing first means the turn is free by the time the window hears of the failure. The message
// carries -1 as the byte count and 1 as done.
int CHttpTransfer::Fail(DWORD error, const CString& text, DWORD* errorNumber, CString* errorText) {
  Release();
  if (errorNumber) *errorNumber = error;
  if (errorText) *errorText = text.IsEmpty() ? InternetErrorText(error) : text;
  WriteRunLogF(u"HttpDownload failed: %d", static_cast<int>(error));
  ReportDownloadProgress(m_window, static_cast<WPARAM>(-1), 1);
  return HTTP_DOWNLOAD_FAILED;
}

// The status line of the answer this thread got last.
CString LastResponseLine() {
  WCHAR line[257] = {};
  DWORD length = 256;
  DWORD error = 0;
  if (!InternetGetLastResponseInfo(&error, line, &length)) return CString();
  return CString(line);
}

// Translates a wait result other than "request complete". The default case covers the cancel event
// at index 3 and also a failed wait.
DWORD WaitError(DWORD waited) {
  switch (waited) {
    case WAIT_TIMEOUT:
      return ERROR_INTERNET_TIMEOUT;
    case WAIT_OBJECT_0 + 1:
      return ERROR_INTERNET_CONNECTION_ABORTED;
    case WAIT_OBJECT_0 + 2: {
      DWORD error = g_dwHttpRequestError ? g_dwHttpRequestError : ERROR_INTERNET_CANNOT_CONNECT;
      g_dwHttpRequestError = 0;
      return error;
    }
    default:
      return ERROR_INTERNET_OPERATION_CANCELLED;
  }
}

bool CHttpTransfer::Open(DWORD& error, CString& text) {
  DWORD access = g_bHttpUseProxy ? INTERNET_OPEN_TYPE_PROXY : INTERNET_OPEN_TYPE_DIRECT;
  m_root = InternetOpen(kUserAgent, access, g_bHttpUseProxy ? g_szHttpProxy : nullptr, nullptr, INTERNET_FLAG_ASYNC);
  if (!m_root) {
    text = GetInternetErrorText(&error);
    WriteRunLog(u"InternetOpen ... Failed");
    return false;
  }
  DWORD timeout = kConnectTimeout;
  InternetSetOption(m_root, INTERNET_OPTION_CONNECT_TIMEOUT, &timeout, sizeof timeout);
  WriteRunLog(u"InternetOpen ... OK");
  // Handles made from the root inherit its callback, so it has to be set before InternetOpenUrl.
  InternetSetStatusCallback(m_root, OnInternetStatus);
  // Manual-reset events, initially unsignalled: a failure, closing or cancel stays visible to
  // every later wait of this transfer.
  for (HANDLE& event : g_hHttpEvents) event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  // From here a stop can interrupt the waits; one that came in since the turn was taken is caught
  // by this call too.
  SetHttpTurnCancel(m_thread, g_hHttpEvents[3]);

  g_dwHttpRequestError = 0;
  // The context is the address of m_request, where the callback stores the new handle. A pending
  // open returns null here, so that is how the handle arrives.
  HINTERNET opened = InternetOpenUrl(m_root, m_url, nullptr, 0,
                                     INTERNET_FLAG_EXISTING_CONNECT | INTERNET_FLAG_NO_CACHE_WRITE,
                                     reinterpret_cast<DWORD_PTR>(&m_request));
  if (opened) {
    m_request = opened;
  } else {
    if (GetLastError() != ERROR_IO_PENDING) {
      text = GetInternetErrorText(&error);
      WriteRunLog(u"InternetOpenUrl ... Failed");
      return false;
    }
    DWORD waited = WaitForMultipleObjects(4, g_hHttpEvents, FALSE, kOpenWait);
    // Completion without a stored handle leaves nothing to read from and is treated as an aborted
    // connection.
    if (waited != WAIT_OBJECT_0 || !m_request) {
      error = waited == WAIT_OBJECT_0 ? ERROR_INTERNET_CONNECTION_ABORTED : WaitError(waited);
      text = InternetErrorText(error);
      WriteRunLog(u"InternetOpenUrl ... Failed");
      WriteRunLog(text);
      return false;
    }
  }
  DWORD status = 0, size = sizeof status;
  // A finished request can still carry an HTTP error: 404 fails here with
  // ERROR_INTERNET_EXTENDED_ERROR, while 399 and below go on to the read loop.
  if (!HttpQueryInfo(m_request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr) ||
      status >= 400) {
    error = ERROR_INTERNET_EXTENDED_ERROR;
    text = LastResponseLine();
    WriteRunLog(u"InternetOpenUrl ... Failed");
    WriteRunLog(text);
    return false;
  }
  WriteRunLog(u"InternetOpenUrl ... OK");
  return true;
}

bool CHttpTransfer::Append(const BYTE* block, DWORD count) {
  // Grows geometrically; the data is always followed by at least two zero bytes.
  if (static_cast<ULONGLONG>(m_resultHeld) + count + 2 > m_resultCapacity + 1ull) {
    // Example: the first full block has held 0 and count 131072, so 131074 bytes are wanted. The
    // initial allocation has 131073, and one doubling gives a capacity of 262144.
    ULONGLONG wanted = static_cast<ULONGLONG>(m_resultHeld) + count + 2;
    ULONGLONG capacity = m_resultCapacity;
    while (capacity + 1 < wanted) capacity *= 2;
    // Doubling may overshoot the limit although the data would still fit, so the capacity is
    // clipped first and only then tested.
    if (capacity > HTTP_DOWNLOAD_BUFFER_LIMIT) capacity = HTTP_DOWNLOAD_BUFFER_LIMIT;
    if (capacity + 1 < wanted) return false;
    // LPTR zeroes the new memory, which provides the trailing zero bytes without writing them.
    auto* grown = static_cast<BYTE*>(LocalAlloc(LPTR, static_cast<SIZE_T>(capacity + 1)));
    if (!grown) return false;
    std::memcpy(grown, m_result, m_resultHeld);
    LocalFree(m_result);
    m_result = grown;
    m_resultCapacity = static_cast<DWORD>(capacity);
  }
  std::memcpy(m_result + m_resultHeld, block, count);
  m_resultHeld += count;
  return true;
}

int CHttpTransfer::Run(DWORD* errorNumber, CString* errorText, LPBYTE* resultBuffer, DWORD* resultLength) {
  // m_haveTurn is still false here, so the release inside Fail leaves the events and turn of
  // another running call alone.
  if (!TakeHttpTurn(m_thread)) return Fail(ERROR_INTERNET_OPERATION_CANCELLED, CString(), errorNumber, errorText);
  m_haveTurn = true;
  DWORD error = 0;
  CString text;
  if (!Open(error, text)) return Fail(error, text, errorNumber, errorText);

  if (m_target && m_target[0]) {
    // Data goes to the target name plus ".part" and is renamed at the end, so an existing target
    // survives a failed download.
    m_partFile = m_target;
    m_partFile += u".part";
    m_file = CreateFile(m_partFile, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_file == INVALID_HANDLE_VALUE) WriteRunLog(u"CreateFile() failed.\n");
  }
  m_readBuffer = static_cast<BYTE*>(LocalAlloc(LPTR, kBlock + 1));
  if (resultBuffer) {
    m_result = static_cast<BYTE*>(LocalAlloc(LPTR, kBlock + 1));
    m_resultCapacity = kBlock;
  }
  // Tested after both allocations; Fail frees whichever one succeeded.
  if (!m_readBuffer || (resultBuffer && !m_result)) return Fail(ERROR_NOT_ENOUGH_MEMORY, CString(), errorNumber, errorText);

  DWORD total = 0;
  for (;;) {
    // The event still holds the completion of the open or of the previous block. It must be reset
    // before the read starts: without a reset the wait would return early, and a later reset could
    // erase the new completion.
    ResetEvent(g_hHttpEvents[0]);
    INTERNET_BUFFERSA buffers{};
    buffers.dwStructSize = sizeof buffers;
    buffers.lpvBuffer = m_readBuffer;
    buffers.dwBufferLength = kBlock;
    if (!InternetReadFileEx(m_request, &buffers, IRF_SYNC, reinterpret_cast<DWORD_PTR>(&m_request))) {
      DWORD failure = GetLastError();
      if (failure != ERROR_IO_PENDING) return Fail(failure, CString(), errorNumber, errorText);
      DWORD waited = WaitForMultipleObjects(4, g_hHttpEvents, FALSE, kReadWait);
      // The handles are closed inside Fail, before the buffers go.
      if (waited != WAIT_OBJECT_0) return Fail(WaitError(waited), CString(), errorNumber, errorText);
    }
    // For a pending read the length is filled in by the time completion is signalled, so it is
    // read only after the wait. Zero marks the end of the data.
    WriteRunLogF(u"InternetReadFile %d bytes ... OK", static_cast<int>(buffers.dwBufferLength));
    DWORD count = buffers.dwBufferLength;
    if (count == 0) break;
    if (resultBuffer && !Append(m_readBuffer, count))
      return Fail(ERROR_NOT_ENOUGH_MEMORY, CString(), errorNumber, errorText);
    total += count;
    ReportDownloadProgress(m_window, total, 0);
    if (m_file != INVALID_HANDLE_VALUE) {
      DWORD written = 0;
      // A short write fails as well; if the last error is 0, ERROR_WRITE_FAULT keeps the reported
      // number from being 0.
      if (!WriteFile(m_file, m_readBuffer, count, &written, nullptr) || written != count)
        return Fail(GetLastError() ? GetLastError() : ERROR_WRITE_FAULT, CString(), errorNumber, errorText);
    }
    // Reads that finish at once never reach the wait on the cancel event, so the stop is also
    // checked after each block.
    if (IsHttpTransferStopped(m_thread))
      return Fail(ERROR_INTERNET_OPERATION_CANCELLED, CString(), errorNumber, errorText);
  }

  CloseInternet();
  if (m_file != INVALID_HANDLE_VALUE) {
    // The file was opened without delete sharing, so it must be closed before it can be renamed.
    // Release no longer sees it after that, which is why a failed move deletes the part file
    // itself.
    CloseHandle(m_file);
    m_file = INVALID_HANDLE_VALUE;
    if (!MoveFileEx(m_partFile, m_target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED)) {
      DWORD failure = GetLastError();
      DeleteFile(m_partFile);
      return Fail(failure, CString(), errorNumber, errorText);
    }
  }
  WriteRunLog(u"InternetCloseHandle ... OK");
  // Ownership passes to the caller, who frees the buffer with LocalFree; clearing m_result keeps
  // Release from freeing it.
  if (resultBuffer) {
    *resultBuffer = m_result;
    m_result = nullptr;
  }
  if (resultLength) *resultLength = total;
  Release();
  ReportDownloadProgress(m_window, total, 1);
  return 0;
}

// The address as the run log shows it: without a user name and password.
CString LoggedAddress(LPCWSTR url) {
  CString address(url ? url : u"");
  int scheme = address.Find(u"://");
  if (scheme < 0) return address;
  int hostStart = scheme + 3;
  int hostEnd = hostStart;
  while (hostEnd < address.GetLength() && address[hostEnd] != u'/' && address[hostEnd] != u'?' &&
         address[hostEnd] != u'#')
    ++hostEnd;
  int at = -1;
  for (int i = hostStart; i < hostEnd; ++i)
    if (address[i] == u'@') at = i;
  return at < 0 ? address : address.Left(hostStart) + address.Mid(at + 1);
}

}  // namespace

// Returns 0 on success without touching errorNumber. On failure resultBuffer and resultLength keep
// their old values, so callers must go by the return value.
int HttpDownload(LPCWSTR url, LPCWSTR targetFile, DWORD* errorNumber, CString* errorText, HWND progressWindow,
                 LPBYTE* resultBuffer, DWORD* resultLength) {
  if (errorText) errorText->Empty();
  CString line(u"HttpDownload: ");
  line += LoggedAddress(url);
  line += u" -> ";
  line += targetFile ? targetFile : u"(no file)";
  WriteRunLog(line);
  CHttpTransfer transfer(url ? url : u"", targetFile, progressWindow);
  return transfer.Run(errorNumber, errorText, resultBuffer, resultLength);
}

void CALLBACK OnInternetStatus(HINTERNET handle, DWORD_PTR context, DWORD status, LPVOID information,
                               DWORD informationLength) {
  // Without a context there is no m_request slot to fill and no transfer step to wake.
  if (!context) return;
  switch (status) {
    case INTERNET_STATUS_HANDLE_CREATED:
      if (information) *reinterpret_cast<HINTERNET*>(context) =
          reinterpret_cast<HINTERNET>(static_cast<INTERNET_ASYNC_RESULT*>(information)->dwResult);
      break;
    case INTERNET_STATUS_HANDLE_CLOSING:
      if (g_hHttpEvents[1]) SetEvent(g_hHttpEvents[1]);
      break;
    case INTERNET_STATUS_REQUEST_COMPLETE: {
      auto* result = static_cast<INTERNET_ASYNC_RESULT*>(information);
      if (result && result->dwError) {
        // Stored before the event is set, because the woken thread reads it immediately.
        g_dwHttpRequestError = result->dwError;
        if (g_hHttpEvents[2]) SetEvent(g_hHttpEvents[2]);
        WriteRunLogF(u"INTERNET_STATUS_REQUEST_COMPLETE with error code = 0x%08x.", result->dwError);
      } else if (g_hHttpEvents[0]) {
        SetEvent(g_hHttpEvents[0]);
      }
      break;
    }
    default:
      break;
  }
}

CString InternetErrorText(DWORD errorNumber) {
  if (errorNumber == ERROR_INTERNET_EXTENDED_ERROR) return LastResponseLine();
  WCHAR text[512] = {};
  // The message table of wininet.dll is searched first, then the system's, so both internet and
  // general Windows error numbers find a text.
  DWORD length = FormatMessage(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                               GetModuleHandle(u"wininet.dll"), errorNumber, 0, text, 512, nullptr);
  return length ? CString(text) : CString();
}

CString GetInternetErrorText(DWORD* errorNumber) {
  // Read before anything else can overwrite it; a stored asynchronous error takes precedence.
  DWORD error = GetLastError();
  if (g_dwHttpRequestError) {
    error = g_dwHttpRequestError;
    g_dwHttpRequestError = 0;
  }
  if (errorNumber) *errorNumber = error;
  return InternetErrorText(error);
}
