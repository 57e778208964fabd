// The full-screen editor of one text value of the wizard's input page (touch layout): plain text or a password.
#pragma once

#include <afxwin.h>

#define IDD_EDITOR 243
#define IDR_EDITOR_BAR 173
#define IDC_EDITOR_TEXT 1054
#define IDC_EDITOR_PASSWORD 1055
#define ID_EDITOR_CANCEL 32799
#define ID_EDITOR_SAVE 32800

class CEditorDlg : public CDialog {
public:
  CEditorDlg(BOOL password, const CString& text, CWnd* parent);
  // The edited text; read it only after IDOK.
  CString GetText() const { return m_strText; }

  CString m_strText;
  int m_bPassword;
  CEdit m_editText;
  CEdit m_editPassword;

protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL PreTranslateMessage(MSG* message) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnLeftKey() { OnCancel(); }
  afx_msg void OnRightKey() { OnOK(); }
  afx_msg void OnTextFocus() {}
  DECLARE_MESSAGE_MAP()

private:
  CEdit& Box() { return m_bPassword ? m_editPassword : m_editText; }
};

// Touch layout (platform type "PocketPC") or soft keys.
bool IsTouchLayout();
// "Tarvel Touch" in the touch layout, "Tarvel" otherwise.
CString ProgramCaption();
