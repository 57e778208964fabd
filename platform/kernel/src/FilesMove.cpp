// Deleting, copying and moving files; folders; the C library's file functions.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "CodePage.h"
#include "Files.h"
#include "FilesInternal.h"

using files::ErrorOfErrno;
using files::FailWith;
using files::FileObject;

namespace {

namespace fs = std::filesystem;

// Holds the regular file at a path shared, as a shared open does, while it lives: no exclusive open can take the
// file meanwhile. When a handle holds the file exclusively the guard holds nothing and tells so. A folder, a link
// or a file that cannot be opened is never held.
class SharedGuard {
public:
  explicit SharedGuard(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    if (fstat(fd, &m_file) != 0 || !S_ISREG(m_file.st_mode)) {
      close(fd);
    } else if (flock(fd, LOCK_SH | LOCK_NB) == 0) {
      m_fd = fd;
    } else {
      m_held = errno == EWOULDBLOCK;
      close(fd);
    }
  }
  SharedGuard(const SharedGuard&) = delete;
  SharedGuard& operator=(const SharedGuard&) = delete;
  ~SharedGuard() {
    if (m_fd >= 0) close(m_fd);
  }

  int Fd() const { return m_fd; }
  const struct stat& File() const { return m_file; }
  // Whether a handle holds the file exclusively.
  bool Held() const { return m_held; }
  // The exclusive handle of this process that holds the file (with a reference), or nullptr.
  FileObject* OwnHolder() const { return m_held ? FileObject::FindExclusive(m_file.st_dev, m_file.st_ino) : nullptr; }
  // Whether the file is held exclusively by a handle other than this process's own.
  bool HeldElsewhere() const {
    if (!m_held) return false;
    FileObject* own = OwnHolder();
    if (own) own->Release();
    return !own;
  }

private:
  int m_fd = -1;
  bool m_held = false;
  struct stat m_file {};
};

std::string LastComponent(const WCHAR* phonePath) {
  std::u16string_view path(phonePath);
  while (!path.empty() && (path.back() == u'\\' || path.back() == u'/')) path.remove_suffix(1);
  size_t slash = path.find_last_of(u"\\/");
  return tarvel::WideToUtf8(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

void RemoveTree(const std::string& path) {
  std::error_code ignored;
  fs::remove_all(path, ignored);
}

bool CopyContents(int from, int to) {
  std::vector<char> buffer(1 << 18);
  for (;;) {
    ssize_t n = read(from, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = write(to, buffer.data() + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        if (w == 0) errno = ENOSPC;
        return false;
      }
      done += w;
    }
  }
}

// The file from (lstat's figures st) copied into the new file out, with its permissions and times, made durable.
// Closes out; false with errno on failure.
bool CopyFileTo(const std::string& from, const struct stat& st, int out) {
  int in = open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  bool ok = in >= 0 && CopyContents(in, out);
  int saved = errno;
  if (ok) {
    fchmod(out, st.st_mode & 07777);
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    futimens(out, times);
    ok = fsync(out) == 0 || errno == EINVAL;
    saved = errno;
  }
  if (in >= 0) close(in);
  if (close(out) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  errno = saved;
  return ok;
}

bool CopyFolderInto(const std::string& from, const struct stat& st, const std::string& to);

// What from names (lstat's figures st) copied to the new entry to: a file or a folder with all it holds, with
// permissions and times; a link as a link. False with errno on failure.
bool CopyNew(const std::string& from, const struct stat& st, const std::string& to) {
  if (S_ISDIR(st.st_mode)) return mkdir(to.c_str(), 0700) == 0 && CopyFolderInto(from, st, to);
  if (S_ISLNK(st.st_mode)) {
    std::error_code failed;
    fs::copy_symlink(from, to, failed);
    errno = failed.value();
    return !failed;
  }
  if (!S_ISREG(st.st_mode)) {
    errno = EPERM;  // a device, socket or pipe is not copied
    return false;
  }
  int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  return out >= 0 && CopyFileTo(from, st, out);
}

// The entries of the folder from copied into the existing folder to, which then takes from's permissions and times.
bool CopyFolderInto(const std::string& from, const struct stat& st, const std::string& to) {
  DIR* dir = opendir(from.c_str());
  if (!dir) return false;
  bool ok = true;
  errno = 0;
  while (dirent* entry = readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    std::string child = from + "/" + std::string(name);
    struct stat childStat;
    if (lstat(child.c_str(), &childStat) != 0 || !CopyNew(child, childStat, to + "/" + std::string(name))) {
      ok = false;
      break;
    }
    errno = 0;
  }
  if (ok && errno != 0) ok = false;  // the folder could not be read to its end
  int saved = errno;
  closedir(dir);
  if (ok) {
    chmod(to.c_str(), st.st_mode & 07777);
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    utimensat(AT_FDCWD, to.c_str(), times, AT_SYMLINK_NOFOLLOW);
  }
  errno = saved;
  return ok;
}

// A copy of the file or folder from beside target (so on target's file system), under a hidden temporary name.
// Times and permissions are kept, also of what a folder holds. "" and *error on failure.
std::string CopyBeside(const std::string& from, const std::string& target, DWORD* error) {
  std::string temporary = files::ParentOf(target) + "/.~" + fs::path(target).filename().string() + ".XXXXXX";
  struct stat st;
  if (lstat(from.c_str(), &st) != 0) {
    *error = ErrorOfErrno(errno, from);
    return {};
  }
  bool made, ok;
  if (S_ISDIR(st.st_mode)) {
    made = mkdtemp(temporary.data()) != nullptr;
    ok = made && CopyFolderInto(from, st, temporary);
  } else if (S_ISREG(st.st_mode)) {
    int out = mkostemp(temporary.data(), O_CLOEXEC);
    made = out >= 0;
    ok = made && CopyFileTo(from, st, out);
  } else {
    int fd = mkstemp(temporary.data());  // a free name for the link
    made = fd >= 0;
    if (made) {
      close(fd);
      unlink(temporary.c_str());
    }
    ok = made && CopyNew(from, st, temporary);
  }
  if (!ok) {
    int saved = errno ? errno : EIO;
    if (made) RemoveTree(temporary);
    *error = made ? ErrorOfErrno(saved) : ErrorOfErrno(saved, target);
    return {};
  }
  return temporary;
}

// Makes the folder's entries durable (a rename in it survives a crash).
void SyncFolder(const std::string& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// rename(2) of from to to on one file system. Without replace an existing target fails (ERROR_ALREADY_EXISTS);
// with it, a target held exclusively by another is kept (ERROR_SHARING_VIOLATION), and one held exclusively by a
// handle of this process keeps the new file locked until that handle is closed. A free target is held shared
// through the rename, so that no exclusive open takes the replaced copy meanwhile. sourceLock is a descriptor
// of from that holds it shared, or -1.
bool RenameOnFs(const std::string& from, const std::string& to, bool replace, DWORD* error, int sourceLock = -1) {
  struct stat target;
  bool exists = lstat(to.c_str(), &target) == 0;
  if (!exists) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS && !(errno == EEXIST && replace)) {
      *error = ErrorOfErrno(errno, to);
      return false;
    }
    exists = lstat(to.c_str(), &target) == 0;  // made meanwhile, or the file system has no RENAME_NOREPLACE
  }
  if (exists && !replace) {
    *error = ERROR_ALREADY_EXISTS;
    return false;
  }
  if (exists && S_ISDIR(target.st_mode)) {
    *error = ERROR_ACCESS_DENIED;
    return false;
  }
  SharedGuard guard(to);
  FileObject* holder = guard.OwnHolder();
  if (guard.Held() && !holder) {
    *error = ERROR_SHARING_VIOLATION;
    return false;
  }
  int carried = -1;
  if (holder) {
    // The new file must stay locked for the holder: share the lock of our own exclusive handle on it, or take one.
    struct stat source;
    FileObject* own = nullptr;
    if (sourceLock >= 0) {
      if (flock(sourceLock, LOCK_EX | LOCK_NB) == 0) carried = fcntl(sourceLock, F_DUPFD_CLOEXEC, 0);
    } else if (stat(from.c_str(), &source) == 0 && (own = FileObject::FindExclusive(source.st_dev, source.st_ino))) {
      carried = fcntl(own->Fd(), F_DUPFD_CLOEXEC, 0);
      own->Release();
    } else {
      carried = open(from.c_str(), O_RDONLY | O_CLOEXEC);
      if (carried >= 0 && flock(carried, LOCK_EX | LOCK_NB) != 0) {
        close(carried);
        carried = -1;
      }
    }
    if (carried < 0) {
      holder->Release();
      *error = ERROR_SHARING_VIOLATION;
      return false;
    }
  }
  if (rename(from.c_str(), to.c_str()) != 0) {
    *error = ErrorOfErrno(errno, to);
    if (carried >= 0) close(carried);
    if (holder) holder->Release();
    return false;
  }
  if (holder) {
    holder->CarryLock(carried, guard.File());
    holder->Release();
  }
  return true;
}

}  // namespace

BOOL DeleteFile(LPCWSTR path) {
  std::string linuxPath = PhonePathToLinux(path);
  if (linuxPath.empty()) return FailWith(ERROR_PATH_NOT_FOUND);
  struct stat st;
  if (lstat(linuxPath.c_str(), &st) != 0) return FailWith(ErrorOfErrno(errno, linuxPath));
  if (S_ISDIR(st.st_mode)) return FailWith(ERROR_ACCESS_DENIED);
  if (S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR)) return FailWith(ERROR_ACCESS_DENIED);  // read-only
  SharedGuard guard(linuxPath);  // held through the unlink
  if (guard.Held()) return FailWith(ERROR_SHARING_VIOLATION);
  if (unlink(linuxPath.c_str()) != 0) return FailWith(ErrorOfErrno(errno, linuxPath));
  return TRUE;
}

BOOL MoveFileEx(LPCWSTR existing, LPCWSTR target, DWORD flags) {
  std::string from = PhonePathToLinux(existing), to = PhonePathToLinux(target);
  if (from.empty() || to.empty()) return FailWith(ERROR_PATH_NOT_FOUND);
  struct stat source;
  if (lstat(from.c_str(), &source) != 0) return FailWith(ErrorOfErrno(errno, from));
  SharedGuard sourceGuard(from);  // held through the move: no exclusive open writes into a copy being removed
  if (sourceGuard.HeldElsewhere()) return FailWith(ERROR_SHARING_VIOLATION);
  bool replace = flags & MOVEFILE_REPLACE_EXISTING;
  if (from == to) {
    // The same entry: a change of case only, or nothing.
    std::string spelled = files::ParentOf(to) + "/" + LastComponent(target);
    if (spelled == from) return TRUE;
    if (rename(from.c_str(), spelled.c_str()) != 0) return FailWith(ErrorOfErrno(errno, spelled));
    return TRUE;
  }
  DWORD error = 0;
  if (RenameOnFs(from, to, replace, &error, sourceGuard.Fd())) {
    if (flags & MOVEFILE_WRITE_THROUGH) SyncFolder(files::ParentOf(to));
    return TRUE;
  }
  if (error != ERROR_NOT_SAME_DEVICE) return FailWith(error);

  // Another file system: copy beside the target, rename the copy into place, then remove the source.
  struct stat existingTarget;
  bool replaced = lstat(to.c_str(), &existingTarget) == 0;
  if (replaced && !replace) return FailWith(ERROR_ALREADY_EXISTS);
  std::string copy = CopyBeside(from, to, &error);
  if (copy.empty()) return FailWith(error);
  if (!RenameOnFs(copy, to, replace, &error)) {
    RemoveTree(copy);
    return FailWith(error);
  }
  if (S_ISDIR(source.st_mode)) {
    // A folder removed in part keeps its copy whole: nothing is lost, both are reported.
    std::error_code failed;
    fs::remove_all(from, failed);
    if (failed) return FailWith(ErrorOfErrno(failed.value(), from));
  } else if (unlink(from.c_str()) != 0) {
    int saved = errno;
    if (!replaced) unlink(to.c_str());
    return FailWith(ErrorOfErrno(saved, from));
  }
  if (flags & MOVEFILE_WRITE_THROUGH) SyncFolder(files::ParentOf(to));
  return TRUE;
}

BOOL MoveFile(LPCWSTR existing, LPCWSTR target) { return MoveFileEx(existing, target, MOVEFILE_COPY_ALLOWED); }

BOOL CopyFile(LPCWSTR existing, LPCWSTR target, BOOL failIfExists) {
  std::string from = PhonePathToLinux(existing), to = PhonePathToLinux(target);
  if (from.empty() || to.empty()) return FailWith(ERROR_PATH_NOT_FOUND);
  struct stat source, existingTarget;
  if (stat(from.c_str(), &source) != 0) return FailWith(ErrorOfErrno(errno, from));
  if (S_ISDIR(source.st_mode)) return FailWith(ERROR_ACCESS_DENIED);
  if (lstat(to.c_str(), &existingTarget) == 0) {
    if (failIfExists) return FailWith(ERROR_FILE_EXISTS);
    if (source.st_dev == existingTarget.st_dev && source.st_ino == existingTarget.st_ino)
      return FailWith(ERROR_SHARING_VIOLATION);
  }
  SharedGuard guard(from);  // held through the copy
  if (guard.Held()) return FailWith(ERROR_SHARING_VIOLATION);
  DWORD error = 0;
  std::string copy = CopyBeside(from, to, &error);
  if (copy.empty()) return FailWith(error);
  if (!RenameOnFs(copy, to, !failIfExists, &error)) {
    unlink(copy.c_str());
    return FailWith(error == ERROR_ALREADY_EXISTS ? ERROR_FILE_EXISTS : error);
  }
  return TRUE;
}

BOOL CreateDirectory(LPCWSTR path, LPSECURITY_ATTRIBUTES) {
  std::string linuxPath = PhonePathToLinux(path);
  if (linuxPath.empty()) return FailWith(ERROR_PATH_NOT_FOUND);
  if (mkdir(linuxPath.c_str(), 0777) != 0)
    return FailWith(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorOfErrno(errno, linuxPath));
  return TRUE;
}

BOOL RemoveDirectory(LPCWSTR path) {
  std::string linuxPath = PhonePathToLinux(path);
  if (linuxPath.empty()) return FailWith(ERROR_PATH_NOT_FOUND);
  if (rmdir(linuxPath.c_str()) != 0)
    return FailWith(errno == EEXIST ? ERROR_DIR_NOT_EMPTY : ErrorOfErrno(errno, linuxPath));
  return TRUE;
}

namespace {

int ErrnoOfError(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return ENOENT;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
      return ENOSPC;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_INVALID_PARAMETER:
      return EINVAL;
    default:
      return EACCES;
  }
}

}  // namespace

FILE* _wfopen(const WCHAR* path, const WCHAR* mode) {
  if (!path || !mode) {
    errno = EINVAL;
    return nullptr;
  }
  bool plus = false;
  for (const WCHAR* m = mode; *m && *m != u','; ++m)
    if (*m == u'+') plus = true;
  int flags;
  bool truncate = false;
  const char* stdioMode;
  switch (mode[0]) {
    case u'r':
      flags = plus ? O_RDWR : O_RDONLY;
      stdioMode = plus ? "r+" : "r";
      break;
    case u'w':
      flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT;
      truncate = true;
      stdioMode = plus ? "w+" : "w";
      break;
    case u'a':
      flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
      stdioMode = plus ? "a+" : "a";
      break;
    default:
      errno = EINVAL;
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
  std::string linuxPath = PhonePathToLinux(path);
  if (linuxPath.empty()) {
    errno = ENOENT;
    SetLastError(ERROR_PATH_NOT_FOUND);
    return nullptr;
  }
  bool created = false;
  DWORD error = 0;
  // "w" cuts the file only while no other open holds it: the lock is exclusive until the cut, then shared.
  int fd = files::OpenLocked(linuxPath, flags, 0666, truncate, &created, &error);
  if (fd < 0) {
    SetLastError(error);
    errno = ErrnoOfError(error);
    return nullptr;
  }
  if (truncate && ((!created && ftruncate(fd, 0) != 0) || flock(fd, LOCK_SH) != 0)) {
    int saved = errno;
    close(fd);
    SetLastError(ErrorOfErrno(saved));
    errno = saved;
    return nullptr;
  }
  FILE* file = fdopen(fd, stdioMode);
  if (!file) {
    int saved = errno;
    close(fd);
    errno = saved;
  }
  return file;
}

int _wremove(const WCHAR* path) {
  if (DeleteFile(path)) return 0;
  errno = ErrnoOfError(GetLastError());
  return -1;
}

int _wrename(const WCHAR* existing, const WCHAR* target) {
  if (MoveFile(existing, target)) return 0;
  errno = ErrnoOfError(GetLastError());
  return -1;
}
