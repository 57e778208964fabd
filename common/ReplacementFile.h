// The new contents of a file, written under a temporary name of its own beside it and then renamed over it.
//
// The temporary ("<name>.<unique>.tmp") is made new and held exclusively from its creation to the rename, so no
// other writer, in this process or another, can open, truncate or remove it. Temporaries of the same file that
// nobody holds are left from killed saves; Create removes them (and the fixed "<name>.tmp" of older saves) first.
#pragma once

#include <afx.h>

#include <cstddef>

class ReplacementFile {
public:
  explicit ReplacementFile(const WCHAR* path);
  ~ReplacementFile();  // removes the temporary unless Commit succeeded
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  bool Create();
  bool Write(const void* data, size_t size);
  // Flushes the temporary to disk and renames it over the file (made durable), still holding it; then closes it.
  bool Commit();
  // The cause of the first failure (ERROR_SUCCESS while none).
  DWORD Error() const { return m_error; }
  CString TemporaryPath() const { return m_temporary; }

  // Removes the temporaries of path that no writer holds; the number removed.
  static int RemoveStale(const WCHAR* path);

private:
  bool Fail();
  void Discard();

  CString m_path;
  CString m_temporary;
  HANDLE m_file;
  DWORD m_error;
};
