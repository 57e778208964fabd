#include "FolderTree.h"

#include <cstring>

#include "CCeFileFind.h"
#include "RunLog.h"

namespace {

struct FolderEntry {
  CString name;
  bool directory;
};

// The entries of a folder, read before anything in it changes.
std::vector<FolderEntry> ListFolder(const CString& folder) {
  std::vector<FolderEntry> entries;
  CCeFileFind find;
  int more = find.FindFile(folder + u"\\*.*");
  while (more) {
    more = find.FindNextFile();
    if (find.IsDots()) continue;
    entries.push_back({find.GetFileName(), find.IsDirectory() != 0});
  }
  return entries;
}

// Removes the empty folders below folder and folder itself.
void RemoveFolders(const CString& folder) {
  for (const FolderEntry& entry : ListFolder(folder))
    if (entry.directory) RemoveFolders(folder + u"\\" + entry.name);
  RemoveDirectory(folder);
}

bool EndsWithNoCase(const CString& name, const WCHAR* suffix) {
  if (!suffix) return false;
  CString tail(suffix);
  if (name.GetLength() < tail.GetLength()) return name.CompareNoCase(tail) == 0;
  return name.Right(tail.GetLength()).CompareNoCase(tail) == 0;
}

// The hidden copy that a move across file systems makes beside its target (".~" name "." six characters): a move
// killed before its rename leaves it behind, and the source is still there.
bool IsHiddenMoveCopy(const CString& name) {
  int length = name.GetLength();
  return length >= 10 && name[0] == u'.' && name[1] == u'~' && name[length - 7] == u'.';
}

void RemoveHiddenCopies(const CString& folder) {
  for (const FolderEntry& entry : ListFolder(folder)) {
    if (!IsHiddenMoveCopy(entry.name)) continue;
    CString path = folder + u"\\" + entry.name;
    if (entry.directory) {
      DeleteFolderFiles(path, nullptr, nullptr);
      RemoveFolders(path);
    } else {
      DeleteFile(path);
    }
  }
}

// Whether the two files hold the same bytes.
bool SameContents(const CString& a, const CString& b) {
  HANDLE first = CreateFile(a, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (first == INVALID_HANDLE_VALUE) return false;
  HANDLE second = CreateFile(b, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  bool same = second != INVALID_HANDLE_VALUE;
  if (same) {
    DWORD highA = 0, highB = 0;
    same = GetFileSize(first, &highA) == GetFileSize(second, &highB) && highA == highB;
    std::vector<char> blockA(1 << 16), blockB(1 << 16);
    while (same) {
      DWORD readA = 0, readB = 0;
      if (!ReadFile(first, blockA.data(), static_cast<DWORD>(blockA.size()), &readA, nullptr) ||
          !ReadFile(second, blockB.data(), static_cast<DWORD>(blockB.size()), &readB, nullptr) || readA != readB) {
        same = false;
        break;
      }
      if (readA == 0) break;
      same = std::memcmp(blockA.data(), blockB.data(), readA) == 0;
    }
    CloseHandle(second);
  }
  CloseHandle(first);
  return same;
}

void NoteNotMoved(const CString& source, std::vector<CString>* notMoved) {
  WriteRunLogF(u"MoveFolderTree: could not move %s", source.GetString());
  if (notMoved) notMoved->push_back(source);
}

}  // namespace

int MoveFolderTree(const WCHAR* from, const WCHAR* to, const WCHAR* skipName, std::vector<CString>* notMoved) {
  if (!from || !to) return 0;
  CString source(from), target(to);
  int failures = 0;
  for (const FolderEntry& entry : ListFolder(source)) {
    CString sourcePath = source + u"\\" + entry.name;
    // Never carried along as an ordinary file: the copy of a killed move is removed.
    if (IsHiddenMoveCopy(entry.name)) {
      if (!entry.directory) DeleteFile(sourcePath);
      else {
        DeleteFolderFiles(sourcePath, nullptr, nullptr);
        RemoveFolders(sourcePath);
      }
      continue;
    }
    CString targetPath = target + u"\\" + entry.name;
    if (sourcePath.GetLength() >= MAX_PATH || targetPath.GetLength() >= MAX_PATH) {
      NoteNotMoved(sourcePath, notMoved);
      ++failures;
      continue;
    }
    if (entry.directory) {
      CreateDirectory(targetPath, nullptr);
      failures += MoveFolderTree(sourcePath, targetPath, skipName, notMoved);
      RemoveDirectory(sourcePath);
      continue;
    }
    if (skipName && entry.name.CompareNoCase(skipName) == 0) continue;
    if (MoveFile(sourcePath, targetPath)) continue;
    DWORD error = GetLastError();
    // A killed move across file systems may have left the file in both places: the copy is the file.
    if ((error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) && SameContents(sourcePath, targetPath) &&
        DeleteFile(sourcePath))
      continue;
    NoteNotMoved(sourcePath, notMoved);
    ++failures;
  }
  RemoveHiddenCopies(target);
  return failures;
}

void DeleteFolderFiles(const WCHAR* folder, const WCHAR* keepSuffix1, const WCHAR* keepSuffix2) {
  if (!folder) return;
  CString root(folder);
  for (const FolderEntry& entry : ListFolder(root)) {
    CString path = root + u"\\" + entry.name;
    if (path.GetLength() >= MAX_PATH) continue;
    if (entry.directory) {
      DeleteFolderFiles(path, keepSuffix1, keepSuffix2);
      continue;
    }
    if (EndsWithNoCase(entry.name, keepSuffix1) || EndsWithNoCase(entry.name, keepSuffix2)) continue;
    DeleteFile(path);
  }
}
