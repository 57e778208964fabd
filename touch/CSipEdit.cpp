/*
 * Both focus handlers let the edit control process the message first, then ask the shell to move
 * the input panel.
 */
#include "CSipEdit.h"

#include <aygshell.h>

IMPLEMENT_DYNCREATE(CSipEdit, CEdit)

BEGIN_MESSAGE_MAP(CSipEdit, CEdit)
  ON_WM_SETFOCUS()
  ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

CSipEdit::~CSipEdit() = default;

void CSipEdit::OnSetFocus(CWnd*) {
  Default();
  SHSipPreference(m_hWnd, SIP_UP);
}

void CSipEdit::OnKillFocus(CWnd*) {
  Default();
  SHSipPreference(m_hWnd, SIP_FORCEDOWN);
}
