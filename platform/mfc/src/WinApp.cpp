/*
 * Keeps the current CWinApp, its name and its settings in the user's registry, and hands message
 * handling to a replaceable pump. Constructing an app registers it for AfxGetApp. Profile reads
 * and writes need a registry key name and a profile name, which SetRegistryKey supplies; until
 * then reads give their defaults and writes fail. GetSectionKey builds the path from these names,
 * and the method that asked for the key closes it.
 */
#include "WinApp.h"

#include <atomic>
#include <cstring>
#include <vector>

namespace {

// Constant initialisation sets this before any constructor runs, so a CWinApp that is itself a
// global can register here.
std::atomic<CWinApp*> g_app{nullptr};

CString ExecutableName() {
  WCHAR path[MAX_PATH] = {};
#if __has_include("Module.h")
  GetModuleFileName(nullptr, path, MAX_PATH);
#endif
  CString name(path);
  int slash = name.ReverseFind(u'\\');
  if (slash >= 0) name = name.Mid(slash + 1);
  int dot = name.ReverseFind(u'.');
  // Only the last extension goes: Tool.v2.exe becomes Tool.v2, while a name whose only dot comes
  // first is kept whole.
  if (dot > 0) name = name.Left(dot);
  return name;
}

// The type and bytes of a value, read whole also while another program changes its size.
bool QueryValue(HKEY key, LPCWSTR entry, DWORD& type, std::vector<BYTE>& data) {
  DWORD size = 0;
  LONG status = RegQueryValueEx(key, entry, nullptr, &type, nullptr, &size);
  // The value can grow between the two queries, so ERROR_MORE_DATA retries with the size just
  // reported, and after 16 tries the read fails. A missing entry fails the first query and skips
  // the loop.
  for (int tries = 0; status == ERROR_SUCCESS && tries < 16; ++tries) {
    data.assign(size + sizeof(WCHAR), 0);
    DWORD got = static_cast<DWORD>(data.size());
    status = RegQueryValueEx(key, entry, nullptr, &type, data.data(), &got);
    if (status == ERROR_SUCCESS) {
      data.resize(got);
      return true;
    }
    if (status == ERROR_MORE_DATA) {
      size = got;
      status = ERROR_SUCCESS;
    }
  }
  return false;
}

}  // namespace

CWinApp::CWinApp(LPCWSTR appName) {
  if (appName) {
    m_appName = appName;
    // The pointer refers to the text inside m_appName, so it must be set again whenever that
    // string changes.
    m_pszAppName = m_appName;
  }
  g_app.store(this);
}

CWinApp::~CWinApp() {
  CWinApp* self = this;
  // Clears the registration only if it still names this object; an app constructed later stays
  // registered.
  g_app.compare_exchange_strong(self, nullptr);
}

void CWinApp::EnsureAppName() {
  if (m_pszAppName) return;
  if (!m_appName.LoadString(AFX_IDS_APP_TITLE) || m_appName.IsEmpty()) m_appName = ExecutableName();
  m_pszAppName = m_appName;
}

void CWinApp::SetRegistryKey(LPCWSTR company) {
  if (!company) return;
  EnsureAppName();
  m_registryKey = company;
  m_pszRegistryKey = m_registryKey;
  // A profile name set earlier wins, so a second call changes the registry key but not the profile
  // name.
  if (!m_pszProfileName) {
    m_profileName = m_pszAppName;
    m_pszProfileName = m_profileName;
  }
}

void CWinApp::SetRegistryKey(UINT companyStringId) {
  CString company;
  if (company.LoadString(companyStringId)) SetRegistryKey(company);
}

// The caller must close the returned key. With create a missing path is made; without it a missing
// section gives null, so reading never adds keys.
HKEY CWinApp::GetSectionKey(LPCWSTR section, BOOL create) {
  if (!m_pszRegistryKey || !m_pszProfileName || !section) return nullptr;
  CString path = CString(u"Software\\") + m_pszRegistryKey + u"\\" + m_pszProfileName + u"\\" + section;
  HKEY key = nullptr;
  LONG status = create ? RegCreateKeyEx(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr)
                       : RegOpenKeyEx(HKEY_CURRENT_USER, path, 0, KEY_READ, &key);
  return status == ERROR_SUCCESS ? key : nullptr;
}

UINT CWinApp::GetProfileInt(LPCWSTR section, LPCWSTR entry, int defaultValue) {
  HKEY key = GetSectionKey(section, FALSE);
  if (!key) return static_cast<UINT>(defaultValue);
  DWORD value = 0, type = 0, size = sizeof value;
  LONG status = RegQueryValueEx(key, entry, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  // A wrong type or size gives the default, and a negative default comes back as its unsigned
  // equivalent, -1 as 4294967295.
  return status == ERROR_SUCCESS && type == REG_DWORD && size == sizeof value ? value : static_cast<UINT>(defaultValue);
}

CString CWinApp::GetProfileString(LPCWSTR section, LPCWSTR entry, LPCWSTR defaultValue) {
  HKEY key = GetSectionKey(section, FALSE);
  if (!key) return CString(defaultValue);
  DWORD type = 0;
  std::vector<BYTE> data;
  CString value(defaultValue);
  if (QueryValue(key, entry, type, data) && (type == REG_SZ || type == REG_EXPAND_SZ)) {
    // Up to the first terminator, or the whole value when it has none.
    const auto* text = reinterpret_cast<const WCHAR*>(data.data());
    // Eight bytes holding a, b, 0, c give length 2. The division leaves out an odd last byte.
    int length = 0;
    while (static_cast<size_t>(length) < data.size() / sizeof(WCHAR) && text[length]) ++length;
    value = CString(text, length);
  }
  RegCloseKey(key);
  return value;
}

BOOL CWinApp::GetProfileBinary(LPCWSTR section, LPCWSTR entry, BYTE** data, UINT* bytes) {
  if (!data || !bytes) return FALSE;
  *data = nullptr;
  *bytes = 0;
  HKEY key = GetSectionKey(section, FALSE);
  if (!key) return FALSE;
  DWORD type = 0;
  std::vector<BYTE> value;
  // An empty value still gets a one-byte array, so a non-null pointer means success. The caller
  // releases the array with delete[].
  if (QueryValue(key, entry, type, value) && type == REG_BINARY) {
    *data = new BYTE[value.empty() ? 1 : value.size()];
    if (!value.empty()) std::memcpy(*data, value.data(), value.size());
    *bytes = static_cast<UINT>(value.size());
  }
  RegCloseKey(key);
  return *data != nullptr;
}

BOOL CWinApp::WriteProfileInt(LPCWSTR section, LPCWSTR entry, int value) {
  HKEY key = GetSectionKey(section, TRUE);
  if (!key) return FALSE;
  DWORD v = static_cast<DWORD>(value);
  LONG status = RegSetValueEx(key, entry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
  RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

BOOL CWinApp::WriteProfileString(LPCWSTR section, LPCWSTR entry, LPCWSTR value) {
  if (!section) return FALSE;
  // No entry name means deleting the whole section; one that is already gone counts as success.
  if (!entry) {
    if (!m_pszRegistryKey || !m_pszProfileName) return FALSE;
    CString path = CString(u"Software\\") + m_pszRegistryKey + u"\\" + m_pszProfileName + u"\\" + section;
    LONG status = RegDeleteKey(HKEY_CURRENT_USER, path);
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
  }
  HKEY key = GetSectionKey(section, value != nullptr);
  // A missing section leaves nothing to delete, which is success as long as a registry key is set.
  if (!key) return value == nullptr && m_pszRegistryKey;
  LONG status;
  if (!value) {
    status = RegDeleteValue(key, entry);
    if (status == ERROR_FILE_NOT_FOUND) status = ERROR_SUCCESS;
  } else {
    // Counts bytes in steps of one 2-byte character: abc gives 6, and the terminator makes it 8
    // written.
    DWORD bytes = 0;
    while (value[bytes / 2]) bytes += 2;
    status = RegSetValueEx(key, entry, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), bytes + sizeof(WCHAR));
  }
  RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

BOOL CWinApp::WriteProfileBinary(LPCWSTR section, LPCWSTR entry, const BYTE* data, UINT bytes) {
  HKEY key = GetSectionKey(section, TRUE);
  if (!key) return FALSE;
  LONG status = RegSetValueEx(key, entry, 0, REG_BINARY, data, bytes);
  RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

CWinApp* AfxGetApp() { return g_app.load(); }

namespace {
std::atomic<const tarvel::mfc::AppPump*> g_pump{nullptr};
std::atomic<HINSTANCE> g_resource{nullptr};
}  // namespace

// Only the pointer is kept, so the pump must stay alive until it is replaced. With null, Run goes
// straight to ExitInstance and the two hooks return FALSE.
void tarvel::mfc::SetAppPump(const AppPump* pump) { g_pump = pump; }

int CWinApp::Run() {
  // Loaded once, so the test and the call use the same pump even if another thread sets a new one
  // in between.
  const tarvel::mfc::AppPump* pump = g_pump.load();
  return pump ? pump->run(this) : ExitInstance();
}

BOOL CWinApp::PreTranslateMessage(MSG* message) {
  const tarvel::mfc::AppPump* pump = g_pump.load();
  return pump ? pump->preTranslate(this, message) : FALSE;
}

BOOL CWinApp::OnIdle(LONG count) {
  const tarvel::mfc::AppPump* pump = g_pump.load();
  return pump ? pump->onIdle(this, count) : FALSE;
}

HINSTANCE AfxGetInstanceHandle() {
  CWinApp* app = AfxGetApp();
  if (app && app->m_hInstance) return app->m_hInstance;
  return GetModuleHandle(nullptr);
}

HINSTANCE AfxGetResourceHandle() {
  HINSTANCE set = g_resource.load();
  return set ? set : AfxGetInstanceHandle();
}

void AfxSetResourceHandle(HINSTANCE instance) { g_resource = instance; }

LPCWSTR AfxGetAppName() {
  CWinApp* app = AfxGetApp();
  return app ? app->m_pszAppName : nullptr;
}
