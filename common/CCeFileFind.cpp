/*
 * Walks a folder one entry ahead of its caller: FindFile fetches the first match into m_next, and
 * each FindNextFile makes that the current entry while it fetches the one after. The getters read
 * m_current alone, so they give empty or zero results until the first FindNextFile. The search
 * handle lives until Close, which a new FindFile and the destructor both run.
 */
#include "CCeFileFind.h"

struct CCeFileFind::Entry {
  WIN32_FIND_DATA data{};
};

CCeFileFind::CCeFileFind() = default;

CCeFileFind::~CCeFileFind() { Close(); }

void CCeFileFind::Close() {
  m_current.reset();
  m_next.reset();
  // Null means no search was begun and INVALID_HANDLE_VALUE one that matched nothing; neither may
  // go to FindClose.
  if (m_findHandle && m_findHandle != INVALID_HANDLE_VALUE) FindClose(m_findHandle);
  m_findHandle = nullptr;
}

int CCeFileFind::FindFile(const WCHAR* pattern) {
  Close();
  CString search(pattern ? pattern : u"\\*.*");
  int slash = search.ReverseFind(u'\\');
  // The root is what stands before the last backslash: "\Data\*.txt" gives "\Data", "\*.*" gives
  // "\" and "*.txt" gives an empty root.
  if (slash < 0)
    m_root.Empty();
  else if (slash == 0)
    m_root = u"\\";
  else
    m_root = search.Left(slash);
  m_next = std::make_unique<Entry>();
  m_findHandle = FindFirstFile(search, &m_next->data);
  if (m_findHandle == INVALID_HANDLE_VALUE) {
    m_next.reset();
    return 0;
  }
  return 1;
}

int CCeFileFind::FindNextFile() {
  if (!m_next) return 0;
  // The first call needs a second entry, so that after the swap m_next has a buffer to fill.
  if (!m_current) m_current = std::make_unique<Entry>();
  // With matches A and B, the first call makes A current, fetches B and returns 1. The second
  // makes B current, finds nothing more and returns 0, though B is still to be used. The swap
  // reuses the old current entry as the next buffer, so a search needs no more than two.
  m_current.swap(m_next);
  if (m_findHandle && m_findHandle != INVALID_HANDLE_VALUE && ::FindNextFile(m_findHandle, &m_next->data)) return 1;
  // An empty m_next marks the end: further calls return 0 at the top and leave the last entry
  // current.
  m_next.reset();
  return 0;
}

CString CCeFileFind::GetFileName() const { return m_current ? CString(m_current->data.cFileName) : CString(); }

DWORD CCeFileFind::GetAttributes() const { return m_current ? m_current->data.dwFileAttributes : 0; }

int CCeFileFind::IsDirectory() const { return m_current && GetAttributes() == FILE_ATTRIBUTE_DIRECTORY ? 1 : 0; }

int CCeFileFind::IsDots() const {
  if (!IsDirectory()) return 0;
  CString name = GetFileName();
  return name == u"." || name == u".." ? 1 : 0;
}

int CCeFileFind::MatchesMask(DWORD mask) const { return m_current && (GetAttributes() & mask) ? 1 : 0; }

int CCeFileFind::GetCreationTime(FILETIME* time) const {
  if (!m_current || !time) return 0;
  *time = m_current->data.ftCreationTime;
  return 1;
}

int CCeFileFind::GetLastAccessTime(FILETIME* time) const {
  if (!m_current || !time) return 0;
  *time = m_current->data.ftLastAccessTime;
  return 1;
}

int CCeFileFind::GetLastWriteTime(FILETIME* time) const {
  if (!m_current || !time) return 0;
  *time = m_current->data.ftLastWriteTime;
  return 1;
}

int CCeFileFind::GetCreationTime(CTime& time) const {
  if (!m_current) return 0;
  time = CTime(m_current->data.ftCreationTime);
  return 1;
}

int CCeFileFind::GetLastAccessTime(CTime& time) const {
  if (!m_current) return 0;
  time = CTime(m_current->data.ftLastAccessTime);
  return 1;
}

int CCeFileFind::GetLastWriteTime(CTime& time) const {
  if (!m_current) return 0;
  time = CTime(m_current->data.ftLastWriteTime);
  return 1;
}

int CCeFileFind::IsArchived() const { return m_current && GetAttributes() == FILE_ATTRIBUTE_ARCHIVE ? 1 : 0; }
int CCeFileFind::IsCompressed() const { return m_current && GetAttributes() == FILE_ATTRIBUTE_COMPRESSED ? 1 : 0; }
int CCeFileFind::IsHidden() const { return m_current && GetAttributes() == FILE_ATTRIBUTE_HIDDEN ? 1 : 0; }
int CCeFileFind::IsNormal() const { return m_current && GetAttributes() == FILE_ATTRIBUTE_NORMAL ? 1 : 0; }
int CCeFileFind::IsReadOnly() const { return m_current && GetAttributes() == FILE_ATTRIBUTE_READONLY ? 1 : 0; }
int CCeFileFind::IsSystem() const { return m_current && GetAttributes() == FILE_ATTRIBUTE_SYSTEM ? 1 : 0; }
int CCeFileFind::IsTemporary() const { return m_current && GetAttributes() == FILE_ATTRIBUTE_TEMPORARY ? 1 : 0; }

unsigned CCeFileFind::GetLength() const { return m_current ? m_current->data.nFileSizeLow : 0; }

CString CCeFileFind::GetRoot() const { return m_current ? m_root : CString(); }

CString CCeFileFind::GetFilePath() const {
  if (!m_current) return CString();
  if (m_root.IsEmpty()) return GetFileName();
  // The root folder already ends in a backslash: "\" and "a.txt" give "\a.txt", not "\\a.txt".
  if (m_root[m_root.GetLength() - 1] == u'\\') return m_root + GetFileName();
  return m_root + u"\\" + GetFileName();
}
