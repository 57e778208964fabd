/*
 * Lays one edit box over list cells and writes its text back when editing ends. BeginEdit creates,
 * fills and focuses the box and records its cell in m_nCell. The box reports Enter, Escape and
 * focus loss by posting WM_EDIT_DONE to the list, where OnEditDone stores the text and hides the
 * box. Tab is handled by the list itself, which stores the current cell and reopens the box on the
 * next one.
 */
#include "CEditListCtrl.h"

BEGIN_MESSAGE_MAP(CListCtrlEdit, CEdit)
  ON_WM_SETFOCUS()
  ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

CListCtrlEdit::~CListCtrlEdit() = default;

BOOL CListCtrlEdit::PreTranslateMessage(MSG* message) {
  if (message->message == WM_KEYDOWN) {
    if (message->wParam == VK_RETURN) {
      m_bCommit = 1;
      ::PostMessage(::GetParent(m_hWnd), WM_EDIT_DONE, 1, 0);
    } else if (message->wParam == VK_ESCAPE) {
      // Hiding the box after Escape takes its focus away, which posts a second WM_EDIT_DONE; the
      // cleared flag makes that one a cancel too.
      m_bCommit = 0;
      ::PostMessage(::GetParent(m_hWnd), WM_EDIT_DONE, 0, 0);
    }
  }
  return CEdit::PreTranslateMessage(message);
}

void CListCtrlEdit::OnSetFocus(CWnd*) {
  Default();
  m_bCommit = 1;
}

void CListCtrlEdit::OnKillFocus(CWnd*) {
  Default();
  ::PostMessage(::GetParent(m_hWnd), WM_EDIT_DONE, static_cast<WPARAM>(m_bCommit), 0);
}

BEGIN_MESSAGE_MAP(CEditListCtrl, CListCtrl)
  ON_WM_LBUTTONDBLCLK()
  ON_MESSAGE(WM_EDIT_DONE, &CEditListCtrl::OnEditDone)
END_MESSAGE_MAP()

CEditListCtrl::CEditListCtrl() = default;
CEditListCtrl::~CEditListCtrl() = default;

void CEditListCtrl::BeginEdit(int show, int row, int subItem, int left, int top, int right, int bottom) {
  if (!m_edit.m_hWnd) {
    m_edit.Create(WS_CHILD | WS_BORDER | ES_WANTRETURN | ES_AUTOHSCROLL, CRect(0, 0, 0, 0), this, 1);
    m_edit.ShowWindow(SW_HIDE);
  }
  if (show != 1) {
    m_edit.ShowWindow(SW_HIDE);
    return;
  }
  CString text = GetItemText(row, subItem);
  m_edit.MoveWindow(left, top, right - left, bottom - top, TRUE);
  m_edit.ShowWindow(SW_SHOW);
  m_edit.SetWindowText(text);
  m_edit.SetFocus();
  m_edit.SendMessage(EM_SETSEL, 0, 0xFFFF);
  m_edit.SendMessage(EM_SCROLLCARET);
  // Row 3, sub-item 2 is stored as 0x00030002, so both parts must fit in 16 bits.
  m_edit.m_nCell = static_cast<DWORD>(row) << 16 | (static_cast<DWORD>(subItem) & 0xFFFF);
}

void CEditListCtrl::BeginEditItem(int row) {
  CRect label;
  GetSubItemRect(row, 0, LVIR_LABEL, label);
  BeginEdit(1, row, 0, label.left, label.top, label.right, label.bottom);
}

void CEditListCtrl::OnLButtonDblClk(UINT, CPoint) {}

LRESULT CEditListCtrl::OnEditDone(WPARAM commit, LPARAM keepShown) {
  // Enter leads to two messages, its own and one from the focus loss when the box is hidden. The
  // second finds the box invisible and writes nothing.
  if (commit == 1 && m_edit.m_hWnd && (m_edit.GetStyle() & WS_VISIBLE)) {
    CString text;
    m_edit.GetWindowText(text);
    SetItemText(static_cast<int>(m_edit.m_nCell >> 16), static_cast<int>(m_edit.m_nCell & 0xFFFF), text);
    ::PostMessage(::GetParent(m_hWnd), WM_EDIT_DONE, 0, 0);
  }
  if (keepShown == 0 && m_edit.m_hWnd) m_edit.ShowWindow(SW_HIDE);
  return 0;
}

BOOL CEditListCtrl::PreTranslateMessage(MSG* message) {
  if (message->message != WM_KEYDOWN || message->wParam != VK_TAB || !m_edit.m_hWnd ||
      !(m_edit.GetStyle() & WS_VISIBLE))
    return CListCtrl::PreTranslateMessage(message);
  // Storing with keepShown 1 leaves the box visible, so it keeps the focus while it moves to the
  // next cell.
  OnEditDone(1, 1);
  int row = static_cast<int>(m_edit.m_nCell >> 16), column = static_cast<int>(m_edit.m_nCell & 0xFFFF);
  int rows = GetItemCount();
  CHeaderCtrl* header = GetHeaderCtrl();
  if (header && header->m_hWnd) {
    int columns = header->GetItemCount();
    // With 3 columns and 5 rows, Tab from row 4, column 2 wraps to row 0, column 0, and Shift+Tab
    // goes back the same way.
    if (GetKeyState(VK_CONTROL) < 0) {
      row = row + 1 >= rows ? 0 : row + 1;
    } else if (GetKeyState(VK_SHIFT) < 0) {
      if (--column < 0) {
        column = columns - 1;
        if (--row < 0) row = rows - 1;
      }
    } else if (++column >= columns) {
      column = 0;
      row = row >= rows - 1 ? 0 : row + 1;
    }
    if (row > rows - 1) row = rows - 1;
    if (row < 0) row = 0;
  }
  CRect label;
  GetSubItemRect(row, column, LVIR_LABEL, label);
  BeginEdit(1, row, column, label.left, label.top, label.right, label.bottom);
  for (int i = GetNextItem(-1, LVNI_SELECTED); i >= 0; i = GetNextItem(i, LVNI_SELECTED)) SetItemState(i, 0, LVIS_SELECTED);
  SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
  return TRUE;
}
