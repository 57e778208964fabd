// What the platform's file dialog shows and returns, without windows.
#pragma once

#include <string>
#include <vector>

#include "WinTypes.h"

namespace shell {

struct FileFilter {
  std::u16string description;
  std::vector<std::u16string> patterns;  // "*.opml;*.xml;" gives two; empty pieces are dropped
};
// The pairs of a filter list ("Text", NUL, "*.a;*.b", NUL, ..., NUL); none for null.
std::vector<FileFilter> ParseFileFilters(const WCHAR* filters);
// '*' and '?' as the platform's wildcards, without regard to case.
bool MatchesPattern(const std::u16string& name, const std::u16string& pattern);
bool MatchesFilter(const std::u16string& name, const FileFilter& filter);

struct FolderEntry {
  std::u16string name;
  bool folder;
};
// Folders first, then the files the filter lets through (every file without one), each by name ignoring case.
std::vector<FolderEntry> ListFolder(const std::u16string& folder, const FileFilter* filter);
// A folder text ending with a backslash; the root is "\".
std::u16string NormalFolder(const WCHAR* folder);
std::u16string ParentFolder(const std::u16string& folder);
// A saved name without an extension gets "." + defaultExtension.
std::u16string WithDefaultExtension(const std::u16string& name, const WCHAR* defaultExtension);

}  // namespace shell
