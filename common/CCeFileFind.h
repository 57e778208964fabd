// Folder search over FindFirstFile/FindNextFile. A symbolic link is reported as a plain entry and never followed.
//
// It derives from the class library's object root for the object model only (it makes no window).
//
// Loop of every user: result = FindFile(pattern); while (result) { result = FindNextFile(); use the current entry; }
#pragma once

#include <afx.h>

#include <memory>

class CCeFileFind : public CObject {
public:
  CCeFileFind();
  ~CCeFileFind() override;

  // Nonzero when a further entry was found; 0 when the entry just made current is the last one.
  virtual int FindNextFile();
  // Ends the previous search and starts one; null searches "\*.*". 1 when something matches.
  virtual int FindFile(const WCHAR* pattern);
  // Times of the current entry as stored (UTC); 0 without a current entry or for a null pointer.
  virtual int GetCreationTime(FILETIME* time) const;
  virtual int GetLastAccessTime(FILETIME* time) const;
  virtual int GetLastWriteTime(FILETIME* time) const;
  // The same times in local time as the class library's time object; a failed conversion throws
  // CInvalidArgException.
  virtual int GetCreationTime(CTime& time) const;
  virtual int GetLastAccessTime(CTime& time) const;
  virtual int GetLastWriteTime(CTime& time) const;
  // 1 when the current entry's attributes share a bit with the mask.
  virtual int MatchesMask(DWORD mask) const;
  virtual int IsDots() const;

  CString GetFileName() const;
  // 1 when the attributes are exactly FILE_ATTRIBUTE_DIRECTORY.
  int IsDirectory() const;

  // Frees the entries and closes the search.
  void Close();
  // Each compares the whole attribute word with one value.
  int IsArchived() const;
  int IsCompressed() const;
  int IsHidden() const;
  int IsNormal() const;
  int IsReadOnly() const;
  int IsSystem() const;
  int IsTemporary() const;
  // Low 32 bits of the current entry's size.
  unsigned GetLength() const;
  // The folder part of the pattern while an entry is current.
  CString GetRoot() const;
  // Root, a backslash unless the root ends in one (or is empty), and the file name.
  CString GetFilePath() const;
  // Attributes of the current entry, 0 without one.
  DWORD GetAttributes() const;

private:
  struct Entry;
  CString m_root;
  HANDLE m_findHandle = nullptr;
  std::unique_ptr<Entry> m_current;
  std::unique_ptr<Entry> m_next;
};
