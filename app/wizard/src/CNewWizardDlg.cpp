/*
 * Hosts the pages for adding channels inside one modal dialog, with one page alive at a time. A
 * page reports to the wizard by message; DefWindowProc passes these to OnNext and OnBack, which
 * delete the current page and create the one that follows. The pages work on the same store, and a
 * message about added channels sets the flag that RunNewChannelWizard returns. In the touch
 * edition a tool bar takes the mouse input in WindowProc, while the other edition uses soft keys
 * whose OK may be held back by the page.
 */
#include "CNewWizardDlg.h"

#include <aygshell.h>

#include "CDownloadDlg.h"
#include "CNewChannelDlg.h"
#include "CNewInputUrlDlg.h"
#include "CTVTFullScreenMenu.h"
#include "ScreenScale.h"
#include "ScreenWindows.h"
#include "TarvelMessages.h"
#include "TouchEdition.h"
#include "TouchToolBar.h"

namespace {

const int kBarClose = 1;

CString Caption() { return g_bTouchEdition ? CString(u"Tarvel Touch") : CString(u"Tarvel"); }

// Skips a page that is null or has no window, so callers can run through all the page pointers
// without testing them.
void SendCommand(CWnd* page, UINT command) {
  if (page && page->m_hWnd) page->SendMessage(WM_COMMAND, command, 0);
}

}  // namespace

// Carries a tool bar press from button down through the moves to the release; command goes back to
// -1 afterwards.
ToolBarPress CNewWizardDlg::s_press;

CNewWizardDlg::CNewWizardDlg(COPMLXML* store, CWnd* parent)
    : CDialog(IDD_NEW_WIZARD, parent), m_pStore(store), m_SelectedUrls(10) {
  InitDpiScale();
  m_hFont = CreateWizardFont(false);
  m_hBoldFont = CreateWizardFont(true);
  // Remembered so that FollowWizardHighlight can tell during painting whether the system colour
  // has changed.
  m_crHighlight = GetSysColor(COLOR_HIGHLIGHT);
}

CNewWizardDlg::~CNewWizardDlg() {
  DeleteObject(m_hFont);
  DeleteObject(m_hBoldFont);
  delete m_pFirstPage;
  m_pFirstPage = nullptr;
  DeleteImportPages();
  delete m_pInputPage;
  m_pInputPage = nullptr;
  delete m_pToolBar;
  m_SelectedUrls.RemoveAll();
}

CWnd* CNewWizardDlg::CurrentPage() const {
  std::vector<CWnd*> pages = Pages();
  return pages.empty() ? nullptr : pages.front();
}

// Lists just the pages that have a window, so a page object whose window is not created yet gets
// no messages or moves.
std::vector<CWnd*> CNewWizardDlg::Pages() const {
  std::vector<CWnd*> pages;
  for (CWnd* page : {static_cast<CWnd*>(m_pFirstPage), OpmlPageWindow(), TemplatesPageWindow(),
                     static_cast<CWnd*>(m_pInputPage)})
    if (page && page->m_hWnd) pages.push_back(page);
  return pages;
}

BOOL CNewWizardDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(Caption());
  InitDpiScale();
  if (g_bTouchEdition) {
    FillScreenBelowTop(m_hWnd);
    m_pToolBar = CreateWizardToolBar(kBarClose);
  } else if (!CreateWizardCancelKeys(m_hWnd)) {
    return TRUE;
  }
  HDC dc = ::GetDC(m_hWnd);
  // Painted directly, so the background is there before the first page is created on top of it.
  Paint(dc);
  ::ReleaseDC(m_hWnd, dc);
  ShowFirstPage(0);
  return TRUE;
}

// On touch the height runs to the bottom of the screen instead of the client area: with a 320
// pixel screen and the window top at 26, bottom is 294.
RECT CNewWizardDlg::PageRect() const {
  RECT client;
  GetClientRect(&client);
  if (g_bTouchEdition) {
    RECT window;
    GetWindowRect(&window);
    client.bottom = GetSystemMetrics(SM_CYSCREEN) - window.top;
  }
  return client;
}

// Sets each pointer to null after deleting, because OnBack, OnOK and Pages take a non-null pointer
// to mean that the page exists.
void CNewWizardDlg::DeleteCurrentPage() {
  delete m_pFirstPage;
  m_pFirstPage = nullptr;
  DeleteImportPages();
  delete m_pInputPage;
  m_pInputPage = nullptr;
}

void CNewWizardDlg::PlacePage(CWnd* page) {
  RECT rect = PageRect();
  page->ShowWindow(SW_SHOW);
  page->MoveWindow(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
  page->SetFocus();
}

// Builds a fresh first page; a non-zero row is selected again so that the user returns to the
// entry they came from, and 0 leaves the page's own selection.
void CNewWizardDlg::ShowFirstPage(int row) {
  DeleteCurrentPage();
  m_pFirstPage = new CNewChannelDlg(this);
  m_pFirstPage->Create(IDD_NEW_CHANNEL, this);
  PlacePage(m_pFirstPage);
  if (row && m_pFirstPage->m_pMenu) {
    m_pFirstPage->m_pMenu->SelectById(row, true);
    m_pFirstPage->m_pMenu->Refresh(TRUE);
  }
}

void CNewWizardDlg::ShowInputPage(int mode) {
  DeleteCurrentPage();
  m_pInputPage = new CNewInputUrlDlg(m_pStore, mode, this);
  m_pInputPage->Create(IDD_NEW_INPUT_URL, this);
  PlacePage(m_pInputPage);
}

// A zero argument cancels the wizard. Otherwise the first page's mode selects the next page.
void CNewWizardDlg::OnNext(WPARAM next) {
  if (!next) {
    CDialog::OnCancel();
    return;
  }
  if (!m_pFirstPage) return;
  // Mode and path are copied out here because the Show functions delete the first page.
  int mode = m_pFirstPage->m_nMode;
  switch (mode) {
    case kModeOpmlList: {
      CString path = m_pFirstPage->m_strOpmlPath;
      ShowOpmlPage(path);
      return;
    }
    case kModeFeedAddress:
    case kModeGoogleReader:
    case kModeKeywordSearch:
      ShowInputPage(mode);
      return;
    case kModeInstalledTemplates:
      ShowTemplatesPage();
      return;
    case kModeOnlineDownload: {
      // The page goes before the modal download starts. Success leads to the templates; failure or
      // cancel rebuilds the first page with the download row selected.
      DeleteCurrentPage();
      CDownloadDlg download(this);
      download.DoModal();
      if (!download.m_bCancelled && !download.m_bFailed) ShowTemplatesPage();
      else ShowFirstPage(kRowOnlineDownload);
      return;
    }
    default:
      SendMessage(WM_CLOSE);
      return;
  }
}

// A non-zero leave closes the whole wizard, with OK only if the page still exists and finish is
// set. A zero leave returns to the first page, on the row that matches the page being left.
void CNewWizardDlg::OnBack(UINT message, WPARAM leave, LPARAM finish) {
  bool exists = message == WM_WIZARD_BACK_OPML        ? m_pOpmlPage != nullptr
                : message == WM_WIZARD_BACK_TEMPLATES ? m_pTemplatesPage != nullptr
                                                      : m_pInputPage != nullptr;
  if (leave) {
    if (exists && finish) CDialog::OnOK();
    else CDialog::OnCancel();
    return;
  }
  // A message about a page that is already gone must not rebuild the first page.
  if (!exists) return;
  int row = 0;
  if (message == WM_WIZARD_BACK_OPML) {
    row = OpmlPageShowsChosenFile() ? kRowImportOpml : kRowBrowseCatalog;
  } else if (message == WM_WIZARD_BACK_TEMPLATES) {
    row = kRowTemplates;
  } else {
    // The mode is read before ShowFirstPage deletes the input page.
    switch (m_pInputPage->m_nMode) {
      case kModeKeywordSearch:
        row = kRowSearch;
        break;
      case kModeFeedAddress:
        row = kRowFeedAddress;
        break;
      case kModeGoogleReader:
        row = kRowGoogleReader;
        break;
      default:
        break;
    }
  }
  ShowFirstPage(row);
}

void CNewWizardDlg::OnOK() {
  bool finish = true;
  if (!g_bTouchEdition) {
    // Asked before the pages receive IDOK, since handling it can change the answer. A keyword
    // search starts with m_bOkFinishes at 0; if the flag were read after results arrived, the
    // wizard would close before anything could be ticked.
    finish = ImportPagesMayFinish();
    if (m_pInputPage && !m_pInputPage->m_bOkFinishes) finish = false;
  }
  SendCommand(m_pFirstPage, IDOK);
  SendCommand(OpmlPageWindow(), IDOK);
  SendCommand(TemplatesPageWindow(), IDOK);
  SendCommand(m_pInputPage, IDOK);
  if (finish) CDialog::OnOK();
}

void CNewWizardDlg::OnFinishFromInput() {
  if (!g_bTouchEdition && !m_pInputPage) {
    CDialog::OnOK();
    return;
  }
  // Read before IDOK is sent, for the same reason as in OnOK.
  bool finish = g_bTouchEdition || (m_pInputPage && m_pInputPage->m_bOkFinishes);
  SendCommand(m_pInputPage, IDOK);
  if (finish) CDialog::OnOK();
}

void CNewWizardDlg::OnCancel() {
  // Each page that exists when its turn comes: a page's Cancel may bring back the first page.
  SendCommand(m_pFirstPage, IDCANCEL);
  SendCommand(OpmlPageWindow(), IDCANCEL);
  SendCommand(TemplatesPageWindow(), IDCANCEL);
  SendCommand(m_pInputPage, IDCANCEL);
}

void CNewWizardDlg::Paint(HDC dc) {
  PaintWizardBackground(dc, m_hWnd, m_hFont, m_hBoldFont, CNewChannelDlg::PageTitle(), nullptr, m_pToolBar);
}

void CNewWizardDlg::OnSize() {
  SetWindowText(Caption());
  RECT client;
  GetClientRect(&client);
  for (CWnd* page : Pages()) page->MoveWindow(0, 0, client.right, client.bottom, TRUE);
}

// Enter, Up and Down go straight to the page. Returning TRUE keeps the dialog's own keyboard
// handling from using them as well.
BOOL CNewWizardDlg::PreTranslateMessage(MSG* message) {
  if (message->message == WM_KEYDOWN &&
      (message->wParam == VK_RETURN || message->wParam == VK_UP || message->wParam == VK_DOWN)) {
    for (CWnd* page : Pages()) page->SendMessage(WM_KEYDOWN, message->wParam, message->lParam);
    return TRUE;
  }
  return CDialog::PreTranslateMessage(message);
}

LRESULT CNewWizardDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // While a tool bar exists, every mouse message in this range ends here, including those outside
  // the bar.
  if (m_pToolBar && message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) {
    RECT client;
    GetClientRect(&client);
    int x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
    bool inBar = y > client.bottom - WizardBarHeight();
    switch (message) {
      case WM_LBUTTONDOWN:
        if (inBar) {
          s_press.pressed = 1;
          s_press.command = m_pToolBar->PressAt(x, y);
          DrawWizardToolBar(m_hWnd, m_pToolBar);
        }
        return 0;
      case WM_MOUSEMOVE:
        // Redraws only when the pointer reaches a different button, not on each move.
        if (s_press.pressed && inBar) {
          int command = m_pToolBar->PressAt(x, y);
          if (command != s_press.command) {
            s_press.command = command;
            DrawWizardToolBar(m_hWnd, m_pToolBar);
          }
        }
        return 0;
      case WM_LBUTTONUP:
        if (s_press.pressed) {
          int command = m_pToolBar->ReleaseAt(x, y);
          DrawWizardToolBar(m_hWnd, m_pToolBar);
          s_press.pressed = 0;
          s_press.command = -1;
          // Calls the base OnOK directly, so closing from the bar sends no IDOK to the pages.
          if (command == kBarClose) CDialog::OnOK();
        }
        return 0;
      default:
        return 0;
    }
  }
  if (message == WM_COMMAND) {
    // Without an input page the command falls through to the normal dialog handling.
    if (LOWORD(wParam) == ID_WIZARD_BACK_TO_FIRST && m_pInputPage) {
      SendMessage(WM_WIZARD_BACK_INPUT, 0, 0);
      return 0;
    }
    if (LOWORD(wParam) == ID_WIZARD_FINISH) {
      OnFinishFromInput();
      return 0;
    }
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

LRESULT CNewWizardDlg::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_WIZARD_NEXT:
      OnNext(wParam);
      return 0;
    case WM_WIZARD_BACK_OPML:
    case WM_WIZARD_BACK_TEMPLATES:
    case WM_WIZARD_BACK_INPUT:
      OnBack(message, wParam, lParam);
      return 0;
    case WM_WIZARD_CHANNEL_ADDED:
      m_bChannelsAdded = 1;
      return 0;
    case WM_SIZE: {
      // The default handling runs first, so OnSize gives the pages the new client size.
      LRESULT result = CDialog::DefWindowProc(message, wParam, lParam);
      OnSize();
      return result;
    }
    case WM_ERASEBKGND:
      Paint(reinterpret_cast<HDC>(wParam));
      // Returning 1 reports the background as erased, so no default brush is painted over it.
      return 1;
    case WM_PAINT: {
      // Runs before painting so that a changed highlight colour resets the tool bar background in
      // time for this paint.
      FollowWizardHighlight(m_hWnd, nullptr, m_pToolBar, m_crHighlight);
      PAINTSTRUCT paint;
      HDC dc = ::BeginPaint(m_hWnd, &paint);
      Paint(dc);
      ::EndPaint(m_hWnd, &paint);
      return 0;
    }
    case WM_ACTIVATE: {
      LRESULT result = CDialog::DefWindowProc(message, wParam, lParam);
      // Repeated at each activation change, after the default handling, to hide the input panel
      // button.
      SHFullScreen(m_hWnd, SHFS_HIDESIPBUTTON);
      return result;
    }
    default:
      return CDialog::DefWindowProc(message, wParam, lParam);
  }
}

// The result tells whether channels were added, not how the dialog was closed: channels added
// before a Cancel still count.
int RunNewChannelWizard(COPMLXML* store, CWnd* parent) {
  CNewWizardDlg wizard(store, parent);
  wizard.DoModal();
  return wizard.m_bChannelsAdded;
}
