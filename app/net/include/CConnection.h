// One Connection Manager connection: maps an address to its network, probes with a disabled request, establishes
// a connection on a thread of its own and passes every status change to the event operations.
#pragma once

#include <afx.h>
#include <connmgr_proxy.h>

#include <atomic>
#include <mutex>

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
  BOOL IsProxyValid() const;
  // A copy: every probe and connection replaces the record.
  PROXY_CONFIG Proxy() const;
  HANDLE Thread() const { return m_hThread; }

protected:
  // Stops the thread and waits for it; a derived destructor calls it first, so the thread never runs the event
  // operations of a half-destroyed object. abandon also ends a connection still being established (a destructor);
  // without it the thread waits for the establish to end.
  void StopThread(bool abandon = false);
  // The address and proxy flag the running connection thread was started with, for its event operations: a probe
  // meanwhile replaces the object's own.
  const CString& ThreadAddress() const { return m_run.address; }
  int ThreadProxy() const { return m_run.proxy; }
  // QueryProxy that also gives the record it stored.
  int QueryProxy(HANDLE connection, PROXY_CONFIG* copy);

  // Guards the address, proxy flag, destination network, proxy-valid flag and proxy record: probes and Connect
  // change them on the caller's thread while the connection thread runs.
  mutable std::mutex m_lock;
  CString m_address;
  int m_bProxy = 0;
  HANDLE m_hConnection = nullptr;  // the connection thread's own
  std::atomic<int> m_bReleaseCache{0};
  GUID m_guidNetwork{};
  std::atomic<int> m_nLastStatus{0};
  HANDLE m_hExitEvent = nullptr;
  HANDLE m_hThread = nullptr;
  BOOL m_bProxyValid = FALSE;
  PROXY_CONFIG m_proxy{};
  HWND m_hLogWindow = nullptr;
  std::atomic<bool> m_bStop{false};
  std::atomic<bool> m_bAbandon{false};

private:
  // An address with its network, as one SetUrl mapped it, and a proxy flag.
  struct Target {
    CString address;
    GUID network{};
    int proxy = 0;
  };
  // SetUrl, giving what it stored.
  HRESULT Map(LPCWSTR address, Target* target);
  void SetProxyFlag(int proxy);

  static DWORD WINAPI ConnectionThread(LPVOID parameter);
  HRESULT Establish(CONNMGR_CONNECTIONINFO* info, DWORD* status);
  DWORD RunConnection();

  // The connection thread's copy, set by Connect while no thread runs.
  Target m_run;
};
