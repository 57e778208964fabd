/*
 * Creates a uniquely named folder in the user's runtime folder and later removes it with its
 * files; an empty string reports failure.
 */
#include "PrivateFolder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "RuntimeFolder.h"

std::string CreatePrivateFolder(const char* prefix) {
  std::string runtime = GetUserRuntimeFolder();
  if (runtime.empty()) return std::string();
  std::string pattern = runtime + "/" + prefix + "XXXXXX";
  std::string buffer = pattern;
  // Replaces the six X characters inside the buffer, so the buffer then holds the real name.
  if (!mkdtemp(buffer.data())) return std::string();
  return buffer;
}

void RemovePrivateFolder(const std::string& folder) {
  if (folder.empty()) return;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
      // Removes files but not directories, so a subfolder would make the final rmdir fail.
      unlink((folder + "/" + entry->d_name).c_str());
    }
    closedir(dir);
  }
  rmdir(folder.c_str());
}
