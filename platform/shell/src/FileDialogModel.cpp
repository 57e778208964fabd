/*
 * Does the part of the file dialog that needs no window: it splits filter texts, lists and sorts a
 * folder, and works on paths and names. The functions share no state. Folders made here start and
 * end with a backslash, and ListFolder needs that ending because it appends its search pattern
 * directly.
 */
#include "FileDialogModel.h"

#include <algorithm>

#include "Files.h"
#include "WideString.h"

namespace shell {

// "Lists", "*.opml;*.xml;" and an empty text give one filter with two patterns; the empty piece
// after the last semicolon is dropped.
std::vector<FileFilter> ParseFileFilters(const WCHAR* filters) {
  std::vector<FileFilter> out;
  if (!filters) return out;
  const WCHAR* p = filters;
  while (*p) {
    FileFilter filter;
    filter.description = p;
    p += filter.description.size() + 1;
    std::u16string patterns = p;
    bool last = patterns.empty();  // a description without patterns ends the list
    if (!last) p += patterns.size() + 1;
    size_t start = 0;
    while (start <= patterns.size()) {
      size_t end = patterns.find(u';', start);
      if (end == std::u16string::npos) end = patterns.size();
      if (end > start) filter.patterns.push_back(patterns.substr(start, end - start));
      start = end + 1;
    }
    out.push_back(std::move(filter));
    // Going on would read past the end of the list.
    if (last) break;
  }
  return out;
}

bool MatchesPattern(const std::u16string& name, const std::u16string& pattern) {
  // Matched apart because "*.*" must also accept names without a dot.
  if (pattern == u"*.*" || pattern == u"*") return true;
  // Greedy match with back-tracking to the last '*'.
  size_t n = 0, p = 0, star = std::u16string::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == u'?' || towlower(pattern[p]) == towlower(name[n]))) {
      ++n;
      ++p;
    } else if (p < pattern.size() && pattern[p] == u'*') {
      star = p++;
      mark = n;
    } else if (star != std::u16string::npos) {
      // Lets the last star take one more character: "*.xml" on "a.b.xml" fails at "b", then
      // succeeds from the second dot.
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  return p == pattern.size();
}

// A filter without patterns lets no file through.
bool MatchesFilter(const std::u16string& name, const FileFilter& filter) {
  for (const std::u16string& pattern : filter.patterns)
    if (MatchesPattern(name, pattern)) return true;
  return false;
}

std::vector<FolderEntry> ListFolder(const std::u16string& folder, const FileFilter* filter) {
  std::vector<FolderEntry> entries;
  WIN32_FIND_DATA found;
  HANDLE search = FindFirstFile((folder + u"*.*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return entries;
  do {
    bool isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // Folders skip the filter, so the user can still move through them.
    if (!isFolder && filter && !MatchesFilter(found.cFileName, *filter)) continue;
    entries.push_back({found.cFileName, isFolder});
  } while (FindNextFile(search, &found));
  FindClose(search);
  std::stable_sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) {
    if (a.folder != b.folder) return a.folder;
    return _wcsicmp(a.name.c_str(), b.name.c_str()) < 0;
  });
  return entries;
}

// Null or empty gives the root; "Docs/New" becomes "\Docs\New\".
std::u16string NormalFolder(const WCHAR* folder) {
  std::u16string out = folder && *folder ? folder : u"\\";
  for (char16_t& c : out)
    if (c == u'/') c = u'\\';
  if (out[0] != u'\\') out.insert(out.begin(), u'\\');
  if (out.back() != u'\\') out.push_back(u'\\');
  return out;
}

std::u16string ParentFolder(const std::u16string& folder) {
  if (folder.size() < 2) return u"\\";
  std::u16string up = folder;
  // Drops the final backslash, then the last name: "\Docs\New\" gives "\Docs\".
  up.pop_back();
  while (!up.empty() && up.back() != u'\\') up.pop_back();
  return up.empty() ? u"\\" : up;
}

std::u16string WithDefaultExtension(const std::u16string& name, const WCHAR* defaultExtension) {
  if (!defaultExtension || !*defaultExtension) return name;
  size_t dot = name.rfind(u'.');
  // A final dot is no extension: "list." with "xml" becomes "list.xml", while "list.txt" stays.
  if (dot != std::u16string::npos && dot + 1 < name.size()) return name;
  std::u16string out = name;
  if (out.empty() || out.back() != u'.') out.push_back(u'.');
  return out + defaultExtension;
}

}  // namespace shell
