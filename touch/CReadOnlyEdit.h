// An edit box with its own text and background colours that shows no caret when it has the focus.
#pragma once

#include <afxwin.h>

class CReadOnlyEdit : public CEdit {
public:
  CReadOnlyEdit();
  ~CReadOnlyEdit() override;

  void SetBkColor(COLORREF color);
  void SetTextColor(COLORREF color);

  COLORREF m_crText = 0;
  COLORREF m_crBack;  // the window colour until SetBkColor
  CBrush m_brBack;    // none until SetBkColor

protected:
  afx_msg HBRUSH CtlColor(CDC* dc, UINT kind);
  afx_msg void OnSetFocus(CWnd* oldWindow);
  DECLARE_MESSAGE_MAP()
};
