// An edit box that raises the input panel when it gets the focus and forces it down when it loses it.
#pragma once

#include <afxwin.h>

class CSipEdit : public CEdit {
  DECLARE_DYNCREATE(CSipEdit)

public:
  ~CSipEdit() override;

protected:
  afx_msg void OnSetFocus(CWnd* oldWindow);
  afx_msg void OnKillFocus(CWnd* newWindow);
  DECLARE_MESSAGE_MAP()
};
