/*
 * Runs the top-level window around the main view: it places itself on the screen, builds the soft
 * key bar and passes commands, keys, pen input and update messages down to the view. Registered
 * messages announce the start and end of downloads; they switch the menu key and, in update mode,
 * end the program. Each way out goes through OnExit, which must stop the update work before any
 * window closes. The touch edition takes the same path without a soft key bar.
 */
#include "CMainFrame.h"

#include <cstdio>

#include "AppFolder.h"
#include "CChannelListDlg.h"
#include "CMenu.h"
#include "CTarvelApp.h"
#include "CodePage.h"
#include "DownloadAbort.h"
#include "RunLog.h"
#include "ScreenScale.h"
#include "ScreenWindows.h"
#include "TarvelCommands.h"
#include "TarvelMessages.h"
#include "TouchEdition.h"
#include "Translation.h"
#include "aygshell.h"

namespace {

UINT Registered(const WCHAR* name) { return RegisterWindowMessage(name); }

// Converts with the system's ANSI code page. A length of -1 makes the count include the closing
// zero, which is cut off again: "abc" reports 4 and is resized to 3. A failed conversion gives an
// empty string.
std::string Utf8(const WCHAR* text) {
  int length = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return std::string();
  std::string out(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, -1, &out[0], length, nullptr, nullptr);
  out.resize(static_cast<size_t>(length - 1));
  return out;
}

bool g_frameClassRegistered = false;

}  // namespace

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
  ON_WM_CREATE()
  ON_WM_SETFOCUS()
  ON_WM_DRAWITEM()
  ON_WM_INITMENUPOPUP()
  ON_WM_ACTIVATE()
  ON_WM_CLOSE()
  ON_COMMAND(ID_EXIT, &CMainFrame::OnExit)
END_MESSAGE_MAP()

CMainFrame::CMainFrame() = default;

CMainFrame::~CMainFrame() = default;

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs) {
  if (!CFrameWnd::PreCreateWindow(cs)) return FALSE;
  if (!g_frameClassRegistered) {
    WNDCLASS wc{};
    // Starts from the class the base prepared, so its procedure and styles carry over; if there is
    // none, a minimal class with the default procedure is registered.
    if (!cs.lpszClass || !GetClassInfo(AfxGetInstanceHandle(), cs.lpszClass, &wc)) {
      wc.lpfnWndProc = ::DefWindowProc;
      wc.hInstance = AfxGetInstanceHandle();
    }
    // No icon resource on this platform: windows show none.
    wc.lpszClassName = u"TarvelMainWnd";
    g_frameClassRegistered = AfxRegisterClass(&wc) != FALSE;
  }
  cs.lpszClass = TARVEL_MAIN_WINDOW_CLASS;
  // A top-level window of the phone starts below the task bar.
  cs.x = 0;
  // The menu height serves as the height of the task bar. With 26 on a screen 320 high, the window
  // starts at 26 and is 294 high.
  cs.y = GetSystemMetrics(SM_CYMENU);
  cs.cx = GetSystemMetrics(SM_CXSCREEN);
  cs.cy = GetSystemMetrics(SM_CYSCREEN) - cs.y;
  return TRUE;
}

int CMainFrame::OnCreate(LPCREATESTRUCT cs) {
  InitDpiScale();
  if (CFrameWnd::OnCreate(cs) == -1) return -1;
  // Created with no size; it gets its real one when the frame is laid out. Returning -1 makes the
  // creation of the frame fail as well.
  if (!m_wndView.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 0, 0, 0), this,
                        AFX_IDW_PANE_FIRST, nullptr))
    return -1;
  int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  RECT frame;
  GetWindowRect(&frame);
  if (g_bTouchEdition) {
    HideInputButtonAndMenuBar(m_hWnd);
    MoveWindow(frame.left, frame.top, width, height - frame.top, FALSE);
    m_hMenuBar = nullptr;
  } else {
    CreateSoftKeyBar();
    int bar = 0;
    if (m_hMenuBar) {
      RECT barRect;
      ::GetWindowRect(m_hMenuBar, &barRect);
      bar = barRect.bottom - barRect.top;
    }
    // The bar's height is taken off at the bottom: 320 minus a top of 26 and a bar of 26 leaves
    // 268. If no bar could be made, nothing is taken off.
    SetWindowPos(nullptr, 0, 0, width, height - frame.top - bar, SWP_NOMOVE | SWP_NOZORDER);
    RECT client;
    GetClientRect(&client);
    m_wndView.MoveWindow(&client);
  }
  SetWindowText(g_bTouchEdition ? u"Tarvel Touch" : u"Tarvel");
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  return 0;
}

void CMainFrame::CreateSoftKeyBar() {
  if (g_bTouchEdition) {
    SetWindowText(u"Tarvel Touch");
    return;
  }
  // The method is called again after a change of language, so an existing bar is removed before
  // the new one is made.
  if (m_hMenuBar) {
    ::ShowWindow(m_hMenuBar, SW_HIDE);
    ::DestroyWindow(m_hMenuBar);
    m_hMenuBar = nullptr;
  }
  m_hMenuBar = NewSoftKeyBar(m_hWnd, IDR_MAINFRAME);
  if (!m_hMenuBar) return;
  TranslateSoftKeys(m_hMenuBar, {{ID_MENU, u"Menu"}, {ID_REFRESH, u"Refresh"}});
  SetWindowText(u"Tarvel");
}

BOOL CMainFrame::IsChannelUrlKnown(const CString& url) const {
  if (!m_wndView.m_hWnd) return FALSE;
  return m_wndView.m_feedUrls.count(url) ? TRUE : FALSE;
}

// The view is asked first, so its handlers and its enabling rules win; only what it leaves goes to
// the frame's own map.
BOOL CMainFrame::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* handlerInfo) {
  if (m_wndView.m_hWnd && m_wndView.OnCmdMsg(nID, nCode, pExtra, handlerInfo)) return TRUE;
  return CWnd::OnCmdMsg(nID, nCode, pExtra, handlerInfo);
}

BOOL CMainFrame::PreTranslateMessage(MSG* message) {
  if (message->message == WM_KEYDOWN) {
    if (message->wParam == VK_LEFT) message->wParam = VK_UP;
    else if (message->wParam == VK_RIGHT) message->wParam = VK_DOWN;
  }
  return CFrameWnd::PreTranslateMessage(message);
}

void CMainFrame::OnSetFocus(CWnd* oldWindow) {
  if (m_wndView.m_hWnd) m_wndView.SetFocus();
}

void CMainFrame::OnDrawItem(int id, LPDRAWITEMSTRUCT item) {
  // Owner-drawn menu items end here without default handling.
  if (item && item->CtlType == 1 /* menu item */) return;
  Default();
}

void CMainFrame::OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu) {
  CFrameWnd::OnInitMenuPopup(popup, index, sysMenu);
  if (!popup) return;
  HMENU menu = popup->GetSafeHmenu();
  // A popup that begins with the all-categories entry is shown with its texts as they are.
  if (GetMenuItemID(menu, 0) == ID_ALL_CATEGORIES) return;
  TranslateMenu(menu);
}

void CMainFrame::OnActivate(UINT state, CWnd* other, BOOL minimized) {
  Default();
  if (g_bTouchEdition) SHFullScreen(m_hWnd, SHFS_HIDESIPBUTTON);
}

void OnActivateHideSipButton(CWnd* window, UINT state, CWnd* other, BOOL minimized) {
  if (!window) return;
  window->Default();
  SHFullScreen(window->m_hWnd, SHFS_HIDESIPBUTTON);
}

void CMainFrame::SetMenuKeyEnabled(bool on) {
  if (!m_hMenuBar) return;
  TBBUTTONINFO button{};
  button.cbSize = sizeof button;
  button.dwMask = TBIF_STATE;
  // A state of 0 lacks the enabled bit, which greys the key and makes it dead to taps.
  button.fsState = on ? TBSTATE_ENABLED : 0;
  ::SendMessage(m_hMenuBar, TB_SETBUTTONINFO, ID_MENU, reinterpret_cast<LPARAM>(&button));
  ::InvalidateRect(m_hMenuBar, nullptr, TRUE);
}

void CMainFrame::OnExit() {
  StopUpdateSchedule();
  AbortDownload();
  // The update thread and the full-text jobs end before the windows they use.
  if (!m_wndView.StopUpdate()) {
    // The update has not ended yet, so the exit command is posted again. Returning to the message
    // loop in between lets waiting messages be handled before the next try.
    PostMessage(WM_COMMAND, ID_EXIT, 0);
    return;
  }
  // The sync library keeps its response file in a folder of its own: nothing to delete here.
  m_bExiting = true;
  SendMessage(WM_CLOSE);
  PostQuitMessage(0);
}

void CMainFrame::OnClose() {
  // A close from outside (or the system) ends the program the way Exit does.
  if (!m_bExiting) {
    OnExit();
    return;
  }
  CFrameWnd::OnClose();
}

LRESULT CMainFrame::WritePageFile(const WCHAR* text, const WCHAR* fileName) {
  // The file under the given name is removed even when there is no text to write, so empty text
  // amounts to a delete.
  if (FileExists(fileName)) DeleteFile(fileName);
  if (!text || !*text) return 0;
  CString name(fileName);
  int cut = name.Find(u".sft");
  // The text goes to a .htm file in place of the .sft one: page.sft is written as page.htm. Other
  // names are kept.
  if (cut >= 0) name = name.Left(cut) + u".htm" + name.Mid(cut + 4);
  FILE* file = _wfopen(name, u"wt");
  if (!file) return 0;
  std::fprintf(file, "%s", Utf8(text).c_str());
  std::fclose(file);
  return 0;
}

LRESULT CMainFrame::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Registered ids are handed out at run time, so they are fetched once and compared with if, as a
  // case label needs a constant.
  static const UINT start = Registered(TARVEL_MSG_DOWNLOAD_START);
  static const UINT finished = Registered(TARVEL_MSG_DOWNLOAD_FINISHED);
  static const UINT headlines = Registered(TARVEL_MSG_HEADLINES_FINISHED);
  static const UINT uninstall = Registered(TARVEL_MSG_UNINSTALL);
  if (message == start) {
    SetMenuKeyEnabled(false);
    return 0;
  }
  if (message == finished || message == headlines) {
    SetMenuKeyEnabled(true);
    CTarvelApp* app = TarvelApp();
    // Only the finished message ends an update-mode run; the headlines message just gives the menu
    // key back.
    if (app && app->m_bUpdateMode && message == finished) {
      WriteRunLog(u"Download finished and exit.");
      OnExit();
    }
    return 0;
  }
  if (message == uninstall) {
    OnExit();
    return 0;
  }
  switch (message) {
    case WM_KEYDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_CHANNELS_DOWNLOAD_START:
    case WM_CHANNELS_DOWNLOAD_END:
    case WM_CHANNEL_ITEM_COUNTS:
    case WM_DOWNLOAD_PROGRESS:
    case WM_CONNECTION_STATUS:
    case WM_CHANNEL_CHANGED:
      // The view handles these first, and the frame's own default handling still follows.
      if (m_wndView.m_hWnd) m_wndView.SendMessage(message, wParam, lParam);
      break;
    case WM_WRITE_PAGE_FILE:
      // Carries string pointers: only a send from within the program is served.
      if (!IsSentWithinProcess() || !lParam) return 0;
      WritePageFile(reinterpret_cast<const WCHAR*>(wParam), reinterpret_cast<const WCHAR*>(lParam));
      break;
    case WM_BRING_TO_FRONT: {
      CTarvelApp* app = TarvelApp();
      // Within the first three seconds the request is ignored. The unsigned difference stays right
      // when the tick counter wraps. After that, update mode is switched off, so a later finished
      // message no longer ends the program.
      if (app && GetTickCount() - app->m_dwStartTick > 3000) {
        if (app->m_bUpdateMode) app->m_downloadManager.SetUpdateModeWindow(nullptr);
        app->m_bUpdateMode = 0;
        ::SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<UINT_PTR>(m_hWnd) | 1));
        WriteRunLog(u"UPDATE TASK DOES NOT EXIT.");
      }
      break;
    }
  }
  return CFrameWnd::DefWindowProc(message, wParam, lParam);
}
