/*
 * Implements the frame window: it creates an optional view as its pane, keeps that pane as large
 * as the client area, and passes focus and commands to it. The view is found by m_pViewActive or,
 * failing that, by the id AFX_IDW_PANE_FIRST, which the layout uses too. Commands try the view
 * before the frame's own map.
 */
#include "CFrameWnd.h"

#include "CMenu.h"
#include "Resource.h"

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_SETFOCUS()
  ON_WM_CLOSE()
  ON_WM_INITMENUPOPUP()
  ON_WM_SETTINGCHANGE()
END_MESSAGE_MAP()

CFrameWnd::CFrameWnd() = default;
CFrameWnd::~CFrameWnd() = default;

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs) {
  if (!cs.lpszClass) {
    WNDCLASS wc{};
    wc.lpfnWndProc = &::DefWindowProc;
    wc.hInstance = AfxGetInstanceHandle();
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = u"AfxFrameOrView";
    if (!AfxRegisterClass(&wc)) return FALSE;
    // AfxRegisterClass put the prefix before the name, so the window must be created with the
    // prefixed one.
    cs.lpszClass = u"WCE_AfxFrameOrView";
  }
  return TRUE;
}

BOOL CFrameWnd::Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                       LPCTSTR menuName, DWORD exStyle, CCreateContext* context) {
  HMENU menu = nullptr;
  if (menuName) menu = ::LoadMenu(AfxGetResourceHandle(), menuName);
  return CreateEx(exStyle, className, windowName, style, rect.left, rect.top, tarvel::mfc::RectWidth(rect),
                  tarvel::mfc::RectHeight(rect), tarvel::mfc::Hwnd(parent), menu, context);
}

BOOL CFrameWnd::LoadFrame(UINT id, DWORD style, CWnd* parent, CCreateContext* context) {
  CString title;
  title.LoadString(id);
  // Only the part before the first line break is the title: "Notes\nNote" gives 5 and so "Notes";
  // without a break the whole string stays.
  int end = title.Find(u'\n');
  if (end >= 0) title = title.Left(end);
  return Create(nullptr, title, style, rectDefault, parent, nullptr, 0, context);
}

int CFrameWnd::OnCreate(LPCREATESTRUCT cs) {
  // Returning -1 from here makes the creation of the window fail.
  if (Default() == -1) return -1;
  // The context comes from Create, which passes it on as the creation parameter.
  auto* context = static_cast<CCreateContext*>(cs ? cs->lpCreateParams : nullptr);
  if (context && context->m_pNewViewClass) {
    // A view of the context's class as the pane.
    auto* view = dynamic_cast<CWnd*>(context->m_pNewViewClass->CreateObject());
    if (!view) return -1;
    CRect client;
    GetClientRect(&client);
    if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, client, this, AFX_IDW_PANE_FIRST, context)) return -1;
    m_pViewActive = view;
  }
  return 0;
}

CWnd* CFrameWnd::GetActiveView() const {
  if (m_pViewActive && ::IsWindow(m_pViewActive->m_hWnd)) return m_pViewActive;
  return CWnd::FromHandlePermanent(::GetDlgItem(m_hWnd, AFX_IDW_PANE_FIRST));
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* handlerInfo) {
  CWnd* view = GetActiveView();
  if (view && view->OnCmdMsg(nID, nCode, pExtra, handlerInfo)) return TRUE;
  return CWnd::OnCmdMsg(nID, nCode, pExtra, handlerInfo);
}

BOOL CFrameWnd::PreTranslateMessage(MSG* message) { return CWnd::PreTranslateMessage(message); }

void CFrameWnd::RecalcLayout(BOOL) {
  HWND pane = ::GetDlgItem(m_hWnd, AFX_IDW_PANE_FIRST);
  // A frame without a pane has nothing to lay out.
  if (!pane) return;
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  ::MoveWindow(pane, 0, 0, client.right, client.bottom, TRUE);
}

void CFrameWnd::OnSize(UINT type, int cx, int cy) {
  Default();
  if (type != SIZE_MINIMIZED) RecalcLayout();
}

void CFrameWnd::OnSetFocus(CWnd* oldWindow) {
  CWnd* view = GetActiveView();
  // The frame does not keep the focus itself when there is a view to type into.
  if (view) view->SetFocus();
  else Default();
}

// If this is the application's main window, its OnNcDestroy ends the message loop.
void CFrameWnd::OnClose() { DestroyWindow(); }

void CFrameWnd::OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu) {
  CWnd::OnInitMenuPopup(popup, index, sysMenu);
}

// The screen turned (its sides swapped): a frame as wide as the screen was stays as wide and keeps its top and its
// distance from the bottom, as the shell keeps the program's main window.
void CFrameWnd::OnSettingChange(UINT flags, LPCTSTR section) {
  Default();
  if (flags != SETTINGCHANGE_RESET || (GetStyle() & WS_CHILD) || IsIconic()) return;
  int width = ::GetSystemMetrics(SM_CXSCREEN), height = ::GetSystemMetrics(SM_CYSCREEN);
  // The metrics are already those of the turned screen, so swapping them gives the old ones: now
  // 320 by 240, before 240 by 320.
  int oldWidth = height, oldHeight = width;
  CRect frame;
  GetWindowRect(&frame);
  // A frame that did not span the old width keeps its place and size.
  if (frame.left != 0 || frame.Width() != oldWidth) return;
  int below = oldHeight - frame.bottom;
  if (below < 0) below = 0;
  // With top 26 and bottom 320 on the old screen, below is 0 and the new height 240 - 26 - 0 =
  // 214.
  int newHeight = height - frame.top - below;
  if (newHeight > 0) SetWindowPos(nullptr, 0, frame.top, width, newHeight, SWP_NOZORDER | SWP_NOACTIVATE);
}
