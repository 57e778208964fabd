// Connections of the Connection Manager stand-in: a quick path by default, or the state a test scripts.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "connmgr_proxy.h"

const GUID IID_DestNetInternet = {0x436EF144, 0xB4FB, 0x4863, {0xA0, 0x41, 0x8F, 0x90, 0x5A, 0x62, 0xC5, 0x72}};
const GUID IID_ConnPrv_IProxyExtension = {0xAF96B0BD, 0xA481, 0x482C, {0xA0, 0x94, 0xA8, 0x44, 0x87, 0x67, 0xA0, 0xC0}};

namespace {

// One scripted change: the status to report and the milliseconds to wait after the change before
// it.
struct Step {
  DWORD delay;
  DWORD status;
};

// The state as one call read it. Each connection keeps its own copy, so a later edit of the file
// affects new calls but not a connection already made.
struct Script {
  std::string probe = "fast";
  std::vector<Step> steps;
  bool haveProxy = false;
  std::string proxyServer, proxyUser, proxyPassword;
};

Script ReadScript() {
  Script script;
  const char* path = std::getenv("TARVEL_CONNMGR_STATE");
  if (path && *path) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
      size_t hash = line.find('#');
      if (hash != std::string::npos) line.erase(hash);
      std::istringstream words(line);
      std::string key;
      if (!(words >> key)) continue;
      if (key == "probe") {
        words >> script.probe;
      } else if (key == "status") {
        Step step{};
        std::string status;
        // A status line lacking a readable delay or a status word is skipped.
        if (words >> step.delay >> status) {
          // Base 0 accepts both notations: "0x40" gives 64, and "16" gives 16, which is
          // CONNMGR_STATUS_CONNECTED (0x10).
          step.status = static_cast<DWORD>(std::strtoul(status.c_str(), nullptr, 0));
          script.steps.push_back(step);
        }
      } else if (key == "proxy") {
        // The server alone decides whether there is a proxy; a missing user or password leaves its
        // string unchanged.
        script.haveProxy = static_cast<bool>(words >> script.proxyServer);
        words >> script.proxyUser >> script.proxyPassword;
      }
    }
  }
  if (script.steps.empty()) script.steps.push_back({0, CONNMGR_STATUS_CONNECTED});
  return script;
}

// Shared between the map, the calls in progress and the thread that plays the steps. The status is
// guarded by g_lock; the script and both events are set before the thread starts and stay the same
// until release.
struct Connection {
  HANDLE handle = nullptr;  // auto-reset event, signalled at each change
  // Manual-reset: once release sets it, each later wait in PlaySteps sees it too.
  HANDLE stop = nullptr;
  DWORD status = CONNMGR_STATUS_WAITINGCONNECTION;
  std::thread steps;
  Script script;
};

// Kept for the life of the process: connections may still be released while the program ends.
std::mutex& g_lock = *new std::mutex;
std::map<HANDLE, std::shared_ptr<Connection>>& g_connections = *new std::map<HANDLE, std::shared_ptr<Connection>>;
LONG g_lastReleaseCache = -1;

// The returned shared_ptr keeps the object alive even if another thread releases the connection
// meanwhile.
std::shared_ptr<Connection> Find(HANDLE handle) {
  std::lock_guard<std::mutex> guard(g_lock);
  auto found = g_connections.find(handle);
  return found == g_connections.end() ? nullptr : found->second;
}

// Stores the status before signalling, so a woken waiter reads the new value.
void SetStatus(Connection& connection, DWORD status) {
  {
    std::lock_guard<std::mutex> guard(g_lock);
    connection.status = status;
  }
  SetEvent(connection.handle);
}

// Runs on the connection's own thread. The raw pointer stays valid because release joins this
// thread before it lets go of its reference.
void PlaySteps(Connection* connection, std::vector<Step> steps) {
  for (const Step& step : steps) {
    // The wait on the stop event doubles as the delay: a time-out means the step is due, a signal
    // means the connection is being released.
    if (step.delay && WaitForSingleObject(connection->stop, step.delay) == WAIT_OBJECT_0) return;
    // Covers steps without a delay, which skip the wait above, and a release that arrives just as
    // a delay ends.
    if (WaitForSingleObject(connection->stop, 0) == WAIT_OBJECT_0) return;
    SetStatus(*connection, step.status);
  }
}

void CopyText(WCHAR* target, size_t size, const std::string& text) {
  size_t i = 0;
  // One unit is kept for the terminator, so size must be at least 1 and longer text is cut. The
  // cast keeps a byte such as 0xE9 at 0x00E9 instead of sign-extending it to 0xFFE9.
  for (; i + 1 < size && i < text.size(); ++i) target[i] = static_cast<unsigned char>(text[i]);
  target[i] = 0;
}

}  // namespace

HRESULT ConnMgrMapURL(LPCWSTR url, GUID* network, DWORD* index) {
  if (!url || !network) return E_INVALIDARG;
  if (ReadScript().probe == "mapfail") return E_FAIL;
  *network = IID_DestNetInternet;
  if (index) *index = 0;
  return S_OK;
}

// Returns without waiting for any step; the outcome arrives through the handle, which the caller
// must release.
HRESULT ConnMgrEstablishConnection(CONNMGR_CONNECTIONINFO* info, HANDLE* handle) {
  if (!info || !handle || info->cbSize != sizeof(CONNMGR_CONNECTIONINFO)) return E_INVALIDARG;
  auto connection = std::make_shared<Connection>();
  connection->script = ReadScript();
  connection->handle = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  connection->stop = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  std::vector<Step> steps;
  // With "timeout" the list stays empty: the thread ends at once, the handle is not signalled and
  // the status remains CONNMGR_STATUS_WAITINGCONNECTION. Words other than "none" and "timeout"
  // report CONNMGR_STATUS_CONNECTIONDISABLED.
  if (info->bDisabled) {
    const std::string& probe = connection->script.probe;
    if (probe == "none")
      steps.push_back({0, CONNMGR_STATUS_NOPATHTODESTINATION});
    else if (probe != "timeout")
      steps.push_back({0, CONNMGR_STATUS_CONNECTIONDISABLED});
  } else {
    steps = connection->script.steps;
  }
  {
    std::lock_guard<std::mutex> guard(g_lock);
    g_connections[connection->handle] = connection;
  }
  connection->steps = std::thread(PlaySteps, connection.get(), steps);
  *handle = connection->handle;
  return S_OK;
}

HRESULT ConnMgrEstablishConnectionSync(CONNMGR_CONNECTIONINFO* info, HANDLE* handle, DWORD timeout, DWORD* status) {
  HRESULT made = ConnMgrEstablishConnection(info, handle);
  if (FAILED(made)) return made;
  std::shared_ptr<Connection> connection = Find(*handle);
  DWORD start = GetTickCount();
  DWORD now = CONNMGR_STATUS_WAITINGCONNECTION;
  for (;;) {
    {
      std::lock_guard<std::mutex> guard(g_lock);
      now = connection->status;
    }
    // The 0x20 bit is set in each status from 0x20 to 0x2B, so these end the wait, while 0x40 or
    // 0x80 lets it go on.
    if (now == CONNMGR_STATUS_CONNECTED || (now & CONNMGR_STATUS_DISCONNECTED)) break;
    // Unsigned subtraction gives the right span even when the tick count wraps past zero.
    DWORD spent = GetTickCount() - start;
    if (spent >= timeout) break;
    // Waits only for the time left: with a time-out of 10000 and 4000 spent, at most 6000.
    WaitForSingleObject(connection->handle, timeout - spent);
  }
  if (status) *status = now;
  // The waits above took the signal of the last change: give it back for the connection's watcher.
  SetEvent(connection->handle);
  return now == CONNMGR_STATUS_CONNECTED ? S_OK : E_FAIL;
}

HRESULT ConnMgrConnectionStatus(HANDLE handle, DWORD* status) {
  std::shared_ptr<Connection> connection = Find(handle);
  if (!connection || !status) return E_INVALIDARG;
  std::lock_guard<std::mutex> guard(g_lock);
  *status = connection->status;
  return S_OK;
}

// Erasing the entry under the lock makes a second release of the same handle fail with
// E_INVALIDARG.
HRESULT ConnMgrReleaseConnection(HANDLE handle, LONG cache) {
  std::shared_ptr<Connection> connection;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    auto found = g_connections.find(handle);
    if (found == g_connections.end()) return E_INVALIDARG;
    connection = found->second;
    g_connections.erase(found);
    g_lastReleaseCache = cache;
  }
  SetEvent(connection->stop);
  // Joined without holding g_lock, because the thread may need that lock in SetStatus and the two
  // would wait for each other forever. The events are closed only afterwards, when the thread no
  // longer uses them.
  if (connection->steps.joinable()) connection->steps.join();
  CloseHandle(connection->stop);
  CloseHandle(connection->handle);
  return S_OK;
}

// Answers only the proxy extension. The caller sets dwType beforehand; a kind other than HTTP, or
// a script without a proxy, gives E_FAIL and leaves the structure untouched.
HRESULT ConnMgrProviderMessage(HANDLE handle, const GUID* provider, DWORD* index, DWORD message1, DWORD message2,
                               PBYTE parameters, ULONG size) {
  std::shared_ptr<Connection> connection = Find(handle);
  if (!connection || !provider) return E_INVALIDARG;
  if (std::memcmp(provider, &IID_ConnPrv_IProxyExtension, sizeof(GUID)) != 0) return E_NOTIMPL;
  if (!parameters || size < sizeof(PROXY_CONFIG)) return E_INVALIDARG;
  auto* config = reinterpret_cast<PROXY_CONFIG*>(parameters);
  const Script& script = connection->script;
  if (!script.haveProxy || config->dwType != CONNMGR_FLAG_PROXY_HTTP) return E_FAIL;
  config->dwEnable = TRUE;
  CopyText(config->szProxyServer, CMPROXY_PROXYSERVER_MAXSIZE, script.proxyServer);
  CopyText(config->szUsername, CMPROXY_USERNAME_MAXSIZE, script.proxyUser);
  CopyText(config->szPassword, CMPROXY_PASSWORD_MAXSIZE, script.proxyPassword);
  return S_OK;
}

LONG ConnMgrLastReleaseCache() {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_lastReleaseCache;
}

// A connection counts until it is released, even when its steps have all been played.
int ConnMgrOpenConnections() {
  std::lock_guard<std::mutex> guard(g_lock);
  return static_cast<int>(g_connections.size());
}
