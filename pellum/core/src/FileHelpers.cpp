/*
 * Tests, creates, lists and removes files and folders through the Win32 file calls, with paths
 * split at backslashes. The folder walks share ForEachEntry, which hands entries to a callback
 * that may recurse. Removal relies on RemoveDirectoryW refusing a folder that still has content,
 * so no separate emptiness test is made.
 */
#include "FileHelpers.h"

BOOL GetLastWriteTime(const CString& path, FILETIME* lastWrite) {
  HANDLE file = CreateFileW(path.GetString(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FALSE;
  BOOL ok = GetFileTime(file, nullptr, nullptr, lastWrite);
  CloseHandle(file);
  return ok;
}

// A zero time in known stands for a missing file. A file that disappears is therefore reported
// once: known is zeroed, and the next call returns FALSE. A file that appears differs from zero
// and is reported too.
BOOL HasFileChanged(const CString& path, FILETIME* known) {
  if (!known) return FALSE;
  FILETIME current {};
  if (GetLastWriteTime(path, &current)) {
    if (current.dwLowDateTime == known->dwLowDateTime && current.dwHighDateTime == known->dwHighDateTime) return FALSE;
    *known = current;
    return TRUE;
  }
  if (known->dwLowDateTime == 0 && known->dwHighDateTime == 0) return FALSE;
  known->dwLowDateTime = 0;
  known->dwHighDateTime = 0;
  return TRUE;
}

BOOL PathExists(const CString& path) {
  HANDLE file = CreateFileW(path.GetString(), 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FALSE;
  CloseHandle(file);
  return TRUE;
}

BOOL IsFolder(const CString& path) {
  DWORD attributes = GetFileAttributesW(path.GetString());
  // The failure value has all bits set, the directory bit included, so it must be ruled out first.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) ? TRUE : FALSE;
}

// Text after the last backslash counts as a file name: "\a\b\f.txt" creates "\a" and then "\a\b".
// Parents come first because CreateDirectoryW makes one level at a time; its failures are ignored,
// since a level may already exist.
BOOL CreateFolderPath(const CString& path) {
  int last = path.ReverseFind(u'\\');
  if (last < 0) return TRUE;
  CString folders = path.Left(last + 1);
  for (int i = 0; i < folders.GetLength(); ++i) {
    if (folders[i] == u'\\' && i > 0) CreateDirectoryW(folders.Left(i).GetString(), nullptr);
  }
  return TRUE;
}

BOOL RemoveLastPathElement(CString& path) {
  int last = path.ReverseFind(u'\\');
  if (last < 0) return FALSE;
  path = path.Left(last);
  return TRUE;
}

// Climbs from the path's parent until a folder cannot be removed or stopFolder is reached. With
// "\r\a\f.txt" and stop "\r" it tries "\r\a" and leaves "\r". The stop folder is compared as text,
// ignoring case, so it must have no trailing backslash.
void RemoveEmptyParentFolders(const CString& path, const CString& stopFolder) {
  CString folder = path;
  if (!RemoveLastPathElement(folder)) return;
  while (!folder.IsEmpty() && folder.CompareNoCase(stopFolder.GetString()) != 0 &&
         RemoveDirectoryW(folder.GetString())) {
    if (!RemoveLastPathElement(folder)) break;
  }
}

namespace {

bool IsSelfOrParent(const WCHAR* name) {
  return (name[0] == u'.' && name[1] == 0) || (name[0] == u'.' && name[1] == u'.' && name[2] == 0);
}

// Calls visit(full path, entry) for each entry of "folder\*.*", never for the folder itself or its parent.
template <typename Visit>
void ForEachEntry(const CString& folder, Visit visit) {
  CString pattern;
  pattern.Format(u"%s\\*.*", folder.GetString());
  WIN32_FIND_DATAW data {};
  HANDLE find = FindFirstFileW(pattern.GetString(), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    // In a do-while loop, continue goes to the condition, so the search still advances.
    if (IsSelfOrParent(data.cFileName)) continue;
    CString child;
    child.Format(u"%s\\%s", folder.GetString(), data.cFileName);
    visit(child, data);
  } while (FindNextFileW(find, &data));
  FindClose(find);
}

}  // namespace

// Works from the deepest level up and deletes no files, so a subfolder that holds one stays, as do
// its parents.
void RemoveSubfolders(const CString& folder) {
  ForEachEntry(folder, [](const CString& child, const WIN32_FIND_DATAW& data) {
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return;
    RemoveSubfolders(child);
    RemoveDirectoryW(child.GetString());
  });
}

// Appends to the list without clearing it; folders are entered but not listed themselves.
void ListFolderFiles(const CString& folder, std::vector<FileEntry>& list) {
  ForEachEntry(folder, [&list](const CString& child, const WIN32_FIND_DATAW& data) {
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      ListFolderFiles(child, list);
    } else {
      list.push_back(FileEntry{child, data.nFileSizeLow});
    }
  });
}
