/*
 * Colours an edit box by answering the reflected colour request with its own text colour,
 * background colour and brush.
 */
#include "CReadOnlyEdit.h"

BEGIN_MESSAGE_MAP(CReadOnlyEdit, CEdit)
  ON_WM_CTLCOLOR_REFLECT()
  ON_WM_SETFOCUS()
END_MESSAGE_MAP()

CReadOnlyEdit::CReadOnlyEdit() : m_crBack(GetSysColor(COLOR_WINDOW)) {}

CReadOnlyEdit::~CReadOnlyEdit() = default;

void CReadOnlyEdit::SetBkColor(COLORREF color) {
  m_crBack = color;
  // The old brush goes first, as the CBrush holds a single handle.
  m_brBack.DeleteObject();
  m_brBack.CreateSolidBrush(color);
  if (m_hWnd) Invalidate(TRUE);
}

void CReadOnlyEdit::SetTextColor(COLORREF color) {
  m_crText = color;
  if (m_hWnd) Invalidate(TRUE);
}

HBRUSH CReadOnlyEdit::CtlColor(CDC* dc, UINT) {
  ::SetTextColor(dc->m_hDC, m_crText);
  ::SetBkColor(dc->m_hDC, m_crBack);
  return static_cast<HBRUSH>(m_brBack.m_hObject);
}

void CReadOnlyEdit::OnSetFocus(CWnd*) {
  // The default handling creates the caret, so hiding has to follow it.
  Default();
  ::HideCaret(m_hWnd);
}
