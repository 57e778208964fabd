/*
 * Picks the user's private runtime folder: TARVEL_RUNTIME_DIR first, then XDG_RUNTIME_DIR, then
 * one under /tmp named by the user id. Each result has passed IsPrivateFolder; an empty string
 * means there is none.
 */
#include "RuntimeFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

// A folder that is ours, no symbolic link, and closed to everyone else.
bool IsPrivateFolder(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

bool MakeFolders(const std::string& path) {
  // Searching from 1 skips the leading slash: /a/b makes /a here and /a/b below.
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    std::string part = path.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

}  // namespace

std::string GetUserRuntimeFolder() {
  if (const char* own = std::getenv("TARVEL_RUNTIME_DIR"); own && own[0] == '/') {
    std::string path(own);
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    // An absolute folder given here is binding: if it fails, the other places are not tried.
    if (!MakeFolders(path)) return std::string();
    return IsPrivateFolder(path) ? path : std::string();
  }
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
    if (IsPrivateFolder(runtime)) return runtime;
  }
  std::string fallback = "/tmp/tarvel-" + std::to_string(getuid());
  // Anyone can create names in /tmp, so an existing folder counts only after the check below.
  if (mkdir(fallback.c_str(), 0700) != 0 && errno != EEXIST) return std::string();
  return IsPrivateFolder(fallback) ? fallback : std::string();
}
