/*
 * Gives a static text its own font and a read-only edit box its own colours, each object owning
 * and freeing its GDI handle. Changing height or style rebuilds the font from the system font.
 */
#include "CFontStatic.h"

CFontStatic::~CFontStatic() {
  if (m_hFont) DeleteObject(m_hFont);
}

void CFontStatic::SetHeight(int pixels) {
  m_nHeight = pixels;
  Apply();
}

void CFontStatic::SetStyle(int style) {
  m_nStyle = style;
  Apply();
}

void CFontStatic::Apply() {
  LOGFONT font{};
  GetObject(GetStockObject(SYSTEM_FONT), sizeof font, &font);
  if (m_nHeight) font.lfHeight = m_nHeight;
  font.lfWeight = m_nStyle == 1 ? FW_BOLD : FW_NORMAL;
  HFONT made = CreateFontIndirect(&font);
  // The control gets the new font before the old one is deleted, so it never holds a dead handle.
  if (m_hWnd) ::SendMessage(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(made), TRUE);
  if (m_hFont) DeleteObject(m_hFont);
  m_hFont = made;
}

BEGIN_MESSAGE_MAP(CReadOnlyEdit, CEdit)
  ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

CReadOnlyEdit::~CReadOnlyEdit() {
  if (m_hBrush) DeleteObject(m_hBrush);
}

void CReadOnlyEdit::SetBkColor(COLORREF colour) {
  m_crBack = colour;
  if (m_hBrush) DeleteObject(m_hBrush);
  m_hBrush = CreateSolidBrush(colour);
  if (m_hWnd) Invalidate();
}

HBRUSH CReadOnlyEdit::CtlColor(CDC* dc, UINT kind) {
  // Created on demand if no colour was set before the first paint.
  if (!m_hBrush) m_hBrush = CreateSolidBrush(m_crBack);
  ::SetTextColor(dc->GetSafeHdc(), m_crText);
  ::SetBkColor(dc->GetSafeHdc(), m_crBack);
  return m_hBrush;
}
