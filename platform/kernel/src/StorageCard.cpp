/*
 * Lists the storage card folders and offers them through a Win32 find handle. CardFolders takes
 * them from TARVEL_STORAGE_CARDS if that is set, else from the user's folders under /media and
 * /run/media, and sorts them by phone name. FindFirstFlashCard puts the list into a FindObject,
 * and IsStorageCardName compares a name with a freshly made list.
 */
#include "StorageCard.h"

#include <dirent.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FilesInternal.h"

namespace {

bool IsFolder(const std::string& path, struct stat* st) { return stat(path.c_str(), st) == 0 && S_ISDIR(st->st_mode); }

std::string UserName() {
  const char* user = getenv("USER");
  if (user && *user) return user;
  if (const passwd* entry = getpwuid(getuid())) return entry->pw_name;
  return {};
}

// The mount folders of the present cards, by name.
std::vector<std::string> CardFolders() {
  std::vector<std::string> cards;
  struct stat st;
  // A variable that is set but empty means no cards: the media folders are not searched then.
  if (const char* listed = getenv("TARVEL_STORAGE_CARDS")) {
    std::string_view rest(listed);
    while (!rest.empty()) {
      size_t colon = rest.find(':');
      std::string folder(rest.substr(0, colon));
      // Drops the entry and its colon; the last entry has no colon, so all that is left goes and
      // the loop ends.
      rest.remove_prefix(colon == std::string_view::npos ? rest.size() : colon + 1);
      while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
      if (folder.size() > 1 && folder[0] == '/' && IsFolder(folder, &st)) cards.push_back(folder);
    }
  } else {
    std::string user = UserName();
    // The name becomes one path component below, so a slash or ".." must not lead to another
    // folder.
    if (!user.empty() && user.find('/') == std::string::npos && user != "." && user != "..") {
      for (const std::string& base : {"/media/" + user, "/run/media/" + user}) {
        struct stat baseStat;
        if (!IsFolder(base, &baseStat)) continue;
        DIR* dir = opendir(base.c_str());
        if (!dir) continue;
        while (dirent* entry = readdir(dir)) {
          std::string_view name = entry->d_name;
          if (name == "." || name == "..") continue;
          std::string folder = base + "/" + std::string(name);
          // Only what is mounted there: an empty folder left behind is no card.
          if (IsFolder(folder, &st) && st.st_dev != baseStat.st_dev) cards.push_back(folder);
        }
        closedir(dir);
      }
    }
  }
  std::sort(cards.begin(), cards.end(), [](const std::string& a, const std::string& b) {
    return files::NameLess(LinuxPathToPhone(a), LinuxPathToPhone(b));
  });
  // unique drops only equal neighbours, so it has to follow the sort.
  cards.erase(std::unique(cards.begin(), cards.end()), cards.end());
  return cards;
}

}  // namespace

HANDLE FindFirstFlashCard(LPWIN32_FIND_DATA data) {
  if (!data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  auto* find = new files::FindObject;
  find->cards = true;
  // The list is made once here; a card mounted later does not show up in this search.
  find->names = CardFolders();
  if (!find->Next(data)) {
    find->Release();
    // Set after Release, so that nothing done there can replace the error.
    SetLastError(ERROR_NO_MORE_FILES);
    return INVALID_HANDLE_VALUE;
  }
  return KernelObject::ToHandle(find);
}

BOOL FindNextFlashCard(HANDLE find, LPWIN32_FIND_DATA data) { return FindNextFile(find, data); }

bool IsStorageCardName(const WCHAR* name) {
  if (!name) return false;
  std::u16string wanted(name);
  for (char16_t& c : wanted)
    if (c == u'/') c = u'\\';
  size_t start = wanted.find_first_not_of(u'\\');
  // A name that is empty or only separators names no card.
  if (start == std::u16string::npos) return false;
  wanted.erase(0, start);
  while (!wanted.empty() && wanted.back() == u'\\') wanted.pop_back();
  // The first character of the phone path is dropped to match wanted, which has lost its leading
  // backslashes: "/Storage Card/" is compared as "Storage Card".
  for (const std::string& folder : CardFolders())
    if (files::EqualNoCase(LinuxPathToPhone(folder).substr(1), wanted)) return true;
  return false;
}
