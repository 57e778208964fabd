/*
 * Lists the ways to add a channel and tells the wizard when one has been picked. Keys and touches
 * go to the menu, which calls OnMenuItem; that stores the choice in m_nMode and m_strOpmlPath and
 * starts a short timer. OnTimer then sends WM_WIZARD_NEXT, with 1 to go on and 0 to cancel. The
 * timer lets the menu callback or input handler return first, because the wizard may delete the
 * page during that message.
 */
#include "CNewChannelDlg.h"

#include <aygshell.h>
#include <commdlg.h>

#include "BuiltInModules.h"
#include "CTVTFullScreenMenu.h"
#include "ScreenScale.h"
#include "ScreenWindows.h"
#include "TarvelMessages.h"
#include "TouchEdition.h"
#include "TouchFileDialog.h"
#include "TouchToolBar.h"
#include "Translation.h"

namespace {

// One menu row. The touch edition chooses between icon96 and icon192 through PickImage; the
// soft-key edition uses iconSoftKeys.
struct Way {
  int command;
  const WCHAR* text;
  int icon96, icon192, iconSoftKeys;
};
// Rows appear in the menu in this order.
const Way kWays[] = {
    {kRowGoogleReader, u"Configure Google Reader syncing", 310, 309, 357},
    {kRowBrowseCatalog, u"Browse Tarvel channels catalog", 235, 292, 358},
    {kRowFeedAddress, u"Add specific RSS URL", 236, 290, 359},
    {kRowImportOpml, u"Import OPML file", 316, 317, 360},
    {kRowSearch, u"Search online for channels", 303, 304, 356},
    {kRowTemplates, u"Choose from installed templates", 237, 293, 361},
    {kRowOnlineDownload, u"Download Tarvel online channels", 238, 294, 362},
};

// These ids share WM_TIMER with the menu's own timers, so the menu must not use 1 or 2: OnTimer
// would take such a tick as a page change.
const int kTimerNext = 1;
const int kTimerCancel = 2;
const WORD kOpenFileNameExOrdinal = 2042;
const DWORD kSortByNameAscending = 0x8002;

typedef BOOL (*OpenFileNameEx)(LPOPENFILENAMEEX request);

}  // namespace

// Static, so the state of a press is shared by all instances of the page.
ToolBarPress CNewChannelDlg::s_press;

BEGIN_MESSAGE_MAP(CNewChannelDlg, CDialog)
  ON_WM_SIZE()
  ON_COMMAND(ID_NEW_CHANNEL_NEXT, &CNewChannelDlg::OnNextKey)
  ON_COMMAND(ID_NEW_CHANNEL_CANCEL, &CNewChannelDlg::OnCancelKey)
  ON_WM_TIMER()
  ON_WM_ERASEBKGND()
  ON_WM_PAINT()
  ON_WM_ACTIVATE()
END_MESSAGE_MAP()

CNewChannelDlg::CNewChannelDlg(CWnd* parent) : CDialog(IDD_NEW_CHANNEL, parent) {
  InitDpiScale();
  m_hFont = CreateWizardFont(false);
  m_hBoldFont = CreateWizardFont(true);
  m_crHighlight = GetSysColor(COLOR_HIGHLIGHT);
}

CNewChannelDlg::~CNewChannelDlg() {
  DeleteObject(m_hFont);
  DeleteObject(m_hBoldFont);
  delete m_pMenu;
  delete m_pToolBar;
}

CString CNewChannelDlg::PageTitle() {
  return Translate(g_bTouchEdition ? u"How to create the new channel?" : u"Choose how to add new channel");
}

void CNewChannelDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, 1003, m_stcTitle);
  DDX_Control(dx, 1004, m_stcText);
  DDX_Control(dx, 1050, m_btnNext);
}

BOOL CNewChannelDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  HWND wizard = ::GetParent(m_hWnd);
  if (g_bTouchEdition) {
    for (HWND window : {m_hWnd, wizard})
      if (window) HideInputButtonAndMenuBar(window);
  } else if (!wizard || !CreateWizardCancelKeys(wizard)) {
    // Without the wizard's keys no menu is built, which is why the handlers test m_pMenu before
    // using it.
    return TRUE;
  }
  RECT client;
  GetClientRect(&client);
  int y = WizardMenuTop();
  m_pMenu = new CTVTFullScreenMenu(false, true);
  // The height is what remains of the screen below the menu's top and above the bar. On a
  // 320-pixel screen with a 26-pixel bar, y at 30 and a window top of 24, that is 240.
  m_pMenu->Create(WizardMenuUserValue(), m_hWnd, 0, y, client.right,
                  GetSystemMetrics(SM_CYSCREEN) - WizardBarHeight() - y - WizardWindowTop(m_hWnd), &OnMenuItem);
  HINSTANCE instance = AfxGetResourceHandle();
  for (const Way& way : kWays) {
    // The search row, for example, takes 303 or 304 in the touch edition and 356 with soft keys.
    int icon = g_bTouchEdition ? PickImage(way.icon96, way.icon192) : way.iconSoftKeys;
    m_pMenu->AddItem(Translate(way.text), instance, icon, -1, way.command);
  }
  m_pMenu->Refresh(FALSE);
  if (g_bTouchEdition) m_pToolBar = CreateWizardToolBar(1);
  // Draws the page at once instead of waiting for the first WM_PAINT.
  HDC dc = ::GetDC(m_hWnd);
  Paint(dc);
  ::ReleaseDC(m_hWnd, dc);
  return TRUE;
}

void CNewChannelDlg::Paint(HDC dc) {
  PaintWizardBackground(dc, m_hWnd, m_hFont, m_hBoldFont, PageTitle(), m_pMenu, m_pToolBar);
}

// The base method is not called, so the dialog isn't ended here; the wizard decides what happens
// to the page.
void CNewChannelDlg::OnCancel() { SetTimer(kTimerCancel, 5); }

void CNewChannelDlg::OnSize(UINT type, int cx, int cy) {
  Default();
  // WM_SIZE also comes while the dialog is being created, before OnInitDialog has made the menu.
  if (!m_pMenu) return;
  RECT client;
  GetClientRect(&client);
  m_pMenu->Resize(client.right, WizardMenuHeight(m_hWnd));
}

void CNewChannelDlg::OnTimer(UINT_PTR id) {
  if (id == kTimerNext || id == kTimerCancel) {
    // Windows timers repeat until killed. Killing this one before the send keeps a second tick
    // from moving the wizard again.
    KillTimer(id);
    HWND wizard = ::GetParent(m_hWnd);
    // The wizard may delete this page while it handles the message: nothing of the page is used after it.
    if (wizard) ::SendMessage(wizard, WM_WIZARD_NEXT, id == kTimerNext ? 1 : 0, 0);
    return;
  }
  if (m_pMenu) m_pMenu->OnTimer(m_hWnd, id);
  Default();
}

BOOL CNewChannelDlg::OnEraseBkgnd(CDC* dc) {
  Paint(dc->GetSafeHdc());
  // TRUE tells Windows that the background is done, so it isn't erased again over what Paint drew.
  return TRUE;
}

void CNewChannelDlg::OnPaint() {
  FollowWizardHighlight(m_hWnd, m_pMenu, m_pToolBar, m_crHighlight);
  PAINTSTRUCT paint;
  HDC dc = ::BeginPaint(m_hWnd, &paint);
  Paint(dc);
  ::EndPaint(m_hWnd, &paint);
}

void CNewChannelDlg::OnActivate(UINT state, CWnd* other, BOOL minimized) {
  Default();
  // Repeated at each activation change, since the shell can bring the input button back when
  // windows switch.
  SHFullScreen(m_hWnd, SHFS_HIDESIPBUTTON);
}

// Returns true for Enter, Up and Down even when there is no menu. Enter therefore never gets to
// the dialog's default handling, which would call OnOK and end the page.
bool CNewChannelDlg::HandleKey(WPARAM key) {
  switch (key) {
    case VK_RETURN:
      if (m_pMenu) m_pMenu->InvokeCallback(m_hWnd);
      return true;
    case VK_UP:
      if (m_pMenu) m_pMenu->SelectPrevious();
      return true;
    case VK_DOWN:
      if (m_pMenu) m_pMenu->SelectNext();
      return true;
    default:
      return false;
  }
}

BOOL CNewChannelDlg::PreTranslateMessage(MSG* message) {
  // Covers keys from the message loop. TRUE stops their dispatch, so WindowProc doesn't handle the
  // same key a second time.
  if (message->message == WM_KEYDOWN && HandleKey(message->wParam)) return TRUE;
  return CDialog::PreTranslateMessage(message);
}

LRESULT CNewChannelDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The wizard hands its keys on as sent messages.
  if (message == WM_KEYDOWN && HandleKey(wParam)) return 0;
  LRESULT result = 0;
  int released = 0;
  if (RouteTouchInput(m_hWnd, m_pToolBar, m_pMenu, s_press, message, wParam, lParam, &result, &released)) {
    // Tool bar button 1 cancels, by the same delayed route as OnCancel.
    if (released == 1) SetTimer(kTimerCancel, 5);
    return result;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

void CNewChannelDlg::OnMenuItem(HWND owner, int, int command, CTouchMenuItem*) {
  // The callback is static and gets only a window handle. The cast gives null when no page object
  // is attached to that handle, and the press is then ignored.
  auto* page = dynamic_cast<CNewChannelDlg*>(CWnd::FromHandlePermanent(owner));
  if (!page) return;
  switch (command) {
    case kRowBrowseCatalog:
    // Catalogue and import share one mode; m_strOpmlPath tells them apart, being empty for the
    // catalogue and the chosen file for an import.
    case kRowImportOpml:
      page->m_nMode = kModeOpmlList;
      break;
    case kRowFeedAddress:
      page->m_nMode = kModeFeedAddress;
      break;
    case kRowTemplates:
      page->m_nMode = kModeInstalledTemplates;
      break;
    case kRowOnlineDownload:
      page->m_nMode = kModeOnlineDownload;
      break;
    case kRowGoogleReader:
      page->m_nMode = kModeGoogleReader;
      break;
    case kRowSearch:
      page->m_nMode = kModeKeywordSearch;
      break;
    default:
      break;
  }
  // Cleared on each press, so a file picked earlier can't carry over to another choice.
  page->m_strOpmlPath = u"";
  switch (command) {
    case kRowBrowseCatalog:
    case kRowFeedAddress:
    case kRowTemplates:
    case kRowOnlineDownload:
    case kRowGoogleReader:
    case kRowSearch:
      page->SetTimer(kTimerNext, 5);
      break;
    case kRowImportOpml: {
      CString path;
      bool chosen = page->ChooseOpmlFile(path);
      page->SetFocus();
      // If the file dialog is cancelled, no timer starts and the page stays open for another
      // choice.
      if (chosen) {
        page->m_strOpmlPath = path;
        page->SetTimer(kTimerNext, 5);
      }
      break;
    }
    default:
      break;
  }
}

// Asks for an OPML file with the touch dialog or the shell's own. path is written only when the
// result is true.
bool CNewChannelDlg::ChooseOpmlFile(CString& path) {
  HINSTANCE instance = AfxGetResourceHandle();
  WCHAR buffer[MAX_PATH] = {};
  CString title = Translate(u"Import OPML file");
  if (g_bTouchEdition) {
    TouchFileDialog dialog(instance, instance, FileDialogLoad, 305, -1, PickImage(306, 307), title);
    dialog.SetFilter(u"opml", Translate(u"OPML Files"), u"SampleChannels.opml");
    if (ShowFileDialog(&dialog, buffer, MAX_PATH) != 1) return false;
    path = buffer;
    return true;
  }
  HMODULE shell = LoadLibrary(u"aygshell.dll");
  if (!shell) return false;
  // The function is looked up by ordinal: MAKEINTRESOURCE passes the number where a name would go.
  // If the lookup fails, chosen stays FALSE and the result is the same as a cancel.
  auto open = reinterpret_cast<OpenFileNameEx>(GetProcAddress(shell, MAKEINTRESOURCE(kOpenFileNameExOrdinal)));
  BOOL chosen = FALSE;
  if (open) {
    // A longer translated title is cut to the title buffer.
    WCHAR titleBuffer[MAX_PATH] = {};
    // wcsncpy adds no terminator when it cuts, but the buffer starts zeroed and its last element
    // is never written.
    wcsncpy(titleBuffer, title, MAX_PATH - 1);
    // The list must end in two nulls: one is written out, the other is the literal's own
    // terminator.
    static const WCHAR kFilter[] = u"Opml Files\0*.opml;*.xml;\0";
    OPENFILENAMEEX request{};
    request.lStructSize = sizeof request;
    request.hwndOwner = m_hWnd;
    request.hInstance = instance;
    request.lpstrFilter = kFilter;
    request.lpstrFile = buffer;
    request.nMaxFile = MAX_PATH;
    request.lpstrInitialDir = u"\\";
    request.lpstrTitle = titleBuffer;
    request.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST;
    request.dwSortOrder = kSortByNameAscending;
    request.ExFlags = 2;
    chosen = open(&request);
  }
  // Freed only after the call, because open points into this library. The chosen path is in the
  // local buffer and outlives it.
  FreeLibrary(shell);
  if (!chosen) return false;
  path = buffer;
  return true;
}
