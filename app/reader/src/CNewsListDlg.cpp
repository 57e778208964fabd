/*
 * Shows one channel's articles as a scrolling list under a header that gives the unread and total
 * counts, with a self-drawn toolbar in the touch edition and a soft-key bar otherwise. A short
 * timer starts the load, which reads the channel's record file into list rows, counts, and maps
 * from link to description and title; opening an article draws on these. Marking and deleting
 * write through a second file object, after which the first is reloaded. Stylus input passes
 * through WindowProc for the toolbar, then DefWindowProc for the list. Handlers that run a modal
 * loop keep a copy of m_alive and test it before touching members again.
 */
#include "CNewsListDlg.h"

#include <aygshell.h>

#include "AppFolder.h"
#include "ArticleRecord.h"
#include "CCeFileFind.h"
#include "CChannelListDlg.h"
#include "CChildView.h"
#include "CDownloadManager.h"
#include "CMainFrame.h"
#include "CNewsReadDlg.h"
#include "COPMLXML.h"
#include "CRSSBinFile.h"
#include "CTouchPopupMenu.h"
#include "CUpdateEngine.h"
#include "ChannelFiles.h"
#include "ScreenWindows.h"
#include "ChannelListWalk.h"
#include "ColourEffects.h"
#include "MemoryDC.h"
#include "MessageBox.h"
#include "NewsListHooks.h"
#include "NewsListMenu.h"
#include "PageText.h"
#include "ReaderHost.h"
#include "ReaderMessages.h"
#include "ReaderShell.h"
#include "ScreenScale.h"
#include "TouchDrawing.h"
#include "TouchEdition.h"
#include "Translation.h"

namespace {

// Ids of the dialog's own timers. OnTimer kills each one as it fires, so each acts as a single
// shot, and hands other ids to the list.
const UINT_PTR kLoadTimer = 1;
const UINT_PTR kEmptyTimer = 4;
const UINT_PTR kMenuTimer = 5;

// Scales a length given for 96 dpi, with integer division rounding down: Y(40) is 40 at 96 dpi, 80
// at 192 and 54 at 131.
int Y(int n) { return n * ScreenDpi(LOGPIXELSY) / 96; }
int X(int n) { return n * ScreenDpi(LOGPIXELSX) / 96; }
// True at exactly 192 dpi, where the larger image resources are chosen; other densities get the 96
// dpi set.
bool Large() { return ScreenDpi(LOGPIXELSY) == 192; }

// Starts from the stock system font and changes the weight. The touch edition keeps that font's
// height; otherwise the height is 13 scaled units. The caller owns the returned font and must
// delete it.
HFONT MakeFont(int weight) {
  LOGFONT face{};
  GetObject(GetStockObject(SYSTEM_FONT), sizeof face, &face);
  face.lfWeight = weight;
  if (!g_bTouchEdition) face.lfHeight = Y(13);
  return CreateFontIndirect(&face);
}

// Two flag values count as unread, one of them for articles with full text, so a test against
// ReadFlagUnread alone would miss some.
bool IsUnreadFlag(DWORD flag) { return flag == ReadFlagUnread || flag == ReadFlagUnreadFullText; }


}  // namespace

// Of the stylus messages only the press has a handler here. Moves and releases find no entry and
// go on to DefWindowProc, which feeds the list.
BEGIN_MESSAGE_MAP(CNewsListDlg, CDialog)
  ON_WM_TIMER()
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_SIZE()
  ON_WM_ACTIVATE()
  ON_COMMAND(ID_BACK_TO_CHANNELS, &CNewsListDlg::OnBackToChannels)
  ON_COMMAND(ID_LIST_REFRESH, &CNewsListDlg::OnRefresh)
  ON_COMMAND(ID_LIST_MARK_READ, &CNewsListDlg::OnMarkRead)
  ON_COMMAND(ID_LIST_MARK_UNREAD, &CNewsListDlg::OnMarkUnread)
  ON_COMMAND(ID_LIST_MARK_ALL_READ, &CNewsListDlg::OnMarkAllRead)
  ON_COMMAND(ID_LIST_MARK_ALL_UNREAD, &CNewsListDlg::OnMarkAllUnread)
  ON_COMMAND(ID_LIST_DELETE_ARTICLE, &CNewsListDlg::OnDeleteArticle)
  ON_COMMAND(ID_LIST_DELETE_ALL_ITEMS, &CNewsListDlg::OnDeleteAllItems)
  ON_COMMAND(ID_LIST_DELETE_CHANNEL, &CNewsListDlg::OnDeleteChannel)
  ON_COMMAND(ID_LIST_CHANGE_CATEGORY, &CNewsListDlg::OnChangeCategory)
  ON_COMMAND(ID_LIST_PROPERTIES, &CNewsListDlg::OnChannelProperties)
  ON_WM_INITMENUPOPUP()
  ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CNewsListDlg::CNewsListDlg(const CString& title, const CString& feedUrl, int channel, CWnd* parent)
    : CDialog(IDD_NEWS_LIST, parent), m_strTitle(title), m_strFeedUrl(feedUrl), m_nChannel(channel),
      m_pParent(parent) {
  // Remembered so that OnPaint can notice when the system highlight colour has changed.
  m_crHighlight = GetSysColor(COLOR_HIGHLIGHT);
  LoadImageResource(m_imgHeader, AfxGetResourceHandle(), Large() ? 299 : 245);
}

// Clears the shared flag before anything is freed. A handler still on the stack, waiting in a
// message box or menu, holds its own copy of the pointer and can read the flag after this object
// has gone.
CNewsListDlg::~CNewsListDlg() {
  *m_alive = false;
  delete m_pBinFile;
  delete m_pList;
  delete m_pToolBar;
  if (m_hFont) DeleteObject(m_hFont);
  if (m_hBoldFont) DeleteObject(m_hBoldFont);
}

// A null pointer means that the caller doesn't want that number.
void CNewsListDlg::GetCounts(int* channel, int* total, int* unread) const {
  if (channel) *channel = m_nChannel;
  if (total) *total = m_nTotal;
  if (unread) *unread = m_nUnread;
}

// The header is the band plus one line below it: 41 against 40 units in the touch edition, 29
// against 28 unscaled pixels otherwise. DrawHeader paints the separating line at BandHeight.
int CNewsListDlg::HeaderHeight() const { return g_bTouchEdition ? Y(41) : 29; }
int CNewsListDlg::BandHeight() const { return g_bTouchEdition ? Y(40) : 28; }
int CNewsListDlg::BarHeight() const { return Y(40); }

// Channel 7 gives "ChannelData\Ch007\Ch007.bin" under the storage root. The width of three is a
// minimum, so channel 1234 gives Ch1234.
CString CNewsListDlg::ArticleFilePath() const {
  WCHAR root[MAX_PATH] = {0};
  GetStorageRoot(root);
  CString path;
  path.Format(u"%s\\ChannelData\\Ch%03d\\Ch%03d.bin", root, m_nChannel, m_nChannel);
  return path;
}

// Returned without a trailing backslash; callers add one before a file name.
CString CNewsListDlg::ChannelFolder() const {
  WCHAR root[MAX_PATH] = {0};
  GetStorageRoot(root);
  CString path;
  path.Format(u"%s\\ChannelData\\Ch%03d", root, m_nChannel);
  return path;
}

void CNewsListDlg::SetCaption() { SetWindowText(g_bTouchEdition ? u"Tarvel Touch" : u"Tarvel"); }

// Creates fonts, bar, list and toolbar in that order, because the list's height depends on the
// bar. The articles aren't read here but from the load timer, so the dialog can appear first.
BOOL CNewsListDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetCaption();
  InitDpiScale();
  m_hFont = MakeFont(FW_NORMAL);
  m_hBoldFont = MakeFont(FW_BOLD);
  int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  int usable = screenHeight;
  if (g_bTouchEdition) {
    HideInputButtonAndMenuBar(m_hWnd);
  } else {
    m_hMenuBar = NewSoftKeyBar(m_hWnd, IDR_NEWS_LIST_MENU);
    // Without the soft-key bar the dialog is ended before the list is created.
    if (!m_hMenuBar) {
      EndDialog(IDCANCEL);
      return -1;
    }
    TranslateSoftKeys(m_hMenuBar, {{ID_BACK_TO_CHANNELS, u"Channels"}, {ID_SOFTKEY_MENU, u"Menu"}});
    RECT barRect;
    ::GetWindowRect(m_hMenuBar, &barRect);
    // The soft-key bar is a separate window at the screen's foot, so its height is taken off the
    // space this dialog may fill.
    usable = screenHeight - (barRect.bottom - barRect.top);
  }
  RECT window;
  GetWindowRect(&window);
  // This can send WM_SIZE while m_pList doesn't exist yet, which is why OnSize tests the pointer.
  MoveWindow(window.left, window.top, GetSystemMetrics(SM_CXSCREEN), usable - window.top, TRUE);
  GetWindowRect(&window);
  m_pList = new CTouchListCtrl(m_nChannel);
  HINSTANCE instance = AfxGetResourceHandle();
  if (g_bTouchEdition) {
    m_pToolBar = new TouchToolBar();
    m_pToolBar->EnsureImage(instance, Large() ? 350 : 349);
  }
  RECT client;
  GetClientRect(&client);
  // The list's lower edge in client coordinates: screen positions less window.top. On a 640-pixel
  // touch screen at 96 dpi with the window at 0, this is 640 - 0 - 40 = 600, and the list gets 600
  // - 41 = 559 pixels.
  int bottom = g_bTouchEdition ? screenHeight - window.top - BarHeight() : usable - window.top;
  // The mask clears bit 31, so the instance value fits a non-negative 32-bit integer. OnArticleTap
  // is passed as a plain function and finds its dialog again from the window handle.
  m_pList->Create(reinterpret_cast<INT_PTR>(instance) & 0x7FFFFFFF, m_hWnd, client.left,
                  client.top + HeaderHeight(), client.right - client.left,
                  bottom - HeaderHeight() - client.top, &CNewsListDlg::OnArticleTap);
  if (m_pToolBar) {
    // The last argument corresponds to the command numbers in RunBarCommand: 1 closes, 3
    // refreshes, 2 opens the menu.
    m_pToolBar->SetButton(0, instance, Large() ? 273 : 234, 1);
    CDownloadManager* manager = ReaderDownloadManager();
    // An update may already be running when the dialog opens. Its start message has then been
    // missed, so the button's first image comes from the download manager's state.
    bool busy = manager && !manager->IsIdle();
    m_bShowCancel = busy ? 1 : 0;
    m_pToolBar->SetButton(2, instance, busy ? (Large() ? 289 : 247) : (Large() ? 288 : 246), 3);
    m_pToolBar->SetButton(4, instance, Large() ? 286 : 266, 2);
  }
  // Setting a timer with an id already in use replaces it, so several load requests within 5 ms
  // lead to one load.
  SetTimer(kLoadTimer, 5, nullptr);
  return TRUE;
}

// Rebuilds rows, counts and both maps from the record file. It can run again at any time through
// kLoadTimer, so it first clears what the previous run left.
void CNewsListDlg::Load() {
  HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  (void)old;
  if (m_pList) {
    m_pList->RemoveAllItems();
    HDC dc = ::GetDC(m_hWnd);
    DrawHeader(dc, FALSE);
    ::ReleaseDC(m_hWnd, dc);
  }
  // The same file object is kept for the dialog's life, because BuildArticleRecord later looks up
  // records in it.
  if (!m_pBinFile) m_pBinFile = new CRSSBinFile(1);
  m_pBinFile->Open(ArticleFilePath(), 0, 1);
  m_pBinFile->Reset();
  m_nTotal = 0;
  m_nUnread = 0;
  m_descriptions.clear();
  m_titles.clear();
  CString folder = ChannelFolder() + u"\\";
  CDownloadManager* manager = ReaderDownloadManager();
  while (m_pBinFile->MoveNext()) {
    const CRSSBinFile& r = *m_pBinFile;
    // Error records get a row like the others but enter neither count, a rule that the delete and
    // mark methods keep too.
    if ((r.Type & ArticleKindMask) != ArticleKindError) {
      ++m_nTotal;
      if (IsUnreadFlag(r.ReadFlag)) ++m_nUnread;
    }
    CString date = r.date.Left(16);
    if (m_pList) {
      CString image;
      // The preview picture shares the page's name with another extension: "a.htm" gives "a.bmp"
      // in the channel folder. Without the preview flag the path stays empty.
      if (r.Type & ArticleFlagPreview) {
        image = r.pageFileName;
        image.Replace(u".htm", u".bmp");
        image = folder + image;
      }
      CString page = (r.Type & ArticleFlagFullText) ? r.pageFileName : CString();
      // A pending row is one whose link the download manager still has queued; UpdateFullTextRows
      // clears the mark later.
      int pending = manager && manager->IsPending(r.link) ? 1 : 0;
      // The stored flag is turned round here: an unread record gives 0 for the row's read state.
      m_pList->InsertArticle(r.title, date, r.link, image, page, IsUnreadFlag(r.ReadFlag) ? 0 : 1, pending);
    }
    // Keyed by link, so if two records share a link the later one's text and title replace the
    // earlier one's.
    m_descriptions[r.link] = r.description;
    m_titles[r.link] = r.title;
  }
  SetCursor(nullptr);
  if (m_pList) {
    m_pList->loaded = 1;
    // Outside the touch edition the keys need a starting row, so the first is selected; with touch
    // nothing is preselected.
    if (!g_bTouchEdition && m_pList->count > 0) m_pList->selected = 0;
    m_pList->Redraw(TRUE);
    // The header is drawn a second time because the counts are known only now.
    HDC dc = ::GetDC(m_hWnd);
    DrawHeader(dc, FALSE);
    ::ReleaseDC(m_hWnd, dc);
  }
}

// Composes the whole header in an off-screen bitmap and copies it in one step, so that half-drawn
// stages don't show on screen.
void CNewsListDlg::DrawHeader(HDC target, BOOL fullFill) {
  RECT client;
  GetClientRect(&client);
  int width = client.right - client.left;
  int h = HeaderHeight(), b = BandHeight();
  if (width <= 0) return;
  MemoryDC strip;
  strip.Create(target, width, h);
  HDC dc = strip.hdc;
  COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
  COLORREF upper = MixColor(RGB(0, 0, 0), highlight, 160);
  COLORREF lower = MixColor(RGB(0, 0, 0), highlight, 175);
  if (fullFill) {
    FillSolid(dc, RECT{0, 0, width, h}, upper);
  } else {
    FillSolid(dc, RECT{0, 0, width, b / 2}, upper);
  }
  // Runs to b + Y(3), which is past the strip's end (43 against 41 in the touch edition at 96
  // dpi), so no row of the bitmap is left unpainted.
  FillSolid(dc, RECT{0, b / 2, width, b + Y(3)}, lower);
  int textLeft = X(2);
  if (g_bTouchEdition && IsImageLoaded(m_imgHeader)) {
    int ih = m_imgHeader.height, iw = m_imgHeader.width;
    // The gap above the picture is also used to its left. With h = 41 and a 32 by 32 picture the
    // gap is 4, and the title starts at 41 + 32 - 32 = 41, leaving a similar gap on the right.
    DrawImage(m_imgHeader, dc, (h - ih) / 2, (h - ih) / 2 - Y(1), -1, -1);
    textLeft = h + iw - ih;
  }
  SetBkMode(dc, TRANSPARENT);
  CString counter;
  counter.Format(u"%d/%d", m_nUnread, m_nTotal);
  HGDIOBJ oldFont = SelectObject(dc, m_hFont);
  SIZE size{0, 0};
  // Measured with the normal font still selected, the one the counter is drawn in, and before the
  // title, whose right edge depends on it. At 96 dpi, with width 240 and a 30-pixel counter, the
  // title ends at 202 and the counter's box runs from 202 to 236.
  GetTextExtentPoint32(dc, counter, counter.GetLength(), &size);
  SelectObject(dc, m_hBoldFont);
  SetTextColor(dc, MixColor(RGB(255, 255, 255), highlight, 225));
  RECT titleRect{textLeft, 0, width - X(8) - size.cx, h - Y(2)};
  DrawTextEllipsis(dc, m_strTitle, titleRect, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
  SelectObject(dc, m_hFont);
  SetTextColor(dc, RGB(255, 255, 255));
  RECT counterRect{width - X(8) - size.cx, 0, width - X(4), h};
  DrawText(dc, counter, counter.GetLength(), &counterRect, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
  // The dialog's fonts must not stay selected in the strip's context when that is released.
  SelectObject(dc, oldFont);
  FillSolid(dc, RECT{0, b, width, b + 1}, g_bTouchEdition ? RGB(0, 0, 0) : RGB(255, 255, 255));
  BitBlt(target, client.left, client.top, width, h, dc, 0, 0, SRCCOPY);
  strip.Release();
}

// Paints the bar at once instead of waiting for WM_PAINT, so a pressed button shows its state
// under the pen. Does nothing when there is no toolbar.
void CNewsListDlg::RedrawBar() {
  if (!m_pToolBar) return;
  RECT client, window;
  GetClientRect(&client);
  GetWindowRect(&window);
  HDC dc = ::GetDC(m_hWnd);
  m_pToolBar->Draw(dc, client.left, GetSystemMetrics(SM_CYSCREEN) - BarHeight() - window.top, client.right,
                   BarHeight());
  ::ReleaseDC(m_hWnd, dc);
}

// A non-zero state shows the cancel image. The button keeps command 3 in both states, since
// OnRefresh serves to start an update and to cancel it.
void CNewsListDlg::SetRefreshState(int state) {
  m_bShowCancel = state;
  if (!m_pToolBar) return;
  bool large = Large();
  m_pToolBar->SetButton(2, AfxGetResourceHandle(), state ? (large ? 289 : 247) : (large ? 288 : 246), 3);
  RedrawBar();
}

void CNewsListDlg::OnPaint() {
  PAINTSTRUCT paint;
  HDC dc = ::BeginPaint(m_hWnd, &paint);
  RECT client, window;
  GetClientRect(&client);
  GetWindowRect(&window);
  COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
  int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  // The highlight colour has changed since the last paint: the list is laid out and redrawn and
  // the toolbar's background is reset, so neither keeps the old colour.
  if (highlight != m_crHighlight && m_pList) {
    int bottom = g_bTouchEdition ? screenHeight - BarHeight() - window.top : client.bottom;
    m_pList->OnSize(client.right - client.left, bottom - HeaderHeight() - client.top);
    m_pList->Redraw(FALSE);
    if (m_pToolBar) m_pToolBar->ResetBackground();
    m_crHighlight = highlight;
  }
  if (m_pList) m_pList->Blit(dc);
  if (m_pToolBar)
    m_pToolBar->Draw(dc, client.left, screenHeight - BarHeight() - window.top, client.right, BarHeight());
  DrawHeader(dc, FALSE);
  ::EndPaint(m_hWnd, &paint);
}

// Paints only the header and reports the background as erased, so Windows doesn't fill the list
// area before the list is drawn over it.
BOOL CNewsListDlg::OnEraseBkgnd(CDC* dc) {
  DrawHeader(dc->GetSafeHdc(), TRUE);
  return TRUE;
}

void CNewsListDlg::OnSize(UINT type, int cx, int cy) {
  SetCaption();
  if (m_pList) {
    RECT client, window;
    GetClientRect(&client);
    GetWindowRect(&window);
    int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    int barHeight = 0;
    if (m_hMenuBar) {
      RECT bar;
      ::GetWindowRect(m_hMenuBar, &bar);
      barHeight = bar.bottom - bar.top;
    }
    // Must agree with the height set in OnInitDialog: the space down to the toolbar or soft-key
    // bar, less the window's offset and the header.
    int height = (g_bTouchEdition ? screenHeight - BarHeight() : screenHeight - barHeight) - window.top -
                 client.top - HeaderHeight();
    m_pList->OnSize(client.right - client.left, height);
    HDC dc = ::GetDC(m_hWnd);
    m_pList->Blit(dc);
    ::ReleaseDC(m_hWnd, dc);
  }
  CDialog::OnSize(type, cx, cy);
}

void CNewsListDlg::OnActivate(UINT state, CWnd* other, BOOL minimized) {
  CDialog::OnActivate(state, other, minimized);
  // The shell can bring the input-panel button back when the window is activated, so it is hidden
  // on each activation.
  SHFullScreen(m_hWnd, SHFS_HIDESIPBUTTON);
}

void CNewsListDlg::OnBackToChannels() { OnCancel(); }

// Each of the dialog's timers is killed before its work starts. RunMenu pumps messages, so a live
// 5 ms timer would fire again while the menu is open.
void CNewsListDlg::OnTimer(UINT_PTR id) {
  if (id == kLoadTimer) {
    KillTimer(kLoadTimer);
    Load();
    return;
  }
  if (id == kEmptyTimer) {
    KillTimer(kEmptyTimer);
    EmptyList();
    return;
  }
  if (id == kMenuTimer) {
    KillTimer(kMenuTimer);
    std::shared_ptr<bool> alive = m_alive;
    RunMenu();
    // The menu can lead to this dialog's destruction, after which m_pList must not be read.
    if (!*alive) return;
  }
  if (m_pList) m_pList->OnTimer(m_hWnd, id);
  Default();
}

// Close is posted and the menu started by timer, so both run after the stylus message has been
// dealt with. Numbers without a case, such as -1 for no button, do nothing.
void CNewsListDlg::RunBarCommand(int command) {
  switch (command) {
    case 1:
      PostMessage(WM_CLOSE, 0, 0);
      break;
    case 2:
      SetTimer(kMenuTimer, 5, nullptr);
      break;
    case 3:
      OnRefresh();
      break;
    case 4:
      if (m_pList && m_pList->count > 0) m_pList->SelectPrevious();
      break;
    case 5:
      if (m_pList && m_pList->count > 0) m_pList->SelectNext();
      break;
    default:
      break;
  }
}

// Sees stylus messages before the message map does and takes those meant for the toolbar. What it
// doesn't consume goes on through OnLButtonDown or straight to DefWindowProc.
LRESULT CNewsListDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (m_pList && (message == WM_LBUTTONDOWN || message == WM_MOUSEMOVE || message == WM_LBUTTONUP)) {
    // The cast to short keeps the sign of positions outside the window: 0xFFFB is -5, not 65531.
    int x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
    RECT client;
    GetClientRect(&client);
    bool inBar = y > client.bottom - BarHeight();
    // Kept for ShowArticleMenu, which needs the pen's position after the hold gesture has been
    // recognised.
    if (message != WM_LBUTTONUP) m_ptPen = POINT{x, y};
    if (inBar && message == WM_LBUTTONDOWN) {
      m_bBarPressed = 1;
      if (m_pToolBar) {
        m_nBarCommand = m_pToolBar->PressAt(x, y);
        RedrawBar();
      }
      return 0;
    }
    if (inBar && message == WM_MOUSEMOVE) {
      if (m_bBarPressed && m_pToolBar) {
        int command = m_pToolBar->PressAt(x, y);
        // Redraws only when the pen moves on to another button, not for each move message.
        if (command != m_nBarCommand) {
          m_nBarCommand = command;
          RedrawBar();
        }
      }
      return 0;
    }
    // The list gets no press or move from the header band, but a release there passes, so a drag
    // that began in the list can still end.
    if (y < BandHeight() && message != WM_LBUTTONUP) return 0;
    // A press that began in the bar ends here wherever the pen is lifted; ReleaseAt decides from
    // the position which command results.
    if (message == WM_LBUTTONUP && m_bBarPressed && m_pToolBar) {
      int command = m_pToolBar->ReleaseAt(x, y);
      RedrawBar();
      m_bBarPressed = 0;
      m_nBarCommand = -1;
      // Runs last, with the press state already reset, because a refresh can end with this object
      // destroyed. Nothing after it touches a member.
      RunBarCommand(command);
      return 0;
    }
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

LRESULT CNewsListDlg::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // A registered message has the same number wherever the same string is registered during the
  // session, so one lookup per process is enough.
  static const UINT refresh = RegisterWindowMessage(u"Tarvel.Download.Refresh");
  static const UINT start = RegisterWindowMessage(u"Tarvel.Download.Start");
  static const UINT finished = RegisterWindowMessage(u"Tarvel.Download.Finished");
  static const UINT fullText = RegisterWindowMessage(u"Tarvel.Download.Item.Get.Fulltext");
  if (message == start) {
    m_bDownloading = 1;
    SetRefreshState(1);
    return 0;
  }
  // Handled through the timer rather than by calling Load, so the sender isn't held up while the
  // file is read.
  if (message == refresh) {
    SetTimer(kLoadTimer, 5, nullptr);
    return 0;
  }
  if (message == finished) {
    SetRefreshState(0);
    SetTimer(kLoadTimer, 5, nullptr);
    m_bDownloading = 0;
    return 0;
  }
  // Ends the dialog with IDOK.
  if (message == WM_CHANNEL_CHANGED) {
    OnOK();
    return 0;
  }
  // No return here: the message still goes on to the default processing below.
  if (message == fullText) UpdateFullTextRows();
  // The list's share of the stylus input. Presses arrive through Default() in OnLButtonDown, moves
  // and releases directly.
  if (m_pList && (message == WM_LBUTTONDOWN || message == WM_MOUSEMOVE || message == WM_LBUTTONUP)) {
    RECT client;
    GetClientRect(&client);
    int y = static_cast<short>(HIWORD(lParam));
    bool inBar = y > client.bottom - BarHeight();
    if (message == WM_LBUTTONDOWN) {
      if (inBar) {
        m_bBarPressed = 1;
        return 0;
      }
      return m_pList->OnLButtonDown(m_hWnd, wParam, lParam);
    }
    if (message == WM_MOUSEMOVE) {
      if (m_bBarPressed) return 0;
      return m_pList->OnMouseMove(m_hWnd, wParam, lParam);
    }
    // Without a toolbar WindowProc lets the release of a bar press through, and the press state is
    // cleared here.
    if (m_bBarPressed) {
      m_bBarPressed = 0;
      return 0;
    }
    return m_pList->OnLButtonUp(m_hWnd, wParam, lParam);
  }
  return CDialog::DefWindowProc(message, wParam, lParam);
}

// Takes the keys before the dialog's own keyboard handling, where Enter and the arrows would act
// on buttons and focus. With an empty list they keep their usual meaning.
BOOL CNewsListDlg::PreTranslateMessage(MSG* message) {
  if (message->message == WM_KEYDOWN && m_pList && m_pList->count > 0) {
    switch (message->wParam) {
      case VK_RETURN:
        m_pList->OpenSelected();
        return TRUE;
      case VK_LEFT:
      case VK_UP:
        m_pList->SelectPrevious();
        return TRUE;
      case VK_RIGHT:
      case VK_DOWN:
        m_pList->SelectNext();
        return TRUE;
      default:
        break;
    }
  }
  return CDialog::PreTranslateMessage(message);
}

// Gathers what the reading dialog needs and marks the article read on the way, in the count and in
// the file. The row in the list isn't changed here, and the new count shows only when the header
// is next drawn.
ReaderArticle CNewsListDlg::BuildArticleRecord(const CString& link, const CString& title) {
  ReaderArticle article;
  auto description = m_descriptions.find(link);
  // The description is the starting body; the saved page replaces it below only if it exists, can
  // be read and isn't empty.
  if (description != m_descriptions.end()) article.body = description->second;
  if (m_pBinFile) {
    // The link names one article; a title is asked only when no record has the link.
    int found = m_pBinFile->FindItem(link, u"");
    if (!found && !title.IsEmpty()) found = m_pBinFile->FindItem(link, title);
    if (found) {
      const CRSSBinFile& r = *m_pBinFile;
      // The old state is taken before the flag is overwritten further down.
      article.wasRead = IsUnreadFlag(r.ReadFlag) ? 0 : 1;
      article.date = r.date;
      // Only a record that was still unread lowers the count, so opening the same article twice
      // doesn't count twice.
      if (IsUnreadFlag(r.ReadFlag) && r.link != ErrorArticleLink && m_nUnread > 0) --m_nUnread;
      if (!r.pageFileName.IsEmpty()) {
        CString page = ChannelFolder() + u"\\" + r.pageFileName;
        if (FileExists(page)) {
          article.fullText = 1;
          CString text;
          PageEncoding encoding;
          if (ReadPageFile(page, text, encoding) && !text.IsEmpty()) article.body = text;
        }
      }
    }
    // The same pair of writes as in MarkArticles, so that an article with full text keeps that
    // half of its flag.
    m_pBinFile->SetIntValue(link, u"ReadFlag", ReadFlagRead);
    m_pBinFile->SetIntValue(link, u"ReadFlag", ReadFlagReadFullText);
  }
  article.channel = m_nChannel;
  article.channelTitle = m_strTitle;
  auto known = m_titles.find(link);
  if (known != m_titles.end()) article.title = known->second;
  article.link = link;
  return article;
}

// Steps from the given article to another row and wraps at both ends. With 5 rows, step 1 from row
// 4 gives 5 and becomes 0; step -1 from row 0 gives -1 and becomes 4. An article that isn't found
// counts as row -1, so step 1 leads to the first row.
ReaderArticle CNewsListDlg::GetNeighbourArticle(int step, const CString& link, const CString& title) {
  if (!m_pList || m_pList->count <= 0) return ReaderArticle();
  int current = -1;
  for (int i = 0; i < m_pList->count; ++i) {
    TouchListItem* row = m_pList->Row(i);
    // The title also matches, for an article whose link isn't in the list. The loop doesn't stop
    // at a match, so the last matching row counts.
    if (row->link == link || (!title.IsEmpty() && row->title == title)) current = i;
  }
  int next = current + step;
  if (next < 0) next = m_pList->count - 1;
  if (next >= m_pList->count) next = 0;
  TouchListItem* row = m_pList->Row(next);
  ReaderArticle article = BuildArticleRecord(GetItemLink(row), GetItemTitle(row));
  if (next > 0 && !row->read) {
    row->read = 1;
    FreeItemCache(row);
    m_pList->Redraw(TRUE);
  }
  return article;
}

// Removes the article from the file, the counts, the rows and the channel store, in that order.
// The row's read state must be used before the row is deleted.
void CNewsListDlg::DeleteArticleOfLink(const CString& linkOfRow) {
  if (m_nChannel <= 0) return;
  const CString link = linkOfRow;  // the row that may hold it goes
  CRSSBinFile file(1);
  file.Open(ArticleFilePath(), 0, 0);
  CSingleLock hold(&m_lock, TRUE);
  if (m_pList) {
    int index = -1;
    for (int i = 0; i < m_pList->count; ++i)
      if (m_pList->Row(i)->link == link) {
        index = i;
        break;
      }
    if (index >= 0) {
      HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
      (void)old;
      TouchListItem* row = m_pList->Row(index);
      file.DeleteArticle(link);
      // The error article is in neither count; neither count goes below 0.
      if (link != ErrorArticleLink) {
        if (!row->read && m_nUnread > 0) --m_nUnread;
        if (m_nTotal > 0) --m_nTotal;
      }
      {
        // Taken inside m_lock; code that needs both locks should keep this order. It covers the
        // time in which the array holds a deleted pointer.
        CSingleLock rows(&m_pList->lock, TRUE);
        delete row;
        int pitch = m_pList->Pitch();
        // Closes the gap and gives each moved row its new position. With a pitch of 40 and row 1
        // deleted, the old row 2 goes to slot 1 with top 40 and bottom 80.
        for (int i = index; i + 1 < m_pList->count; ++i) {
          m_pList->rows[i] = m_pList->rows[i + 1];
          m_pList->rows[i]->top = i * pitch;
          m_pList->rows[i]->bottom = i * pitch + pitch;
          FreeItemCache(m_pList->rows[i]);
        }
        // The last pointer has been copied one slot down, so the old slot is cleared to leave each
        // row in one place.
        m_pList->rows[m_pList->count - 1] = nullptr;
        --m_pList->count;
        // Deleting the last of three rows while it is selected moves the selection from 2 to 1;
        // deleting the only row gives -1, no selection.
        if (m_pList->selected >= m_pList->count) m_pList->selected = m_pList->count - 1;
      }
      m_descriptions.erase(link);
      WriteCounts(true);
      SetCursor(nullptr);
    }
    m_pList->Redraw(TRUE);
  }
  // The list's copy of the file follows the change (opening an article reads it).
  if (m_pBinFile && m_pBinFile->IsLoaded()) m_pBinFile->LoadAll();
  HDC dc = ::GetDC(m_hWnd);
  DrawHeader(dc, FALSE);
  ::ReleaseDC(m_hWnd, dc);
}

// Static callback of the list. An index outside the rows leaves link and title empty.
void CNewsListDlg::OnArticleTap(HWND owner, int, int index, int) {
  auto* dialog = dynamic_cast<CNewsListDlg*>(CWnd::FromHandlePermanent(owner));
  if (!dialog) return;
  CString link, title;
  if (dialog->m_pList && index >= 0 && index < dialog->m_pList->count) {
    link = GetItemLink(dialog->m_pList->Row(index));
    title = GetItemTitle(dialog->m_pList->Row(index));
  }
  ReaderArticle article = dialog->BuildArticleRecord(link, title);
  HDC dc = ::GetDC(owner);
  // BuildArticleRecord may have lowered the unread count, so the header is redrawn before the
  // reader opens.
  dialog->DrawHeader(dc, FALSE);
  ::ReleaseDC(owner, dc);
  CNewsReadDlg reader(article, dialog);
  reader.DoModal();
  SHFullScreen(owner, SHFS_HIDESIPBUTTON);
  // The link comes from the reader's own article, not from the tapped row, and deletion waits
  // until the reader has closed.
  if (reader.m_deleteRequested) dialog->DeleteArticleOfLink(reader.m_article.link);
}

// Null when the dialog was opened by another kind of window, so each caller has to test the
// result.
CChannelListDlg* CNewsListDlg::ParentScreen() const { return dynamic_cast<CChannelListDlg*>(m_pParent); }

// The view is a member of the frame, so its address alone proves nothing; the window handle shows
// whether it has been created.
CChildView* CNewsListDlg::MainView() {
  CMainFrame* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  return frame && frame->m_wndView.m_hWnd ? &frame->m_wndView : nullptr;
}

// Copies the counts to the channel's entry, found by feed address, so the channel list agrees with
// this one. The total is written only on request, since marking doesn't change it.
void CNewsListDlg::WriteCounts(bool withTotal) {
  CChannelListDlg* screen = ParentScreen();
  if (!screen || !screen->m_pStore) return;
  CString total, unread;
  total.Format(u"%d", m_nTotal);
  unread.Format(u"%d", m_nUnread);
  if (withTotal)
    screen->m_pStore->SetChannelAttributes(m_strFeedUrl, {{u"itemCount", total}, {u"newItemCount", unread}});
  else
    screen->m_pStore->SetChannelAttribute(m_strFeedUrl, u"newItemCount", unread);
}

bool CNewsListDlg::RefusedWhileUpdating() {
  CChildView* view = MainView();
  // Both flags are needed: the dialog's own is set only by a start message received while it is
  // open, and the view's covers an update begun earlier.
  if (!m_bDownloading && !(view && view->m_bDownloading)) return false;
  // The update's workers write this channel's files meanwhile.
  ::MessageBox(m_hWnd, Translate(u"The data cannot be deleted while channels are updated."), Translate(u"Error"),
               MB_OK | MB_ICONERROR);
  return true;
}

void CNewsListDlg::OnRefresh() {
  CChannelListDlg* screen = ParentScreen();
  if (!screen) return;
  int index = screen->m_pChannelCtrl ? screen->m_pChannelCtrl->FindItemById(m_nChannel) : -1;
  auto* view = dynamic_cast<CChildView*>(screen->GetParent());
  // The index goes to the engine even when it is -1; the next line then stops before any command
  // is sent.
  if (view) view->Engine()->SetSingleChannel(index);
  if (index < 0 || !view) return;
  // The view's command updates this row alone, or cancels the update that runs.
  std::shared_ptr<bool> alive = m_alive;
  // SendMessage returns only after the command has run, and the dialog may have closed by then,
  // hence the test that follows.
  view->SendMessage(WM_COMMAND, ID_LIST_REFRESH, 0);
  if (*alive && m_hWnd) SetFocus();
}

void CNewsListDlg::OnMarkRead() { MarkArticles(0, 1); }
void CNewsListDlg::OnMarkUnread() { MarkArticles(0, 0); }

void CNewsListDlg::OnMarkAllRead() {
  MarkArticles(1, 1);
  HDC dc = ::GetDC(m_hWnd);
  DrawHeader(dc, FALSE);
  ::ReleaseDC(m_hWnd, dc);
}

void CNewsListDlg::OnMarkAllUnread() {
  MarkArticles(1, 0);
  HDC dc = ::GetDC(m_hWnd);
  DrawHeader(dc, FALSE);
  ::ReleaseDC(m_hWnd, dc);
}

// With all set, changes each record of the channel, otherwise the selected one. The file is
// written first, then the counts, then the rows.
void CNewsListDlg::MarkArticles(int all, int read) {
  if (m_nChannel < 1) return;
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  CRSSBinFile file(1);
  file.Open(ArticleFilePath(), 0, 0);
  // Each pair keeps the full-text half of the flag: 0<->2, 1<->3.
  const DWORD first = read ? ReadFlagRead : ReadFlagUnread;
  const DWORD second = read ? ReadFlagReadFullText : ReadFlagUnreadFullText;
  if (all) {
    file.SetIntValueAll(u"ReadFlag", first);
    file.SetIntValueAll(u"ReadFlag", second);
    // Error records aren't in m_nTotal, so they don't enter the unread count here either.
    m_nUnread = read ? 0 : m_nTotal;
    WriteCounts(false);
    if (m_pList) {
      CSingleLock hold(&m_lock, TRUE);
      for (int i = 0; i < m_pList->count; ++i) {
        m_pList->Row(i)->read = read;
        // What was cached for the row shows the old state and has to go before the redraw.
        FreeItemCache(m_pList->Row(i));
      }
      m_pList->Redraw(TRUE);
    }
  } else if (m_pList) {
    CSingleLock hold(&m_lock, TRUE);
    int index = m_pList->ValidSelected();
    if (index >= 0) {
      TouchListItem* row = m_pList->Row(index);
      file.SetIntValue(row->link, u"ReadFlag", first);
      file.SetIntValue(row->link, u"ReadFlag", second);
      // The error article is in neither count; the counts stay within 0..total.
      if (row->link != ErrorArticleLink) {
        // The row's old state decides: marking a read article as read leaves the count alone. For
        // this reason row->read is set only afterwards.
        if (read && !row->read && m_nUnread > 0) --m_nUnread;
        if (!read && row->read && m_nUnread < m_nTotal) ++m_nUnread;
        WriteCounts(false);
      }
      row->read = read;
      FreeItemCache(row);
    }
    m_pList->Redraw(TRUE);
  }
  // The list's copy of the file follows the change (opening an article reads it).
  if (m_pBinFile && m_pBinFile->IsLoaded()) m_pBinFile->LoadAll();
  SetCursor(nullptr);
}

void CNewsListDlg::OnDeleteArticle() {
  std::shared_ptr<bool> alive = m_alive;
  int answer = ::MessageBox(m_hWnd, Translate(u"Are you sure you want to delete this item?"),
                            Translate(u"Confirm Delete"), MB_YESNO | MB_ICONQUESTION);
  if (!*alive || answer != IDYES || m_nChannel <= 0 || !m_pList) return;
  // Asked for after the question has been answered, because rows may have changed while the box
  // was open.
  int index = m_pList->ValidSelected();
  if (index < 0) return;
  DeleteArticleOfLink(m_pList->Row(index)->link);
}

// Empties the channel but keeps it: its files go, apart from the exceptions below, while its entry
// stays with both counts at 0.
void CNewsListDlg::OnDeleteAllItems() {
  if (RefusedWhileUpdating()) return;
  std::shared_ptr<bool> alive = m_alive;
  int answer = ::MessageBox(m_hWnd, Translate(u"Are you sure you want to delete all these items?"),
                            Translate(u"Confirm Delete"), MB_YESNO | MB_ICONQUESTION);
  if (!*alive || answer != IDYES) return;
  // An update may have started while the question was open.
  if (RefusedWhileUpdating()) return;
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  WCHAR root[MAX_PATH] = {0};
  GetStorageRoot(root);
  CString pattern;
  // For channel 7 this matches names that begin with Ch007 in the folder Ch007.
  pattern.Format(u"%s\\ChannelData\\Ch%03d\\Ch%03d*.*", root, m_nChannel, m_nChannel);
  CString folder = ChannelFolder();
  // Names are collected first and deleted after the search is closed, so the search doesn't run
  // over a folder that changes beneath it.
  std::vector<CString> victims;
  CCeFileFind find;
  int more = find.FindFile(pattern);
  while (more) {
    // In this search style the call moves to the next match and returns whether more follow. The
    // details are valid after it, even when it returns 0 for the last file.
    more = find.FindNextFile();
    if (find.IsDots() || find.IsDirectory()) continue;
    CString name = find.GetFileName();
    // The site's icon and logo and the page template stay.
    if (name.Find(u".tpl") >= 0 || name.Find(u"-Fav.ico") >= 0 || name.Find(u"-Logo.img") >= 0) continue;
    victims.push_back(folder + u"\\" + name);
  }
  find.Close();
  for (const CString& path : victims) DeleteFile(path);
  if (ParentScreen() && ParentScreen()->m_pStore)
    ParentScreen()->m_pStore->SetChannelAttributes(m_strFeedUrl, {{u"itemCount", u"0"}, {u"newItemCount", u"0"}});
  m_nTotal = 0;
  m_nUnread = 0;
  m_descriptions.clear();
  m_titles.clear();
  if (m_pBinFile) m_pBinFile->Open(ArticleFilePath(), 0, 0);
  SetCursor(nullptr);
  // The rows are cleared from a timer, once this handler has returned to the message loop.
  SetTimer(kEmptyTimer, 5, nullptr);
}

void CNewsListDlg::EmptyList() {
  if (m_pList) {
    CSingleLock hold(&m_lock, TRUE);
    m_pList->RemoveAllItems();
    m_pList->Redraw(TRUE);
  }
  Sleep(5);
  HDC dc = ::GetDC(m_hWnd);
  DrawHeader(dc, FALSE);
  ::ReleaseDC(m_hWnd, dc);
  RECT client;
  GetClientRect(&client);
  // Only the area between header and bar is invalidated; UpdateWindow then paints it at once
  // instead of when the queue is empty.
  RECT band{client.left, client.top + HeaderHeight(), client.right, client.bottom - BarHeight()};
  InvalidateRect(&band, TRUE);
  UpdateWindow();
}

// Removes the channel from the store, the view's set of feed addresses and the channel list before
// its files are deleted, so no entry points to missing files.
void CNewsListDlg::OnDeleteChannel() {
  if (RefusedWhileUpdating()) return;
  std::shared_ptr<bool> alive = m_alive;
  int answer = ::MessageBox(m_hWnd, Translate(u"Are you sure you want to delete this channel?"),
                            Translate(u"Confirm Delete"), MB_YESNO | MB_ICONQUESTION);
  if (!*alive || answer != IDYES) return;
  if (RefusedWhileUpdating()) return;
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  CChildView* view = MainView();
  CChannelListDlg* screen = view ? view->m_pChannelList : nullptr;
  if (screen) {
    if (screen->m_pStore) screen->m_pStore->DeleteChannel(m_strFeedUrl);
    view->m_feedUrls.erase(m_strFeedUrl);
    if (CTouchChannelCtrl* ctrl = screen->m_pChannelCtrl) RemoveChannelRow(ctrl, ctrl->FindItemById(m_nChannel));
  }
  DeleteChannelFiles(m_nChannel);
  // Set before the close, so it can be read once the dialog has ended.
  m_bChannelDeleted = 1;
  SetCursor(nullptr);
  SendMessage(WM_CLOSE, 0, 0);
}

void CNewsListDlg::OnChangeCategory() {
  CChildView* view = MainView();
  CChannelListDlg* screen = view ? view->m_pChannelList : nullptr;
  // The category dialog is reached through a hook; when none is set the command does nothing.
  CategoryChangeRunner runner = GetCategoryChangeRunner();
  if (!screen || !runner) return;
  // The sync service's "Google Reader" and its labels take no channel by hand; "Others" stays last.
  CList<CString> names;
  bool others = false;
  const CString othersName = Translate(u"Others");
  for (POSITION pos = screen->m_categories.GetHeadPosition(); pos;) {
    const CString& name = screen->m_categories.GetNext(pos);
    if (name == othersName) {
      others = true;
      continue;
    }
    // The prefix is 16 characters with its final space. "Google Reader - News" is left out in any
    // letter case, while "Google Readers" stays.
    if (name.CompareNoCase(u"Google Reader") == 0 || name.Left(16).CompareNoCase(u"Google Reader - ") == 0) continue;
    names.AddTail(name);
  }
  if (others) names.AddTail(othersName);
  std::shared_ptr<bool> alive = m_alive;
  // Both objects are used after the modal dialog, so both need a flag to test.
  std::shared_ptr<bool> viewAlive = view->AliveFlag();
  CString chosen;
  int result = runner(this, names, &chosen);
  if (!*alive || !*viewAlive || result != IDOK || chosen.IsEmpty()) return;
  // Read again, since the channel list the view points to may have changed while the dialog was
  // open.
  screen = view->m_pChannelList;
  // The rows carry their category, which the update reads: the channel list is loaded again.
  if (screen && screen->m_pStore && screen->m_pStore->MoveChannel(m_strFeedUrl, chosen)) view->ReloadChannels();
}

void CNewsListDlg::OnChannelProperties() {
  ChannelPropertiesRunner runner = GetChannelPropertiesRunner();
  if (!runner) return;
  runner(this, m_nChannel, m_strFeedUrl, m_strTitle);
}

// A command from the menu may have closed the dialog or renamed the channel. The flag is tested
// first, then the title is fetched from the store for the next drawing of the header.
void CNewsListDlg::RunMenu() {
  std::shared_ptr<bool> alive = m_alive;
  if (!RunNewsListMenu(this)) return;
  if (!*alive || !m_hWnd || !AfxGetMainWnd()) return;
  CChildView* view = MainView();
  CChannelListDlg* screen = view ? view->m_pChannelList : nullptr;
  CString title;
  if (screen && screen->m_pStore && screen->m_pStore->GetChannelAttribute(m_strFeedUrl, u"text", title))
    m_strTitle = title;
}

void CNewsListDlg::OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu) {
  CDialog::OnInitMenuPopup(popup, index, sysMenu);
  if (!popup) return;
  HMENU menu = popup->GetSafeHmenu();
  TranslateMenu(menu);
  int items = GetMenuItemCount(menu);
  for (int i = 0; i < items; ++i) {
    // Entries that open a submenu are passed over; only the refresh command gets a label that
    // depends on the state.
    if (GetMenuItemID(menu, i) != ID_LIST_REFRESH || GetSubMenu(menu, i)) continue;
    CString text = Translate(m_bDownloading ? u"Cancel" : u"Refresh");
    // Replaces the text by position and gives the same command id again, so the entry still
    // reaches OnRefresh when it reads "Cancel".
    ModifyMenu(menu, i, MF_BYPOSITION | MF_STRING, ID_LIST_REFRESH, text);
  }
}

// A held pen opens the article menu first. Default() then passes the original press on to
// DefWindowProc and so to the list, unless the dialog has gone meanwhile.
void CNewsListDlg::OnLButtonDown(UINT, CPoint point) {
  std::shared_ptr<bool> alive = m_alive;
  if (IsHoldGesture(m_hWnd, point)) ShowArticleMenu();
  if (!*alive) return;
  Default();
}

namespace {

// One entry of the hold menu: its untranslated text, an icon for each of the two densities, and
// the id that TrackPopup returns for it.
struct ArticleMenuRow {
  const WCHAR* text;
  int icon96;
  int icon192;
  int id;
};

// The ids must match the cases in ShowArticleMenu; id 1, Cancel, has none and so does nothing.
const ArticleMenuRow kArticleMenu[] = {
    {u"Cancel", 261, 282, 1},
    {u"Mark as Read", 332, 338, 6},
    {u"Mark as Unread", 333, 339, 7},
    {u"Delete this Article", 330, 336, 8},
    {u"Email this Article", 341, 340, 9},
};

}  // namespace

void CNewsListDlg::ShowArticleMenu() {
  if (!m_pList) return;
  // The list is pressed at the pen's last position before the selection is asked for, as the
  // commands below act on the selected row. The band's height is taken off: pen y 140 with a band
  // of 40 becomes 100.
  m_pList->scroller.PressAt(m_ptPen.x, m_ptPen.y - BandHeight());
  if (m_pList->ValidSelected() < 0) return;
  HINSTANCE instance = AfxGetResourceHandle();
  m_pArticleMenu = new CTouchPopupMenu;
  for (const ArticleMenuRow& row : kArticleMenu)
    m_pArticleMenu->AddItem(Translate(row.text), instance, Large() ? row.icon192 : row.icon96, -1, row.id);
  std::shared_ptr<bool> alive = m_alive;
  int result = m_pArticleMenu->TrackPopup(instance, 0, m_hWnd);
  // If the dialog was destroyed during the popup, m_pArticleMenu is no longer there to be read, so
  // the cleanup is skipped too.
  if (!*alive) return;
  delete m_pArticleMenu;
  m_pArticleMenu = nullptr;
  switch (result) {
    // Sent as commands, so the entries run the same handlers as the ordinary menu.
    case 6: SendMessage(WM_COMMAND, ID_LIST_MARK_READ, 0); break;
    case 7: SendMessage(WM_COMMAND, ID_LIST_MARK_UNREAD, 0); break;
    case 8: SendMessage(WM_COMMAND, ID_LIST_DELETE_ARTICLE, 0); break;
    case 9: OnEmailArticle(); break;
    default: break;
  }
}

void CNewsListDlg::OnEmailArticle() {
  if (m_nChannel <= 0 || !m_pList) return;
  int index = m_pList->ValidSelected();
  if (index < 0) return;
  EmailArticle(m_pList->Row(index)->link, m_pList->Row(index)->title);
}

// Looks for rows marked pending whose link the download manager no longer has, and gives them
// their picture and page file from the record.
void CNewsListDlg::UpdateFullTextRows() {
  CDownloadManager* manager = ReaderDownloadManager();
  if (!manager || !m_pList) return;
  CSingleLock hold(&m_lock, TRUE);
  CString folder = ChannelFolder() + u"\\";
  bool reread = false;
  for (int i = 0; i < m_pList->count; ++i) {
    TouchListItem* row = m_pList->Row(i);
    if (!row->pending || manager->IsPending(row->link)) continue;
    if (m_pBinFile) {
      // The file is read again at most once per pass, and only if at least one row has finished;
      // later rows use the same fresh copy.
      if (!reread) m_pBinFile->LoadAll();
      reread = true;
      if (m_pBinFile->FindItem(row->link, u"")) {
        const CRSSBinFile& r = *m_pBinFile;
        CString image;
        if (r.Type & ArticleFlagPreview) {
          image = r.pageFileName;
          image.Replace(u".htm", u".bmp");
          image = folder + image;
        }
        row->SetImage(image);
        row->pageFile = (r.Type & ArticleFlagFullText) ? r.pageFileName : CString();
        if (row->pageFile.Find(u".htm") >= 0) row->fullText = 1;
      }
    }
    // Cleared even when no record was found, so the row isn't looked up again at the next message.
    row->pending = 0;
    FreeItemCache(row);
  }
  m_pList->Redraw(TRUE);
}
