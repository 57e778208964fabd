/*
 * Puts one buffer between a Windows file handle and its callers. m_windowStart is the file offset
 * of the buffer's first byte and m_cursor the place within it, so their sum is the logical
 * position. When reading, m_valid bytes are held; when writing, the bytes before m_cursor still
 * wait for the file and go out when the buffer fills, on Seek, on Close or in the destructor.
 * Read, Write and Seek take no lock themselves, so threads sharing an object must bracket their
 * calls with Lock and Unlock.
 */
#include "CBufferedFile.h"

#include <cstring>

// A size of zero or less becomes 1: with an empty buffer Write would take nothing per pass and
// never finish.
CBufferedFile::CBufferedFile(int bufferSize)
    : m_file(INVALID_HANDLE_VALUE),
      m_buffer(new BYTE[bufferSize > 0 ? bufferSize : 1]),
      m_bufferSize(bufferSize > 0 ? bufferSize : 1),
      m_cursor(0),
      m_valid(0),
      m_windowStart(0),
      m_access(0) {
  InitializeCriticalSection(&m_lock);
}

CBufferedFile::~CBufferedFile() {
  if (IsOpen()) {
    // The result is lost here; a caller that must know whether the last bytes were stored calls
    // Close first.
    if (IsWriteMode() && m_cursor > 0) WriteBuffered(static_cast<DWORD>(m_cursor));
    CloseHandle(m_file);
  }
  DeleteCriticalSection(&m_lock);
  delete[] m_buffer;
}

BOOL CBufferedFile::Open(LPCWSTR path, DWORD access, DWORD shareMode, DWORD creation, DWORD flagsAndAttributes) {
  HANDLE file = CreateFileW(path, access, shareMode, nullptr, creation, flagsAndAttributes, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    m_file = INVALID_HANDLE_VALUE;
    return FALSE;
  }
  m_file = file;
  m_access = access;
  m_cursor = 0;
  m_valid = 0;
  m_windowStart = 0;
  return TRUE;
}

BOOL CBufferedFile::WriteBuffered(DWORD bytes) {
  DWORD written = 0;
  if (!WriteFile(m_file, m_buffer, bytes, &written, nullptr)) return FALSE;
  if (written != bytes) {
    // WriteFile itself succeeded and may have left no error code; a short write then counts as a
    // full disk.
    if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_DISK_FULL);
    return FALSE;
  }
  return TRUE;
}

BOOL CBufferedFile::Read(void* destination, DWORD length, DWORD* count) {
  BYTE* out = static_cast<BYTE*>(destination);
  DWORD copied = 0;
  BOOL result = TRUE;
  while (copied < length) {
    DWORD wanted = length - copied;
    DWORD held = static_cast<DWORD>(m_valid - m_cursor);
    if (wanted <= held) {
      std::memcpy(out + copied, m_buffer + m_cursor, wanted);
      m_cursor += static_cast<int>(wanted);
      copied += wanted;
      break;
    }
    if (held > 0) {
      std::memcpy(out + copied, m_buffer + m_cursor, held);
      m_cursor += static_cast<int>(held);
      copied += held;
      continue;
    }
    // The offset has to be taken before ReadFile moves the file pointer past the new bytes.
    m_windowStart = SetFilePointer(m_file, 0, nullptr, FILE_CURRENT);
    DWORD read = 0;
    BOOL ok = ReadFile(m_file, m_buffer, static_cast<DWORD>(m_bufferSize), &read, nullptr);
    m_valid = static_cast<int>(read);
    m_cursor = 0;
    // Reaching the end of the file before length bytes is FALSE too; count tells how many were
    // delivered.
    if (!ok || read == 0) {
      result = FALSE;
      break;
    }
  }
  if (count) *count = copied;
  return result;
}

BOOL CBufferedFile::Write(const void* source, DWORD length, DWORD* count) {
  const BYTE* in = static_cast<const BYTE*>(source);
  DWORD taken = 0;
  BOOL result = TRUE;
  while (taken < length) {
    DWORD left = length - taken;
    // With a buffer of 8 holding 6, a write of 5 adds 2, sends all 8 to the file and keeps 3. An
    // exact fit is sent at once, so the buffer is never left full.
    if (static_cast<DWORD>(m_cursor) + left < static_cast<DWORD>(m_bufferSize)) {
      std::memcpy(m_buffer + m_cursor, in + taken, left);
      m_cursor += static_cast<int>(left);
      taken += left;
      break;
    }
    DWORD fill = static_cast<DWORD>(m_bufferSize - m_cursor);
    std::memcpy(m_buffer + m_cursor, in + taken, fill);
    taken += fill;
    // Cleared before the write, so that Close or the destructor does not send a failed block
    // again.
    m_cursor = 0;
    if (!WriteBuffered(static_cast<DWORD>(m_bufferSize))) {
      result = FALSE;
      break;
    }
    // The buffer's first byte now belongs where the file stands.
    m_windowStart = SetFilePointer(m_file, 0, nullptr, FILE_CURRENT);
  }
  if (count) *count = taken;
  return result;
}

BOOL CBufferedFile::Close() {
  if (!IsOpen()) return FALSE;
  if (IsWriteMode() && m_cursor > 0) {
    if (!WriteBuffered(static_cast<DWORD>(m_cursor))) return FALSE;
    m_cursor = 0;
  }
  BOOL result = CloseHandle(m_file);
  m_file = INVALID_HANDLE_VALUE;
  return result;
}

DWORD CBufferedFile::Seek(LONG distance, DWORD method) {
  DWORD target;
  switch (method) {
    case 0:
      target = static_cast<DWORD>(distance);
      break;
    case 1:
      target = m_windowStart + static_cast<DWORD>(m_cursor) + static_cast<DWORD>(distance);
      break;
    case 2:
      // From the end, distance counts backwards: 10 in a file of 100 bytes gives 90.
      target = GetFileSize(m_file, nullptr) - static_cast<DWORD>(distance);
      break;
    default:
      target = 0;
      break;
  }
  if (IsWriteMode()) {
    if (m_cursor > 0) WriteBuffered(static_cast<DWORD>(m_cursor));
    m_cursor = 0;
  } else if (target >= m_windowStart && target < m_windowStart + static_cast<DWORD>(m_valid)) {
    // The target is already held: with m_windowStart 4096 and 100 valid bytes, 4150 just sets
    // m_cursor to 54.
    m_cursor = static_cast<int>(target - m_windowStart);
    return target;
  }
  m_cursor = 0;
  m_valid = 0;
  m_windowStart = target;
  SetFilePointer(m_file, static_cast<LONG>(target), nullptr, FILE_BEGIN);
  return target;
}

void CBufferedFile::Lock() { EnterCriticalSection(&m_lock); }

void CBufferedFile::Unlock() { LeaveCriticalSection(&m_lock); }

// Drops the buffered bytes, unwritten ones included, and leaves the file pointer where it stands.
BOOL CBufferedFile::Reset() {
  m_cursor = 0;
  m_valid = 0;
  return TRUE;
}
