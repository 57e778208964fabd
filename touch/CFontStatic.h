// A label that paints its own text: its font, colours, alignment and an optional gradient background.
#pragma once

#include <afxwin.h>

class CFontStatic : public CStatic {
public:
  CFontStatic();
  ~CFontStatic() override;

  // 1 bold, 2 italic, 3 underline, 4 strike-out, 5 antialiased; any other value clears them and the alignment.
  void SetStyle(int style);
  void SetHeight(int pixels);

  BYTE m_bBold = 1;
  BYTE m_bItalic = 0;
  BYTE m_bUnderline = 0;
  BYTE m_bStrikeOut = 0;
  BYTE m_bAntialias = 0;
  BYTE m_bUseBkColor = 1;
  BYTE m_bGradient = 0;
  BYTE m_bCenter = 0;
  BYTE m_bLeft = 1;
  BYTE m_bRight = 0;
  CString m_strFace;
  COLORREF m_crText;
  COLORREF m_crBack;
  int m_nHeight;

protected:
  void PreSubclassWindow() override;
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()
};

// The label's default font height: 12 points at the screen's resolution (13 on Chinese, Japanese and Korean
// systems), rounded half up.
int DefaultLabelHeight();
