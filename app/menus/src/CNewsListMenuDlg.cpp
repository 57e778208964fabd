/*
 * Runs the full-screen menu opened over a headline list, with a page of channel commands and a
 * page of options. Both pages live in one dialog, and m_nMode decides which list and bar get the
 * pen, the keys and the painting. Rows report to static callbacks: channel commands hide the menu,
 * go to the list window and close the menu, while options go to the main window and leave it open.
 * Exit sets a flag, and RunNewsListMenuDialog then ends the list and posts the command, in that
 * order.
 */
#include "CNewsListMenuDlg.h"

#include <aygshell.h>

#include "AboutBox.h"
#include "CNewsListDlg.h"
#include "CTVTFullScreenMenu.h"
#include "MenuPage.h"
#include "ScreenScale.h"
#include "ScreenWindows.h"
#include "TarvelCommands.h"
#include "TouchEdition.h"
#include "TouchMenuKeys.h"
#include "TouchMenuPaint.h"
#include "TouchMenuPen.h"
#include "TouchToolBar.h"
#include "Translation.h"

namespace {

using menupage::Pick;

// The headline list's Delete All Items.
const UINT kDeleteAllItemsCommand = 32864;

// Tool-bar press of the headline list menu.
TouchMenuPen g_pen;

using menupage::Row;
const Row kMainRows[] = {{u"Mark All As Read", 332, 338, 6},    {u"Mark All As Unread", 333, 339, 7},
                         {u"Delete All Items", 330, 336, 2},    {u"Delete this Channel", 331, 337, 3},
                         {u"Change Category", 328, 334, 4},     {u"Properties", 329, 335, 5},
                         {u"Exit Tarvel", 253, 297, 9}};
const Row kOptionsRows[] = {{u"General", 258, 277, 101},
                            {u"Auto Update", 257, 276, 102},
                            {u"Data Storage", 259, 278, 103},
                            {u"Network", 260, 279, 104},
                            {u"About", 256, 268, 100}};

CNewsListMenuDlg* DialogOf(HWND owner) {
  return dynamic_cast<CNewsListMenuDlg*>(CWnd::FromHandlePermanent(owner));
}

HWND MainWindow() {
  CWnd* main = AfxGetMainWnd();
  return main ? main->GetSafeHwnd() : nullptr;
}

void SendMainCommand(UINT command) {
  if (HWND main = MainWindow()) ::SendMessage(main, WM_COMMAND, command, 0);
}

}  // namespace

BEGIN_MESSAGE_MAP(CNewsListMenuDlg, CXTHtmlDialog)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_ACTIVATE()
  ON_WM_SIZE()
END_MESSAGE_MAP()

CNewsListMenuDlg::CNewsListMenuDlg(CWnd* parent) : CXTHtmlDialog(IDD_NEWS_LIST_MENU, parent, 0), m_pList(parent) {
  m_crHighlight = GetSysColor(COLOR_HIGHLIGHT);
}

CNewsListMenuDlg::~CNewsListMenuDlg() {
  delete m_pMainMenu;
  delete m_pOptionsMenu;
  delete m_pMainToolBar;
  delete m_pSubToolBar;
}

void CNewsListMenuDlg::SetCaption() { SetWindowText(g_bTouchEdition ? u"Tarvel Touch" : u"Tarvel"); }

int CNewsListMenuDlg::OnCreate(LPCREATESTRUCT cs) { return CWnd::OnCreate(cs) == -1 ? -1 : 0; }

BOOL CNewsListMenuDlg::OnInitDialog() {
  CXTHtmlDialog::OnInitDialog();
  SetCaption();
  InitDpiScale();
  // BuildMenuItems takes the lists' size from the client rectangle, so the window gets its final
  // size first.
  StretchBelowTop(m_hWnd);
  BuildMenuItems();
  HINSTANCE instance = AfxGetResourceHandle();
  m_pMainToolBar = menupage::NewToolBar(instance, 264, 296, 8);
  m_pSubToolBar = menupage::NewToolBar(instance, 265, 301, 10);
  return TRUE;
}

void CNewsListMenuDlg::BuildMenuItems() {
  RECT client;
  GetClientRect(&client);
  HINSTANCE instance = AfxGetResourceHandle();
  int userValue = static_cast<int>(reinterpret_cast<INT_PTR>(instance) & 0x7FFFFFFF);
  int height = client.bottom - menupage::BarHeight();
  // True just outside the touch edition; the channel list's menu passes true in both.
  bool selectFirst = !g_bTouchEdition;
  m_pMainMenu = new CTVTFullScreenMenu(true, selectFirst);
  m_pOptionsMenu = new CTVTFullScreenMenu(true, selectFirst);
  m_pMainMenu->Create(userValue, m_hWnd, 0, 0, client.right, height, &OnNewsListMenuCommand);
  m_pOptionsMenu->Create(userValue, m_hWnd, 0, 0, client.right, height, &OnOptionsMenuCommand);
  menupage::AddRows(m_pMainMenu, instance, kMainRows);
  menupage::AddRows(m_pOptionsMenu, instance, kOptionsRows);
}

void CNewsListMenuDlg::SwitchMode(int mode) {
  m_nMode = mode;
  menupage::DrawNow(m_hWnd, CurrentMenu(), CurrentToolBar());
}

void CNewsListMenuDlg::OnNewsListMenuCommand(HWND owner, int, int command, CTouchMenuItem*) {
  CNewsListMenuDlg* dialog = DialogOf(owner);
  if (!dialog) return;
  // Indexed by row id, with two zeros filling the unused ids 0 and 1: row 3, "Delete this
  // Channel", gives ID_DELETE_CHANNEL. The range test below must stay in step with the table's
  // size; row 9 is dealt with before it.
  static const UINT kCommands[8] = {0, 0, kDeleteAllItemsCommand, ID_DELETE_CHANNEL, ID_CHANGE_CATEGORY, ID_PROPERTIES,
                                    ID_MARK_ALL_READ, ID_MARK_ALL_UNREAD};
  if (command == 9) {
    // Exit runs once the menu and the list have ended (see RunNewsListMenuDialog).
    dialog->m_bExitAfterClose = true;
    ::SendMessage(owner, WM_CLOSE, 0, 0);
    return;
  }
  if (command < 2 || command > 7) return;
  dialog->ShowWindow(SW_HIDE);
  if (command == 5) {
    // Not handled here: the command routing takes it to the headline list.
    ::SendMessage(owner, WM_COMMAND, ID_PROPERTIES, 0);
  } else {
    // The list window is the dialog's parent, kept in m_pList by the constructor. SendMessage
    // waits for the command, including a question it may ask, before the menu closes.
    HWND list = dialog->m_pList ? dialog->m_pList->GetSafeHwnd() : nullptr;
    if (list) ::SendMessage(list, WM_COMMAND, kCommands[command], 0);
  }
  if (::IsWindow(owner)) ::SendMessage(owner, WM_CLOSE, 0, 0);
}

// Sends the option commands to the main window and waits for each; an unknown id returns early and
// leaves the foreground window alone.
void CNewsListMenuDlg::OnOptionsMenuCommand(HWND owner, int, int command, CTouchMenuItem*) {
  switch (command) {
    case 101:
      SendMainCommand(ID_GENERAL);
      break;
    case 102:
      SendMainCommand(ID_AUTO_UPDATE);
      break;
    case 103:
      SendMainCommand(ID_DATA_STORAGE);
      break;
    case 104:
      SendMainCommand(ID_NETWORK);
      break;
    case 100:
      ShowProgramAboutBox();
      break;
    default:
      return;
  }
  // The dialog belonged to the main window, which it activated as it closed: the keys come back to the menu.
  if (::IsWindow(owner)) ::SetForegroundWindow(owner);
}

LRESULT CNewsListMenuDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  CTVTFullScreenMenu* menu = m_hWnd ? CurrentMenu() : nullptr;
  TouchToolBar* bar = m_hWnd ? CurrentToolBar() : nullptr;
  // OnInitDialog makes the lists before the bars, and OnDestroy drops the main bar early. In both
  // gaps one pointer is null and the message goes to the base class.
  if (menu && bar) {
    LRESULT result = 0;
    int command = -1;
    if (menupage::RoutePen(g_pen, m_hWnd, menu, bar, message, wParam, lParam, &result, &command)) {
      // Both 1, the close button, and 10, the left button of the options page, end the menu; there
      // is no way back to the first page. 8 is the left button of the first page.
      if (command == 1 || command == 10)
        OnOK();
      else if (command == 8)
        SwitchMode(OptionsMenu);
      return result;
    }
  }
  return CXTHtmlDialog::WindowProc(message, wParam, lParam);
}

BOOL CNewsListMenuDlg::PreTranslateMessage(MSG* message) {
  // A key the helper reports as handled stops here and is not dispatched again as dialog input.
  if (HandleTouchMenuKey(m_hWnd ? CurrentMenu() : nullptr, m_hWnd, message)) return TRUE;
  return CXTHtmlDialog::PreTranslateMessage(message);
}

void CNewsListMenuDlg::OnPaint() {
  PaintTouchMenu(m_hWnd, m_crHighlight, {m_pMainMenu, m_pOptionsMenu}, {m_pMainToolBar, m_pSubToolBar}, CurrentMenu(),
                 CurrentToolBar(), menupage::ListBottom(m_hWnd), menupage::BarTop(m_hWnd), menupage::BarHeight());
}

BOOL CNewsListMenuDlg::OnEraseBkgnd(CDC* target) {
  menupage::EraseBackground(m_hWnd, target->GetSafeHdc(), CurrentMenu(), CurrentToolBar());
  return TRUE;
}

void CNewsListMenuDlg::OnActivate(UINT state, CWnd* other, BOOL minimized) {
  CDialog::OnActivate(state, other, minimized);
  // Done on activation and deactivation alike, since state is not tested, so the input panel
  // button is hidden again whenever an option dialog closes.
  SHFullScreen(m_hWnd, SHFS_HIDESIPBUTTON);
}

void CNewsListMenuDlg::OnSize(UINT type, int cx, int cy) {
  CXTHtmlDialog::OnSize(type, cx, cy);
  SetCaption();
  if (m_pMainMenu && m_pOptionsMenu && m_pMainToolBar && m_pSubToolBar) {
    RECT client;
    GetClientRect(&client);
    // The list reaches down to the bar's top: with a screen 640 high, the window's top at 52 and a
    // 40 pixel bar, that is 640 - 40 - 52 = 548. Only the list now shown is resized.
    CurrentMenu()->Resize(client.right - client.left, menupage::BarTop(m_hWnd) - client.top);
  }
}

void CNewsListMenuDlg::OnDestroy() {
  CDialog::OnDestroy();
  delete m_pMainToolBar;
  // Cleared because the destructor deletes the same member again, which does nothing on null.
  // Messages that still come while the first page is current then find no bar and skip the pen
  // routing.
  m_pMainToolBar = nullptr;
}

int RunNewsListMenuDialog(CNewsListDlg* list) {
  if (!list || !list->GetSafeHwnd()) return 0;
  // The handle is kept because a menu command can close the list; IsWindow is asked about it
  // before EndDialog below.
  HWND listWindow = list->GetSafeHwnd();
  bool exit = false;
  {
    CNewsListMenuDlg menu(list);
    menu.DoModal();
    // Copied out before the block ends, so the menu object is gone by the time the list is told to
    // end.
    exit = menu.m_bExitAfterClose;
  }
  if (exit) {
    // The list ends once this timer returns to its loop; Exit then runs from the loop outside, with no screen left.
    if (::IsWindow(listWindow)) list->EndDialog(IDCANCEL);
    if (HWND main = MainWindow()) ::PostMessage(main, WM_COMMAND, ID_EXIT, 0);
  }
  // 1 means the menu was run, whether or not exit was chosen; 0 means there was no list window to
  // run it over.
  return 1;
}
