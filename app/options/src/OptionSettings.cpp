/*
 * Reads and writes the program's settings, through the MFC profile if the application has a
 * registry key name and straight in the registry otherwise. A read that fails gives the caller's
 * default, while a failed write is not reported. It also holds the callbacks by which the option
 * pages ask about a running update, announce a new data root and have message boxes answered; each
 * may be empty.
 */
#include "OptionSettings.h"

#include <afxwin.h>

#include "OptionPages.h"
#include "OptionsTestHooks.h"

namespace {

const WCHAR kKey[] = u"Software\\Ketterby\\Tarvel Touch\\Settings";

std::function<bool()> g_isUpdating;
std::function<void()> g_rootChanged;
std::function<int(const CString&, UINT)> g_messageHook;

// False as well when there is no application object at all, so the settings also work without a
// CWinApp.
bool HasProfile() {
  CWinApp* app = AfxGetApp();
  return app && app->m_pszRegistryKey;
}

}  // namespace

DWORD GetSettingInt(const WCHAR* name, DWORD defaultValue) {
  if (HasProfile()) return static_cast<DWORD>(AfxGetApp()->GetProfileInt(u"Settings", name, static_cast<int>(defaultValue)));
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return defaultValue;
  DWORD value = 0, type = 0, size = sizeof value;
  LONG r = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  // The type isn't looked at, only the size: a value that isn't exactly four bytes long gives the
  // default.
  return r == ERROR_SUCCESS && size == sizeof value ? value : defaultValue;
}

CString GetSettingText(const WCHAR* name, const WCHAR* defaultValue) {
  if (HasProfile()) return AfxGetApp()->GetProfileString(u"Settings", name, defaultValue);
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return defaultValue;
  WCHAR buffer[1024] = {};
  // One character is held back from the 1024, so the zeroed buffer always ends the text, even if
  // it was stored without a terminator. A longer value makes the query fail and gives the default.
  DWORD type = 0, size = sizeof buffer - sizeof(WCHAR);
  LONG r = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(key);
  return r == ERROR_SUCCESS && type == REG_SZ ? CString(buffer) : CString(defaultValue);
}

void WriteSettingInt(const WCHAR* name, DWORD value) {
  if (HasProfile()) {
    AfxGetApp()->WriteProfileInt(u"Settings", name, static_cast<int>(value));
    return;
  }
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, 0, nullptr, &key, nullptr) != ERROR_SUCCESS) return;
  RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(key);
}

void WriteSettingText(const WCHAR* name, const CString& value) {
  if (HasProfile()) {
    AfxGetApp()->WriteProfileString(u"Settings", name, value);
    return;
  }
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, 0, nullptr, &key, nullptr) != ERROR_SUCCESS) return;
  // The size is in bytes and includes the terminator: "ActiveSync" has 10 characters and is stored
  // as 22 bytes.
  RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(static_cast<LPCWSTR>(value)),
                static_cast<DWORD>((value.GetLength() + 1) * sizeof(WCHAR)));
  RegCloseKey(key);
}

void DeleteSetting(const WCHAR* name) {
  HKEY key = nullptr;
  // Opened, not created: if the key is missing there is nothing to delete.
  if (RegOpenKeyEx(HKEY_CURRENT_USER, kKey, 0, KEY_WRITE, &key) != ERROR_SUCCESS) return;
  RegDeleteValue(key, name);
  RegCloseKey(key);
}

int OptionsMessage(HWND owner, const CString& text, UINT type) {
  // The hook's result stands for the button pressed, so it must be a value such as IDOK or IDYES.
  if (g_messageHook) return g_messageHook(text, type);
  return ::MessageBox(owner, text, u"Tarvel", type);
}

// With no query set, no update counts as running.
bool IsOptionsUpdateRunning() { return g_isUpdating && g_isUpdating(); }

void NotifyDataRootChanged() {
  if (g_rootChanged) g_rootChanged();
}

void SetOptionsUpdateStateQuery(std::function<bool()> isUpdating) { g_isUpdating = std::move(isUpdating); }
void SetDataRootChangedHandler(std::function<void()> handler) { g_rootChanged = std::move(handler); }
void SetOptionsMessageHook(std::function<int(const CString&, UINT)> hook) { g_messageHook = std::move(hook); }
