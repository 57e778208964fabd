/*
 * Reads and writes whole files as raw bytes and tests whether a path exists.
 */
#include "FileBytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes, int mode) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
  if (fd < 0) return;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  close(fd);
  // open applies mode only to a new file and through the umask; chmod sets it exactly in both
  // cases.
  chmod(path.c_str(), mode);
}

bool PathPresent(const std::string& path) {
  struct stat st {};
  // lstat does not follow links, so a dangling symbolic link counts as present.
  return lstat(path.c_str(), &st) == 0;
}
