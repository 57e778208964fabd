/*
 * Edits one text value in a box that fills the window, masked for passwords, and hands the result
 * back in m_strText. OnInitDialog labels the soft keys, fills the box and shows the plain or the
 * masked one. OnOK and OnCancel both copy the box into m_strText, so a caller has to check
 * DoModal's result before using the text.
 */
#include "CEditorDlg.h"

#include "ScreenWindows.h"
#include "Translation.h"
#include "aygshell.h"

// If the platform type can't be read, the touch layout is assumed.
bool IsTouchLayout() {
  WCHAR type[64] = {};
  if (!SystemParametersInfo(SPI_GETPLATFORMTYPE, sizeof(type), type, 0)) return true;
  return CString(type).CompareNoCase(u"PocketPC") == 0;
}

CString ProgramCaption() { return IsTouchLayout() ? CString(u"Tarvel Touch") : CString(u"Tarvel"); }

BEGIN_MESSAGE_MAP(CEditorDlg, CDialog)
  ON_WM_SIZE()
  ON_COMMAND(ID_EDITOR_CANCEL, &CEditorDlg::OnLeftKey)
  ON_COMMAND(ID_EDITOR_SAVE, &CEditorDlg::OnRightKey)
  ON_EN_SETFOCUS(IDC_EDITOR_TEXT, &CEditorDlg::OnTextFocus)
END_MESSAGE_MAP()

CEditorDlg::CEditorDlg(BOOL password, const CString& text, CWnd* parent)
    : CDialog(IDD_EDITOR, parent), m_strText(text), m_bPassword(password ? 1 : 0) {}

void CEditorDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_EDITOR_TEXT, m_editText);
  DDX_Control(dx, IDC_EDITOR_PASSWORD, m_editPassword);
}

BOOL CEditorDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(ProgramCaption());
  // A SIPPREF child makes the shell raise and lower the input panel as edit boxes gain and lose
  // focus. Password entry goes without it.
  if (!m_bPassword) ::CreateWindowEx(0, WC_SIPPREF, u"", WS_CHILD, 0, 0, 0, 0, m_hWnd, nullptr, nullptr, nullptr);

  SHMENUBARINFO bar{};
  bar.cbSize = SHMENUBARINFO_SIZE;
  bar.hwndParent = m_hWnd;
  bar.dwFlags = SHCMBF_HMENU;
  bar.nToolBarId = IDR_EDITOR_BAR;
  bar.hInstRes = AfxGetResourceHandle();
  if (!SHCreateMenuBar(&bar)) return TRUE;
  HWND found = SHFindMenuBar(m_hWnd);
  if (!found && GetParent()) found = SHFindMenuBar(GetParent()->m_hWnd);
  if (found) {
    SetSoftKeyText(found, ID_EDITOR_CANCEL, Translate(u"Cancel"));
    SetSoftKeyText(found, ID_EDITOR_SAVE, Translate(u"Save"));
    ::InvalidateRect(found, nullptr, TRUE);
  }

  CEdit& box = Box();
  box.SetWindowText(m_strText);
  // Both positions lie past the end of shorter text, so nothing is selected and the caret goes to
  // the end.
  box.SetSel(0xFFFF, 0xFFFF);
  box.SendMessage(EM_SCROLLCARET);
  box.SetFocus();
  if (m_bPassword) {
    m_editPassword.SetPasswordChar(u'*');
    m_editPassword.ShowWindow(SW_SHOW);
    m_editText.ShowWindow(SW_HIDE);
  } else {
    m_editPassword.ShowWindow(SW_HIDE);
    m_editText.ShowWindow(SW_SHOW);
  }
  return FALSE;  // the focus is set
}

BOOL CEditorDlg::PreTranslateMessage(MSG* message) {
  // Swallowed here, Enter can't reach the dialog's default handling, which would trigger OnOK.
  if (message->message == WM_KEYDOWN && message->wParam == VK_RETURN) return TRUE;
  return CDialog::PreTranslateMessage(message);
}

void CEditorDlg::OnOK() {
  Box().GetWindowText(m_strText);
  CDialog::OnOK();
}

void CEditorDlg::OnCancel() {
  Box().GetWindowText(m_strText);
  CDialog::OnCancel();
}

void CEditorDlg::OnSize(UINT type, int cx, int cy) {
  CDialog::OnSize(type, cx, cy);
  SetWindowText(ProgramCaption());
  // WM_SIZE can arrive before DoDataExchange has attached the boxes.
  if (m_editText.m_hWnd) m_editText.MoveWindow(0, 0, cx, cy, TRUE);
  if (m_editPassword.m_hWnd) m_editPassword.MoveWindow(0, 0, cx, cy, TRUE);
}
