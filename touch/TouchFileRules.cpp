/*
 * Keeps the file dialog's decisions as string functions without state, beside two folder buffers
 * that callers change through references.
 */
#include "TouchFileRules.h"

#include "TouchFileDialog.h"

bool FileDialogListsEntry(int mode, const WCHAR* name, bool folder) {
  if (folder) return true;
  if (mode == FileDialogSave) return true;
  // Selecting a folder shows no files, and neither does an unknown mode.
  if (mode != FileDialogLoad) return false;
  std::u16string lower(name);
  for (char16_t& c : lower) c = towlower(c);
  return lower.find(u".opml") != std::u16string::npos;
}

std::u16string FileDialogParentFolder(const std::u16string& folder) {
  if (folder.size() < 2) return folder;
  std::u16string up = folder;
  if (up.back() == u'\\') up.pop_back();
  while (!up.empty() && up.back() != u'\\') up.pop_back();
  return up;
}

FileNameCheck CheckSaveName(const WCHAR* name) {
  if (!name || !*name) return FileNameMissing;
  for (const WCHAR* p = name; *p; ++p)
    switch (*p) {
      case u'/': case u':': case u'*': case u'?': case u'"': case u'<': case u'>': case u'|':
        return FileNameIllegal;
    }
  return FileNameGood;
}

std::u16string SaveFilePath(const std::u16string& folder, const std::u16string& name, const std::u16string& extension) {
  std::u16string ending = u"." + extension;
  // The length test comes first so that the subtraction below cannot wrap for a short name;
  // notes.OPML with the extension opml stays as it is.
  bool has = name.size() >= ending.size() &&
             _wcsicmp(name.c_str() + (name.size() - ending.size()), ending.c_str()) == 0;
  return folder + name + (has ? u"" : ending);
}

namespace {
// Made when the program starts, freed when it ends.
struct Folders {
  CWideStringBuffer last, current;
  Folders() {
    last.Init();
    current.Init();
  }
  ~Folders() {
    last.Free();
    current.Free();
  }
};
// Built on the first call, so both accessors hand out initialised buffers.
Folders& TheFolders() {
  static Folders folders;
  return folders;
}
}  // namespace

CWideStringBuffer& FileDialogLastFolder() { return TheFolders().last; }
CWideStringBuffer& FileDialogCurrentFolder() { return TheFolders().current; }
