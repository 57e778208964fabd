// The class library's open and save file dialogs over the platform's (commdlg.h). The filter is written with
// bars: "Opml Files|*.opml||".
#pragma once

#include <string>

#include "CDialog.h"
#include "commdlg.h"

class CFileDialog : public CDialog {
  DECLARE_DYNAMIC(CFileDialog)

public:
  CFileDialog(BOOL openFileDialog, LPCTSTR defaultExtension = nullptr, LPCTSTR fileName = nullptr,
              DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR filter = nullptr, CWnd* parent = nullptr);
  ~CFileDialog() override;

  // IDOK with the chosen path, else IDCANCEL.
  INT_PTR DoModal() override;
  CString GetPathName() const;
  CString GetFileName() const;
  CString GetFileExt() const;

  OPENFILENAME m_ofn{};
  BOOL m_bOpenFileDialog;

private:
  std::u16string m_filter;  // the bars turned into terminators
  std::u16string m_defaultExtension;
  WCHAR m_fileName[MAX_PATH] = {0};
};
