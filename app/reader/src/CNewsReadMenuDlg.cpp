/*
 * Shows the reader's full-screen font menu, with one row per size and a tool bar holding a single
 * close button. OnInitDialog builds the menu and the bar, and from then on WindowProc routes pen
 * messages to both through a shared pen state. A chosen row reaches ReaderMenuCallback, which
 * closes the dialog and sends the matching font command to the reader. Painting, erasing and
 * resizing all take the position of the bar from BarTop.
 */
#include <aygshell.h>

#include "CNewsReadDlg.h"
#include "CTVTFullScreenMenu.h"
#include "ColourEffects.h"
#include "MemoryDC.h"
#include "ReaderSettings.h"
#include "ScreenScale.h"
#include "ScreenWindows.h"
#include "TouchDrawing.h"
#include "TouchEdition.h"
#include "TouchMenuKeys.h"
#include "TouchMenuPaint.h"
#include "TouchMenuPen.h"
#include "Translation.h"

namespace {

bool Large() { return ScreenDpi(LOGPIXELSY) == 192; }

// Tool-bar press of the reader menu.
TouchMenuPen g_menuPen;

// Ties a label to the number the menu reports and to the stored font size. Here command is always
// 6 - size, and the callback's table relies on that order.
struct Row {
  const WCHAR* text;
  int command;
  int size;
};
const Row kRows[5] = {{u"Smallest Font", 6, 0},
                      {u"Smaller Font", 5, 1},
                      {u"Medium Font", 4, 2},
                      {u"Larger Font", 3, 3},
                      {u"Largest Font", 2, 4}};

}  // namespace

BEGIN_MESSAGE_MAP(CNewsReadMenuDlg, CXTHtmlDialog)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_ACTIVATE()
  ON_WM_SIZE()
END_MESSAGE_MAP()

CNewsReadMenuDlg::CNewsReadMenuDlg(CWnd* parent) : CXTHtmlDialog(IDD_NEWS_READ_MENU, parent, 0) {
  m_crHighlight = GetSysColor(COLOR_HIGHLIGHT);
}

// The bar is usually gone already, since OnDestroy deletes it and clears the pointer; the menu
// object lives until here.
CNewsReadMenuDlg::~CNewsReadMenuDlg() {
  delete m_pMenu;
  delete m_pToolBar;
}

int CNewsReadMenuDlg::Bar() const { return 40 * ScreenDpi(LOGPIXELSY) / 96; }

// Converts the bar's place at the bottom of the screen to window coordinates: with a screen height
// of 800, a bar of 80 and a window top of 52 the result is 668.
int CNewsReadMenuDlg::BarTop() const {
  RECT window;
  GetWindowRect(&window);
  return GetSystemMetrics(SM_CYSCREEN) - Bar() - window.top;
}

int CNewsReadMenuDlg::OnCreate(LPCREATESTRUCT cs) { return CWnd::OnCreate(cs) == -1 ? -1 : 0; }

// The base class creates no HTML viewers here because the constructor passed 0. The window is
// stretched before its client area is measured, so the menu gets the final size less the bar.
BOOL CNewsReadMenuDlg::OnInitDialog() {
  CXTHtmlDialog::OnInitDialog();
  SetWindowText(g_bTouchEdition ? u"Tarvel Touch" : u"Tarvel");
  InitDpiScale();
  StretchBelowTop(m_hWnd);
  RECT client;
  GetClientRect(&client);
  HINSTANCE instance = AfxGetResourceHandle();
  int userValue = static_cast<int>(reinterpret_cast<INT_PTR>(instance) & 0x7FFFFFFF);
  m_pMenu = new CTVTFullScreenMenu(true, true);
  m_pMenu->Create(userValue, m_hWnd, 0, 0, client.right, client.bottom - Bar(), &ReaderMenuCallback);
  int current = ReaderSettingInt(u"HtmlFontSize", 2);
  // Image shown beside the row of the stored size; the other rows get -1 for no image.
  int check = g_bTouchEdition ? (Large() ? 301 : 265) : 378;
  for (const Row& row : kRows)
    m_pMenu->AddItem(Translate(row.text), instance, row.size == current ? check : -1, -1, row.command);
  m_pMenu->Refresh(0);
  m_pToolBar = new TouchToolBar();
  m_pToolBar->EnsureImage(instance, Large() ? 350 : 349);
  m_pToolBar->SetButton(4, instance, Large() ? 282 : 261, 1);
  return TRUE;
}

// Turns a menu command into a font command for the reader. Row "Smallest Font" reports 6,
// kCommands[6] is ID_FONT_SMALLEST, and the reader turns that into size 0. Command 1 just closes,
// and anything outside 1 to 6 is ignored.
void CNewsReadMenuDlg::ReaderMenuCallback(HWND owner, int, int command, CTouchMenuItem*) {
  static const UINT kCommands[7] = {0, 0, ID_FONT_LARGEST, ID_FONT_LARGER, ID_FONT_MEDIUM, ID_FONT_SMALLER,
                                    ID_FONT_SMALLEST};
  if (command == 1) {
    ::PostMessage(owner, WM_CLOSE, 0, 0);
    return;
  }
  if (command < 2 || command > 6) return;
  HWND parent = ::GetParent(owner);
  // A dialog may have an owner rather than a parent, so the owner is tried as well.
  if (!parent) parent = ::GetWindow(owner, GW_OWNER);
  ::PostMessage(owner, WM_CLOSE, 0, 0);
  // The close above is only posted, so the reader applies the font during this call while the menu
  // window still exists.
  if (parent && CWnd::FromHandlePermanent(parent)) ::SendMessage(parent, WM_COMMAND, kCommands[command], 0);
}

LRESULT CNewsReadMenuDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Messages also arrive while the window is being created and after OnDestroy, when one of the
  // two is null; those go straight to the base class.
  if (m_pMenu && m_pToolBar) {
    RECT client;
    GetClientRect(&client);
    LRESULT result = 0;
    int command = -1;
    if (g_menuPen.Route(m_pMenu, m_pToolBar, m_hWnd, message, wParam, lParam, client.bottom - Bar(), BarTop(), Bar(),
                        &result, &command)) {
      if (command == 1) OnOK();
      return result;
    }
  }
  return CXTHtmlDialog::WindowProc(message, wParam, lParam);
}

// Menu keys are taken first; otherwise the base class would treat left and right as a move to
// another article.
BOOL CNewsReadMenuDlg::PreTranslateMessage(MSG* message) {
  if (HandleTouchMenuKey(m_pMenu, m_hWnd, message)) return TRUE;
  return CXTHtmlDialog::PreTranslateMessage(message);
}

void CNewsReadMenuDlg::OnPaint() {
  RECT client;
  GetClientRect(&client);
  PaintTouchMenu(m_hWnd, m_crHighlight, {m_pMenu}, {m_pToolBar}, m_pMenu, m_pToolBar,
                 g_bTouchEdition ? BarTop() : client.bottom, BarTop(), Bar());
}

// Composes background and bar off screen and copies them once, so no half-drawn state shows.
BOOL CNewsReadMenuDlg::OnEraseBkgnd(CDC* target) {
  RECT client;
  GetClientRect(&client);
  int width = client.right, height = client.bottom + ScreenDpi(LOGPIXELSY) / 96;
  if (width <= 0 || height <= 0) return TRUE;
  MemoryDC buffer;
  buffer.Create(target->GetSafeHdc(), width, height);
  FillSolid(buffer.hdc, RECT{0, 0, width, height}, MixColor(RGB(0, 0, 0), GetSysColor(COLOR_HIGHLIGHT), 160));
  if (m_pToolBar) m_pToolBar->Draw(buffer.hdc, client.left, BarTop(), client.right, Bar());
  BitBlt(target->GetSafeHdc(), 0, 0, width, height, buffer.hdc, 0, 0, SRCCOPY);
  buffer.Release();
  return TRUE;
}

void CNewsReadMenuDlg::OnActivate(UINT state, CWnd* other, BOOL minimized) {
  CDialog::OnActivate(state, other, minimized);
  SHFullScreen(m_hWnd, SHFS_HIDESIPBUTTON);
}

void CNewsReadMenuDlg::OnSize(UINT type, int cx, int cy) {
  CXTHtmlDialog::OnSize(type, cx, cy);
  SetWindowText(g_bTouchEdition ? u"Tarvel Touch" : u"Tarvel");
  if (m_pMenu && m_pToolBar) {
    RECT client;
    GetClientRect(&client);
    // The menu ends where the bar begins, so both must be computed from the same BarTop after each
    // size change.
    m_pMenu->Resize(client.right - client.left, BarTop() - client.top);
  }
}

void CNewsReadMenuDlg::OnDestroy() {
  CDialog::OnDestroy();
  delete m_pToolBar;
  m_pToolBar = nullptr;
}
