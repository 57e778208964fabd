/*
 * Lists a folder in one pass and hands out the results one at a time. FindFirstFile splits the
 * pattern into folder and name, gathers the matching entry names in sorted order in a FindObject,
 * and fills in the first result. FindNextFile continues from the object's position in that list,
 * so files created after the first call are not reported. FindClose gives up the reference that
 * the handle stands for.
 */
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include "CodePage.h"
#include "Files.h"
#include "FilesInternal.h"

using files::FindObject;

// The position moves on before the entry is examined, so an entry that has vanished is passed over
// and not tried again. False means the list is used up, which FindFirstFile and FindNextFile
// report as different errors.
bool FindObject::Next(WIN32_FIND_DATA* data) {
  while (next < names.size()) {
    const std::string& name = names[next++];
    if (cards) {
      *data = WIN32_FIND_DATA{};
      data->dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_TEMPORARY;
      std::u16string phone = LinuxPathToPhone(name);
      std::u16string_view cardName(phone);
      while (!cardName.empty() && cardName.front() == u'\\') cardName.remove_prefix(1);
      size_t length = std::min<size_t>(cardName.size(), MAX_PATH - 1);
      std::copy_n(cardName.data(), length, data->cFileName);
      data->cFileName[length] = 0;
      return true;
    }
    struct stat st;
    // The root already ends in a slash, so joining it the usual way would give "//name".
    std::string path = folder == "/" ? "/" + name : folder + "/" + name;
    // lstat describes a link itself, so a link with a missing target is still listed.
    if (lstat(path.c_str(), &st) != 0) continue;  // removed since the folder was read
    files::FillFindData(st, tarvel::Utf8ToWide(name), data);
    return true;
  }
  return false;
}

namespace {

HANDLE FailHandle(DWORD error) {
  SetLastError(error);
  return INVALID_HANDLE_VALUE;
}

}  // namespace

HANDLE FindFirstFile(LPCWSTR pattern, LPWIN32_FIND_DATA data) {
  if (!pattern || !data) return FailHandle(ERROR_INVALID_PARAMETER);
  std::u16string_view whole(pattern);
  // "\Docs\*.txt" splits into "\Docs\" and "*.txt"; a bare "*.txt" searches the root folder.
  size_t slash = whole.find_last_of(u"\\/");
  std::u16string folderPart(slash == std::u16string_view::npos ? std::u16string_view(u"\\") : whole.substr(0, slash + 1));
  std::u16string_view namePart = slash == std::u16string_view::npos ? whole : whole.substr(slash + 1);
  if (namePart.empty() || namePart == u"." || namePart == u"..") return FailHandle(ERROR_FILE_NOT_FOUND);

  std::string folder = PhonePathToLinux(folderPart.c_str());
  struct stat st;
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return FailHandle(ERROR_PATH_NOT_FOUND);

  auto* find = new FindObject;
  find->folder = folder;
  if (namePart.find_first_of(u"*?") == std::u16string_view::npos) {
    // One name: the entry as the mapping finds it.
    std::string path = PhonePathToLinux(pattern);
    size_t last = path.find_last_of('/');
    find->names.push_back(path.substr(last + 1));
  } else {
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
      find->Release();
      return FailHandle(ERROR_PATH_NOT_FOUND);
    }
    std::vector<std::pair<std::u16string, std::string>> found;
    while (dirent* entry = readdir(dir)) {
      std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      std::u16string wide = tarvel::Utf8ToWide(name);
      if (files::MatchesPattern(namePart, wide)) found.emplace_back(std::move(wide), name);
    }
    closedir(dir);
    // readdir promises no order, so sorting makes the listing repeatable.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return files::NameLess(a.first, b.first); });
    for (auto& entry : found) find->names.push_back(std::move(entry.second));
  }
  // A handle is returned only when data already holds a result.
  if (!find->Next(data)) {
    find->Release();
    return FailHandle(ERROR_FILE_NOT_FOUND);
  }
  return KernelObject::ToHandle(find);
}

BOOL FindNextFile(HANDLE handle, LPWIN32_FIND_DATA data) {
  auto* find = KernelObjectCast<FindObject>(handle);
  if (!find || !data) return files::FailWith(find ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
  if (!find->Next(data)) return files::FailWith(ERROR_NO_MORE_FILES);
  return TRUE;
}

BOOL FindClose(HANDLE handle) {
  auto* find = KernelObjectCast<FindObject>(handle);
  if (!find) return files::FailWith(ERROR_INVALID_HANDLE);
  find->Release();
  return TRUE;
}
