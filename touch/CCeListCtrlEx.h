// The owner-drawn single-column list of the classic dialogs: rows painted off screen with a picture, a title in
// one or two lines shortened with "...", a text at the right, further columns, a highlight for the focused row,
// an optional gradient, grey lines between two-line rows and a tap-and-hold menu. Titles edit in place.
#pragma once

#include "CEditListCtrl.h"

class CCeListCtrlEx : public CEditListCtrl {
public:
  CCeListCtrlEx();
  ~CCeListCtrlEx() override;

  int SetTwoLineMode(int on);
  void DrawItem(LPDRAWITEMSTRUCT item) override;
  void MeasureItem(LPMEASUREITEMSTRUCT item) override;

  void RedrawSelection();
  static int DrawTextFitted(HDC dc, const WCHAR* text, RECT* rect, UINT format, int reserve);
  // A picture file (any image the shell reads, or an icon file) stretched into the rectangle; 1 when drawn.
  static int DrawItemImage(HDC dc, const WCHAR* path, int left, int top, int right, int bottom);

  int m_bTwoLine = 0;
  int m_bGradient = 1;
  int m_nMenuId = 0;
  int m_nRowHeight = 0;

protected:
  void PreSubclassWindow() override;
  void SetColumnWidthToWindow();
  afx_msg void OnSetFocus(CWnd* oldWindow);
  afx_msg void OnKillFocus(CWnd* newWindow);
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg BOOL OnReflectedMinus50(NMHDR* header, LRESULT* result);
  afx_msg BOOL OnLabelEdit(NMHDR* header, LRESULT* result);
  afx_msg LRESULT OnSetFont(WPARAM wParam, LPARAM lParam);
  afx_msg void OnPaint();
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  DECLARE_MESSAGE_MAP()
};
