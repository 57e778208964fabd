/*
 * Shows one news article in a dialog and lets the user move to neighbouring articles, change the
 * font size, e-mail or delete it. OnInitDialog and NavigateArticle start a short timer, OnTimer
 * calls BuildArticlePage, and that swaps in a fresh HTML viewer, registers the pictures and hands
 * over the page text. TakeLayout fills a file-level rectangle that MoveHtmlChild and OnSize use to
 * place the viewer. In the touch edition WindowProc turns pen events on a drawn tool bar into
 * commands; otherwise a soft-key bar supplies them. Article and logo bitmaps stay owned here, so
 * they must outlive the viewer showing them.
 */
#include "CNewsReadDlg.h"

#include <aygshell.h>
#include <htmlctrl.h>

#include "AppFolder.h"
#include "ArticlePage.h"
#include "ArticleRecord.h"
#include "CNewsListDlg.h"
#include "ColourEffects.h"
#include "ConnectionCheck.h"
#include "ImageFile.h"
#include "MemoryDC.h"
#include "MessageBox.h"
#include "ReaderHost.h"
#include "ReaderMessages.h"
#include "ReaderSettings.h"
#include "ReaderShell.h"
#include "ScreenScale.h"
#include "ScreenWindows.h"
#include "TouchDrawing.h"
#include "TouchEdition.h"
#include "Translation.h"
#if __has_include("ReaderGestures.h")
#include "ReaderGestures.h"
// Defined when the gesture header exists in the build; without it AttachPage and DetachPage
// compile to nothing and the reader still works.
#define READER_HAS_GESTURES 1
#endif

namespace {

// Timer numbers share one space per window, so they must differ. Setting a timer that is already
// running restarts its wait instead of adding a second one.
const UINT_PTR kPageTimer = 1;
const UINT_PTR kMenuTimer = 2;
const UINT_PTR kFitTimer = 3;
const UINT_PTR kFullScreenTimer = 4;

bool Large() { return ScreenDpi(LOGPIXELSY) == 192; }

// Falls back to the whole screen when there is no main window yet, so callers get a usable
// rectangle in screen coordinates either way.
RECT MainRect() {
  RECT rect{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  CWnd* main = AfxGetMainWnd();
  if (main && main->GetSafeHwnd()) main->GetWindowRect(&rect);
  return rect;
}

// Shared by all readers: what the size handler saw last, and the layout rectangle.
SIZE g_lastClient{-1, -1};
// No real size is negative, so the first WM_SIZE always counts as a change for both records.
SIZE g_lastScreen{-1, -1};
RECT g_layout{0, 0, 0, 0};

// Tool-bar press of the reader.
int g_barPressed = 0;
// Command under the pen at the last press or move. WindowProc compares against it so that the bar
// is redrawn when the pen reaches another button, not on every move.
int g_barCommand = -1;

void AttachPage(HWND page) {
#ifdef READER_HAS_GESTURES
  if (page) AttachGestures(page);
#else
  (void)page;
#endif
}

// Has to run while the page window still exists, which is why BuildArticlePage and OnDestroy call
// it before they destroy a viewer.
void DetachPage(HWND page) {
#ifdef READER_HAS_GESTURES
  if (page) DetachGestures(page);
#else
  (void)page;
#endif
}


// The index is the stored font size: 0 is smallest, 2 medium, 4 largest. OnFontSize searches this
// table to turn a command into a size, and ApplyFontSize uses it to tick the menu.
const UINT kFontCommands[5] = {ID_FONT_SMALLEST, ID_FONT_SMALLER, ID_FONT_MEDIUM, ID_FONT_LARGER, ID_FONT_LARGEST};

// With no stored value, the touch edition reads in full screen and the other one does not.
int FullScreenSetting() { return ReaderSettingInt(u"FullScreenReading", g_bTouchEdition ? 1 : 0); }

}  // namespace

// The font range starts at the largest and ends at the smallest because a command range must run
// from the lower identifier to the higher. A new font command has to fall inside it and also be
// added to kFontCommands.
BEGIN_MESSAGE_MAP(CNewsReadDlg, CDialog)
  ON_COMMAND(ID_BACK_TO_HEADLINES, &CNewsReadDlg::OnBackToHeadlines)
  ON_WM_DESTROY()
  ON_WM_TIMER()
  ON_COMMAND_RANGE(ID_FONT_LARGEST, ID_FONT_SMALLEST, &CNewsReadDlg::OnFontSize)
  ON_WM_SIZE()
  ON_COMMAND(ID_DELETE_ARTICLE, &CNewsReadDlg::OnDelete)
  ON_COMMAND(ID_NEXT_ARTICLE, &CNewsReadDlg::OnNext)
  ON_COMMAND(ID_PREVIOUS_ARTICLE, &CNewsReadDlg::OnPrevious)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_ACTIVATE()
  ON_WM_CLOSE()
  ON_COMMAND(ID_EMAIL_ARTICLE, &CNewsReadDlg::OnEmail)
END_MESSAGE_MAP()

CNewsReadDlg::CNewsReadDlg(const ReaderArticle& article, CWnd* parent)
    : CDialog(IDD_NEWS_READ, parent), m_article(article) {
  m_crHighlight = GetSysColor(COLOR_HIGHLIGHT);
}

// Destroys the viewer before the bitmaps it shows. OnDestroy normally has freed the bitmaps and
// cleared the handles already, so this pass finds nulls and nothing is deleted twice.
CNewsReadDlg::~CNewsReadDlg() {
  if (m_pHtml) {
    if (m_pHtml->GetSafeHwnd()) m_pHtml->DestroyWindow();
    delete m_pHtml;
  }
  // The viewers are gone: the pictures they showed can go.
  FreeRetired();
  for (HBITMAP& bitmap : m_hContent) {
    if (bitmap) DeleteObject(bitmap);
    bitmap = nullptr;
  }
  if (m_hLogo) DeleteObject(m_hLogo);
  delete m_pToolBar;
}

// Tool-bar height, 40 pixels at 96 dpi scaled to the screen: 192 dpi gives 40 * 192 / 96 = 80.
int CNewsReadDlg::Bar() const { return 40 * ScreenDpi(LOGPIXELSY) / 96; }

void CNewsReadDlg::FreeRetired() {
  for (HBITMAP bitmap : m_retired) DeleteObject(bitmap);
  m_retired.clear();
}

void CNewsReadDlg::Place(int x, int y, int width, int height) { MoveWindow(x, y, width, height, TRUE); }

// Live mode means that the viewer fetches pictures itself. It needs picture download switched off
// and a working connection; the setting is tested first so that the connection is not probed for
// nothing.
bool CNewsReadDlg::IsLiveMode() {
  if (ReaderSettingInt(u"DownloadImage", 1) != 0) return false;
  return ProbeConnection(ReaderSettingInt(u"UseNetAgency", 0)) != 0;
}

// Sets up the viewer, then the command bar, then the window position. The page itself is left to a
// timer, so the dialog can appear before the slower work of building it.
BOOL CNewsReadDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(g_bTouchEdition ? u"Tarvel Touch" : u"Tarvel");
  InitDpiScale();
  if (FullScreenSetting()) m_bFullScreenReading = 1;
  m_pHtml = new CHtmlViewDlg(this);
  // Must come before the soft-key bar: the bar is created on this window, and the viewer dialog's
  // own set-up hides any menu bar it finds on itself or its parent.
  m_pHtml->Create(IDD_HTML_VIEW, this);
  if (g_bTouchEdition) {
    if (HWND bar = SHFindMenuBar(m_hWnd)) ::ShowWindow(bar, SW_HIDE);
  } else {
    m_hMenuBar = NewSoftKeyBar(m_pHtml->GetSafeHwnd(), IDR_NEWS_READ_MENU);
    if (!m_hMenuBar) {
      EndDialog(IDCANCEL);
      return -1;
    }
    TranslateSoftKeys(m_hMenuBar, {{ID_BACK_TO_HEADLINES, u"Headlines"}, {32797, u"Menu"}});
  }
  RECT main = MainRect();
  int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
  if (m_bFullScreenReading) {
    Place(main.left, 0, cx, cy);
    ShowWindow(SW_SHOW);
    SHFullScreen(m_hWnd, SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON);
  } else {
    SHFullScreen(m_hWnd, SHFS_SHOWTASKBAR | SHFS_HIDESIPBUTTON);
    Place(main.left, main.top, cx, cy - main.top);
  }
  m_pHtml->ShowWindow(SW_SHOW);
  // MoveHtmlChild reads the rectangle that TakeLayout fills, so this order matters, and both need
  // the window to be in its final place.
  TakeLayout();
  MoveHtmlChild();
  SetTimer(kPageTimer, 100, nullptr);
  ReaderFontSize() = ReaderSettingInt(u"HtmlFontSize", 2);
  ApplyFontSize();
  if (g_bTouchEdition) {
    HINSTANCE instance = AfxGetResourceHandle();
    bool large = Large();
    m_pToolBar = new TouchToolBar();
    m_pToolBar->EnsureImage(instance, large ? 350 : 349);
    // The last number is the command that WindowProc switches on, so the slots from left show 1
    // back, 3 previous, 5 e-mail, 4 next and 2 menu. Slot order and command order differ on
    // purpose of layout, so change them together with that switch.
    m_pToolBar->SetButton(0, instance, large ? 273 : 234, 1);
    m_pToolBar->SetButton(1, instance, large ? 287 : 267, 3);
    m_pToolBar->SetButton(2, instance, large ? 340 : 341, 5);
    m_pToolBar->SetButton(3, instance, large ? 285 : 263, 4);
    m_pToolBar->SetButton(4, instance, large ? 286 : 266, 2);
  }
  return TRUE;
}

// Applies the shared font size to the viewer, refits it because zooming changes the height of the
// page, moves the menu tick and stores the size for the next start. Either the viewer or the menu
// bar may be missing.
void CNewsReadDlg::ApplyFontSize() {
  int size = ReaderFontSize();
  if (m_pHtml && m_pHtml->CurrentView()) {
    ::SendMessage(m_pHtml->CurrentView(), DTM_ZOOMLEVEL, 0, size);
    m_pHtml->ShowCurrentView(1, m_bFullScreenReading);
  }
  if (m_hMenuBar) {
    HMENU popup = reinterpret_cast<HMENU>(::SendMessage(m_hMenuBar, SHCMBM_GETSUBMENU, 0, 32797));
    if (popup)
      for (int i = 0; i < 5; ++i)
        CheckMenuItem(popup, kFontCommands[i], MF_BYCOMMAND | (i == size ? MF_CHECKED : MF_UNCHECKED));
  }
  WriteReaderSettingInt(u"HtmlFontSize", size);
}

// An identifier that is not in the table leaves the size as it was; the current size is then
// simply applied again.
void CNewsReadDlg::OnFontSize(UINT id) {
  for (int i = 0; i < 5; ++i)
    if (kFontCommands[i] == id) ReaderFontSize() = i;
  ApplyFontSize();
}

void CNewsReadDlg::OnDelete() {
  int answer = ::MessageBox(m_hWnd, Translate(u"Are you sure you want to delete this item?"),
                            Translate(u"Confirm Delete"), MB_YESNO | MB_ICONQUESTION);
  if (answer != IDYES) return;
  // Set before the close is posted, so the request is already recorded when the dialog ends.
  // NavigateArticle clears it again for a new article.
  m_deleteRequested = 1;
  PostMessage(WM_CLOSE, 0, 0);
}

void CNewsReadDlg::OnEmail() { EmailArticle(m_article.link, m_article.title); }

// Moves to the previous (-1) or next (1) article. The neighbour comes from the headline list, so
// nothing happens unless the parent is a CNewsListDlg.
void CNewsReadDlg::NavigateArticle(int step) {
  auto* list = dynamic_cast<CNewsListDlg*>(m_pParentWnd ? CWnd::FromHandlePermanent(m_pParentWnd->GetSafeHwnd())
                                                        : nullptr);
  if (!list) return;
  // With no rows there is no neighbour: the reader keeps its article.
  if (!list->m_pList || list->m_pList->count <= 0) return;
  m_article = list->GetNeighbourArticle(step, m_article.link, m_article.link);
  // The old page's viewer still shows these until the next page replaces it.
  // No name may lead the next page to a freed picture.
  for (int i = 0; i < 12; ++i) {
    // Handing the bitmap to m_retired instead of deleting it keeps it valid until BuildArticlePage
    // has switched viewers.
    if (m_hContent[i]) m_retired.push_back(m_hContent[i]);
    m_hContent[i] = nullptr;
    CString name;
    // The names count from 1: slot 0 is newscontent01 and slot 11 is newscontent12.
    name.Format(u"newscontent%02d", i + 1);
    if (m_pHtml) m_pHtml->RemoveImage(name);
  }
  m_deleteRequested = 0;
  // The icons, filler and logo registered for the first page stay in the image table, so later
  // pages skip loading them.
  m_bImagesRegistered = 1;
  // Rapid steps restart the same 100 ms wait, so a run of key presses builds one page, for the
  // article reached last.
  SetTimer(kPageTimer, 100, nullptr);
}

// Builds the page for m_article. The viewer is replaced first, then the pictures are registered,
// and the text goes in last, because the viewer asks for pictures by name while it reads the text.
void CNewsReadDlg::BuildArticlePage() {
  if (!m_pHtml) return;
  HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  (void)old;
  // PrepareNextView changes which viewer is current, so the old page window can be reached only
  // before that call.
  if (g_bTouchEdition) DetachPage(m_pHtml->CurrentPageWindow());
  bool live = IsLiveMode();
  m_pHtml->PrepareNextView(m_bFullScreenReading);
  if (HWND view = m_pHtml->CurrentView()) {
    if (g_bTouchEdition) AttachPage(m_pHtml->CurrentPageWindow());
    ::SendMessage(view, DTM_ZOOMLEVEL, 0, ReaderFontSize());
    if (live) ::SendMessage(view, DTM_REMOTEIMAGES, 1, 0);
  }
  m_pHtml->ShowCurrentView(0, m_bFullScreenReading);
  // The old viewer is cleared now: its pictures can go.
  FreeRetired();
  if (!m_bImagesRegistered) {
    if (m_article.link != ErrorArticleLink) {
      m_pHtml->AddImageResource(157, u"news-read");
      m_pHtml->AddImageResource(158, u"news-unread");
    } else {
      // An error article uses the same bitmap under both names, so its icon looks the same read or
      // unread. Its title is also stripped of the tap hint.
      m_pHtml->AddImageResource(160, u"news-read");
      m_pHtml->AddImageResource(160, u"news-unread");
      m_article.title = WithoutTapForDetails(m_article.title);
    }
    m_pHtml->AddImageResource(174, u"newsfiller");
  }
  WCHAR root[MAX_PATH] = {0};
  GetStorageRoot(root);
  if (!m_bImagesRegistered && !m_hLogo) {
    CString logo;
    // The channel number is padded to three digits: channel 7 gives Ch007 for the folder and
    // Ch007-Logo.img for the file.
    logo.Format(u"%s\\ChannelData\\Ch%03d\\Ch%03d-Logo.img", root, m_article.channel, m_article.channel);
    m_hLogo = SHLoadImageFile(logo);
    if (m_hLogo) m_pHtml->SetImage(m_hLogo, u"logo");
  }
  CString folder;
  folder.Format(u"%s\\ChannelData\\Ch%03d\\", root, m_article.channel);
  std::vector<RegisteredPicture> pictures;
  FilterArticleBody(m_article.body, folder, live, [](const CString& path) { return SHLoadImageFile(path); },
                    &pictures);
  for (size_t i = 0; i < pictures.size() && i < 12; ++i) {
    if (m_hContent[i]) m_retired.push_back(m_hContent[i]);
    // SetImage records the handle without taking ownership, so m_hContent is what keeps the
    // picture alive and gets it deleted later.
    m_hContent[i] = pictures[i].bitmap;
    m_pHtml->SetImage(m_hContent[i], pictures[i].name);
  }
  m_pHtml->SetHtml(BuildArticlePageText(m_article, m_hLogo != nullptr, m_article.body));
  m_pHtml->ShowCurrentView(1, m_bFullScreenReading);
  SetCursor(nullptr);
  // Pictures fetched by the viewer arrive after the text and change the page height, so the viewer
  // is refitted repeatedly in live mode.
  if (live) SetTimer(kFitTimer, 250, nullptr);
  m_bPageBuilt = 1;
}

// The handlers stop their timer first, which makes it fire once; the fit timer then starts itself
// again.
void CNewsReadDlg::OnTimer(UINT_PTR id) {
  switch (id) {
    case kPageTimer:
      KillTimer(kPageTimer);
      BuildArticlePage();
      return;
    case kMenuTimer: {
      // The modal menu runs its own message loop, which would deliver this timer again and open a
      // second menu if it were still running.
      KillTimer(kMenuTimer);
      CNewsReadMenuDlg menu(this);
      menu.DoModal();
      return;
    }
    case kFitTimer:
      KillTimer(kFitTimer);
      if (m_pHtml) m_pHtml->FitToContent();
      SetTimer(kFitTimer, 250, nullptr);
      return;
    case kFullScreenTimer:
      KillTimer(kFullScreenTimer);
      // The setting is read again here because it, not the current state, decides whether the
      // window goes back to full screen.
      if (FullScreenSetting()) {
        m_bFullScreenReading = 1;
        SHFullScreen(m_hWnd, SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON);
        RECT own;
        GetWindowRect(&own);
        Place(own.left, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
      }
      return;
    default:
      Default();
  }
}

// Receives the private messages. Left and right come from the key handling of the viewer dialog;
// VK_HOME leaves full screen for six seconds, after which kFullScreenTimer restores it if the
// setting asks for that.
LRESULT CNewsReadDlg::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CHANNEL_CHANGED) {
    OnOK();
  } else if (message == WM_READER_NAVIGATE) {
    if (wParam == VK_LEFT) {
      NavigateArticle(-1);
    } else if (wParam == VK_RIGHT) {
      NavigateArticle(1);
    } else if (wParam == VK_HOME) {
      m_bFullScreenReading = 0;
      if (g_bTouchEdition) SHFullScreen(m_hWnd, SHFS_SHOWTASKBAR | SHFS_HIDESIPBUTTON);
      RECT main = MainRect();
      Place(main.left, main.top, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN) - main.top);
      SetTimer(kFullScreenTimer, 6000, nullptr);
    }
  }
  return CDialog::DefWindowProc(message, wParam, lParam);
}

// Keys typed while the focus is in the viewer reach that dialog's own handler first; arrow keys
// that get here go straight to the page window.
BOOL CNewsReadDlg::PreTranslateMessage(MSG* message) {
  if (message->message == WM_KEYDOWN) {
    WPARAM key = message->wParam;
    // Swallowed so that the dialog does not treat Return as its default button and close.
    if (key == VK_RETURN) return TRUE;
    if (m_pHtml && (key == VK_UP || key == VK_DOWN || key == VK_LEFT || key == VK_RIGHT)) {
      if (HWND page = m_pHtml->CurrentPageWindow()) ::SendMessage(page, WM_KEYDOWN, key, message->lParam);
      return TRUE;
    }
  }
  return CDialog::PreTranslateMessage(message);
}

// The bar belongs at the bottom of the screen, while drawing uses window coordinates, so the main
// window's top is subtracted: 800 - 80 - 52 = 668 for an 800-pixel screen at 192 dpi with a top of
// 52.
void CNewsReadDlg::DrawBar(HDC dc) {
  if (!m_pToolBar) return;
  RECT client;
  GetClientRect(&client);
  m_pToolBar->Draw(dc, client.left, GetSystemMetrics(SM_CYSCREEN) - Bar() - MainRect().top, client.right, Bar());
}

// Handles the pen for the drawn tool bar before the normal dispatch. A press or move on the bar is
// consumed with -1; a release is handled wherever it happens once a press began on the bar, so the
// pressed look is removed.
LRESULT CNewsReadDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (m_pToolBar && (message == WM_LBUTTONDOWN || message == WM_MOUSEMOVE || message == WM_LBUTTONUP)) {
    // The cast through short keeps the sign, since coordinates can be negative when the pen leaves
    // the window.
    int x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
    RECT client;
    GetClientRect(&client);
    bool inBar = y > client.bottom - Bar();
    if (message == WM_LBUTTONDOWN && inBar) {
      g_barPressed = 1;
      g_barCommand = m_pToolBar->PressAt(x, y);
      HDC dc = ::GetDC(m_hWnd);
      DrawBar(dc);
      ::ReleaseDC(m_hWnd, dc);
      return -1;
    }
    if (message == WM_MOUSEMOVE && inBar) {
      if (g_barPressed) {
        int command = m_pToolBar->PressAt(x, y);
        if (command != g_barCommand) {
          g_barCommand = command;
          HDC dc = ::GetDC(m_hWnd);
          DrawBar(dc);
          ::ReleaseDC(m_hWnd, dc);
        }
      }
      return -1;
    }
    if (message == WM_LBUTTONUP && g_barPressed) {
      int command = m_pToolBar->ReleaseAt(x, y);
      HDC dc = ::GetDC(m_hWnd);
      DrawBar(dc);
      ::ReleaseDC(m_hWnd, dc);
      g_barPressed = 0;
      if (command >= 1 && command <= 5) {
        KillTimer(kFullScreenTimer);
        // Using a button restarts the six-second wait, so the bar does not vanish while the user
        // is working with it. Menu and e-mail stop the wait altogether.
        SetTimer(kFullScreenTimer, 6000, nullptr);
      }
      switch (command) {
        case 1: OnOK(); break;
        case 2:
          KillTimer(kFullScreenTimer);
          // The menu is opened from a timer so that its modal loop does not run inside this mouse
          // message.
          SetTimer(kMenuTimer, 5, nullptr);
          break;
        case 3: NavigateArticle(-1); break;
        case 4: NavigateArticle(1); break;
        case 5:
          KillTimer(kFullScreenTimer);
          EmailArticle(m_article.link, m_article.title);
          break;
        default: break;
      }
      return CDialog::DefWindowProc(message, wParam, lParam);
    }
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

void CNewsReadDlg::OnSize(UINT type, int cx, int cy) {
  CDialog::OnSize(type, cx, cy);
  SetWindowText(g_bTouchEdition ? u"Tarvel Touch" : u"Tarvel");
  int screenX = GetSystemMetrics(SM_CXSCREEN), screenY = GetSystemMetrics(SM_CYSCREEN);
  if (cx != g_lastClient.cx || cy != g_lastClient.cy) {
    // Stored before Place, because MoveWindow sends WM_SIZE at once and re-enters this handler;
    // the nested call with an unchanged size then stops here.
    g_lastClient = SIZE{cx, cy};
    TakeLayout();
    if (m_hWnd) {
      if (m_bFullScreenReading && g_bTouchEdition && g_layout.top != 0) {
        SHFullScreen(m_hWnd, SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON);
        Place(0, 0, screenX, screenY);
      } else if (!m_bFullScreenReading && g_bTouchEdition) {
        SHFullScreen(m_hWnd, SHFS_SHOWTASKBAR | SHFS_HIDESIPBUTTON);
        Place(0, g_layout.top, screenX, screenY - g_layout.top);
      }
    }
  }
  MoveHtmlChild();
  // Both dimensions must differ, as when 480 x 800 turns to 800 x 480. The page is then refitted,
  // at most twice, until ShowCurrentView reports a matching width.
  if (screenX != g_lastScreen.cx && screenY != g_lastScreen.cy) {
    g_lastScreen = SIZE{screenX, screenY};
    if (m_bPageBuilt && m_pHtml)
      for (int i = 0; i < 2 && !m_pHtml->ShowCurrentView(1, m_bFullScreenReading); ++i) {
      }
  }
}

// The touch edition takes the main window's rectangle. Otherwise it is this window's own, with the
// bottom pulled up to the top edge of the soft-key bar.
void CNewsReadDlg::TakeLayout() {
  if (g_bTouchEdition) {
    g_layout = MainRect();
    return;
  }
  GetWindowRect(&g_layout);
  int barHeight = 0;
  if (m_hMenuBar) {
    RECT bar;
    ::GetWindowRect(m_hMenuBar, &bar);
    barHeight = bar.bottom - bar.top;
  }
  g_layout.bottom = GetSystemMetrics(SM_CYSCREEN) - barHeight;
}

// Makes the viewer slightly larger than the visible area so that its border falls outside: at 192
// dpi it starts at -2 and is 4 pixels wider than the screen. In the touch edition, outside full
// screen, an 800-pixel screen with top 52 gives a height of 800 + 4 - 80 - 52 = 672.
void CNewsReadDlg::MoveHtmlChild() {
  if (!m_pHtml || !m_pHtml->GetSafeHwnd()) return;
  int screenX = GetSystemMetrics(SM_CXSCREEN), screenY = GetSystemMetrics(SM_CYSCREEN);
  int lx = ScreenDpi(LOGPIXELSX), ly = ScreenDpi(LOGPIXELSY);
  int height;
  if (m_bFullScreenReading)
    height = g_bTouchEdition ? screenY + 2 * ly / 96 : g_layout.bottom + 2 * ly / 96;
  else
    height = g_bTouchEdition ? screenY + 2 * ly / 96 - Bar() - g_layout.top
                             : g_layout.bottom + 2 * ly / 96 - g_layout.top;
  m_pHtml->MoveWindow(-(lx / 96), -(ly / 96), screenX + 2 * lx / 96, height, TRUE);
}

void CNewsReadDlg::OnPaint() {
  PAINTSTRUCT paint;
  HDC dc = ::BeginPaint(m_hWnd, &paint);
  COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
  // The bar's background depends on the system highlight colour, so a theme change has to discard
  // the kept one before drawing.
  if (highlight != m_crHighlight) {
    if (m_pToolBar) m_pToolBar->ResetBackground();
    m_crHighlight = highlight;
  }
  if (!m_bFullScreenReading) DrawBar(dc);
  ::EndPaint(m_hWnd, &paint);
}

// Draws background and bar into a memory bitmap and copies it in one step to avoid flicker.
// Returning TRUE tells Windows that the background is done.
BOOL CNewsReadDlg::OnEraseBkgnd(CDC* target) {
  RECT client;
  GetClientRect(&client);
  int width = client.right - client.left, height = client.bottom - client.top + ScreenDpi(LOGPIXELSY) / 96;
  if (width <= 0 || height <= 0) return TRUE;
  MemoryDC buffer;
  buffer.Create(target->GetSafeHdc(), width, height);
  FillSolid(buffer.hdc, RECT{0, 0, width, height}, MixColor(RGB(0, 0, 0), GetSysColor(COLOR_HIGHLIGHT), 160));
  DrawBar(buffer.hdc);
  BitBlt(target->GetSafeHdc(), 0, 0, width, height, buffer.hdc, 0, 0, SRCCOPY);
  buffer.Release();
  return TRUE;
}

void CNewsReadDlg::OnActivate(UINT state, CWnd* other, BOOL minimized) {
  CDialog::OnActivate(state, other, minimized);
  if (m_bFullScreenReading)
    SHFullScreen(m_hWnd, SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON);
  else if (g_bTouchEdition)
    SHFullScreen(m_hWnd, SHFS_SHOWTASKBAR | SHFS_HIDESIPBUTTON);
}

void CNewsReadDlg::OnClose() {
  // The task bar is brought back and the window moved below it before the dialog ends, so
  // full-screen state does not outlast the reader.
  if (g_bTouchEdition) {
    SHFullScreen(m_hWnd, SHFS_SHOWTASKBAR | SHFS_HIDESIPBUTTON);
    RECT main = MainRect();
    Place(0, main.top, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN) - main.top);
  }
  Default();
}

void CNewsReadDlg::OnDestroy() {
  if (g_bTouchEdition && m_pHtml) DetachPage(m_pHtml->CurrentPageWindow());
  // The viewers go before the pictures they show.
  if (m_pHtml && m_pHtml->GetSafeHwnd()) m_pHtml->DestroyWindow();
  CDialog::OnDestroy();
  FreeRetired();
  for (HBITMAP& bitmap : m_hContent) {
    if (bitmap) DeleteObject(bitmap);
    bitmap = nullptr;
  }
  if (m_hLogo) DeleteObject(m_hLogo);
  m_hLogo = nullptr;
  delete m_pToolBar;
  // The null pointer makes DrawBar and WindowProc skip the bar for messages that still arrive, and
  // lets the destructor delete it again without harm.
  m_pToolBar = nullptr;
}
