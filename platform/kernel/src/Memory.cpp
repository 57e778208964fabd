/*
 * Reports memory figures from the Linux proc files and maps the Local and Global heap functions
 * onto the C heap. The Global functions forward to the Local ones or treat the handle as the
 * pointer it is, so blocks from either family are interchangeable.
 */
#include "Memory.h"

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>

namespace {

// A value in kB from /proc/meminfo (or /proc/self/status), in bytes; 0 when missing.
SIZE_T ReadKb(const char* path, const char* field) {
  FILE* f = std::fopen(path, "re");
  if (!f) return 0;
  char line[256];
  size_t n = std::strlen(field);
  SIZE_T value = 0;
  while (std::fgets(line, sizeof line, f)) {
    // The colon check makes the whole field name match, not just its beginning. For "MemFree:
    // 2048 kB" strtoull skips the blanks, stops at the unit and yields 2048, which becomes 2097152
    // bytes.
    if (std::strncmp(line, field, n) == 0 && line[n] == ':') {
      value = static_cast<SIZE_T>(std::strtoull(line + n + 1, nullptr, 10)) * 1024;
      break;
    }
  }
  std::fclose(f);
  return value;
}

}  // namespace

void GlobalMemoryStatus(LPMEMORYSTATUS status) {
  if (!status) return;
  std::memset(status, 0, sizeof *status);
  status->dwLength = sizeof *status;
  status->dwTotalPhys = ReadKb("/proc/meminfo", "MemTotal");
  status->dwAvailPhys = ReadKb("/proc/meminfo", "MemAvailable");
  // Older kernels don't report MemAvailable; free memory is the nearest figure they have.
  if (!status->dwAvailPhys) status->dwAvailPhys = ReadKb("/proc/meminfo", "MemFree");
  status->dwTotalPageFile = ReadKb("/proc/meminfo", "SwapTotal");
  status->dwAvailPageFile = ReadKb("/proc/meminfo", "SwapFree");
  // Guards the division when the total couldn't be read. With 8 GB in total and 2 GB available the
  // load is 100 - 25 = 75.
  if (status->dwTotalPhys)
    status->dwMemoryLoad = static_cast<DWORD>(100 - (status->dwAvailPhys * 100) / status->dwTotalPhys);
  // The address space: the process's limit (else the 47-bit user space) less what it has mapped.
  SIZE_T total = SIZE_T(1) << 47;
  rlimit limit;
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) total = static_cast<SIZE_T>(limit.rlim_cur);
  SIZE_T used = ReadKb("/proc/self/status", "VmSize");
  status->dwTotalVirtual = total;
  status->dwAvailVirtual = used < total ? total - used : 0;
}

HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) {
  // A request for 0 bytes gets 1, so that null means failure and nothing else.
  void* p = (flags & LMEM_ZEROINIT) ? std::calloc(1, bytes ? bytes : 1) : std::malloc(bytes ? bytes : 1);
  if (!p) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return p;
}

HLOCAL LocalReAlloc(HLOCAL memory, SIZE_T bytes, UINT flags) {
  // Must be read before realloc, which may free the old block.
  SIZE_T old = memory ? malloc_usable_size(memory) : 0;
  void* p = std::realloc(memory, bytes ? bytes : 1);
  // After a failure the old block is still allocated and still belongs to the caller.
  if (!p) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if ((flags & LMEM_ZEROINIT) && bytes > old) std::memset(static_cast<char*>(p) + old, 0, bytes - old);
  return p;
}

HLOCAL LocalFree(HLOCAL memory) {
  std::free(memory);
  return nullptr;
}

SIZE_T LocalSize(HLOCAL memory) { return memory ? malloc_usable_size(memory) : 0; }
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) { return LocalAlloc(flags, bytes); }
HGLOBAL GlobalReAlloc(HGLOBAL memory, SIZE_T bytes, UINT flags) { return LocalReAlloc(memory, bytes, flags); }
HGLOBAL GlobalFree(HGLOBAL memory) { return LocalFree(memory); }
SIZE_T GlobalSize(HGLOBAL memory) { return LocalSize(memory); }
LPVOID GlobalLock(HGLOBAL memory) { return memory; }
BOOL GlobalUnlock(HGLOBAL) { return TRUE; }
