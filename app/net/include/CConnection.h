// One Connection Manager connection: maps an address to its network, probes with a disabled request, establishes
// a connection on a thread of its own and passes every status change to the event operations.
#pragma once

#include <afx.h>
#include <connmgr_proxy.h>

#include <atomic>

class CConnection {
public:
  CConnection();
  CConnection(const CConnection&) = delete;
  CConnection& operator=(const CConnection&) = delete;
  // Stops and joins the connection thread.
  virtual ~CConnection();

  // A nonzero result ends the connection thread's watch.
  virtual HRESULT OnStatus(DWORD status);
  virtual HRESULT OnEstablishing();
  virtual HRESULT OnError();
  virtual HRESULT OnConnected();
  virtual HRESULT OnDisconnected();
  virtual HRESULT OnWaiting();
  virtual HRESULT OnReleased();

  HRESULT SetUrl(LPCWSTR address);
  // 0 a fast path, 1 none, E_FAIL the probe timed out, or the negative result of the mapping or the request.
  int TestConnection(LPCWSTR address, int proxy);
  // Ends a running connection thread (waits for it) and starts the next: 0, E_FAIL, or E_INVALIDARG without an
  // exit event.
  HRESULT Connect(LPCWSTR address, int proxy);
  int QueryProxy(HANDLE connection);
  void Log(LPCWSTR format, ...);

  void SetLogWindow(HWND window) { m_hLogWindow = window; }
  int LastStatus() const { return m_nLastStatus; }
  int ReleaseCache() const { return m_bReleaseCache; }
  BOOL IsProxyValid() const { return m_bProxyValid; }
  const PROXY_CONFIG& Proxy() const { return m_proxy; }
  HANDLE Thread() const { return m_hThread; }

protected:
  // Stops the thread and waits for it; a derived destructor calls it first, so the thread never runs the event
  // operations of a half-destroyed object. abandon also ends a connection still being established (a destructor);
  // without it the thread waits for the establish to end.
  void StopThread(bool abandon = false);

  CString m_address;
  int m_bProxy = 0;
  HANDLE m_hConnection = nullptr;
  int m_bReleaseCache = 0;
  GUID m_guidNetwork{};
  int m_nLastStatus = 0;
  HANDLE m_hExitEvent = nullptr;
  HANDLE m_hThread = nullptr;
  BOOL m_bProxyValid = FALSE;
  PROXY_CONFIG m_proxy{};
  HWND m_hLogWindow = nullptr;
  std::atomic<bool> m_bStop{false};
  std::atomic<bool> m_bAbandon{false};

private:
  static DWORD WINAPI ConnectionThread(LPVOID parameter);
  HRESULT Establish(CONNMGR_CONNECTIONINFO* info, DWORD* status);
  DWORD RunConnection();
};
