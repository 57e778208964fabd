/*
 * Finds and creates the configuration folder, and gives other code whole-file reads,
 * crash-resistant file replacement and a lock between processes. A replacement goes through a
 * temporary that its writer keeps under flock from creation to rename; cleanup takes the same lock
 * without waiting, so a temporary it can lock has no live writer. ReplaceFileDurably does not
 * order writers among themselves, so a caller that reads, changes and writes back must hold a
 * FileLock around all three steps.
 */
#include "ConfigFolder.h"

#include <dirent.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <vector>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool MakeFolders(const std::string& path) {
  // Starting at 1 skips a leading slash: "/a/b" makes "/a", then "/a/b". EEXIST also comes back
  // for a plain file, which is why the result is checked with stat afterwards.
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i != path.size() && path[i] != '/') continue;
    std::string part = path.substr(0, i);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string ConfigFolder() {
  std::string base;
  if (const char* v = std::getenv("TARVEL_CONFIG_HOME"); v && *v) base = v;
  else if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/') base = x;
  else if (const char* h = std::getenv("HOME"); h && *h) base = std::string(h) + "/.config";
  else return std::string();
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  std::string folder = base + "/tarvel";
  // The folders are checked once per place; later calls only see that it still exists.
  static std::mutex lock;
  static std::string known;
  std::lock_guard<std::mutex> guard(lock);
  // If the folder was deleted since the last call, access fails and it is made again.
  if (folder == known && access(folder.c_str(), F_OK) == 0) return folder;
  if (!MakeFolders(folder)) return std::string();
  known = folder;
  return folder;
}

namespace {

std::string FolderOfPath(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Temporaries of path ("<path>.<unique>.tmp", and the fixed "<path>.tmp" of older writes) that no writer holds.
void RemoveStaleTemporaries(const std::string& path) {
  std::string folder = FolderOfPath(path);
  std::string name = path.substr(path.find_last_of('/') + 1);
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  std::vector<std::string> found;
  while (dirent* entry = readdir(dir)) {
    std::string candidate = entry->d_name;
    // The dot may serve both prefix and suffix: for "keys", the 8 characters of "keys.tmp" are
    // exactly name.size() + 4 and pass.
    if (candidate.size() < name.size() + 4 || candidate.compare(0, name.size() + 1, name + ".") != 0 ||
        candidate.compare(candidate.size() - 4, 4, ".tmp") != 0)
      continue;
    found.push_back(folder + "/" + candidate);
  }
  closedir(dir);
  for (const std::string& candidate : found) {
    // O_NONBLOCK keeps a FIFO of that name from blocking the open, and O_NOFOLLOW makes a symbolic
    // link fail.
    int fd = open(candidate.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held, named;
    // A writer holds its temporary from creation to rename.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
        lstat(candidate.c_str(), &named) == 0 && held.st_dev == named.st_dev && held.st_ino == named.st_ino)
      unlink(candidate.c_str());
    close(fd);
  }
}

// A new temporary of path under a name of its own, held exclusively; -1 on failure.
int CreateTemporary(const std::string& path, unsigned mode, std::string& temporary) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    // The template is rebuilt on each attempt because mkostemps overwrites the X characters; 4 is
    // the length of the ".tmp" suffix.
    temporary = path + ".XXXXXX.tmp";
    int fd = mkostemps(temporary.data(), 4, O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat held, named;
    // Between creation and flock another writer's cleanup can lock and unlink the new file.
    // Writing on would fill an inode without a name, so the name is checked again once the lock is
    // held.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &held) == 0 && lstat(temporary.c_str(), &named) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
      fchmod(fd, mode);
      return fd;
    }
    close(fd);  // taken for stale by another writer meanwhile: try another name
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

bool ReplaceFileDurably(const std::string& path, const std::string& data, unsigned mode) {
  RemoveStaleTemporaries(path);
  std::string temp;
  int fd = CreateTemporary(path, mode, temp);
  if (fd < 0) return false;
  // errno is saved because unlink and close may change it, and callers read the cause of the
  // failure from it.
  auto fail = [&] {
    int saved = errno;
    unlink(temp.c_str());
    close(fd);
    errno = saved;
    return false;
  };
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return fail();
    }
    done += static_cast<size_t>(n);
  }
  // The data must reach the disk before the rename, or a crash could leave path naming an
  // incomplete file.
  if (fsync(fd) != 0) return fail();
  // Renamed while still held, so no other writer can take it for stale.
  if (rename(temp.c_str(), path.c_str()) != 0) return fail();
  close(fd);
  // Syncing the folder makes the rename itself last. The new content is already in place by now,
  // so a failure here does not change the result.
  int dir = open(FolderOfPath(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return true;
}

bool ReadWholeFile(const std::string& path, std::string& data) {
  data.clear();
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[65536];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // On a read error data keeps what arrived before it; only a true result means the content is
    // whole.
    if (n < 0) {
      int error = errno;
      close(fd);
      errno = error;
      return false;
    }
    if (n == 0) break;
    data.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return true;
}

FileLock::FileLock(const std::string& path, int waitMs) {
  m_fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (m_fd < 0) {
    m_error = errno;
    return;
  }
  // Real time: the holder is another program, which may be stopped; the wait is bounded.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  while (flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
    // The deadline is tested after a failed try, so waitMs of 0 still makes one attempt.
    if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= deadline) {
      m_error = errno == EWOULDBLOCK ? ETIMEDOUT : errno;
      close(m_fd);
      m_fd = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

FileLock::~FileLock() {
  // Closing the descriptor releases the flock. The lock file stays, so that later holders meet on
  // the same inode.
  if (m_fd >= 0) close(m_fd);
}
