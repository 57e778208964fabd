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
  // Keeps another file's lock until this handle is closed (a replacement moved in under this handle).
  void CarryLock(int fd);

  // The exclusive handle of this process on that file (with a reference), or nullptr.
  static FileObject* FindExclusive(dev_t dev, ino_t ino);

private:
  int m_fd;
  DWORD m_access;
  bool m_exclusive;
  dev_t m_dev;
  ino_t m_ino;
  std::vector<int> m_carried;
};

FileObject* FileFromHandle(HANDLE handle);  // sets ERROR_INVALID_HANDLE when it is none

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
