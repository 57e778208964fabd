/*
 * Implements Win32-style file calls on POSIX descriptors: opening, reading, writing, seeking,
 * sizing and stamping through handles, and attribute and free-space queries by path. CreateFile
 * turns its arguments into open flags, OpenLocked returns a descriptor whose flock stands for the
 * share mode, and a FileObject then owns that descriptor until its destructor closes it. The
 * handle calls get the FileObject back through FileFromHandle, and failures are reported through
 * SetLastError. A process-wide table, guarded by g_tableLock, leads from device and inode to the
 * FileObjects on that file. Code that replaces a file by rename uses it to find the exclusive
 * handle and give it the new file's lock.
 */
#include "Files.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <mutex>

#include "FilesInternal.h"
#include "StorageCard.h"

namespace files {

namespace {

// Guards the table and the changes to m_held, which must agree: each entry of m_held has one table
// entry under the same device and inode.
std::mutex g_tableLock;
// Every file handle of this process by the file it holds.
std::multimap<std::pair<dev_t, ino_t>, FileObject*>& Table() {
  // Allocated once and not deleted, so the table is still valid for handles destroyed while static
  // destructors run.
  static auto* table = new std::multimap<std::pair<dev_t, ino_t>, FileObject*>;
  return *table;
}

}  // namespace

// Takes ownership of fd. st must be fstat's result for that descriptor, because its device and
// inode become the table key under which the destructor later unlists the object. The first m_held
// entry carries -1 since m_fd itself already holds the own file.
FileObject::FileObject(int fd, DWORD access, bool exclusive, const struct stat& st)
    : m_fd(fd), m_access(access), m_exclusive(exclusive), m_process(getpid()), m_held{{-1, st.st_dev, st.st_ino}} {
  std::lock_guard<std::mutex> lock(g_tableLock);
  // The table stores a bare pointer without a reference, so being listed does not keep the object
  // alive.
  Table().emplace(std::make_pair(st.st_dev, st.st_ino), this);
}

namespace {

// Removes the table entry of object for that file; with g_tableLock held.
void Unlist(FileObject* object, dev_t dev, ino_t ino) {
  auto range = Table().equal_range(std::make_pair(dev, ino));
  // Several shared handles can list the same file, so the entry is picked by object pointer and
  // not by key alone. The erase invalidates the iterator, hence the return straight after it.
  for (auto it = range.first; it != range.second; ++it)
    if (it->second == object) {
      Table().erase(it);
      return;
    }
}

}  // namespace

// Unlists the object before closing anything, so that FindExclusive can no longer reach it once
// its descriptors go. Closing a descriptor gives up its flock unless a duplicate of it is still
// open.
FileObject::~FileObject() {
  {
    std::lock_guard<std::mutex> lock(g_tableLock);
    for (const Held& held : m_held) Unlist(this, held.dev, held.ino);
  }
  for (const Held& held : m_held)
    if (held.fd >= 0) close(held.fd);
  close(m_fd);
}

// Takes ownership of fd in every case: it is either stored in m_held or closed here. Example: a
// handle opened on inode 10 whose file is replaced by 11 holds {10, 11}; when 11 is replaced by
// 12, the entry for 11 is dropped and it holds {10, 12}.
void FileObject::CarryLock(int fd, const struct stat& replaced) {
  struct stat st;
  if (fstat(fd, &st) != 0) {
    close(fd);
    return;
  }
  int gone = -1;
  {
    std::lock_guard<std::mutex> lock(g_tableLock);
    // The search skips the first entry: the handle's own file stays listed even when its name now
    // leads to another file, because m_fd keeps it open and locked.
    for (auto it = m_held.begin() + 1; it != m_held.end(); ++it)
      if (it->dev == replaced.st_dev && it->ino == replaced.st_ino) {
        Unlist(this, it->dev, it->ino);
        gone = it->fd;
        m_held.erase(it);
        break;
      }
    m_held.push_back({fd, st.st_dev, st.st_ino});
    Table().emplace(std::make_pair(st.st_dev, st.st_ino), this);
  }
  // Closed only after the table no longer lists this object for the file, and outside the mutex.
  if (gone >= 0) close(gone);
}

// On success the caller owns one reference and must Release it.
FileObject* FileObject::FindExclusive(dev_t dev, ino_t ino) {
  std::lock_guard<std::mutex> lock(g_tableLock);
  auto range = Table().equal_range(std::make_pair(dev, ino));
  // The process check matters after fork: the child inherits a copy of the table, but the handles
  // in it belong to the parent. An object that refuses the reference is passed over.
  for (auto it = range.first; it != range.second; ++it)
    if (it->second->m_exclusive && it->second->m_process == getpid() && it->second->TryAddRef()) return it->second;
  return nullptr;
}

FileObject* FileFromHandle(HANDLE handle) {
  // The error is set here, so callers only return their own failure value on null.
  FileObject* file = KernelObjectCast<FileObject>(handle);
  if (!file) SetLastError(ERROR_INVALID_HANDLE);
  return file;
}

}  // namespace files

using files::ErrorOfErrno;
using files::FailWith;
using files::FileFromHandle;
using files::FileObject;

namespace {

HANDLE FailHandle(DWORD error) {
  SetLastError(error);
  return INVALID_HANDLE_VALUE;
}

// Inode numbers are unique only within one device, so both parts are compared.
bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

// Opens path and takes its lock (exclusive for share mode 0, else shared), then makes sure that the path still
// names the file locked: a file replaced by rename meanwhile is opened again. -1 and the error on failure.
int files::OpenLocked(const std::string& path, int flags, mode_t mode, bool exclusive, bool* created, DWORD* error) {
  // Both a lost creation race and a file replaced before its lock was taken start another round.
  // The bound keeps constant replacement from looping forever; running out of rounds is reported
  // as a sharing violation.
  for (int attempt = 0; attempt < 64; ++attempt) {
    *created = false;
    int fd;
    if (flags & O_EXCL) {
      fd = open(path.c_str(), flags | O_CLOEXEC, mode);
      *created = fd >= 0;
    } else {
      // Opening without O_CREAT first is what makes *created reliable: a plain O_CREAT open
      // succeeds alike for a new and an existing file. Only when the name is missing does a second
      // open try to make it.
      fd = open(path.c_str(), (flags & ~O_CREAT) | O_CLOEXEC);
      if (fd < 0 && errno == ENOENT && (flags & O_CREAT)) {
        struct stat link;
        // O_CREAT with O_EXCL fails with EEXIST on any symbolic link, even one that leads nowhere.
        // Without this test such a link would use up every attempt.
        const bool dangling = lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
        // A link that names nothing yet is followed: its file is made where it points.
        fd = open(path.c_str(), flags | (dangling ? 0 : O_EXCL) | O_CLOEXEC, mode);
        if (fd < 0 && errno == EEXIST) continue;  // made by another meanwhile
        *created = fd >= 0;
      }
    }
    if (fd < 0) {
      // An existing name under O_EXCL becomes ERROR_FILE_EXISTS here, whereas ErrorOfErrno turns
      // the same errno into ERROR_ALREADY_EXISTS.
      int saved = errno;
      *error = saved == EEXIST ? ERROR_FILE_EXISTS : ErrorOfErrno(saved, path);
      return -1;
    }
    struct stat held;
    // A read-only open of a directory succeeds on Linux, so directories have to be turned away
    // after the open.
    if (fstat(fd, &held) != 0 || S_ISDIR(held.st_mode)) {
      close(fd);
      *error = ERROR_ACCESS_DENIED;
      return -1;
    }
    // LOCK_NB makes a conflict fail at once instead of waiting. A flock belongs to the open file
    // description, so two separate opens within this process conflict just as two processes do.
    if (flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
      // Saved because close may overwrite errno.
      int saved = errno;
      close(fd);
      *error = saved == EWOULDBLOCK ? ERROR_SHARING_VIOLATION : ErrorOfErrno(saved, path);
      return -1;
    }
    struct stat named;
    // stat follows links as the open did, so the comparison is with the file the path leads to
    // now. A mismatch means the lock sits on a file that others can no longer reach by this name.
    if (stat(path.c_str(), &named) == 0 && SameFile(held, named)) return fd;
    close(fd);  // replaced or removed meanwhile
  }
  *error = ERROR_SHARING_VIOLATION;
  return -1;
}

// Only a share mode of zero asks for the exclusive lock; any other value takes the shared one,
// whatever combination of bits it holds.
HANDLE CreateFile(LPCWSTR path, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES, DWORD creation,
                  DWORD flagsAndAttributes, HANDLE) {
  std::string linuxPath = PhonePathToLinux(path);
  if (linuxPath.empty()) return FailHandle(ERROR_PATH_NOT_FOUND);
  // The handle calls test only the GENERIC_READ and GENERIC_WRITE bits, so GENERIC_ALL is spelled
  // out before access is stored in the object.
  if (access & GENERIC_ALL) access |= GENERIC_READ | GENERIC_WRITE;
  bool read = access & GENERIC_READ, write = access & GENERIC_WRITE;
  int flags = read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY;
  bool truncate = false;
  switch (creation) {
    case CREATE_NEW:
      flags |= O_CREAT | O_EXCL;
      break;
    case CREATE_ALWAYS:
      flags |= O_CREAT;
      truncate = true;
      break;
    case OPEN_EXISTING:
      break;
    case OPEN_ALWAYS:
      flags |= O_CREAT;
      break;
    case TRUNCATE_EXISTING:
      // Refused before the file is opened, so a caller without write access cannot cut an existing
      // file this way.
      if (!write) return FailHandle(ERROR_INVALID_PARAMETER);
      truncate = true;
      break;
    default:
      return FailHandle(ERROR_INVALID_PARAMETER);
  }
  if (truncate && !write) flags = O_RDWR;
  // The mode matters only if the open makes the file, and the umask still applies. A file made
  // with 0444 is writable through the descriptor that created it.
  mode_t mode = (flagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
  bool created = false;
  DWORD error = 0;
  int fd = files::OpenLocked(linuxPath, flags, mode, shareMode == 0, &created, &error);
  if (fd < 0) return FailHandle(error);
  // The cut happens after the lock is held instead of through O_TRUNC, which would empty the file
  // even when the lock is then refused.
  if (truncate && !created && ftruncate(fd, 0) != 0) {
    // errno is turned into the error before close can change it.
    error = ErrorOfErrno(errno);
    close(fd);
    return FailHandle(error);
  }
  struct stat st;
  fstat(fd, &st);
  auto* file = new FileObject(fd, access, shareMode == 0, st);
  // Opening an existing file this way succeeds, yet sets ERROR_ALREADY_EXISTS; callers learn from
  // the last error whether the file was there. Other successes reset it to ERROR_SUCCESS.
  bool existed = !created && (creation == OPEN_ALWAYS || creation == CREATE_ALWAYS);
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return KernelObject::ToHandle(file);
}

BOOL ReadFile(HANDLE handle, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED) {
  // Cleared before any check, so a failing call does not leave an old count behind.
  if (read) *read = 0;
  FileObject* file = FileFromHandle(handle);
  if (!file) return FALSE;
  if (!(file->Access() & GENERIC_READ)) return FailWith(ERROR_ACCESS_DENIED);
  if (!buffer && toRead) return FailWith(ERROR_INVALID_PARAMETER);
  DWORD done = 0;
  while (done < toRead) {
    // Repeats until the request is filled or the file ends. With 40 bytes left and 100 asked for,
    // the first read gives 40, the second 0, and the call returns TRUE with a count of 40. At the
    // end of the file the result is TRUE with 0.
    ssize_t n = ::read(file->Fd(), static_cast<char*>(buffer) + done, toRead - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Bytes read before the error are still counted, as the file pointer has already moved past
      // them.
      if (read) *read = done;
      // ErrorOfErrno maps EIO to a write fault, so the reading side picks its own code.
      return FailWith(errno == EIO ? ERROR_READ_FAULT : ErrorOfErrno(errno));
    }
    if (n == 0) break;
    done += static_cast<DWORD>(n);
  }
  if (read) *read = done;
  return TRUE;
}

BOOL WriteFile(HANDLE handle, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED) {
  if (written) *written = 0;
  FileObject* file = FileFromHandle(handle);
  if (!file) return FALSE;
  if (!(file->Access() & GENERIC_WRITE)) return FailWith(ERROR_ACCESS_DENIED);
  if (!buffer && toWrite) return FailWith(ERROR_INVALID_PARAMETER);
  DWORD done = 0;
  while (done < toWrite) {
    // A short write is continued from where it stopped, so TRUE means that the whole buffer was
    // accepted.
    ssize_t n = ::write(file->Fd(), static_cast<const char*>(buffer) + done, toWrite - done);
    if (n < 0 && errno == EINTR) continue;
    // A return of zero sets no errno and would repeat forever, so it is treated as a full disk.
    // *written then tells how much had already gone out.
    if (n <= 0) {
      if (written) *written = done;
      return FailWith(n == 0 ? ERROR_DISK_FULL : ErrorOfErrno(errno));
    }
    done += static_cast<DWORD>(n);
  }
  if (written) *written = done;
  return TRUE;
}

DWORD SetFilePointer(HANDLE handle, LONG distance, PLONG distanceHigh, DWORD method) {
  FileObject* file = FileFromHandle(handle);
  if (!file) return INVALID_SET_FILE_POINTER;
  // With a high half the two values form one signed 64-bit distance, and the low half must be
  // taken as unsigned: high 0 with low 0x80000000 is 2147483648 forward. High -1 with low -16
  // gives -16. Without a high half, distance alone is signed.
  int64_t offset = distanceHigh ? static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*distanceHigh))
                                                        << 32) |
                                                       static_cast<uint32_t>(distance))
                                : static_cast<int64_t>(distance);
  int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : method == FILE_END ? SEEK_END : -1;
  if (whence < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  // The base is read without moving the pointer: a seek that fails leaves it where it was.
  struct stat st;
  off_t base = 0;
  if (whence == SEEK_CUR) base = lseek(file->Fd(), 0, SEEK_CUR);
  if (whence == SEEK_END) base = fstat(file->Fd(), &st) == 0 ? st.st_size : -1;
  if (base < 0) {
    SetLastError(ErrorOfErrno(errno));
    return INVALID_SET_FILE_POINTER;
  }
  off_t wanted = 0;
  // Computing the target here lets an overflow and a negative position get distinct errors before
  // the pointer is touched.
  if (__builtin_add_overflow(base, offset, &wanted)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  if (wanted < 0) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return INVALID_SET_FILE_POINTER;
  }
  off_t position = lseek(file->Fd(), wanted, SEEK_SET);
  if (position < 0) {
    SetLastError(ErrorOfErrno(errno));
    return INVALID_SET_FILE_POINTER;
  }
  uint64_t value = static_cast<uint64_t>(position);
  if (distanceHigh) *distanceHigh = static_cast<LONG>(value >> 32);
  // Position 4294967295 has the low half 0xFFFFFFFF, which is also the failure value. Clearing the
  // last error lets the caller tell this success from a failure.
  if (static_cast<DWORD>(value) == INVALID_SET_FILE_POINTER) SetLastError(NO_ERROR);
  return static_cast<DWORD>(value);
}

DWORD GetFileSize(HANDLE handle, LPDWORD sizeHigh) {
  FileObject* file = FileFromHandle(handle);
  if (!file) return INVALID_FILE_SIZE;
  struct stat st;
  if (fstat(file->Fd(), &st) != 0) {
    SetLastError(ErrorOfErrno(errno));
    return INVALID_FILE_SIZE;
  }
  uint64_t size = static_cast<uint64_t>(st.st_size);
  // The size is split into halves: 5368709120 bytes give a high half of 1 and a low half of
  // 1073741824.
  if (sizeHigh) *sizeHigh = static_cast<DWORD>(size >> 32);
  // As in SetFilePointer, a low half equal to the failure value is marked as success by clearing
  // the last error.
  if (static_cast<DWORD>(size) == INVALID_FILE_SIZE) SetLastError(NO_ERROR);
  return static_cast<DWORD>(size);
}

// Makes the current file pointer the end of the file. ftruncate cuts what lies beyond it, or fills
// with zeros up to it, and leaves the pointer in place.
BOOL SetEndOfFile(HANDLE handle) {
  FileObject* file = FileFromHandle(handle);
  if (!file) return FALSE;
  if (!(file->Access() & GENERIC_WRITE)) return FailWith(ERROR_ACCESS_DENIED);
  off_t position = lseek(file->Fd(), 0, SEEK_CUR);
  if (position < 0 || ftruncate(file->Fd(), position) != 0) return FailWith(ErrorOfErrno(errno));
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE handle) {
  FileObject* file = FileFromHandle(handle);
  if (!file) return FALSE;
  // fsync answers EINVAL for a descriptor that does not support syncing; that counts as success.
  if (fsync(file->Fd()) != 0 && errno != EINVAL) return FailWith(ErrorOfErrno(errno));
  return TRUE;
}

BOOL GetFileTime(HANDLE handle, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite) {
  FileObject* file = FileFromHandle(handle);
  if (!file) return FALSE;
  struct stat st;
  if (fstat(file->Fd(), &st) != 0) return FailWith(ErrorOfErrno(errno));
  // struct stat has no creation time, so the last write time stands in for it. ToFileTime skips
  // outputs that are null.
  files::ToFileTime(st.st_mtim, creation);
  files::ToFileTime(st.st_atim, lastAccess);
  files::ToFileTime(st.st_mtim, lastWrite);
  return TRUE;
}

// The creation time is accepted but ignored, in keeping with GetFileTime, which reports the last
// write time in its place.
BOOL SetFileTime(HANDLE handle, const FILETIME*, const FILETIME* lastAccess, const FILETIME* lastWrite) {
  FileObject* file = FileFromHandle(handle);
  if (!file) return FALSE;
  struct timespec times[2];
  // UTIME_OMIT tells futimens to leave that time alone, so a null argument keeps the stored value.
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_nsec = UTIME_OMIT;
  if (lastAccess) times[0] = files::FromFileTime(*lastAccess);
  if (lastWrite) times[1] = files::FromFileTime(*lastWrite);
  if (futimens(file->Fd(), times) != 0) return FailWith(ErrorOfErrno(errno));
  return TRUE;
}

DWORD GetFileAttributes(LPCWSTR path) {
  std::string linuxPath = PhonePathToLinux(path);
  struct stat st;
  // The empty-path test comes first, so stat is not called without a path and errno is consulted
  // only after a failed stat. stat follows links, so a link shows its target's attributes.
  if (linuxPath.empty() || stat(linuxPath.c_str(), &st) != 0) {
    SetLastError(linuxPath.empty() ? ERROR_PATH_NOT_FOUND : ErrorOfErrno(errno, linuxPath));
    return INVALID_FILE_ATTRIBUTES;
  }
  return files::AttributesOf(st);
}

// Only FILE_ATTRIBUTE_READONLY has an effect; other attribute bits are dropped without an error.
BOOL SetFileAttributes(LPCWSTR path, DWORD attributes) {
  std::string linuxPath = PhonePathToLinux(path);
  struct stat st;
  if (linuxPath.empty()) return FailWith(ERROR_PATH_NOT_FOUND);
  if (stat(linuxPath.c_str(), &st) != 0) return FailWith(ErrorOfErrno(errno, linuxPath));
  // Folders are left unchanged, which matches AttributesOf: it does not report them as read-only.
  if (S_ISDIR(st.st_mode)) return TRUE;
  mode_t mode = st.st_mode & 07777;
  // Read-only takes write permission from everyone, while clearing it gives write back to the
  // owner alone: 0666 becomes 0444 and then 0644.
  if (attributes & FILE_ATTRIBUTE_READONLY)
    mode &= ~(S_IWUSR | S_IWGRP | S_IWOTH);
  else if (!(mode & S_IWUSR))
    mode |= S_IWUSR;
  // Without the comparison, a call that changes nothing would still fail on a file this user may
  // not chmod.
  if (mode != (st.st_mode & 07777) && chmod(linuxPath.c_str(), mode) != 0) return FailWith(ErrorOfErrno(errno));
  return TRUE;
}

BOOL GetFileAttributesEx(LPCWSTR path, GET_FILEEX_INFO_LEVELS level, LPVOID info) {
  if (level != GetFileExInfoStandard || !info) return FailWith(ERROR_INVALID_PARAMETER);
  std::string linuxPath = PhonePathToLinux(path);
  struct stat st;
  if (linuxPath.empty()) return FailWith(ERROR_PATH_NOT_FOUND);
  if (stat(linuxPath.c_str(), &st) != 0) return FailWith(ErrorOfErrno(errno, linuxPath));
  WIN32_FIND_DATA data;
  // Goes through FillFindData so that attributes, times and sizes follow the same rules as in
  // folder searches. The name is not part of this result and stays empty.
  files::FillFindData(st, u"", &data);
  auto* out = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(info);
  out->dwFileAttributes = data.dwFileAttributes;
  out->ftCreationTime = data.ftCreationTime;
  out->ftLastAccessTime = data.ftLastAccessTime;
  out->ftLastWriteTime = data.ftLastWriteTime;
  out->nFileSizeHigh = data.nFileSizeHigh;
  out->nFileSizeLow = data.nFileSizeLow;
  return TRUE;
}

BOOL GetDiskFreeSpaceEx(LPCWSTR path, ULARGE_INTEGER* freeToCaller, ULARGE_INTEGER* total,
                        ULARGE_INTEGER* totalFree) {
  // A null or empty path asks about the root file system.
  std::string linuxPath = path && path[0] ? PhonePathToLinux(path) : std::string("/");
  // TARVEL_CARD_SIZES="FOLDER=TOTAL:FREE;..." sizes a listed card (its folder, '/' or '\\') in bytes.
  if (const char* sizes = getenv("TARVEL_CARD_SIZES"); sizes && path && IsStorageCardName(path)) {
    // Slashes are stripped from both ends, so that "\\Card\\" and "Card" name the same entry.
    std::u16string wanted(path);
    while (!wanted.empty() && (wanted[0] == u'\\' || wanted[0] == u'/')) wanted.erase(0, 1);
    while (!wanted.empty() && (wanted.back() == u'\\' || wanted.back() == u'/')) wanted.pop_back();
    std::string_view rest(sizes);
    while (!rest.empty()) {
      size_t end = rest.find(';');
      std::string entry(rest.substr(0, end));
      // The last entry has no ';' after it, so the whole remainder is consumed, which ends the
      // loop.
      rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
      size_t eq = entry.find('='), colon = entry.rfind(':');
      // An entry without '=' or without a ':' behind it is skipped, and the search goes on with
      // the next one.
      if (eq == std::string::npos || colon == std::string::npos || colon < eq) continue;
      std::u16string name;
      for (char c : entry.substr(0, eq)) name += c == '/' ? u'\\' : static_cast<char16_t>(static_cast<unsigned char>(c));
      while (!name.empty() && name[0] == u'\\') name.erase(0, 1);
      if (!files::EqualNoCase(name, wanted)) continue;
      // strtoull stops at the first character that is no digit: for "Card=1000:250" the total ends
      // at the colon as 1000, and the free size read behind the colon is 250.
      uint64_t totalBytes = strtoull(entry.c_str() + eq + 1, nullptr, 10);
      uint64_t freeBytes = strtoull(entry.c_str() + colon + 1, nullptr, 10);
      if (freeToCaller) freeToCaller->QuadPart = freeBytes;
      if (total) total->QuadPart = totalBytes;
      if (totalFree) totalFree->QuadPart = freeBytes;
      return TRUE;
    }
  }
  // Reached also when the variable lists no entry for this card: the figures then come from the
  // file system itself.
  struct statvfs vfs;
  if (statvfs(linuxPath.c_str(), &vfs) != 0) return FailWith(ErrorOfErrno(errno, linuxPath));
  // statvfs counts blocks in f_frsize units; f_bsize serves only where that is zero.
  uint64_t unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
  // f_bavail leaves out blocks reserved for privileged users, while f_bfree includes them, so the
  // two free figures can differ.
  if (freeToCaller) freeToCaller->QuadPart = unit * vfs.f_bavail;
  if (total) total->QuadPart = unit * vfs.f_blocks;
  if (totalFree) totalFree->QuadPart = unit * vfs.f_bfree;
  return TRUE;
}
