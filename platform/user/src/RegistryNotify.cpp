/*
 * Tells a window by posted message when the cradle state changes, and reads registry DWORDs. One
 * value under HKEY_LOCAL_MACHINE, recognised by IsCradled, is answered from the cradle rather than
 * the registry, and it is the only one that can be watched. Each open notification owns its
 * watcher and sits in a set shared under g_lock, from registration until it is closed.
 */
#include "regext.h"

#include <memory>
#include <mutex>
#include <set>

#include "Cradle.h"
#include "MessageQueue.h"
#include "WideString.h"

namespace {

struct Notification {
  std::unique_ptr<CradleWatcher> watcher;
};

std::mutex g_lock;
std::set<Notification*>& Open() {
  static auto* open = new std::set<Notification*>;  // never destroyed
  return *open;
}

bool IsCradled(HKEY key, LPCWSTR subKey, LPCWSTR valueName) {
  if (key != HKEY_LOCAL_MACHINE || !subKey || !valueName) return false;
  // One leading backslash is optional; the comparison ignores case.
  const WCHAR* path = subKey[0] == u'\\' ? subKey + 1 : subKey;
  return _wcsicmp(path, u"System\\State\\Hardware") == 0 && _wcsicmp(valueName, u"Cradled") == 0;
}

}  // namespace

HRESULT RegistryNotifyWindow(HKEY key, LPCWSTR subKey, LPCWSTR valueName, HWND window, UINT message, DWORD userData,
                             NOTIFICATIONCONDITION* condition, HREGNOTIFY* notify) {
  if (!notify || !window) return E_INVALIDARG;
  *notify = nullptr;
  // A null condition means any change; the other comparison types are refused.
  if (condition && condition->ctComparisonType != REG_CT_ANYCHANGE) return E_NOTIMPL;
  if (!IsCradled(key, subKey, valueName)) return E_NOTIMPL;
  auto* notification = new Notification;
  // Posted, never sent: the watcher's thread must not wait for the window's, which may be closing this very
  // notification.
  notification->watcher = std::make_unique<CradleWatcher>([window, message, userData](DWORD state) {
    PostMessage(window, message, state, static_cast<LPARAM>(userData));
  });
  std::lock_guard<std::mutex> guard(g_lock);
  Open().insert(notification);
  *notify = static_cast<HREGNOTIFY>(notification);
  return S_OK;
}

HRESULT RegistryCloseNotification(HREGNOTIFY notify) {
  auto* notification = static_cast<Notification*>(notify);
  {
    std::lock_guard<std::mutex> guard(g_lock);
    // The handle is only looked up, not dereferenced, so null, unknown or already closed handles
    // end here. Erasing under the lock lets just one of two competing closers reach the delete.
    if (!Open().erase(notification)) return E_INVALIDARG;
  }
  // The watcher is destroyed after g_lock is released, so its teardown doesn't hold up other
  // callers.
  delete notification;
  return S_OK;
}

HRESULT RegistryGetDWORD(HKEY key, LPCWSTR subKey, LPCWSTR valueName, DWORD* data) {
  if (!data) return E_INVALIDARG;
  if (IsCradled(key, subKey, valueName)) {
    *data = ReadCradleState();
    return S_OK;
  }
  HKEY opened = nullptr;
  if (RegOpenKeyEx(key, subKey, 0, KEY_READ, &opened) != ERROR_SUCCESS) return E_FAIL;
  // The size limits the query to four bytes; a longer value makes it fail.
  DWORD type = 0, size = sizeof(DWORD);
  LONG result = RegQueryValueEx(opened, valueName, nullptr, &type, reinterpret_cast<LPBYTE>(data), &size);
  RegCloseKey(opened);
  return result == ERROR_SUCCESS && type == REG_DWORD ? S_OK : E_FAIL;
}
