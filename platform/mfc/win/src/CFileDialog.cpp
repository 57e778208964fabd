/*
 * Shows the system's open or save dialog and gives out the chosen path and its parts. The
 * constructor fills m_ofn, DoModal adds the owner and runs the dialog, and the getters then read
 * the buffer and offsets it left.
 */
#include "CFileDialog.h"

#include "WideString.h"

IMPLEMENT_DYNAMIC(CFileDialog, CDialog)

CFileDialog::CFileDialog(BOOL openFileDialog, LPCTSTR defaultExtension, LPCTSTR fileName, DWORD flags,
                         LPCTSTR filter, CWnd* parent)
    : m_bOpenFileDialog(openFileDialog) {
  m_pParentWnd = parent;
  if (filter) {
    m_filter = filter;
    // "Text|*.txt" becomes "Text", 0, "*.txt", 0, and the string's own terminator gives the second
    // zero that ends the list.
    for (char16_t& c : m_filter)
      if (c == u'|') c = 0;
    m_filter.push_back(0);
  }
  if (defaultExtension) m_defaultExtension = defaultExtension;
  if (fileName) wcsncpy(m_fileName, fileName, MAX_PATH - 1);
  m_ofn.lStructSize = sizeof m_ofn;
  m_ofn.lpstrFile = m_fileName;
  m_ofn.nMaxFile = MAX_PATH;
  m_ofn.lpstrFilter = filter ? m_filter.c_str() : nullptr;
  m_ofn.lpstrDefExt = defaultExtension ? m_defaultExtension.c_str() : nullptr;
  m_ofn.Flags = flags | OFN_EXPLORER;
}

CFileDialog::~CFileDialog() = default;

INT_PTR CFileDialog::DoModal() {
  HWND owner = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
  if (!owner && AfxGetMainWnd()) owner = AfxGetMainWnd()->m_hWnd;
  m_ofn.hwndOwner = owner;
  BOOL chosen = m_bOpenFileDialog ? GetOpenFileName(&m_ofn) : GetSaveFileName(&m_ofn);
  // A cancelled dialog and a failed one both give IDCANCEL.
  return chosen ? IDOK : IDCANCEL;
}

CString CFileDialog::GetPathName() const { return CString(m_fileName); }

CString CFileDialog::GetFileName() const {
  return CString(m_ofn.nFileOffset < wcslen(m_fileName) ? m_fileName + m_ofn.nFileOffset : u"");
}

CString CFileDialog::GetFileExt() const {
  // For "\Docs\a.txt" the offset is 8, which gives "txt" without the dot; an offset of 0 means no
  // extension.
  return CString(m_ofn.nFileExtension && m_ofn.nFileExtension < wcslen(m_fileName) ? m_fileName + m_ofn.nFileExtension
                                                                                   : u"");
}
