/*
 * Opens a file that nobody else may hold at the same time, and reads, writes and cuts it through
 * the returned handle. OpenAndReadWhole chains the open and the full read and gives the handle
 * away only when both succeed; the caller then closes it. Reading leaves the position after the
 * last byte read, so a caller that rewrites earlier bytes has to seek first.
 */
#include "ExclusiveFile.h"

#include <algorithm>
#include <chrono>
#include <thread>

HANDLE OpenExclusive(const WCHAR* path, DWORD access, DWORD creation) {
  // Real time, not the platform clock: tests may hold that clock still while a user waits.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ExclusiveOpenWaitMs);
  for (;;) {
    HANDLE file = CreateFile(path, access, 0, nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) return file;
    DWORD error = GetLastError();
    // Only a sharing violation is waited for; a missing path, for instance, fails at once. The
    // deadline is checked after a try, so there is at least one.
    if (error != ERROR_SHARING_VIOLATION || std::chrono::steady_clock::now() >= deadline) {
      SetLastError(error);
      return INVALID_HANDLE_VALUE;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

bool SeekFile(HANDLE file, uint64_t position) {
  LONG high = static_cast<LONG>(position >> 32);
  // 0xFFFFFFFF is also a valid low half, as in position 0x1FFFFFFFF; the cleared error tells it
  // from a failure.
  SetLastError(NO_ERROR);
  DWORD low = SetFilePointer(file, static_cast<LONG>(position & 0xFFFFFFFFu), &high, FILE_BEGIN);
  return !(low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR);
}

bool ReadWholeFile(HANDLE file, ByteBuffer& out) {
  out.clear();
  DWORD high = 0;
  SetLastError(NO_ERROR);
  DWORD low = GetFileSize(file, &high);
  if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return false;
  uint64_t size = static_cast<uint64_t>(high) << 32 | low;
  if (size > 0x7FFFFFFFull) return false;
  if (!SeekFile(file, 0)) return false;
  out.resize(static_cast<size_t>(size));
  size_t done = 0;
  while (done < out.size()) {
    DWORD got = 0;
    // In one call: the loop only takes up a short read.
    DWORD want = static_cast<DWORD>(std::min<size_t>(out.size() - done, 0x7FFFFFFFu));
    if (!ReadFile(file, out.data() + done, want, &got, nullptr)) return false;
    if (got == 0) break;  // the file got shorter than its size said
    done += got;
  }
  out.resize(done);
  return true;
}

HANDLE OpenAndReadWhole(const WCHAR* path, DWORD access, DWORD creation, ByteBuffer& out) {
  out.clear();
  if (!path || !path[0]) return INVALID_HANDLE_VALUE;
  HANDLE file = OpenExclusive(path, access, creation);
  if (file == INVALID_HANDLE_VALUE) return file;
  if (!ReadWholeFile(file, out)) {
    CloseHandle(file);
    out.clear();
    return INVALID_HANDLE_VALUE;
  }
  return file;
}

bool WriteBytes(HANDLE file, const uint8_t* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    DWORD written = 0;
    DWORD want = static_cast<DWORD>(std::min<size_t>(size - done, 1u << 20));
    // Zero bytes written counts as failure, or the loop would never end.
    if (!WriteFile(file, data + done, want, &written, nullptr) || written == 0) return false;
    done += written;
  }
  return true;
}

// SetEndOfFile cuts at the current position, so the seek must come first.
bool TruncateFile(HANDLE file, uint64_t position) { return SeekFile(file, position) && SetEndOfFile(file); }
