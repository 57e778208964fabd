/*
 * Shows the welcome page over the screen below the top bar, in one of two forms chosen by
 * g_bTouchEdition. The touch form draws its own tool bar and handles the pen in WindowProc; the
 * other uses a soft key bar and a coloured edit control for the text. OnInitDialog builds the
 * parts, OnSize places them, and both erasing and painting go through DrawPage. A non-null
 * m_pToolBar is what switches the touch behaviour on after that.
 */
#include "CWelcomeDlg.h"

#include "CMainFrame.h"
#include "ColourEffects.h"
#include "ScreenScale.h"
#include "ScreenWindows.h"
#include "TarvelCommands.h"
#include "TouchEdition.h"
#include "Translation.h"
#include "WelcomePage.h"
#include "aygshell.h"

// OK and Cancel share one handler, so either key leaves the page the same way.
BEGIN_MESSAGE_MAP(CWelcomeDlg, CDialog)
  ON_COMMAND(IDOK, &CWelcomeDlg::OnContinue)
  ON_COMMAND(IDCANCEL, &CWelcomeDlg::OnContinue)
  ON_WM_SIZE()
  ON_WM_ERASEBKGND()
  ON_WM_PAINT()
  ON_WM_ACTIVATE()
END_MESSAGE_MAP()

CWelcomeDlg::CWelcomeDlg(CWnd* parent) : CDialog(IDD_WELCOME, parent) {
  m_bFullScreen = FALSE;
  InitDpiScale();
  m_dpiX = ScreenDpi(LOGPIXELSX);
  m_dpiY = ScreenDpi(LOGPIXELSY);
  m_hFont = PageFont(m_dpiY);
  m_hBoldFont = PageBoldFont(m_dpiY);
  m_crHighlight = GetSysColor(COLOR_HIGHLIGHT);
}

CWelcomeDlg::~CWelcomeDlg() {
  DeleteObject(m_hFont);
  DeleteObject(m_hBoldFont);
  // The tool bar was built in raw memory from operator new, so it is torn down in the same two
  // steps: destroy the object, then free the memory. A plain delete would not match.
  if (m_pToolBar) {
    DestroyTouchToolBar(m_pToolBar);
    operator delete(m_pToolBar);
  }
}

void CWelcomeDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, 1, m_btnContinue);
  DDX_Control(dx, 1006, m_stcTitle);
  DDX_Control(dx, 1034, m_stcBody);
  DDX_Control(dx, 1061, m_edtBody);
}

BOOL CWelcomeDlg::OnInitDialog() {
  // The base call runs DoDataExchange, which attaches the control members; none of them has a
  // window before this.
  CDialog::OnInitDialog();
  SetWindowText(g_bTouchEdition ? u"Tarvel Touch" : u"Tarvel");
  InitDpiScale();
  int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  RECT window;
  GetWindowRect(&window);
  if (g_bTouchEdition) HideInputButtonAndMenuBar(m_hWnd);
  int top = GetSystemMetrics(SM_CYMENU);
  MoveWindow(0, top, width, height - top, FALSE);
  if (!g_bTouchEdition) {
    m_hMenuBar = NewSoftKeyBar(m_hWnd, IDR_WELCOME_MENU);
    if (!m_hMenuBar) return -1;
    TranslateSoftKeys(m_hMenuBar, {{IDOK, u"OK"}, {IDCANCEL, u"Continue"}});
    ::SendMessage(m_hMenuBar, TB_HIDEBUTTON, IDOK, TRUE);
  }
  // Sizes are given for 96 dpi and scaled: 20 pixels there become 40 at 192 dpi.
  m_stcTitle.SetHeight(m_dpiY * 20 / 96);
  m_stcTitle.SetStyle(1);
  m_stcTitle.SetWindowText(Translate(u"Welcome to Tarvel!"));
  m_stcBody.SetWindowText(WelcomeBodyText(true));
  m_btnContinue.SetWindowText(Translate(u"Continue >>"));
  if (g_bTouchEdition) {
    m_pToolBar = static_cast<TouchToolBar*>(operator new(sizeof(TouchToolBar)));
    ConstructTouchToolBar(m_pToolBar);
    HINSTANCE instance = AfxGetResourceHandle();
    bool large = m_dpiY == 192;
    m_pToolBar->EnsureImage(instance, large ? 350 : 349);
    m_pToolBar->SetButton(4, instance, large ? 285 : 263, 1);
    m_edtBody.ShowWindow(SW_HIDE);
  } else {
    m_edtBody.SetTextColor(RGB(255, 255, 255));
    m_edtBody.SetBkColor(MixColor(RGB(0, 0, 0), GetSysColor(COLOR_HIGHLIGHT), 160));
    m_edtBody.SetWindowText(WelcomeBodyText(false));
    m_edtBody.ShowWindow(SW_SHOW);
  }
  return TRUE;
}

void CWelcomeDlg::OnActivate(UINT state, CWnd* other, BOOL minimized) {
  OnActivateHideSipButton(this, state, other, minimized);
}

void CWelcomeDlg::OnSize(UINT type, int cx, int cy) {
  Default();
  SetWindowText(g_bTouchEdition ? u"Tarvel Touch" : u"Tarvel");
  // WM_SIZE can arrive before the controls are attached, and then there is nothing to place yet.
  if (!m_btnContinue.m_hWnd) return;
  RECT client, button;
  GetClientRect(&client);
  m_btnContinue.GetWindowRect(&button);
  int bw = button.right - button.left, bh = button.bottom - button.top;
  m_btnContinue.MoveWindow(client.right - bw - 4, client.bottom - bh - 4, bw, bh);
  // Room for two title lines of 28 pixels at 96 dpi: 56 in all, or 112 at 192 dpi. The body starts
  // where this ends.
  int header = 2 * m_dpiY * 28 / 96;
  m_stcTitle.MoveWindow(4, -2, client.right - 8, header);
  m_stcBody.MoveWindow(8, header, client.right - 8, client.bottom - bh - 4 - header);
  if (m_edtBody.m_hWnd) {
    // At 96 dpi this gives x = 4 and y = 33, at 192 dpi 8 and 37; the fixed 29 does not scale. The
    // edit control then reaches the right and bottom edges of the client area.
    int x = m_dpiX / 24, y = m_dpiY / 24 + 29;
    m_edtBody.MoveWindow(x, y, client.right - x, client.bottom - y);
    if (!g_bTouchEdition) m_edtBody.SetFocus();
  }
}

void CWelcomeDlg::DrawPage(HDC target) {
  WelcomePageLook look;
  RECT client, window;
  GetClientRect(&client);
  GetWindowRect(&window);
  look.touch = g_bTouchEdition != 0;
  look.clientWidth = client.right - client.left;
  look.screenWidth = GetSystemMetrics(SM_CXSCREEN);
  look.screenHeight = GetSystemMetrics(SM_CYSCREEN);
  look.windowTop = window.top;
  look.windowBottom = window.bottom - window.top;
  look.dpiX = m_dpiX;
  look.dpiY = m_dpiY;
  look.font = m_hFont;
  look.boldFont = m_hBoldFont;
  look.toolBar = m_pToolBar;
  DrawWelcomePage(target, client.left, client.top, look);
}

BOOL CWelcomeDlg::OnEraseBkgnd(CDC* dc) {
  DrawPage(dc->GetSafeHdc());
  // TRUE tells Windows the background is done, so it does not clear the page with the class brush.
  return TRUE;
}

void CWelcomeDlg::OnPaint() {
  COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
  // The page colours derive from the system highlight colour. When it has changed since the last
  // paint, the tool bar's background and the edit control's colour are renewed before drawing.
  if (highlight != m_crHighlight) {
    if (m_pToolBar) m_pToolBar->ResetBackground();
    m_crHighlight = highlight;
    if (m_edtBody.m_hWnd && !g_bTouchEdition) m_edtBody.SetBkColor(MixColor(RGB(0, 0, 0), highlight, 160));
  }
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(&paint);
  DrawPage(dc);
  EndPaint(&paint);
}

void CWelcomeDlg::DrawBar() {
  if (m_pToolBar) DrawBarAtScreenBottom(this, m_pToolBar, BarHeight());
}

LRESULT CWelcomeDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Without a tool bar the dialog handles its messages in the ordinary way.
  if (!m_pToolBar) return CDialog::WindowProc(message, wParam, lParam);
  RECT client;
  GetClientRect(&client);
  int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  // The bar takes the lowest BarHeight() pixels of the client area. The coordinates mean something
  // only for the mouse messages below.
  bool inBar = y > client.bottom - BarHeight();
  switch (message) {
    case WM_LBUTTONDOWN:
      if (!inBar) return 1;
      m_bBarPressed = true;
      m_nBarCommand = m_pToolBar->PressAt(x, y);
      DrawBar();
      return -1;
    case WM_MOUSEMOVE:
      if (!inBar && !m_bBarPressed) return 1;
      // Once a press began in the bar it is followed even outside it, and the bar is redrawn only
      // when the command under the pen changes.
      if (m_bBarPressed) {
        int command = m_pToolBar->PressAt(x, y);
        if (command != m_nBarCommand) {
          m_nBarCommand = command;
          DrawBar();
        }
      }
      return -1;
    case WM_LBUTTONUP:
      if (m_bBarPressed) {
        int command = m_pToolBar->ReleaseAt(x, y);
        DrawBar();
        // The press ends here whatever was hit; only command 1 closes the dialog. A release with
        // no press before it goes on to the base class.
        m_bBarPressed = false;
        m_nBarCommand = -1;
        if (command == 1) OnOK();
        return 1;
      }
      break;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}
