/*
 * Provides a label with adjustable font height and weight and an edit control with its own
 * colours. Each owns its font or brush, replaces it on a change and deletes it at the end.
 */
#include "LabelControls.h"

CFontLabel::~CFontLabel() {
  if (m_hFont) DeleteObject(m_hFont);
}

void CFontLabel::SetHeight(int pixels) {
  m_nHeight = pixels;
  Apply();
}

void CFontLabel::SetStyle(int style) {
  m_nStyle = style;
  Apply();
}

void CFontLabel::Apply() {
  LOGFONT font{};
  GetObject(GetStockObject(SYSTEM_FONT), sizeof font, &font);
  if (m_nHeight) font.lfHeight = m_nHeight;
  font.lfWeight = m_nStyle == 1 ? FW_BOLD : FW_NORMAL;
  HFONT made = CreateFontIndirect(&font);
  // The window gets the new font before the old one is deleted, so it never holds a dead handle.
  if (m_hWnd) ::SendMessage(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(made), TRUE);
  if (m_hFont) DeleteObject(m_hFont);
  m_hFont = made;
}

BEGIN_MESSAGE_MAP(CColouredEdit, CEdit)
  ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

CColouredEdit::~CColouredEdit() {
  if (m_hBrush) DeleteObject(m_hBrush);
}

void CColouredEdit::SetBkColor(COLORREF colour) {
  m_crBack = colour;
  if (m_hBrush) DeleteObject(m_hBrush);
  m_hBrush = CreateSolidBrush(colour);
  if (m_hWnd) Invalidate();
}

HBRUSH CColouredEdit::CtlColor(CDC* dc, UINT kind) {
  // Windows paints with the returned brush after this call, so it is kept in a member.
  if (!m_hBrush) m_hBrush = CreateSolidBrush(m_crBack);
  ::SetTextColor(dc->GetSafeHdc(), m_crText);
  ::SetBkColor(dc->GetSafeHdc(), m_crBack);
  return m_hBrush;
}
