/*
 * Creates the standard controls on their window classes, gives owner-draw messages back to the
 * control objects, and wraps menus and window DCs. Such messages reach a control through
 * OnChildNotify; what ReflectOwnerDraw does not take goes on to CWnd. A menu object either owns
 * its handle or borrows it, and DestroyMenu acts on that. Each DC object holds its DC from
 * constructor to destructor.
 */
#include "CMenu.h"
#include "CStdCtrls.h"
#include "CWndDC.h"
#include "OwnerDraw.h"
#include "Resource.h"
#include "ThreadWrapper.h"

IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNAMIC(CScrollBar, CWnd)


BOOL CStatic::Create(LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(WC_STATIC, text, style, rect, parent, id);
}

BOOL CStatic::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (tarvel::mfc::ReflectOwnerDraw(*this, message, lParam, result)) return TRUE;
  return CWnd::OnChildNotify(message, wParam, lParam, result);
}

BOOL CButton::Create(LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(WC_BUTTON, text, style, rect, parent, id);
}

BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (tarvel::mfc::ReflectOwnerDraw(*this, message, lParam, result)) return TRUE;
  return CWnd::OnChildNotify(message, wParam, lParam, result);
}

BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(WC_EDIT, nullptr, style, rect, parent, id);
}

// Both positions come packed in one DWORD: 0x00050002 gives start 2 and end 5.
void CEdit::GetSel(int& start, int& end) const {
  DWORD sel = GetSel();
  start = LOWORD(sel);
  end = HIWORD(sel);
}

BOOL CComboBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(WC_COMBOBOX, nullptr, style, rect, parent, id);
}

void CComboBox::GetLBText(int index, CString& text) const {
  int length = GetLBTextLen(index);
  // A negative length is the combo box's error answer for a bad index; the caller then gets an
  // empty text.
  if (length < 0) {
    text.Empty();
    return;
  }
  WCHAR* buffer = text.GetBuffer(length);
  GetLBText(index, buffer);
  text.ReleaseBuffer();
}

BOOL CComboBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (tarvel::mfc::ReflectOwnerDraw(*this, message, lParam, result)) return TRUE;
  return CWnd::OnChildNotify(message, wParam, lParam, result);
}

// CMenu ----------------------------------------------------------------------------------------------------------

struct CMenuAccess {
  static void Borrowed(CMenu* menu) { menu->m_owned = false; }
};

// The wrapper only borrows the handle, so DestroyMenu on it lets go of the menu without destroying
// it.
CMenu* CMenu::FromHandle(HMENU menu) {
  return tarvel::mfc::ThreadWrapper<CMenu>(menu, [](CMenu& wrapper, HMENU handle) {
    wrapper.m_hMenu = handle;
    CMenuAccess::Borrowed(&wrapper);
  });
}

BOOL CMenu::Attach(HMENU menu) {
  if (!menu || m_hMenu) return FALSE;
  m_hMenu = menu;
  m_owned = true;
  return TRUE;
}

// m_owned stays as it was, because DestroyMenu still reads it after detaching.
HMENU CMenu::Detach() {
  HMENU menu = m_hMenu;
  m_hMenu = nullptr;
  return menu;
}

BOOL CMenu::LoadMenu(UINT id) { return LoadMenu(MAKEINTRESOURCE(id)); }

BOOL CMenu::LoadMenu(LPCWSTR name) { return Attach(::LoadMenu(AfxGetResourceHandle(), name)); }

BOOL CMenu::DestroyMenu() {
  if (!m_hMenu) return FALSE;
  HMENU menu = Detach();
  return m_owned ? ::DestroyMenu(menu) : TRUE;
}

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT rect) {
  return ::TrackPopupMenu(m_hMenu, flags, x, y, 0, tarvel::mfc::Hwnd(owner), rect);
}

// DCs --------------------------------------------------------------------------------------------------------------

CPaintDC::CPaintDC(CWnd* window) : m_hWnd(tarvel::mfc::Hwnd(window)) { Attach(::BeginPaint(m_hWnd, &m_ps)); }
// EndPaint needs the same m_ps that BeginPaint filled. It ends the DC's validity, so the object
// then gives up the handle.
CPaintDC::~CPaintDC() {
  ::EndPaint(m_hWnd, &m_ps);
  Detach();
}

CClientDC::CClientDC(CWnd* window) : m_hWnd(tarvel::mfc::Hwnd(window)) { Attach(::GetDC(m_hWnd)); }
// Detach hands back the DC got in the constructor, and it is released to the same window.
CClientDC::~CClientDC() { ::ReleaseDC(m_hWnd, Detach()); }

CWindowDC::CWindowDC(CWnd* window) : m_hWnd(tarvel::mfc::Hwnd(window)) { Attach(::GetWindowDC(m_hWnd)); }
CWindowDC::~CWindowDC() { ::ReleaseDC(m_hWnd, Detach()); }
