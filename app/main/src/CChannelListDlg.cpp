/*
 * Routes pen, key and timer input of the channel list screen and paints its three bands: header,
 * list and tool bar. WindowProc sees each message first and keeps what belongs to the bar or the
 * header; the rest passes through the message map and Default to DefWindowProc, which hands pen
 * input to the list control. Modal screens are reached through installed runner functions, and
 * channel commands are sent on to the parent view. Since a modal screen can outlive this window,
 * code that continues after one first checks a copy of m_alive.
 */
#include "CChannelListDlg.h"

#include <new>

#include "CChildView.h"
#include "CMainFrame.h"
#include "COPMLXML.h"
#include "CWndDC.h"
#include "ChannelListHeader.h"
#include "DIBSectionCE.h"
#include "ScreenWindows.h"
#include "ImageFile.h"
#include "MemoryDC.h"
#include "ScreenScale.h"
#include "TarvelCommands.h"
#include "TarvelMessages.h"
#include "TouchEdition.h"
#include "Translation.h"
#include "aygshell.h"

namespace {

HeadlineListRunner g_headlineListRunner = nullptr;

// The channel menu's rows: text, icons at 96 and 192 dpi, the command sent to the view.
struct MenuRow {
  const char16_t* text;
  // TrackPopup's return value is compared with result to find the row again; a command of 0 sends
  // nothing, which is how Cancel ends quietly.
  int icon96, icon192, result, command;
};
const MenuRow kChannelMenu[] = {
    {u"Cancel", 261, 282, 0, 0},
    {u"Mark All As Read", 332, 338, 6, ID_MARK_READ},
    {u"Mark All As Unread", 333, 339, 7, ID_MARK_UNREAD},
    {u"Delete this Channel", 331, 337, 3, ID_DELETE_CHANNEL},
    {u"Change Category", 328, 334, 4, ID_CHANGE_CATEGORY},
};

}  // namespace

void SetHeadlineListRunner(HeadlineListRunner runner) { g_headlineListRunner = runner; }

namespace {
CategoryPickerRunner g_categoryPickerRunner = nullptr;
}
void SetCategoryPickerRunner(CategoryPickerRunner runner) { g_categoryPickerRunner = runner; }

namespace {
ChannelMenuRunner g_menuRunner = nullptr;
AboutBoxRunner g_aboutRunner = nullptr;
}  // namespace

void SetChannelMenuRunners(ChannelMenuRunner menu, AboutBoxRunner about) {
  g_menuRunner = menu;
  g_aboutRunner = about;
}
void RunChannelMenu(CWnd* parent, int mode) {
  if (g_menuRunner) g_menuRunner(parent, mode);
}
void RunAboutBox() {
  if (g_aboutRunner) g_aboutRunner();
}

BEGIN_MESSAGE_MAP(CChannelListDlg, CDialog)
  ON_WM_SIZE()
  ON_WM_TIMER()
  ON_WM_LBUTTONDOWN()
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_DESTROY()
  ON_COMMAND_RANGE(ID_MARK_READ, ID_MARK_READ, &CChannelListDlg::OnForwardCommand)
  ON_COMMAND_RANGE(ID_MARK_UNREAD, ID_MARK_UNREAD, &CChannelListDlg::OnForwardCommand)
  ON_COMMAND_RANGE(ID_PROPERTIES, ID_PROPERTIES, &CChannelListDlg::OnForwardCommand)
  ON_COMMAND_RANGE(ID_NO_ACTION, ID_NO_ACTION, &CChannelListDlg::OnForwardCommand)
  ON_COMMAND_RANGE(ID_DELETE_CHANNEL, ID_DELETE_CHANNEL, &CChannelListDlg::OnForwardCommand)
  ON_COMMAND_RANGE(ID_CHANGE_CATEGORY, ID_CHANGE_CATEGORY, &CChannelListDlg::OnForwardCommand)
END_MESSAGE_MAP()

CChannelListDlg::CChannelListDlg(CWnd* parent) : CDialog(IDD_CHANNEL_LIST, parent) {
  m_bFullScreen = FALSE;
  m_dpiX = ScreenDpi(LOGPIXELSX);
  m_dpiY = ScreenDpi(LOGPIXELSY);
  HINSTANCE instance = AfxGetResourceHandle();
  // The larger pictures are taken at exactly 192 dpi; every other resolution gets the 96 dpi set,
  // here and for the bar and menu icons.
  LoadImageResource(m_imgHeader, instance, m_dpiY == 192 ? 275 : 229);
  LoadImageResource(m_imgProgress, instance, m_dpiY == 192 ? 274 : 231);
  // Height 0 keeps the system font's own height in the touch layout. The soft-key layout asks for
  // 13 pixels at 96 dpi, so 26 at 192.
  int height = g_bTouchEdition ? 0 : 13 * m_dpiY / 96;
  m_hFont = SystemFont(FW_NORMAL, height);
  m_hBoldFont = SystemFont(FW_BOLD, height);
  m_crHighlight = GetSysColor(COLOR_HIGHLIGHT);
}

CChannelListDlg::~CChannelListDlg() {
  *m_alive = false;
  // OnDestroy has normally released these objects and set the pointers to null, so the deletes
  // here matter only when the window never went through it.
  if (m_pStore) delete m_pStore;
  delete m_pChannelCtrl;
  delete m_pPopupMenu;
  if (m_pToolBar) {
    DestroyTouchToolBar(m_pToolBar);
    operator delete(m_pToolBar);
  }
  DeleteObject(m_hFont);
  DeleteObject(m_hBoldFont);
}

// Null when the parent is not the main view, so callers test the result.
CChildView* CChannelListDlg::View() const { return dynamic_cast<CChildView*>(m_pParentWnd); }

// The header is slightly taller than the band (41 against 40 at 96 dpi, 82 against 80 at 192), and
// the list starts below the header. The soft-key sizes are fixed and do not scale.
int CChannelListDlg::HeaderHeight() const { return g_bTouchEdition ? 41 * m_dpiY / 96 : 29; }
int CChannelListDlg::BandHeight() const { return g_bTouchEdition ? 40 * m_dpiY / 96 : 28; }
int CChannelListDlg::BarHeight() const { return 40 * m_dpiY / 96; }

bool CChannelListDlg::IsQueuedForUpdate(const CString& feedUrl) const {
  // The screen's own queue counts only while a download is on; otherwise the view is asked, and
  // its answer counts only during the headline phase.
  if (m_bDownloading && m_updateQueue.Find(feedUrl) != nullptr) return true;
  // The update engine keeps the queue of the running update.
  CChildView* view = View();
  return view && view->IsHeadlinePhase() && view->IsQueued(feedUrl);
}

BOOL CChannelListDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  InitDpiScale();
  m_pChannelCtrl = new CTouchChannelCtrl;
  RECT client;
  GetClientRect(&client);
  RECT window;
  GetWindowRect(&window);
  int top = client.top + HeaderHeight();
  // The touch list ends where the bar begins, measured from the screen and turned into client
  // coordinates. With a screen 320 high, the window at 26 and 96 dpi, bottom is 320 - 26 - 40 =
  // 254 and top is 41, leaving 213 for the list.
  int bottom = g_bTouchEdition ? GetSystemMetrics(SM_CYSCREEN) - window.top - BarHeight() : client.bottom;
  m_pChannelCtrl->Create(0, m_hWnd, client.left, top, client.right - client.left, bottom - top,
                         &CChannelListDlg::OnOpenChannel);
  if (!g_bTouchEdition) return TRUE;
  // Raw storage plus an explicit construct call: it must be released by DestroyTouchToolBar
  // followed by operator delete, not by a plain delete.
  m_pToolBar = static_cast<TouchToolBar*>(operator new(sizeof(TouchToolBar)));
  ConstructTouchToolBar(m_pToolBar);
  HINSTANCE instance = AfxGetResourceHandle();
  bool large = m_dpiY == 192;
  m_pToolBar->EnsureImage(instance, large ? 350 : 349);
  m_pToolBar->SetButton(0, instance, large ? 284 : 249, 0);
  m_pToolBar->SetButton(2, instance, large ? 288 : 246, 2);
  m_pToolBar->SetButton(4, instance, large ? 286 : 266, 1);
  return TRUE;
}

void CChannelListDlg::OnOK() {
  // The base class is not called, so confirming opens the selected channel and leaves the screen
  // up.
  if (m_pChannelCtrl) m_pChannelCtrl->ActivateSelected();
}

BOOL CChannelListDlg::PreTranslateMessage(MSG* message) {
  if (message->message == WM_KEYDOWN) {
    // The key is rewritten in the message itself, so everything after this point sees only up and
    // down and the selection moves for all four arrows.
    if (message->wParam == VK_LEFT) message->wParam = VK_UP;
    else if (message->wParam == VK_RIGHT) message->wParam = VK_DOWN;
  }
  return CDialog::PreTranslateMessage(message);
}

LRESULT CChannelListDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Messages also arrive while the window is being created and after OnDestroy; without a list
  // control they get plain dialog handling.
  if (!m_pChannelCtrl) return CDialog::WindowProc(message, wParam, lParam);
  RECT client;
  GetClientRect(&client);
  int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE: {
      m_ptPen = {x, y};
      // Bar input ends here and never reaches the list. With a client bottom of 294 and a bar of
      // 40, y = 255 is the first row inside the bar.
      if (y > client.bottom - BarHeight()) {
        if (message == WM_LBUTTONDOWN) {
          m_bBarPressed = 1;
          if (m_pToolBar) {
            m_nBarCommand = m_pToolBar->PressAt(x, y);
            CClientDC dc(this);
            DrawToolBar(dc);
          }
        } else if (m_bBarPressed && m_pToolBar) {
          int command = m_pToolBar->PressAt(x, y);
          // The bar is redrawn only when the pen slides onto another button, not for every move.
          if (command != m_nBarCommand) {
            m_nBarCommand = command;
            CClientDC dc(this);
            DrawToolBar(dc);
          }
        }
        return -1;
      }
      // Presses and moves on the header band are dropped, so they neither scroll the list nor
      // start the hold menu.
      if (y < BandHeight()) return -1;
      break;
    }
    case WM_LBUTTONUP:
      if (m_bBarPressed && m_pToolBar) {
        int command = m_pToolBar->ReleaseAt(x, y);
        {
          // The inner block gives the DC back before the command runs, and the press state is
          // reset first too, because a command can send messages that re-enter this window.
          CClientDC dc(this);
          DrawToolBar(dc);
        }
        m_bBarPressed = 0;
        m_nBarCommand = -1;
        RunBarCommand(command);
        return 1;
      }
      break;
    case WM_KEYDOWN:
      if (wParam == VK_RETURN) m_pChannelCtrl->ActivateSelected();
      else if (wParam == VK_UP) m_pChannelCtrl->SelectPrevious();
      else if (wParam == VK_DOWN) m_pChannelCtrl->SelectNext();
      break;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

LRESULT CChannelListDlg::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_MAKE_THUMBNAIL) {
    // Carries string pointers: only a send from within the program is served.
    if (!IsSentWithinProcess() || !wParam || !lParam) return 0;
    return MakeThumbnail(reinterpret_cast<const WCHAR*>(wParam), reinterpret_cast<const WCHAR*>(lParam));
  }
  // The low bit set in the handle is the Windows Mobile convention for bringing forward the
  // window's foremost owned window, so an open dialog is not left behind its parent.
  if (message == WM_BRING_TO_FRONT) {
    ::SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<UINT_PTR>(m_hWnd) | 1));
    return CDialog::DefWindowProc(message, wParam, lParam);
  }
  // The input panel is hidden first, then the parent hears of the finished edit.
  if (message == WM_EDIT_DONE) {
    SipShowIM(SIPF_OFF);
    if (m_pParentWnd) m_pParentWnd->SendMessage(WM_EDIT_DONE, 0, 0);
    return 0;
  }
  if (m_pChannelCtrl) {
    RECT client;
    GetClientRect(&client);
    bool inBar = GET_Y_LPARAM(lParam) > client.bottom - BarHeight();
    switch (message) {
      case WM_LBUTTONDOWN:
        if (inBar) {
          m_bBarPressed = 1;
          break;
        }
        return m_pChannelCtrl->OnLButtonDown(m_hWnd, wParam, lParam);
      case WM_MOUSEMOVE:
        if (inBar) break;
        // A press that began in the bar must not drag the list when the pen slides up into it.
        if (m_bBarPressed) return -1;
        return m_pChannelCtrl->OnMouseMove(m_hWnd, wParam, lParam);
      case WM_LBUTTONUP:
        if (m_bBarPressed) {
          m_bBarPressed = 0;
          break;
        }
        return m_pChannelCtrl->OnLButtonUp(m_hWnd, wParam, lParam);
    }
  }
  return CDialog::DefWindowProc(message, wParam, lParam);
}

// The menu and the picker are started by short timers, so the pen release is fully handled before
// a modal loop begins. Refresh is sent at once. A release on no button matches no case and does
// nothing.
void CChannelListDlg::RunBarCommand(int command) {
  switch (command) {
    case 0:
      if (m_pChannelCtrl) m_pChannelCtrl->ClearSelection();
      SetTimer(2, 5);
      break;
    case 1:
      SetTimer(1, 5);
      break;
    case 2:
      if (m_pParentWnd) m_pParentWnd->SendMessage(WM_COMMAND, ID_REFRESH, 0);
      break;
  }
}

void CChannelListDlg::OnTimer(UINT_PTR id) {
  if (id == 1) {
    // A window timer repeats until killed; left running, it would fire again inside the modal menu
    // and open a second one.
    KillTimer(1);
    RunChannelMenu(this, 1);
  } else if (id == 2) {
    KillTimer(2);
    // The local copy keeps the flag readable even when this object has been deleted while the
    // picker ran.
    std::shared_ptr<bool> alive = m_alive;
    int reload = g_categoryPickerRunner ? g_categoryPickerRunner(this) : 0;
    if (!*alive) return;
    if (reload) {
      CChildView* view = dynamic_cast<CChildView*>(m_pParentWnd);
      if (view) view->ReloadChannels();
    }
    // The soft keys are made again after the picker.
    if (!g_bTouchEdition) {
      CMainFrame* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
      if (frame) frame->CreateSoftKeyBar();
    }
  } else if (m_pChannelCtrl) {
    m_pChannelCtrl->OnTimer(m_hWnd, id);
  } else {
    Default();
  }
}

void CChannelListDlg::OnLButtonDown(UINT flags, CPoint point) {
  std::shared_ptr<bool> alive = m_alive;
  // The hold test comes before the list sees the press. The menu uses m_ptPen, which WindowProc
  // has just set to this point; afterwards Default passes the press on to the list.
  if (IsHoldGesture(m_hWnd, point)) ShowChannelMenu();
  if (!*alive) return;
  Default();
}

void CChannelListDlg::ShowChannelMenu() {
  if (!m_pChannelCtrl) return;
  // The press is given to the list first so that the selection read next follows the pen. The band
  // height is taken off: at 96 dpi in the touch layout, a pen at y = 100 becomes 60.
  m_pChannelCtrl->scroller.PressAt(m_ptPen.x, m_ptPen.y - BandHeight());
  int index = m_pChannelCtrl->ValidSelected();
  if (index < 0) return;
  if (IsQueuedForUpdate(m_pChannelCtrl->Row(index)->feedUrl)) return;
  delete m_pPopupMenu;
  m_pPopupMenu = new CTouchPopupMenu;
  HINSTANCE instance = AfxGetResourceHandle();
  for (const MenuRow& row : kChannelMenu)
    m_pPopupMenu->AddItem(Translate(row.text), instance, m_dpiY == 192 ? row.icon192 : row.icon96, -1, row.result);
  std::shared_ptr<bool> alive = m_alive;
  int result = m_pPopupMenu->TrackPopup(instance, 0, m_hWnd);
  // If the window was destroyed during the menu, OnDestroy has already deleted the popup, and
  // touching the member again would free it twice.
  if (!*alive) return;
  delete m_pPopupMenu;
  m_pPopupMenu = nullptr;
  // The result values are distinct, so at most one command goes out; result 3 sends
  // ID_DELETE_CHANNEL. The row is tested before m_pParentWnd, so no member is read after that
  // send, even if it ends this screen.
  for (const MenuRow& row : kChannelMenu)
    if (row.result == result && row.command && m_pParentWnd) m_pParentWnd->SendMessage(WM_COMMAND, row.command, 0);
}

// The list control calls this with its owner's window handle, from which the screen is found
// again. The strings are passed by value, so feedUrl stays valid after the modal list even if the
// rows have been rebuilt.
void CChannelListDlg::OnOpenChannel(HWND owner, int userValue, CString name, CString feedUrl, int channel, int x) {
  auto* screen = dynamic_cast<CChannelListDlg*>(CWnd::FromHandlePermanent(owner));
  if (!screen || screen->IsQueuedForUpdate(feedUrl)) return;
  if (!g_headlineListRunner) return;
  std::shared_ptr<bool> alive = screen->m_alive;
  HeadlineListResult result;
  result.channel = channel;
  // When nothing was shown the result holds only its initial zeros, which must not overwrite the
  // row's counts.
  if (!g_headlineListRunner(screen, name, feedUrl, channel, &result)) return;
  if (!*alive || !screen->m_pChannelCtrl) return;
  // The counts go to two places: the visible row, found by channel number, and the store, found by
  // feed address and written as text.
  screen->m_pChannelCtrl->SetItemCounts(result.channel, result.itemCount, result.newItemCount);
  if (screen->m_pStore) {
    CString total, unread;
    total.Format(u"%d", result.itemCount);
    unread.Format(u"%d", result.newItemCount);
    screen->m_pStore->SetChannelAttributes(feedUrl, {{u"itemCount", total}, {u"newItemCount", unread}});
  }
}

void CChannelListDlg::OnForwardCommand(UINT id) {
  if (m_pParentWnd) m_pParentWnd->SendMessage(WM_COMMAND, id, 0);
}

// Writes a square thumbnail cut from the middle of the source and returns 1, or 0 when the source
// cannot be loaded, is smaller than the thumbnail on either side, or the file cannot be saved.
LRESULT CChannelListDlg::MakeThumbnail(const WCHAR* bitmapPath, const WCHAR* sourcePath) {
  int size = g_bTouchEdition ? m_dpiY * 32 / 96 : 32;
  HDC client = ::GetDC(m_hWnd);
  HDC memory = CreateCompatibleDC(client);
  // Made from the window's DC: a new memory DC holds a one-bit bitmap, and a bitmap compatible
  // with that would be monochrome.
  HBITMAP bitmap = CreateCompatibleBitmap(client, size, size);
  ::ReleaseDC(m_hWnd, client);
  HGDIOBJ old = SelectObject(memory, bitmap);
  LRESULT result = 0;
  HBITMAP source = SHLoadImageFile(sourcePath);
  if (source) {
    BITMAP info{};
    GetObject(source, sizeof info, &info);
    int w = info.bmWidth, h = info.bmHeight, m = w < h ? w : h;
    HDC sourceDC = CreateCompatibleDC(memory);
    HGDIOBJ oldSource = SelectObject(sourceDC, source);
    // The shorter side sets the square: a 400 x 300 picture gives m = 300 and starts at (50, 0),
    // so 50 columns are cut from each side and the proportions are kept.
    StretchBlt(memory, 0, 0, size, size, sourceDC, (w - m) / 2, (h - m) / 2, m, m, SRCCOPY);
    SelectObject(sourceDC, oldSource);
    DeleteDC(sourceDC);
    DeleteObject(source);
    result = w >= size && h >= size ? 1 : 0;
  }
  // GDI neither deletes a bitmap nor selects it elsewhere while it sits in a DC, so it is taken
  // out before it is saved.
  SelectObject(memory, old);
  if (result) {
    CDIBSectionCE section;
    if (!section.SetBitmap(bitmap) || !section.Save(bitmapPath)) result = 0;
  }
  DeleteObject(bitmap);
  DeleteDC(memory);
  return result;
}

// Gathers the current state afresh for each drawing. The icons are pointers into this object, so
// the result must not be kept beyond it.
ChannelHeaderLook CChannelListDlg::Look() const {
  ChannelHeaderLook look;
  RECT client;
  GetClientRect(&client);
  look.width = client.right - client.left;
  look.dpiX = m_dpiX;
  look.dpiY = m_dpiY;
  look.touch = g_bTouchEdition != 0;
  look.font = m_hFont;
  look.boldFont = m_hBoldFont;
  look.headerIcon = &m_imgHeader;
  look.progressIcon = &m_imgProgress;
  CChildView* view = View();
  // Without a view the filter is "N/A", which the header shows as all categories.
  look.filter = view ? view->GetCategoryFilter() : CString(u"N/A");
  look.updateRunning = m_bUpdateRunning != 0;
  return look;
}

void CChannelListDlg::DrawHeader(HDC target) {
  RECT client;
  GetClientRect(&client);
  PaintChannelHeader(target, client.left, client.top, Look(), m_nWorkLeft);
}

void CChannelListDlg::Redraw() {
  if (!m_hWnd) return;
  CClientDC dc(this);
  DrawHeader(dc);
}

void CChannelListDlg::DrawProgress(int workLeft) {
  if (workLeft < 0) workLeft = 0;
  if (workLeft > 100) workLeft = 100;
  // Stored before the window check, so a value that arrives without a window still appears with
  // the next full header.
  m_nWorkLeft = workLeft;
  if (!m_hWnd) return;
  RECT client;
  GetClientRect(&client);
  CClientDC dc(this);
  PaintProgressArea(dc, client.left, client.top, Look(), workLeft);
}

void CChannelListDlg::SetUpdateRunning(int running) {
  // Set before any drawing, because Look reads it for the progress text. The closing
  // DrawProgress(0) empties the progress area at both the start and the end of an update.
  m_bUpdateRunning = running;
  if (m_pToolBar) {
    bool large = m_dpiY == 192;
    m_pToolBar->SetButton(2, AfxGetResourceHandle(), running ? (large ? 289 : 247) : (large ? 288 : 246), 2);
    if (m_hWnd) {
      CClientDC dc(this);
      DrawToolBar(dc);
    }
  }
  DrawProgress(0);
}

void CChannelListDlg::DrawToolBar(HDC dc) {
  if (!m_pToolBar) return;
  RECT client, window;
  GetClientRect(&client);
  GetWindowRect(&window);
  // The bar is placed by the screen, not the client area: screen height 320, bar 40 and window top
  // 26 give y = 254, the row where the list ends.
  m_pToolBar->Draw(dc, client.left, GetSystemMetrics(SM_CYSCREEN) - BarHeight() - window.top, client.right,
                   BarHeight());
}

void CChannelListDlg::PaintAll(HDC dc) {
  DrawHeader(dc);
  if (m_pChannelCtrl) m_pChannelCtrl->Blit(dc);
  DrawToolBar(dc);
}

void CChannelListDlg::OnSize(UINT type, int cx, int cy) {
  Default();
  // The first size messages come before OnInitDialog has made the list.
  if (!m_pChannelCtrl) return;
  RECT client, window;
  GetClientRect(&client);
  GetWindowRect(&window);
  int screenHeight = GetSystemMetrics(SM_CYSCREEN), h;
  if (g_bTouchEdition && m_pToolBar) {
    // The same sum as in OnInitDialog, here as a height: 320 - 40 - 26 - 41 = 213. The two must
    // change together.
    h = screenHeight - BarHeight() - window.top - HeaderHeight() - client.top;
  } else if (g_bTouchEdition) {
    h = screenHeight - HeaderHeight() - GetSystemMetrics(SM_CYMENU) - client.top;
  } else {
    int bar = 0;
    CMainFrame* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    // The soft-key bar is a window of its own, so its real height is measured; until it exists the
    // list runs to the screen's bottom.
    if (frame && frame->m_hMenuBar) {
      RECT barRect;
      ::GetWindowRect(frame->m_hMenuBar, &barRect);
      bar = barRect.bottom - barRect.top;
    }
    h = screenHeight - window.top - bar - client.top - HeaderHeight();
  }
  m_pChannelCtrl->OnSize(client.right - client.left, h);
  CClientDC dc(this);
  PaintAll(dc);
}

void CChannelListDlg::OnPaint() {
  COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
  // A changed highlight colour means the system colours were switched, so the list and the bar's
  // background are made again. Remembering the new colour keeps this to one rebuild per change.
  if (highlight != m_crHighlight && m_pChannelCtrl) {
    RECT client, window;
    GetClientRect(&client);
    GetWindowRect(&window);
    int bottom = g_bTouchEdition ? GetSystemMetrics(SM_CYSCREEN) - BarHeight() - window.top : client.bottom;
    m_pChannelCtrl->OnSize(client.right - client.left, bottom - HeaderHeight() - client.top);
    m_pChannelCtrl->Redraw(0);
    if (m_pToolBar) m_pToolBar->ResetBackground();
    m_crHighlight = highlight;
  }
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(&paint);
  PaintAll(dc);
  EndPaint(&paint);
}

BOOL CChannelListDlg::OnEraseBkgnd(CDC* dc) {
  DrawHeader(dc->GetSafeHdc());
  // TRUE tells Windows that the background is done, so it does not fill the list area before each
  // paint and make it flicker.
  return TRUE;
}

void CChannelListDlg::OnDestroy() {
  *m_alive = false;
  // The C++ object can outlive its window, so each pointer is set to null after its delete: later
  // messages then find no list control, and the destructor frees nothing twice.
  delete m_pStore;
  m_pStore = nullptr;
  delete m_pChannelCtrl;
  m_pChannelCtrl = nullptr;
  if (m_pToolBar) {
    DestroyTouchToolBar(m_pToolBar);
    operator delete(m_pToolBar);
    m_pToolBar = nullptr;
  }
  delete m_pPopupMenu;
  m_pPopupMenu = nullptr;
  Default();
}
