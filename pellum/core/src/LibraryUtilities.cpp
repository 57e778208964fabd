/*
 * Converts between Unix seconds and system time, reads numeric settings from the registry, and
 * lists or deletes folder content. The folder functions pass a callback to ForEachFound and call
 * themselves for subfolders. Failures of single deletions are not reported.
 */
#include "LibraryUtilities.h"

#include "AnsiText.h"
#include "AppFolder.h"
#include "CCeFileFind.h"

namespace {

// Unix time zero as a FILETIME, which counts 100-nanosecond units from 1601; one second is
// 10000000 units.
const LONGLONG kUnixEpochFileTime = 116444736000000000LL;

}  // namespace

int SecondsToSystemTime(int seconds, SYSTEMTIME& out) {
  // Widened before multiplying, as the product exceeds an int after 214 seconds. Even the lowest
  // int leaves the sum positive, so the split into halves below is sound.
  LONGLONG value = static_cast<LONGLONG>(seconds) * 10000000LL + kUnixEpochFileTime;
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(value & 0xFFFFFFFF);
  time.dwHighDateTime = static_cast<DWORD>(static_cast<ULONGLONG>(value) >> 32);
  return FileTimeToSystemTime(&time, &out);
}

int SystemTimeToSeconds(SYSTEMTIME time, int* seconds) {
  FILETIME file {};
  SystemTimeToFileTime(&time, &file);
  LONGLONG value = static_cast<LONGLONG>((static_cast<ULONGLONG>(file.dwHighDateTime) << 32) | file.dwLowDateTime);
  // The division drops the fraction of a second. An int holds seconds up to January 2038.
  int result = static_cast<int>((value - kUnixEpochFileTime) / 10000000LL);
  if (seconds) *seconds = result;
  return result;
}

// An empty keyPath selects the current user's settings key; any other path is opened under the
// local machine. The default is returned when the key or value cannot be read or the data is not
// exactly four bytes long.
DWORD ReadSettingDword(CString valueName, DWORD defaultValue, CString keyPath) {
  HKEY root = keyPath.IsEmpty() ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
  CString path = keyPath.IsEmpty() ? CString(kSettingsKeyPath) : keyPath;
  HKEY key = nullptr;
  if (RegOpenKeyEx(root, path.GetString(), 0, KEY_READ, &key) != ERROR_SUCCESS) return defaultValue;
  DWORD value = 0, type = 0, size = sizeof(value);
  LONG result = RegQueryValueEx(key, valueName.GetString(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  return result == ERROR_SUCCESS && size == sizeof(value) ? value : defaultValue;
}

namespace {

// Calls visit(name, find) for each entry that matches the pattern.
template <typename Visit>
void ForEachFound(const CString& pattern, Visit visit) {
  CCeFileFind find;
  BOOL more = find.FindFile(pattern.GetString());
  while (more) {
    // FindNextFile loads the entry that visit reads and tells whether another follows, so the last
    // entry is visited although more is already false.
    more = find.FindNextFile();
    visit(find.GetFileName(), find);
  }
}

}  // namespace

// Writes lines such as "x.lnk|\d\x.lnk", a folder's own shortcuts before those of its subfolders.
void ListShortcuts(const WCHAR* folder, FILE* out) {
  if (!folder || !out) return;
  CString base(folder);
  ForEachFound(base + u"\\*.lnk", [&](const CString& name, CCeFileFind&) {
    std::string line = ToAnsi(name) + "|" + ToAnsi(base) + "\\" + ToAnsi(name) + "\n";
    std::fputs(line.c_str(), out);
  });
  ForEachFound(base + u"\\*", [&](const CString& name, CCeFileFind& find) {
    if (find.IsDirectory() && !name.IsEmpty()) ListShortcuts((base + u"\\" + name).GetString(), out);
  });
}

int DeleteFileIfExists(const char* path) {
  if (!path) return 0;
  CString wide(path);
  if (!FileExists(wide.GetString())) return 0;
  DeleteFileW(wide.GetString());
  // Tells that the file was there, not that the deletion succeeded.
  return 1;
}

void DeleteFolderTree(const WCHAR* folder) {
  if (!folder) return;
  CString base(folder);
  ForEachFound(base + u"\\*", [&](const CString& name, CCeFileFind& find) {
    // Following these two names would lead back into this folder or up to its parent.
    if (name.IsEmpty() || name == u"." || name == u"..") return;
    CString child = base + u"\\" + name;
    if (find.IsDirectory()) {
      DeleteFolderTree(child.GetString());
    } else {
      DeleteFileW(child.GetString());
    }
  });
  // Comes last because a folder must be empty to be removed; anything left inside keeps it in
  // place.
  RemoveDirectoryW(base.GetString());
}

// The size counts characters, terminator included. With size 4, "abc" is copied whole, while
// "abcd" stops counting at 4 and is cut to "abc".
void CopyStringBounded(const WCHAR* source, WCHAR* destination, int size) {
  if (!source || !destination || size < 1) return;
  int n = 0;
  while (source[n] && n < size) ++n;
  if (n < size) {
    for (int i = 0; i <= n; ++i) destination[i] = source[i];
    return;
  }
  for (int i = 0; i < size - 1; ++i) destination[i] = source[i];
  destination[size - 1] = 0;
}
