// The first-run page: a greeting, two short paragraphs and one way on; it always ends with OK.
#pragma once

#include <afx.h>

#include "CDialog.h"
#include "CFontStatic.h"
#include "CReadOnlyEdit.h"
#include "CStdCtrls.h"
#include "TouchToolBar.h"

#define IDD_WELCOME 143

class CWelcomeDlg : public CDialog {
public:
  explicit CWelcomeDlg(CWnd* parent);
  ~CWelcomeDlg() override;

  void DoDataExchange(CDataExchange* dx) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnInitDialog() override;
  void DrawPage(HDC target);

  HFONT m_hFont = nullptr;
  HFONT m_hBoldFont = nullptr;
  COLORREF m_crHighlight = 0;
  // Held by pointer because it belongs to the touch layout only; code that uses it has to allow
  // for null.
  TouchToolBar* m_pToolBar = nullptr;
  CButton m_btnContinue;
  CFontStatic m_stcTitle;
  CStatic m_stcBody;
  CReadOnlyEdit m_edtBody;
  HWND m_hMenuBar = nullptr;

protected:
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg void OnPaint();
  afx_msg void OnActivate(UINT state, CWnd* other, BOOL minimized);
  // Continue takes the dialog's own OK path, so the page ends the same way however it is
  // confirmed.
  afx_msg void OnContinue() { OnOK(); }
  DECLARE_MESSAGE_MAP()

private:
  void DrawBar();
  // Scales a bar of 40 pixels at 96 dpi: 192 dpi gives 80. Multiplying before dividing keeps the
  // integer result from collapsing to a multiple of 40.
  int BarHeight() const { return m_dpiY * 40 / 96; }

  int m_dpiX = 96;
  int m_dpiY = 96;
  bool m_bBarPressed = false;
  int m_nBarCommand = -1;
};
