#include "PrivateFolder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// A folder that is ours, no symbolic link, and closed to everyone else.
bool IsPrivateFolder(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

}  // namespace

std::string GetUserRuntimeFolder() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
    if (IsPrivateFolder(runtime)) return runtime;
  }
  std::string fallback = "/tmp/tarvel-" + std::to_string(getuid());
  if (mkdir(fallback.c_str(), 0700) != 0 && errno != EEXIST) return std::string();
  return IsPrivateFolder(fallback) ? fallback : std::string();
}

std::string CreatePrivateFolder(const char* prefix) {
  std::string runtime = GetUserRuntimeFolder();
  if (runtime.empty()) return std::string();
  std::string pattern = runtime + "/" + prefix + "XXXXXX";
  std::string buffer = pattern;
  if (!mkdtemp(buffer.data())) return std::string();
  return buffer;
}

void RemovePrivateFolder(const std::string& folder) {
  if (folder.empty()) return;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
      unlink((folder + "/" + entry->d_name).c_str());
    }
    closedir(dir);
  }
  rmdir(folder.c_str());
}
