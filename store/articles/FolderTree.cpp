#include "FolderTree.h"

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

bool EndsWithNoCase(const CString& name, const WCHAR* suffix) {
  if (!suffix) return false;
  CString tail(suffix);
  if (name.GetLength() < tail.GetLength()) return name.CompareNoCase(tail) == 0;
  return name.Right(tail.GetLength()).CompareNoCase(tail) == 0;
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
    if (!MoveFile(sourcePath, targetPath)) {
      NoteNotMoved(sourcePath, notMoved);
      ++failures;
    }
  }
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
