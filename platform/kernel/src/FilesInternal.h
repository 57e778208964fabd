// Shared pieces of the file layer: the file object behind a file handle, error and time conversions.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>
#include <vector>

#include "Files.h"
#include "KernelObject.h"

namespace files {

class FileObject : public KernelObject {
public:
  FileObject(int fd, DWORD access, bool exclusive, const struct stat& st);
  ~FileObject() override;

  int Fd() const { return m_fd; }
  DWORD Access() const { return m_access; }
  bool Exclusive() const { return m_exclusive; }
  // Keeps the lock of the file fd holds until this handle is closed: a replacement moved in under this handle in
  // place of `replaced`, a file this handle held before (whose own carried lock is given up).
  void CarryLock(int fd, const struct stat& replaced);

  // The exclusive handle of this process on that file, its own or carried (with a reference), or nullptr.
  static FileObject* FindExclusive(dev_t dev, ino_t ino);

private:
  struct Held {
    int fd;  // -1 for the handle's own file
    dev_t dev;
    ino_t ino;
  };

  int m_fd;
  DWORD m_access;
  bool m_exclusive;
  pid_t m_process;  // a child made by fork sees the table but holds none of it
  std::vector<Held> m_held;  // the own file first, then the carried ones
};

FileObject* FileFromHandle(HANDLE handle);  // sets ERROR_INVALID_HANDLE when it is none

// open(2) of path with its lock taken: exclusive, else shared. The lock is taken before anything is changed and
// the path checked to still name the file locked (one replaced by rename meanwhile is opened again). created
// tells whether this open made the file. -1 and *error on failure; a lock held elsewhere is
// ERROR_SHARING_VIOLATION, an existing file with O_EXCL ERROR_FILE_EXISTS.
int OpenLocked(const std::string& path, int flags, mode_t mode, bool exclusive, bool* created, DWORD* error);

// A folder search: the names found, returned one by one.
class FindObject : public KernelObject {
public:
  std::string folder;              // Linux folder of the names; unused for cards
  std::vector<std::string> names;  // in the order returned
  size_t next = 0;
  bool cards = false;              // names are Linux card folders
  bool Next(WIN32_FIND_DATA* data);
};  // sets ERROR_INVALID_HANDLE when it is none

// The error of a failed call on linuxPath: ENOENT tells a missing file from a missing folder.
DWORD ErrorOfErrno(int error, const std::string& linuxPath = std::string());
BOOL FailWith(DWORD error);

void ToFileTime(const struct timespec& time, FILETIME* out);
struct timespec FromFileTime(const FILETIME& time);
DWORD AttributesOf(const struct stat& st);  // lstat's figures: a link is a plain entry
void FillFindData(const struct stat& st, std::u16string_view name, WIN32_FIND_DATA* data);

// Wildcards "*" and "?" without regard to case; "x.*" matches "x" as well.
bool MatchesPattern(std::u16string_view pattern, std::u16string_view name);
bool EqualNoCase(std::u16string_view a, std::u16string_view b);
// The order of find results: without regard to case, then by code unit.
bool NameLess(std::u16string_view a, std::u16string_view b);

std::string ParentOf(const std::string& linuxPath);

}  // namespace files
