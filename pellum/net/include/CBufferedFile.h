// A fixed-size buffer in front of a file handle: writes reach the file in whole buffers, reads are refilled.
#pragma once

#include <windows.h>

class CBufferedFile {
public:
  explicit CBufferedFile(int bufferSize);
  virtual ~CBufferedFile();
  CBufferedFile(const CBufferedFile&) = delete;
  CBufferedFile& operator=(const CBufferedFile&) = delete;

  virtual BOOL Open(LPCWSTR path, DWORD access, DWORD shareMode, DWORD creation, DWORD flagsAndAttributes);
  // FALSE at the end of the file or on a read error; count is what was copied either way.
  virtual BOOL Read(void* destination, DWORD length, DWORD* count);
  virtual BOOL Write(const void* source, DWORD length, DWORD* count);
  // Writes what waits; when that fails the file stays open with the bytes kept.
  virtual BOOL Close();
  // method 0 from the start, 1 from the current position, 2 back from the end.
  virtual DWORD Seek(LONG distance, DWORD method);

  void Lock();
  void Unlock();
  BOOL Reset();
  BOOL IsOpen() const { return m_file != INVALID_HANDLE_VALUE; }

private:
  BOOL IsWriteMode() const { return (m_access & GENERIC_WRITE) != 0; }
  BOOL WriteBuffered(DWORD bytes);

  HANDLE m_file;
  BYTE* m_buffer;
  int m_bufferSize;
  int m_cursor;
  int m_valid;
  DWORD m_windowStart;
  DWORD m_access;
  CRITICAL_SECTION m_lock;
};
