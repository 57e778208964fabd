/*
 * Provides the Windows file mapping calls on top of mmap. CreateFileMapping checks the protection,
 * settles the size and wraps a duplicate descriptor in a MappingObject; MapViewOfFile maps a range
 * of it and records the view's start and length. UnmapViewOfFile and FlushViewOfFile get only an
 * address, so they depend on that record, which g_viewsLock guards.
 */
#include "FileMapping.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <mutex>

#include "FilesInternal.h"

namespace {

class MappingObject : public KernelObject {
public:
  MappingObject(int fd, uint64_t size, bool writable) : fd(fd), size(size), writable(writable) {}
  ~MappingObject() override { close(fd); }
  int fd;
  uint64_t size;
  bool writable;
};

std::mutex g_viewsLock;
std::map<uintptr_t, size_t>& Views() {
  // The map is never deleted, so views can still be released while static objects are being
  // destroyed.
  static auto* views = new std::map<uintptr_t, size_t>;
  return *views;
}

}  // namespace

HANDLE CreateFileForMapping(LPCWSTR path, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                            DWORD creation, DWORD flagsAndAttributes, HANDLE templateFile) {
  return CreateFile(path, access, shareMode, security, creation, flagsAndAttributes, templateFile);
}

HANDLE CreateFileMapping(HANDLE handle, LPSECURITY_ATTRIBUTES, DWORD protect, DWORD maximumSizeHigh,
                         DWORD maximumSizeLow, LPCWSTR) {
  files::FileObject* file = files::FileFromHandle(handle);
  if (!file) return nullptr;
  // The low byte holds the page protection; higher bits carry section flags, which are ignored
  // here.
  bool writable = (protect & 0xFF) == PAGE_READWRITE;
  if (!writable && (protect & 0xFF) != PAGE_READONLY && (protect & 0xFF) != PAGE_WRITECOPY) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (writable && !(file->Access() & GENERIC_WRITE)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  struct stat st;
  if (fstat(file->Fd(), &st) != 0) {
    SetLastError(files::ErrorOfErrno(errno));
    return nullptr;
  }
  uint64_t size = (static_cast<uint64_t>(maximumSizeHigh) << 32) | maximumSizeLow;
  // A requested size of 0 means the current file size; an empty file then has nothing to map and
  // is refused.
  if (size == 0) size = static_cast<uint64_t>(st.st_size);
  if (size == 0) {
    SetLastError(ERROR_FILE_INVALID);
    return nullptr;
  }
  // Touching mapped pages beyond the end of a file raises SIGBUS, so the file is first grown to
  // the mapping's size. A mapping without write access may not grow it.
  if (size > static_cast<uint64_t>(st.st_size)) {
    if (!writable) {
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
    if (ftruncate(file->Fd(), static_cast<off_t>(size)) != 0) {
      SetLastError(files::ErrorOfErrno(errno));
      return nullptr;
    }
  }
  // The mapping gets a descriptor of its own, so it keeps working after the caller closes the file
  // handle; the MappingObject closes it.
  int fd = fcntl(file->Fd(), F_DUPFD_CLOEXEC, 0);
  if (fd < 0) {
    SetLastError(files::ErrorOfErrno(errno));
    return nullptr;
  }
  SetLastError(ERROR_SUCCESS);
  return KernelObject::ToHandle(new MappingObject(fd, size, writable));
}

LPVOID MapViewOfFile(HANDLE handle, DWORD access, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes) {
  auto* mapping = KernelObjectCast<MappingObject>(handle);
  if (!mapping) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  bool write = access & FILE_MAP_WRITE;
  if (write && !mapping->writable) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  uint64_t offset = (static_cast<uint64_t>(offsetHigh) << 32) | offsetLow;
  // mmap needs a page-aligned offset. Testing offset against the size first keeps the subtraction
  // from wrapping: with 10000 bytes and offset 8192, 1808 remain, so a request for 2000 fails.
  if (offset % static_cast<uint64_t>(sysconf(_SC_PAGESIZE)) != 0 || offset >= mapping->size ||
      bytes > mapping->size - offset) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  size_t length = bytes ? bytes : static_cast<size_t>(mapping->size - offset);
  // A copy view is private: its writes stay in this process, so it needs no writable mapping. If
  // write access is asked for as well, the view is shared.
  bool copy = (access & FILE_MAP_COPY) && !write;
  void* view = mmap(nullptr, length, write || copy ? PROT_READ | PROT_WRITE : PROT_READ,
                    copy ? MAP_PRIVATE : MAP_SHARED, mapping->fd, static_cast<off_t>(offset));
  if (view == MAP_FAILED) {
    SetLastError(errno == ENOMEM ? ERROR_NOT_ENOUGH_MEMORY : files::ErrorOfErrno(errno));
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(g_viewsLock);
  Views()[reinterpret_cast<uintptr_t>(view)] = length;
  return view;
}

BOOL UnmapViewOfFile(LPCVOID address) {
  size_t length = 0;
  {
    std::lock_guard<std::mutex> lock(g_viewsLock);
    auto it = Views().find(reinterpret_cast<uintptr_t>(address));
    if (it == Views().end()) return files::FailWith(ERROR_INVALID_PARAMETER);
    length = it->second;
    // The entry goes before munmap. The other way round, another thread could map a new view at
    // the freed address and have its record erased here.
    Views().erase(it);
  }
  munmap(const_cast<void*>(address), length);
  return TRUE;
}

BOOL FlushViewOfFile(LPCVOID address, SIZE_T bytes) {
  size_t length = 0;
  {
    std::lock_guard<std::mutex> lock(g_viewsLock);
    // The address may lie inside a view, so the last view starting at or below it is looked up.
    // For a view at 0x10000 of length 0x3000, address 0x11800 finds it, and bytes of 0 means the
    // remaining 0x1800.
    auto it = Views().upper_bound(reinterpret_cast<uintptr_t>(address));
    if (it == Views().begin()) return files::FailWith(ERROR_INVALID_PARAMETER);
    --it;
    uintptr_t start = it->first, at = reinterpret_cast<uintptr_t>(address);
    if (at >= start + it->second) return files::FailWith(ERROR_INVALID_PARAMETER);
    length = bytes ? std::min<size_t>(bytes, start + it->second - at) : start + it->second - at;
  }
  long page = sysconf(_SC_PAGESIZE);
  uintptr_t at = reinterpret_cast<uintptr_t>(address);
  // msync needs a page-aligned start, so the range is extended downwards: with 4096-byte pages,
  // 0x11800 becomes 0x11000 and the length 0x1800 becomes 0x2000.
  uintptr_t aligned = at & ~static_cast<uintptr_t>(page - 1);
  if (msync(reinterpret_cast<void*>(aligned), length + (at - aligned), MS_SYNC) != 0)
    return files::FailWith(files::ErrorOfErrno(errno));
  return TRUE;
}
