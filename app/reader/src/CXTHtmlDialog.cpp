/*
 * Hosts HTML viewer controls in a dialog and answers their notifications. Two viewers take turns:
 * PrepareNextView recreates the idle one hidden, SetHtml fills it, and ShowCurrentView shows it
 * and hides the other. Pictures are kept in a table by name, from which WindowProc serves the
 * viewer's image requests, while links are opened through the shell. Left and right keys are sent
 * to the parent dialog as navigation messages. Replaced bitmaps are set aside rather than deleted,
 * because a viewer may still be drawing them.
 */
#include "CXTHtmlDialog.h"

#include <aygshell.h>
#include <htmlctrl.h>
#include <shellapi.h>

#include "MessageBox.h"
#include "ReaderMessages.h"
#include "ReaderShell.h"
#include "ScreenScale.h"
#include "ScreenWindows.h"
#include "TouchEdition.h"

namespace {

int DpiX() { return ScreenDpi(LOGPIXELSX); }
int DpiY() { return ScreenDpi(LOGPIXELSY); }

// The HTML control needs initialising once per process. After a failure the flag stays false, so
// the next CreateViews tries again.
bool g_htmlControlReady = false;

void HideMenuBar(HWND window) {
  if (HWND bar = SHFindMenuBar(window)) ::ShowWindow(bar, SW_HIDE);
}

}  // namespace

BEGIN_MESSAGE_MAP(CXTHtmlDialog, CDialog)
  ON_WM_SIZE()
END_MESSAGE_MAP()

CXTHtmlDialog::CXTHtmlDialog(UINT templateId, CWnd* parent, int views)
    : CDialog(templateId, parent), m_bViews(views) {}

// The viewers go first because they may still show the pictures freed afterwards. The IsWindow
// test covers children that Windows already destroyed along with the dialog.
CXTHtmlDialog::~CXTHtmlDialog() {
  for (HWND& view : m_hViews) {
    if (view && ::IsWindow(view)) ::DestroyWindow(view);
    view = nullptr;
  }
  FreeOwnedImages();
}

// Deletes the bitmaps loaded by AddImageResource and the ones set aside; those from SetImage are
// merely forgotten, as the caller owns them. No viewer may still be showing an owned bitmap at
// this point.
void CXTHtmlDialog::FreeOwnedImages() {
  for (auto& entry : m_images)
    if (entry.second.owned && entry.second.bitmap) DeleteObject(entry.second.bitmap);
  m_images.clear();
  for (HBITMAP bitmap : m_retired) DeleteObject(bitmap);
  m_retired.clear();
}

int CXTHtmlDialog::Bar() const { return 40 * DpiY() / 96; }

// Top of the main window in screen coordinates, or 0 without one, which then means the full screen
// height is available.
int CXTHtmlDialog::MainTop() {
  CWnd* main = AfxGetMainWnd();
  if (!main || !main->GetSafeHwnd()) return 0;
  RECT rect;
  main->GetWindowRect(&rect);
  return rect.top;
}

BOOL CXTHtmlDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  InitDpiScale();
  // A dialog created with 0 wants the shared behaviour without viewers, and must not have its
  // parent's menu bar hidden either.
  if (!m_bViews) return TRUE;
  CreateViews();
  SHFullScreen(m_hWnd, SHFS_HIDESIPBUTTON);
  HideMenuBar(m_hWnd);
  HWND parent = ::GetParent(m_hWnd);
  // Touches the parent only if it is an MFC window of this program.
  if (parent && CWnd::FromHandlePermanent(parent)) {
    SHFullScreen(parent, SHFS_HIDESIPBUTTON);
    HideMenuBar(parent);
  }
  return TRUE;
}

// Creates one viewer filling the client area, with scripting switched off. It returns null on
// failure, and users of the viewer handles check for that.
HWND CXTHtmlDialog::MakeView(DWORD style) {
  RECT client;
  GetClientRect(&client);
  HWND view = CreateWindowEx(0, DISPLAYCLASS, u"", style, client.left, client.top, client.right - client.left,
                             client.bottom - client.top, m_hWnd, nullptr, AfxGetInstanceHandle(), nullptr);
  if (!view) return nullptr;
  SetWindowLong(view, GWL_ID, IDC_HTML_VIEW);
  ::SendMessage(view, DTM_ENABLESCRIPTING, 0, 0);
  ::SendMessage(view, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u""));
  return view;
}

void CXTHtmlDialog::CreateViews() {
  if (!g_htmlControlReady) g_htmlControlReady = InitHTMLControl(AfxGetInstanceHandle()) != FALSE;
  int lx = DpiX(), ly = DpiY();
  // The scroll-bar width is added so that a bar at the right edge lies off the screen. At 192 dpi,
  // with a 480-pixel screen and a 26-pixel bar, the viewer spans -2 to 508, and the bar would
  // begin at 482.
  int width = GetSystemMetrics(SM_CXSCREEN) + GetSystemMetrics(SM_CXVSCROLL) + 2 * lx / 96;
  int height = GetSystemMetrics(SM_CYSCREEN) + GetSystemMetrics(SM_CYHSCROLL) + 2 * ly / 96 - Bar() - MainTop();
  for (HWND& view : m_hViews) {
    view = MakeView(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS);
    if (view) ::MoveWindow(view, -(lx / 96), -(ly / 96), width, height, TRUE);
  }
}

// The viewer draws its page in a child window; that child is what takes scrolling keys and
// gestures.
HWND CXTHtmlDialog::CurrentPageWindow() const {
  HWND view = CurrentView();
  return view ? ::GetWindow(view, GW_CHILD) : nullptr;
}

// Empties the viewer, adds the text and then marks the end of the source, which tells the control
// that the document is complete. The pictures named in the page should be registered before this
// call.
void CXTHtmlDialog::SetHtml(const CString& page) {
  HWND view = CurrentView();
  if (!view) return;
  CString copy = page;
  ::SendMessage(view, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u""));
  ::SendMessage(view, DTM_ADDTEXTW, 0, reinterpret_cast<LPARAM>(copy.GetString()));
  ::SendMessage(view, DTM_ENDOFSOURCE, 0, 0);
}

// Switches to the other slot and replaces its viewer with a new hidden one. The page window of the
// old viewer must be fetched before this call, since the current index changes at once.
void CXTHtmlDialog::PrepareNextView(int fullScreen) {
  m_nCurrent = (m_nCurrent + 1) % 2;
  HWND& view = m_hViews[m_nCurrent];
  if (!view) return;
  ::DestroyWindow(view);
  // view refers to the array slot, so the new handle, or null on failure, is stored there
  // directly. Without WS_VISIBLE the viewer stays hidden until ShowCurrentView.
  view = MakeView(WS_CHILD | WS_CLIPSIBLINGS);
  if (!view) return;
  int lx = DpiX(), ly = DpiY();
  int h = fullScreen ? 0 : MainTop() + Bar();
  ::MoveWindow(view, -(lx / 96), -(ly / 96),
               GetSystemMetrics(SM_CXSCREEN) + GetSystemMetrics(SM_CXVSCROLL) + 2 * lx / 96,
               GetSystemMetrics(SM_CYSCREEN) + GetSystemMetrics(SM_CYHSCROLL) + 2 * ly / 96 - h, TRUE);
}

// With refit 0 it completes a switch of viewers; with refit 1 it sizes the current one to its
// page. Outside the touch edition both just fill the client area with the current viewer and the
// result is true.
bool CXTHtmlDialog::ShowCurrentView(int refit, int fullScreen) {
  HWND view = CurrentView();
  HWND other = OtherView();
  int lx = DpiX(), ly = DpiY();
  int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
  if (!g_bTouchEdition) {
    RECT client;
    GetClientRect(&client);
    if (view) {
      ::ShowWindow(view, SW_SHOW);
      ::SetFocus(view);
      ::MoveWindow(view, client.left, client.top, client.right - client.left, client.bottom - client.top, TRUE);
    }
    if (other) {
      ::MoveWindow(other, client.left, client.top, client.right - client.left, client.bottom - client.top, TRUE);
      ::ShowWindow(other, SW_HIDE);
    }
    return true;
  }
  int top = MainTop();
  if (view) ::ShowWindow(view, SW_SHOW);
  bool result = true;
  if (refit) {
    if (!view) return result;
    int h = static_cast<int>(::SendMessage(view, DTM_LAYOUTHEIGHT, 0, 0)) + Bar();
    // Least height, so that a short article still fills the screen. At 192 dpi with a screen of
    // 800 and top 52 this is 804 - 132 = 672; a page of 300 gives 380 and is raised to 672, while
    // a page of 1500 keeps 1580.
    int m = cy + 2 * ly / 96 - (fullScreen ? 0 : top + Bar());
    if (h < m) h = m;
    ::MoveWindow(view, -(lx / 96), -(ly / 96), cx + 2 * lx / 96, h + GetSystemMetrics(SM_CYHSCROLL), TRUE);
    int w = static_cast<int>(::SendMessage(view, DTM_LAYOUTWIDTH, 0, 0));
    int tolerance = lx / 24;
    // True when the page was laid out to about the screen's width; at 192 dpi the tolerance is 8,
    // so 472 to 488 fits a 480-pixel screen. The reader's OnSize tries again on false.
    return w >= cx - tolerance && w <= cx + tolerance;
  }
  if (other) {
    ::ShowWindow(other, SW_HIDE);
    ::MoveWindow(other, -(lx / 96), -(ly / 96), cx + GetSystemMetrics(SM_CXVSCROLL) + 2 * lx / 96,
                 cy + GetSystemMetrics(SM_CYHSCROLL) + 2 * ly / 96 - Bar() - top, TRUE);
    ::SendMessage(other, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u""));
    ::SendMessage(other, DTM_CLEAR, 0, 0);
  }
  return result;
}

// Grows the current viewer to its page height while pictures are still loading. Unlike
// ShowCurrentView it keeps the present position, so a page the user has moved does not jump back
// to its start.
bool CXTHtmlDialog::FitToContent() {
  HWND view = CurrentView();
  if (!g_bTouchEdition || !view) return false;
  int lx = DpiX(), ly = DpiY();
  int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
  int w = static_cast<int>(::SendMessage(view, DTM_LAYOUTWIDTH, 0, 0));
  int h = static_cast<int>(::SendMessage(view, DTM_LAYOUTHEIGHT, 0, 0));
  // A page wider than this is left alone: at 192 dpi on a 480-pixel screen the limit is 472.
  if (w > cx - lx / 24) return false;
  RECT rect;
  ::GetWindowRect(view, &rect);
  // MoveWindow expects a child's position in client coordinates of the parent, but GetWindowRect
  // gives screen coordinates.
  POINT origin{rect.left, rect.top};
  ::ScreenToClient(m_hWnd, &origin);
  h += Bar();
  int least = cy + 2 * ly / 96 - Bar() - MainTop();
  if (h < least) h = least;
  ::MoveWindow(view, origin.x, origin.y, cx + 2 * lx / 96, h + GetSystemMetrics(SM_CYHSCROLL), TRUE);
  return true;
}

// Loads a bitmap that this object owns. If loading fails, an earlier picture under the same name
// stays in use.
void CXTHtmlDialog::AddImageResource(UINT bitmapId, const CString& name) {
  HBITMAP bitmap = LoadBitmap(AfxGetResourceHandle(), MAKEINTRESOURCE(bitmapId));
  if (!bitmap) return;
  NamedImage& entry = m_images[name];
  if (entry.owned && entry.bitmap) m_retired.push_back(entry.bitmap);
  entry.bitmap = bitmap;
  entry.owned = true;
}

// Registers a bitmap that remains the caller's; it must stay valid until the name is replaced or
// removed and no viewer shows it any more.
void CXTHtmlDialog::SetImage(HBITMAP bitmap, const CString& name) {
  NamedImage& entry = m_images[name];
  if (entry.owned && entry.bitmap) m_retired.push_back(entry.bitmap);
  entry.bitmap = bitmap;
  entry.owned = false;
}

// Null stands both for an unknown name and for an entry without a bitmap, so callers treat them
// alike.
HBITMAP CXTHtmlDialog::FindImage(const CString& name) const {
  auto found = m_images.find(name);
  return found == m_images.end() ? nullptr : found->second.bitmap;
}

void CXTHtmlDialog::RemoveImage(const CString& name) {
  auto found = m_images.find(name);
  if (found == m_images.end()) return;
  // An owned bitmap waits in m_retired until FreeOwnedImages runs; a borrowed one is left to its
  // owner.
  if (found->second.owned && found->second.bitmap) m_retired.push_back(found->second.bitmap);
  m_images.erase(found);
}

void CXTHtmlDialog::ClearImages() { FreeOwnedImages(); }

// Opens a tapped link with the program registered for it; a link that BrowsableLink turns into
// nothing is ignored. The parent reader is then told to close, also after a failed start, once the
// error has been shown.
void CXTHtmlDialog::OnLink(const CString& link) {
  CString target = BrowsableLink(link);
  if (target.IsEmpty()) return;
  SHELLEXECUTEINFO info{};
  info.cbSize = sizeof info;
  info.lpVerb = u"Open";
  info.lpFile = target;
  CWnd* main = AfxGetMainWnd();
  info.hwnd = main ? main->GetSafeHwnd() : nullptr;
  info.nShow = SW_SHOW;
  if (!ShellExecuteEx(&info)) {
    WCHAR text[512] = {0};
    FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, GetLastError(), 0, text, 512, nullptr);
    ::MessageBox(m_hWnd, text, u"Error", MB_OK | MB_ICONERROR);
  }
  HWND parent = ::GetParent(m_hWnd);
  if (parent && CWnd::FromHandlePermanent(parent)) ::SendMessage(parent, WM_CLOSE, 0, 0);
}

// Left or 1 and right or 3 ask the parent for the previous or next article, while up and down go
// to the page window. These keys are consumed even when nobody is there to receive them.
BOOL CXTHtmlDialog::PreTranslateMessage(MSG* message) {
  if (message->message == WM_KEYDOWN) {
    WPARAM key = message->wParam;
    HWND parent = ::GetParent(m_hWnd);
    bool parentObject = parent && CWnd::FromHandlePermanent(parent);
    if (key == VK_LEFT || key == '1') {
      if (parentObject) ::SendMessage(parent, WM_READER_NAVIGATE, VK_LEFT, 0);
      return TRUE;
    }
    if (key == VK_RIGHT || key == '3') {
      if (parentObject) ::SendMessage(parent, WM_READER_NAVIGATE, VK_RIGHT, 0);
      return TRUE;
    }
    if (key == VK_UP || key == VK_DOWN) {
      // Sending directly bypasses the message loop, so the key does not come back through this
      // handler.
      if (HWND page = CurrentPageWindow()) ::SendMessage(page, WM_KEYDOWN, key, message->lParam);
      return TRUE;
    }
  }
  return CDialog::PreTranslateMessage(message);
}

// Handles the viewer's notifications for tapped links and inline pictures. A request to come to
// the front sets the lowest bit of the window handle, which on Windows Mobile also brings owned
// windows forward.
LRESULT CXTHtmlDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NOTIFY && CurrentView()) {
    auto* notice = reinterpret_cast<NM_HTMLVIEW*>(lParam);
    if (notice && notice->hdr.code == NM_HOTSPOT) {
      OnLink(CString(notice->szTarget ? notice->szTarget : ""));
    } else if (notice && notice->hdr.code == NM_INLINE_IMAGE) {
      HBITMAP bitmap = FindImage(CString(notice->szTarget ? notice->szTarget : ""));
      if (bitmap) {
        INLINEIMAGEINFO image{};
        // The cookie tells the viewer which of its pending picture requests this answer belongs
        // to.
        image.dwCookie = notice->dwCookie;
        image.hbm = bitmap;
        // The viewer must not delete the bitmap, because the image table or the reader still holds
        // it.
        image.bOwnBitmap = FALSE;
        ::SendMessage(CurrentView(), DTM_SETIMAGE, 0, reinterpret_cast<LPARAM>(&image));
        // A nonzero result says that the picture was supplied; for an unknown name the default
        // handling goes on instead.
        return 1;
      }
    }
  } else if (message == WM_BRING_TO_FRONT) {
    ::SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<UINT_PTR>(m_hWnd) | 1));
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

void CXTHtmlDialog::OnSize(UINT type, int cx, int cy) { CDialog::OnSize(type, cx, cy); }

// The 1 switches viewers on and is not a count: CreateViews fills every slot of m_hViews.
CHtmlViewDlg::CHtmlViewDlg(CWnd* parent) : CXTHtmlDialog(IDD_HTML_VIEW, parent, 1) {}

// A dialog that is not stretched to full screen: the constructor clears MFC's m_bFullScreen, and
// both handlers call Default so that CDialog's own reactions to activation and setting changes are
// skipped.
BEGIN_MESSAGE_MAP(CNonFSDialog, CDialog)
  ON_WM_ACTIVATE()
  ON_WM_SETTINGCHANGE()
END_MESSAGE_MAP()

CNonFSDialog::CNonFSDialog(UINT templateId, CWnd* parent) : CDialog(templateId, parent) { m_bFullScreen = FALSE; }

void CNonFSDialog::OnActivate(UINT, CWnd*, BOOL) { Default(); }

void CNonFSDialog::OnSettingChange(UINT, LPCTSTR) { Default(); }
