/*
 * Probes run on the caller's thread, while a lasting connection lives on a thread of its own.
 * Connect maps the address, joins any earlier thread, copies the target into m_run and starts
 * RunConnection. That establishes the connection, then waits on its handle and the exit event and
 * gives each status to OnStatus, which picks the event operation. Data that probes may change
 * meanwhile is guarded by m_lock; the stop flags and the last status are atomics. The thread uses
 * this object until it ends, so it must be joined before destruction.
 */
#include "CConnection.h"

#include <cstring>

#include <WinUser.h>

#include "RunLog.h"
#include "WideFormat.h"

#ifndef EM_SETSEL
#define EM_SETSEL 0x00B1
#endif
#ifndef EM_REPLACESEL
#define EM_REPLACESEL 0x00C2
#endif

namespace {

// Milliseconds, as is the establish timeout.
constexpr DWORD kProbeWait = 400;
constexpr DWORD kEstablishTimeout = 10000;
constexpr ULONG kProbeLatency = 4000;
constexpr DWORD kAllProxies = CONNMGR_FLAG_PROXY_HTTP | CONNMGR_FLAG_PROXY_WAP | CONNMGR_FLAG_PROXY_SOCKS4 |
                              CONNMGR_FLAG_PROXY_SOCKS5;

// Writing through a volatile pointer keeps the compiler from dropping the stores as dead.
void Wipe(void* data, size_t size) {
  volatile unsigned char* bytes = static_cast<volatile unsigned char*>(data);
  while (size--) *bytes++ = 0;
}

}  // namespace

// An auto-reset event: one wait consumes its signal, so the lasting record of a stop is m_bStop.
CConnection::CConnection() { m_hExitEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr); }

CConnection::~CConnection() {
  StopThread(true);
  if (m_hExitEvent) CloseHandle(m_hExitEvent);
  m_hExitEvent = nullptr;
}

// Must not be called from an event operation, nor Connect: those run on the very thread this waits
// for.
void CConnection::StopThread(bool abandon) {
  if (!m_hThread) return;
  // Both flags are set before the signal, so a thread woken by the event already sees them.
  m_bStop = true;
  m_bAbandon = abandon;
  if (m_hExitEvent) SetEvent(m_hExitEvent);
  WaitForSingleObject(m_hThread, INFINITE);
  CloseHandle(m_hThread);
  m_hThread = nullptr;
}

HRESULT CConnection::OnStatus(DWORD status) {
  if (status == CONNMGR_STATUS_CONNECTED) return OnConnected();
  // The failure states carry the disconnected bit plus others: 36 (32 + 4) goes to OnError, while
  // exactly 32 goes to OnDisconnected and asks for a cached release.
  if (status & CONNMGR_STATUS_DISCONNECTED) {
    if (status == CONNMGR_STATUS_DISCONNECTED) {
      m_bReleaseCache = 1;
      return OnDisconnected();
    }
    m_bReleaseCache = 0;
    return OnError();
  }
  if (status & CONNMGR_STATUS_WAITINGCONNECTION) return OnWaiting();
  return 0;
}

HRESULT CConnection::OnEstablishing() { return 0; }

HRESULT CConnection::OnError() {
  // The platform's connection error report; here it is a line of the run log.
  WCHAR line[128];
  swprintf(line, 128, u"Connection error report: :MSREMNET -CMERROR 0x%x -report", LastStatus());
  WriteRunLog(line);
  return E_FAIL;
}

HRESULT CConnection::OnConnected() {
  QueryProxy(m_hConnection);
  return 0;
}

HRESULT CConnection::OnDisconnected() { return E_FAIL; }
HRESULT CConnection::OnWaiting() { return 0; }
HRESULT CConnection::OnReleased() { return 0; }

HRESULT CConnection::SetUrl(LPCWSTR address) {
  Target target;
  return Map(address, &target);
}

// A null address maps the stored one again. The lock is not held during the mapping call, so other
// threads do not wait for it. The caller's target keeps address and network from the same call
// even when another Map overwrites the members in between.
HRESULT CConnection::Map(LPCWSTR address, Target* target) {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    if (address) m_address = address;
    target->address = m_address;
    target->network = m_guidNetwork;
  }
  HRESULT mapped = ConnMgrMapURL(target->address, &target->network, nullptr);
  std::lock_guard<std::mutex> guard(m_lock);
  m_guidNetwork = target->network;
  return mapped;
}

void CConnection::SetProxyFlag(int proxy) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_bProxy = proxy;
}

int CConnection::TestConnection(LPCWSTR address, int proxy) {
  Target target;
  HRESULT mapped = Map(address, &target);
  SetProxyFlag(proxy);
  if (FAILED(mapped)) return mapped;
  CONNMGR_CONNECTIONINFO info{};
  info.cbSize = sizeof info;
  info.dwParams = CONNMGR_PARAM_GUIDDESTNET | CONNMGR_PARAM_MAXCONNLATENCY;
  info.dwFlags = proxy ? CONNMGR_FLAG_PROXY_HTTP : 0;
  info.dwPriority = CONNMGR_PRIORITY_USERINTERACTIVE;
  info.bExclusive = FALSE;
  info.bDisabled = TRUE;
  info.guidDestNet = target.network;
  info.ulMaxConnLatency = kProbeLatency;
  HANDLE connection = nullptr;
  HRESULT made = ConnMgrEstablishConnection(&info, &connection);
  if (FAILED(made)) return made;
  // Stays E_FAIL when the wait times out. The disabled status counts as success because the
  // request itself was made disabled: it says that the path is available.
  int result = E_FAIL;
  if (WaitForSingleObject(connection, kProbeWait) == WAIT_OBJECT_0) {
    DWORD status = 0;
    ConnMgrConnectionStatus(connection, &status);
    if (status == CONNMGR_STATUS_CONNECTED || status == CONNMGR_STATUS_CONNECTIONDISABLED) {
      QueryProxy(connection);
      result = 0;
    } else {
      result = 1;
    }
  }
  ConnMgrReleaseConnection(connection, 0);
  return result;
}

HRESULT CConnection::Connect(LPCWSTR address, int proxy) {
  Target target;
  HRESULT mapped = Map(address, &target);
  SetProxyFlag(proxy);
  target.proxy = proxy;
  if (!m_hExitEvent) return E_INVALIDARG;
  // A failed mapping returns before the old thread is stopped, so a running connection goes on.
  if (FAILED(mapped)) return mapped;
  // The old thread is joined, never left running on this object.
  StopThread();
  // Needs no lock: the old thread is joined and the new one not yet created.
  m_run = target;
  m_bStop = false;
  m_bAbandon = false;
  // A thread that ended by itself leaves the stop signal unconsumed; without the reset it would
  // end the next watch at once.
  ResetEvent(m_hExitEvent);
  m_hThread = CreateThread(nullptr, 0, ConnectionThread, this, 0, nullptr);
  return m_hThread ? 0 : E_FAIL;
}

int CConnection::QueryProxy(HANDLE connection) { return QueryProxy(connection, nullptr); }

// Returns 1 only when the provider answered with an HTTP proxy. The stored record and flag are
// replaced on failure too, so an earlier proxy does not stay valid.
int CConnection::QueryProxy(HANDLE connection, PROXY_CONFIG* copy) {
  // Asked into a record of its own, stored whole: a probe and the connection thread may ask at once.
  PROXY_CONFIG proxy;
  std::memset(&proxy, 0, sizeof proxy);
  proxy.dwType = CONNMGR_FLAG_PROXY_HTTP;
  BOOL valid = FALSE;
  if (connection && SUCCEEDED(ConnMgrProviderMessage(connection, &IID_ConnPrv_IProxyExtension, nullptr, 0, 0,
                                                     reinterpret_cast<PBYTE>(&proxy), sizeof proxy)) &&
      proxy.dwType == CONNMGR_FLAG_PROXY_HTTP) {
    valid = TRUE;
    // Only the server name is used.
    Wipe(proxy.szUsername, sizeof proxy.szUsername);
    Wipe(proxy.szPassword, sizeof proxy.szPassword);
  }
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_proxy = proxy;
    m_bProxyValid = valid;
  }
  if (copy) *copy = proxy;
  return valid;
}

BOOL CConnection::IsProxyValid() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_bProxyValid;
}

PROXY_CONFIG CConnection::Proxy() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_proxy;
}

void CConnection::Log(LPCWSTR format, ...) {
  WCHAR line[4096];
  va_list arguments;
  va_start(arguments, format);
  vswprintf(line, 4096, format, arguments);
  va_end(arguments);
  if (m_hLogWindow) {
    // The caret to the end, then the line replaces the (empty) selection.
    LRESULT end = SendMessage(m_hLogWindow, WM_GETTEXTLENGTH, 0, 0);
    SendMessage(m_hLogWindow, EM_SETSEL, static_cast<WPARAM>(end), end);
    SendMessage(m_hLogWindow, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(line));
  }
  WriteRunLog(line);
}

DWORD WINAPI CConnection::ConnectionThread(LPVOID parameter) {
  return static_cast<CConnection*>(parameter)->RunConnection();
}

// ConnMgrEstablishConnectionSync's wait, which an abandoning stop also ends.
HRESULT CConnection::Establish(CONNMGR_CONNECTIONINFO* info, DWORD* status) {
  HRESULT made = ConnMgrEstablishConnection(info, &m_hConnection);
  // Leaves *status untouched, so the caller's 0 tells a refused request from one that started and
  // then failed.
  if (FAILED(made)) return made;
  DWORD start = GetTickCount();
  DWORD now = CONNMGR_STATUS_WAITINGCONNECTION;
  bool exitSeen = false;
  for (;;) {
    if (FAILED(ConnMgrConnectionStatus(m_hConnection, &now))) break;
    if (now == CONNMGR_STATUS_CONNECTED || (now & CONNMGR_STATUS_DISCONNECTED)) break;
    if (m_bAbandon) break;
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to 0x100 gives
    // 512 ms.
    DWORD spent = GetTickCount() - start;
    if (spent >= kEstablishTimeout) break;
    HANDLE waits[2] = {m_hConnection, m_hExitEvent};
    // The wait gets only what is left of the timeout: 7000 ms after 3000 spent. Once the exit
    // event was seen, only the connection handle is waited for.
    DWORD waited = WaitForMultipleObjects(exitSeen ? 1 : 2, waits, FALSE, kEstablishTimeout - spent);
    // A stop without abandon holds (m_bStop) but lets the establish run on.
    if (waited == WAIT_OBJECT_0 + 1) exitSeen = true;
  }
  *status = now;
  // The waits above took the signal of the last change: give it back for the connection's watcher.
  SetEvent(m_hConnection);
  // A timeout also ends here, as E_FAIL with the last status read.
  return now == CONNMGR_STATUS_CONNECTED ? S_OK : E_FAIL;
}

DWORD CConnection::RunConnection() {
  CONNMGR_CONNECTIONINFO info{};
  info.cbSize = sizeof info;
  info.dwParams = CONNMGR_PARAM_GUIDDESTNET;
  info.dwFlags = m_run.proxy ? kAllProxies : 0;
  info.dwPriority = CONNMGR_PRIORITY_USERINTERACTIVE;
  info.bExclusive = FALSE;
  info.bDisabled = FALSE;
  info.guidDestNet = m_run.network;
  DWORD status = 0;
  HRESULT made = Establish(&info, &status);
  m_nLastStatus = static_cast<int>(status);
  if (SUCCEEDED(made) || status == CONNMGR_STATUS_CONNECTED) {
    OnEstablishing();
    // A stop given while the connection was being established holds: the exit event is not reset here.
    while (!m_bStop) {
      // The first wait returns at once because Establish signalled the handle again; that is how
      // OnStatus gets to see the connected status.
      HANDLE waits[2] = {m_hConnection, m_hExitEvent};
      DWORD waited = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
      if (waited != WAIT_OBJECT_0) break;
      DWORD now = 0;
      HRESULT read = ConnMgrConnectionStatus(m_hConnection, &now);
      if (FAILED(read)) {
        // A failed read stores its negative result in place of a status.
        m_nLastStatus = read;
        break;
      }
      m_nLastStatus = static_cast<int>(now);
      if (OnStatus(now) != 0) break;
    }
  } else {
    // With no status to report, the request's own error is kept; a timeout while still waiting
    // keeps the waiting status instead.
    if (FAILED(made) && status == 0) m_nLastStatus = made;
    OnError();
    m_bReleaseCache = 0;
  }
  // Called before the release, so m_hConnection is still open for the override.
  OnReleased();
  if (m_hConnection) ConnMgrReleaseConnection(m_hConnection, m_bReleaseCache);
  m_hConnection = nullptr;
  return static_cast<DWORD>(m_nLastStatus);
}
