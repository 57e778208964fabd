// A list control whose cells can be edited in place: an edit box laid over the cell. Enter, Escape or a tap
// elsewhere end the edit; Tab moves it to the next cell (Shift: the previous one, Ctrl: the next row). The
// list writes the accepted text and tells its parent with WM_EDIT_DONE (0, 0).
#pragma once

#include <afxcmn.h>
#include <afxwin.h>

#define WM_EDIT_DONE 0x2340

class CListCtrlEdit : public CEdit {
public:
  ~CListCtrlEdit() override;
  BOOL PreTranslateMessage(MSG* message) override;

  DWORD m_nCell = 0;  // row << 16 | sub-item
  int m_bCommit = 0;  // the focus loss commits

protected:
  afx_msg void OnSetFocus(CWnd* oldWindow);
  afx_msg void OnKillFocus(CWnd* newWindow);
  DECLARE_MESSAGE_MAP()
};

class CEditListCtrl : public CListCtrl {
public:
  CEditListCtrl();
  ~CEditListCtrl() override;

  // show 1: the edit box over (left, top, right, bottom) with the cell's text, all of it selected; else hidden.
  void BeginEdit(int show, int row, int subItem, int left, int top, int right, int bottom);
  // Edits the row's title (sub-item 0) in its label rectangle.
  void BeginEditItem(int row);
  BOOL PreTranslateMessage(MSG* message) override;

  int m_bEditAllowed = 1;
  CListCtrlEdit m_edit;

protected:
  afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
  afx_msg LRESULT OnEditDone(WPARAM commit, LPARAM keepShown);
  DECLARE_MESSAGE_MAP()
};
