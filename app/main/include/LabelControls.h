// A label with a font of its own: height in pixels and weight.
#pragma once

#include "CStdCtrls.h"

class CFontLabel : public CStatic {
public:
  ~CFontLabel() override;
  void SetHeight(int pixels);
  // 1 bold, 0 normal.
  void SetStyle(int style);

private:
  void Apply();
  HFONT m_hFont = nullptr;
  int m_nHeight = 0;
  int m_nStyle = 0;
};

// A read-only edit box drawn in its own text and background colours.
class CColouredEdit : public CEdit {
public:
  ~CColouredEdit() override;
  void SetTextColor(COLORREF colour) { m_crText = colour; }
  void SetBkColor(COLORREF colour);
  afx_msg HBRUSH CtlColor(CDC* dc, UINT kind);

protected:
  DECLARE_MESSAGE_MAP()

private:
  COLORREF m_crText = RGB(0, 0, 0);
  COLORREF m_crBack = RGB(255, 255, 255);
  HBRUSH m_hBrush = nullptr;
};
