#include "AppFolder.h"

#include <atomic>
#include <mutex>

#include "RunLog.h"

const WCHAR kSettingsKeyPath[] = u"\\Software\\Ketterby\\Tarvel Touch\\Settings";
const WCHAR kRegistryCompany[] = u"Ketterby";
const WCHAR kRegistryProduct[] = u"Tarvel Touch";

namespace {

// Worker threads read the caches while the user-interface thread may reset them.
std::mutex g_cacheLock;
WCHAR g_appFolderCache[MAX_PATH];
WCHAR g_storageRootCache[MAX_PATH];

// The wait event is stored, set and forgotten under one lock, so a stop never sets a handle already closed.
std::mutex g_scheduleLock;
HANDLE g_scheduleWaitEvent = nullptr;
std::atomic<int> g_scheduleStopRequested{0};

void CopyPath(WCHAR* out, const WCHAR* path) {
  size_t n = 0;
  while (path[n] && n < MAX_PATH - 1) {
    out[n] = path[n];
    ++n;
  }
  out[n] = 0;
}

// Profile value of section "Settings": through the application object where the program has one, else read
// from the same key directly (the library, the fetcher and the monitor have no profile).
DWORD ProfileInt(const WCHAR* name, DWORD defaultValue) {
  if (CWinApp* app = AfxGetApp(); app && app->m_pszRegistryKey) return app->GetProfileInt(u"Settings", name, defaultValue);
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, kSettingsKeyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return defaultValue;
  DWORD value = 0, type = 0, size = sizeof(value);
  LONG result = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  return (result == ERROR_SUCCESS && type == REG_DWORD) ? value : defaultValue;
}

CString ProfileString(const WCHAR* name, const WCHAR* defaultValue) {
  if (CWinApp* app = AfxGetApp(); app && app->m_pszRegistryKey) return app->GetProfileString(u"Settings", name, defaultValue);
  CString value = ReadRegistryString(name, u"");
  return value.IsEmpty() ? CString(defaultValue) : value;
}

// Reads a string value into a zeroed buffer of MAX_PATH characters offering 259 characters, so the text always
// ends with a terminator.
CString QueryString(HKEY key, const WCHAR* name) {
  WCHAR buffer[MAX_PATH] = {};
  DWORD size = (MAX_PATH - 1) * sizeof(WCHAR);
  DWORD type = 0;
  if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS) buffer[0] = 0;
  buffer[MAX_PATH - 1] = 0;
  return CString(buffer);
}

}  // namespace

bool ReadSettingDword(const WCHAR* name, DWORD defaultValue, DWORD& value) {
  value = defaultValue;
  // The key the profile of the program reads, else the settings key itself.
  CString keyPath(kSettingsKeyPath);
  if (CWinApp* app = AfxGetApp(); app && app->m_pszRegistryKey && app->m_pszProfileName)
    keyPath = CString(u"Software\\") + app->m_pszRegistryKey + u"\\" + app->m_pszProfileName + u"\\Settings";
  HKEY key = nullptr;
  LONG status = RegOpenKeyEx(HKEY_CURRENT_USER, keyPath, 0, KEY_READ, &key);
  if (status == ERROR_FILE_NOT_FOUND) return true;
  if (status != ERROR_SUCCESS) return false;
  DWORD stored = 0, type = 0, size = sizeof(stored);
  status = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&stored), &size);
  RegCloseKey(key);
  if (status == ERROR_SUCCESS && type == REG_DWORD && size == sizeof(stored)) value = stored;
  // Missing or of another form: the default, as the profile reads it.
  return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND || status == ERROR_MORE_DATA;
}

void GetAppFolder(WCHAR* out) {
  std::lock_guard<std::mutex> lock(g_cacheLock);
  if (g_appFolderCache[0]) {
    CopyPath(out, g_appFolderCache);
    return;
  }
  WCHAR modulePath[MAX_PATH] = {};
  GetModuleFileName(nullptr, modulePath, MAX_PATH);
  modulePath[MAX_PATH - 1] = 0;
  // The file name and its backslash go; a path without a backslash stays whole.
  int cut = -1;
  for (int i = 0; modulePath[i]; ++i)
    if (modulePath[i] == u'\\') cut = i;
  if (cut >= 0) modulePath[cut] = 0;
  CopyPath(g_appFolderCache, modulePath);
  CopyPath(out, g_appFolderCache);
}

void ResetPathCache() {
  std::lock_guard<std::mutex> lock(g_cacheLock);
  g_appFolderCache[0] = 0;
  g_storageRootCache[0] = 0;
}

CString GetProgramFilesFolder() {
  CString folder(u"\\Program Files");
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"\\System\\Explorer\\Shell Folders", 0, KEY_READ, &key) != ERROR_SUCCESS)
    return folder;
  folder = QueryString(key, u"Program Files");
  RegCloseKey(key);
  return folder;
}

void GetStorageRoot(WCHAR* out) {
  {
    std::lock_guard<std::mutex> lock(g_cacheLock);
    if (g_storageRootCache[0]) {
      CopyPath(out, g_storageRootCache);
      return;
    }
  }
  CString programFiles = GetProgramFilesFolder();
  WCHAR root[MAX_PATH] = {};
  if (ProfileInt(u"UseStorageCard", 0) != 0) {
    CString card = ProfileString(u"StorageCardName", u"");
    if (!card.IsEmpty()) {
      CString path = CString(u"\\") + card + programFiles;
      // Folders are made only on a card that is present: a missing card must not create them elsewhere.
      bool present = IsStorageCardName(card);
      if (present) CreateDirectory(path, nullptr);
      path += u"\\Tarvel";
      if (present) {
        CreateDirectory(path, nullptr);
        CreateDirectory(path + u"\\ChannelData", nullptr);
      }
      CopyPath(root, path);
    }
  }
  if (!root[0]) GetAppFolder(root);
  std::lock_guard<std::mutex> lock(g_cacheLock);
  if (!g_storageRootCache[0]) CopyPath(g_storageRootCache, root);
  CopyPath(out, g_storageRootCache);
}

CString ReadRegistryString(CString valueName, CString keyPath) {
  HKEY key = nullptr;
  LONG opened = keyPath.IsEmpty() ? RegOpenKeyEx(HKEY_CURRENT_USER, kSettingsKeyPath, 0, KEY_READ, &key)
                                  : RegOpenKeyEx(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_READ, &key);
  if (opened != ERROR_SUCCESS) return CString();
  CString value = QueryString(key, valueName);
  RegCloseKey(key);
  return value;
}

int FileExists(const WCHAR* path) {
  if (!path) return 0;
  CString line(u"FileAccess: ");
  line += path;
  WriteRunLog(line);
  WIN32_FIND_DATA data;
  HANDLE find = FindFirstFile(path, &data);
  if (find == INVALID_HANDLE_VALUE) return 0;
  FindClose(find);
  return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? 0 : 1;
}

void SetScheduleWaitEvent(HANDLE event) {
  std::lock_guard<std::mutex> lock(g_scheduleLock);
  g_scheduleWaitEvent = event;
}

HANDLE GetScheduleWaitEvent() {
  std::lock_guard<std::mutex> lock(g_scheduleLock);
  return g_scheduleWaitEvent;
}

int IsScheduleStopRequested() { return g_scheduleStopRequested.load(); }

void ClearScheduleStop() { g_scheduleStopRequested = 0; }

int StopUpdateSchedule() {
  std::lock_guard<std::mutex> lock(g_scheduleLock);
  int result = 0;
  if (g_scheduleWaitEvent) result = SetEvent(g_scheduleWaitEvent) ? 1 : 0;
  g_scheduleStopRequested = 1;
  return result;
}
