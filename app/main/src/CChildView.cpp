/*
 * Drives the main view between the frame window and the channel list screen it owns. One-shot
 * timers do the loading: timer 1 runs the first load once after creation, and timer 2 reads the
 * channel list file into the screen, at start and whenever the list has changed. Window messages
 * are offered first to the touch list control, then to the update engine, then to the view's own
 * cases. Menu commands act on the selected row or go to runners registered from outside. Code that
 * opens a modal box keeps a copy of the shared alive flag and tests it before touching the view
 * again.
 */
#include "CChildView.h"

#include <algorithm>
#include <vector>

#include "AppFolder.h"
#include "CChannelListDlg.h"
#include "CFrameWnd.h"
#include "CMainFrame.h"
#include "COPMLXML.h"
#include "CTarvelApp.h"
#include "CUpdateEngine.h"
#include "CWelcomeDlg.h"
#include "ChannelFiles.h"
#include "MessageBox.h"
#include "OptionPages.h"
#include "RunLog.h"
#include "ScreenScale.h"
#include "ScreenWindows.h"
#include "SettingsCatalogue.h"
#include "StorageMove.h"
#include "TarvelCommands.h"
#include "TarvelMessages.h"
#include "TouchDrawing.h"
#include "TouchEdition.h"
#include "Translation.h"
#include "aygshell.h"

// Non-zero from a press in the bottom strip of the view until the release, so that the moves and
// the release of that press do not reach the list.
int g_bPenInBar = 0;

namespace {
// Null until a runner is registered; OnNew does nothing until then.
NewChannelWizardRunner g_newChannelWizard = nullptr;
}  // namespace

void SetNewChannelWizardRunner(NewChannelWizardRunner runner) { g_newChannelWizard = runner; }

// A range with equal ends is used where one handler serves several commands, because range
// handlers receive the command id and plain ON_COMMAND handlers do not.
BEGIN_MESSAGE_MAP(CChildView, CWnd)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_TIMER()
  ON_WM_PAINT()
  ON_COMMAND(ID_REFRESH, &CChildView::OnRefreshAll)
  ON_COMMAND(ID_NEW, &CChildView::OnNew)
  ON_COMMAND_RANGE(ID_AUTO_UPDATE, ID_DATA_STORAGE, &CChildView::OnOptionsDialog)
  ON_COMMAND_RANGE(ID_NETWORK, ID_NETWORK, &CChildView::OnOptionsDialog)
  ON_COMMAND_RANGE(ID_GENERAL, ID_GENERAL, &CChildView::OnOptionsDialog)
  ON_COMMAND(ID_REFRESH_CHANNEL, &CChildView::OnRefreshChannel)
  ON_COMMAND(ID_CHANGE_CATEGORY_TOP, &CChildView::OnChangeCategoryTop)
  ON_COMMAND(ID_LANGUAGE, &CChildView::OnLanguage)
  ON_COMMAND(ID_DELETE_CHANNEL, &CChildView::OnDeleteChannel)
  ON_COMMAND(ID_ABOUT, &CChildView::OnAbout)
  ON_COMMAND_RANGE(ID_MARK_READ, ID_MARK_READ, &CChildView::OnChannelCommand)
  ON_COMMAND_RANGE(ID_MARK_UNREAD, ID_MARK_UNREAD, &CChildView::OnChannelCommand)
  ON_COMMAND_RANGE(ID_MARK_ALL_READ, ID_MARK_ALL_READ, &CChildView::OnChannelCommand)
  ON_COMMAND_RANGE(ID_MARK_ALL_UNREAD, ID_MARK_ALL_UNREAD, &CChildView::OnChannelCommand)
  ON_COMMAND_RANGE(ID_EXPORT, ID_PROPERTIES, &CChildView::OnChannelCommand)
  ON_COMMAND_RANGE(ID_CHANGE_CATEGORY, ID_CHANGE_CATEGORY, &CChildView::OnChannelCommand)
  ON_COMMAND_RANGE(ID_DELETE_ALL_DATA, ID_DELETE_ALL_DATA, &CChildView::OnChannelCommand)
  ON_COMMAND(ID_CATEGORY_NONE, &CChildView::OnNoAction)
  ON_COMMAND(ID_NO_ACTION, &CChildView::OnNoAction)
  ON_UPDATE_COMMAND_UI(ID_MARK_READ, &CChildView::OnUpdateSelectedCommand)
  ON_UPDATE_COMMAND_UI(ID_MARK_UNREAD, &CChildView::OnUpdateSelectedCommand)
  ON_UPDATE_COMMAND_UI(ID_PROPERTIES, &CChildView::OnUpdateSelectedCommand)
  ON_UPDATE_COMMAND_UI(ID_DELETE_CHANNEL, &CChildView::OnUpdateSelectedCommand)
  ON_UPDATE_COMMAND_UI(ID_CHANGE_CATEGORY, &CChildView::OnUpdateSelectedCommand)
  ON_UPDATE_COMMAND_UI(ID_REFRESH_CHANNEL, &CChildView::OnUpdateSelectedCommand)
  ON_UPDATE_COMMAND_UI(ID_MARK_ALL_READ, &CChildView::OnUpdateAllChannelsCommand)
  ON_UPDATE_COMMAND_UI(ID_MARK_ALL_UNREAD, &CChildView::OnUpdateAllChannelsCommand)
  ON_UPDATE_COMMAND_UI(ID_DELETE_ALL_DATA, &CChildView::OnUpdateIdleCommand)
END_MESSAGE_MAP()

CChildView::CChildView() {
  CWinApp* app = AfxGetApp();
  // Without an application object the category starts as N/A, the same text the profile lookup
  // falls back to.
  m_strCategory = app ? app->GetProfileString(kSectionSettings, kSettingDefaultCategory, u"N/A") : CString(u"N/A");
}

CChildView::~CChildView() {
  *m_alive = false;
  // The update ends while the screen it works on is still there.
  if (m_pEngine) m_pEngine->Shutdown();
  // The engine goes before the list screen because its host reaches the rows through
  // m_pChannelList.
  m_pEngine.reset();
  if (m_pChannelList) {
    // The window may already have been destroyed along with its parent, so only a live one is
    // destroyed here; the object is deleted in either case.
    if (m_pChannelList->m_hWnd && ::IsWindow(m_pChannelList->m_hWnd)) m_pChannelList->DestroyWindow();
    delete m_pChannelList;
    m_pChannelList = nullptr;
  }
}

BOOL CChildView::PreCreateWindow(CREATESTRUCT& cs) {
  if (!CWnd::PreCreateWindow(cs)) return FALSE;
  // The frame creates the view with WS_BORDER; it is taken off here before the window exists.
  cs.style &= ~WS_BORDER;
  cs.lpszClass = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, nullptr,
                                     reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1), nullptr);
  return TRUE;
}

BOOL CChildView::PreTranslateMessage(MSG* message) {
  // Left and right are rewritten as up and down before dispatch, so the key handling in
  // DefWindowProc needs to know only the two vertical keys.
  if (message->message == WM_KEYDOWN) {
    if (message->wParam == VK_LEFT) message->wParam = VK_UP;
    else if (message->wParam == VK_RIGHT) message->wParam = VK_DOWN;
  }
  return CWnd::PreTranslateMessage(message);
}

int CChildView::OnCreate(LPCREATESTRUCT cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  InitDpiScale();
  m_pChannelList = new CChannelListDlg(this);
  // If the screen cannot be created the view still opens. The pointer is then null, which is why
  // the other methods test it before use.
  if (m_pChannelList->Create(IDD_CHANNEL_LIST, this)) {
    m_pChannelList->ShowWindow(SW_SHOW);
  } else {
    delete m_pChannelList;
    m_pChannelList = nullptr;
  }
  ShowWindow(SW_SHOW);
  // The first load waits for this timer, so window creation returns before any file is read or any
  // welcome page opens.
  SetTimer(1, 100);
  WriteRunLog(u"Create TVT's main window.");
  return 0;
}

// The size passed in is not used. The list screen gets the full screen width and the height from
// the frame's top edge to the bottom of the screen: with a screen 320 high and a frame starting at
// 26 it becomes 294 high.
void CChildView::OnSize(UINT type, int cx, int cy) {
  Default();
  if (!m_pChannelList || !m_pChannelList->m_hWnd) return;
  RECT frame = {0, 0, 0, 0};
  CWnd* main = AfxGetMainWnd();
  if (main && main->m_hWnd) main->GetWindowRect(&frame);
  else GetWindowRect(&frame);
  m_pChannelList->SetWindowPos(nullptr, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                               GetSystemMetrics(SM_CYSCREEN) - frame.top, SWP_NOZORDER | SWP_SHOWWINDOW);
}

void CChildView::OnPaint() {
  PAINTSTRUCT paint;
  // Nothing is drawn, but the begin and end pair marks the area as painted; without it WM_PAINT
  // would keep coming.
  BeginPaint(&paint);
  EndPaint(&paint);
}

// Collects what the list loader fills. The result holds raw pointers into the view and the screen,
// so it must be built anew for each load and not kept. Without a screen only the address set is
// filled in.
ChannelListTargets CChildView::Targets() {
  ChannelListTargets targets;
  targets.feedUrls = &m_feedUrls;
  if (!m_pChannelList) return targets;
  CChannelListDlg* screen = m_pChannelList;
  targets.channelCtrl = screen->m_pChannelCtrl;
  targets.categories = &screen->m_categories;
  targets.labels = &screen->m_labels;
  // Lets the loader ask whether a channel is waiting in the update engine; the answer is false
  // while no engine exists.
  targets.isQueued = [this](const CString& url) { return IsQueued(url); };
  return targets;
}

// Static callback given to the store together with the view as its context. The walk object
// receives each attribute along with the current default category and fresh targets.
void CChildView::OnOpmlAttribute(void* context, const CString& parent, const CString& name, const CString& value) {
  auto* view = static_cast<CChildView*>(context);
  if (!view || !view->m_pChannelList) return;
  view->m_walk.OnAttribute(view->m_strCategory, view->Targets(), parent, name, value);
}

void CChildView::OnTimer(UINT_PTR id) {
  if (id == 1) {
    FirstLoad();
  } else if (id == 2) {
    // Ids other than 1 and 2 are offered to the update code, and unclaimed ones get the default
    // handling.
    LoadTimer();
  } else if (!HandleUpdateTimer(id)) {
    Default();
  }
}

// Runs once from timer 1 and splits three ways. An existing list file is loaded by timer 2. With
// no file in update mode, the engine either starts from a default list or is told there is nothing
// to update. With no file in normal use and sync off, the welcome page comes first, then a default
// list and the new channel wizard.
void CChildView::FirstLoad() {
  KillTimer(1);
  // Brings the soft key, the list screen and the download queue into the idle state before
  // anything is loaded.
  SetDownloading(0);
  if (!m_pChannelList) return;
  // A data move a kill interrupted is finished or undone before the list is looked for.
  FinishStorageMove();
  CString path = FindChannelListFile();
  // The store is made once and keeps this view as its callback context; the path is set even if no
  // file exists there yet, since CreateDefault may follow.
  if (!m_pChannelList->m_pStore) {
    m_feedUrls.clear();
    COPMLXML* store = new COPMLXML(&CChildView::OnOpmlAttribute, this, 1);
    m_pChannelList->m_pStore = store;
    store->SetPath(path, 0);
  }
  if (FileExists(path)) {
    m_pChannelList->Redraw();
    // The load itself waits for timer 2, so control goes back to the message loop first.
    SetTimer(2, 5);
    return;
  }
  // First run: no channel list anywhere.
  if (m_pChannelList->m_pChannelCtrl) m_pChannelList->m_pChannelCtrl->Redraw(TRUE);
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  CWnd* main = AfxGetMainWnd();
  // Setting the lowest bit of the handle is the Windows Mobile convention for also bringing
  // windows owned by this one to the front.
  if (main && main->m_hWnd) ::SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<UINT_PTR>(main->m_hWnd) | 1));
  // Set before the branches below, since some of them return early and one waits in a modal
  // dialog.
  m_bFirstLoadDone = true;
  CWinApp* app = AfxGetApp();
  CTarvelApp* tarvel = TarvelApp();
  if (tarvel && tarvel->m_bUpdateMode) {
    // No welcome page in update mode: the subscriptions fill the empty list, or there is nothing to update.
    if (app && app->GetProfileInt(kSectionPellum, kPellumSync, 0)) {
      m_pChannelList->m_pStore->CreateDefault();
      Engine()->OnChannelsLoaded();
    } else {
      Engine()->OnNothingToUpdate();
    }
    return;
  }
  // With sync on, normal use ends here: no welcome page, no default list and no wizard.
  if (app && app->GetProfileInt(kSectionPellum, kPellumSync, 0)) return;
  // The welcome page runs its own message loop, in which the view can be destroyed; the copy keeps
  // the flag readable afterwards.
  std::shared_ptr<bool> alive = m_alive;
  {
    CWelcomeDlg welcome(this);
    welcome.DoModal();
  }
  if (!*alive || !m_pChannelList || !m_pChannelList->m_pStore) return;
  m_pChannelList->m_pStore->CreateDefault();
  OnNew();
}

// Fills the list screen from the store, for the first load as well as for each ReloadChannels.
// Without a store the rows are removed instead. It runs under the wait cursor because the whole
// list is read in one go on this thread.
void CChildView::LoadTimer() {
  KillTimer(2);
  if (!m_pChannelList) return;
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  ChannelListTargets targets = Targets();
  if (m_pChannelList->m_pStore) {
    LoadChannelList(m_pChannelList->m_pStore, &m_walk, targets, &m_pChannelList->m_readerFeeds);
  } else if (targets.channelCtrl) {
    targets.channelCtrl->RemoveAllItems();
    targets.channelCtrl->Redraw(TRUE);
  }
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  m_bFirstLoadDone = true;
  // In update mode the first load starts the update of all channels.
  CTarvelApp* app = TarvelApp();
  if (app && app->m_bUpdateMode) Engine()->OnChannelsLoaded();
}

// Only schedules the load. Setting timer 2 again replaces the pending one, so several calls in
// quick succession end in a single load.
void CChildView::ReloadChannels() {
  if (m_pChannelList) m_pChannelList->Redraw();
  SetTimer(2, 5);
}

// Writes the profile and the member together: the constructor reads the first at the next start,
// OnOpmlAttribute uses the second in the next load.
void CChildView::SetDefaultCategory(const CString& category) {
  CWinApp* app = AfxGetApp();
  if (app) app->WriteProfileString(kSectionSettings, kSettingDefaultCategory, category);
  m_strCategory = category;
}

// Single point where the update state changes. The flag set here enables or disables the menu
// commands and blocks deletion, the Refresh soft key turns into Cancel while an update runs, and
// the list screen is told as well.
void CChildView::SetDownloading(int on) {
  m_bDownloading = on;
  CMainFrame* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  if (frame && frame->m_hMenuBar) {
    SetSoftKeyText(frame->m_hMenuBar, ID_REFRESH, Translate(on ? u"Cancel" : u"Refresh"));
    ::InvalidateRect(frame->m_hMenuBar, nullptr, TRUE);
  }
  if (m_pChannelList) m_pChannelList->SetUpdateRunning(on);
  // On the way back to idle the queue is emptied. The download manager is given the frame window
  // only in update mode; otherwise it gets null.
  if (!on) {
    CTarvelApp* app = TarvelApp();
    if (app) {
      app->m_downloadManager.SetUpdateModeWindow(app->m_bUpdateMode ? (frame ? frame->m_hWnd : nullptr) : nullptr);
      app->m_downloadManager.ClearQueue();
    }
  }
}

// Input goes to the list control first and mostly returns from the first switch. The remaining
// messages are offered to the update engine, and what it does not claim reaches the second switch
// and then the base class.
LRESULT CChildView::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  CChannelListDlg* screen = m_pChannelList;
  CTouchChannelCtrl* ctrl = screen ? screen->m_pChannelCtrl : nullptr;
  if (screen && ctrl) {
    switch (message) {
      case WM_KEYDOWN:
        // With no rows the keys change nothing, but they still go on to the base class.
        if (ctrl->count > 0) {
          if (wParam == VK_RETURN) ctrl->ActivateSelected();
          else if (wParam == VK_UP) ctrl->SelectPrevious();
          else if (wParam == VK_DOWN) ctrl->SelectNext();
        }
        return CWnd::DefWindowProc(message, wParam, lParam);
      case WM_LBUTTONDOWN: {
        RECT client;
        GetClientRect(&client);
        int dpiY = screen->DpiY();
        // The strip is 40 pixels high at 96 dpi and scales with it: at 192 dpi it is 80, so in a
        // client area 400 high a press below 320 starts a bar press. The high word of lParam is
        // the vertical position.
        if (static_cast<int>(HIWORD(lParam)) > client.bottom - dpiY * 40 / 96) {
          g_bPenInBar = 1;
          return -1;
        }
        return ctrl->OnLButtonDown(m_hWnd, wParam, lParam);
      }
      case WM_MOUSEMOVE:
        if (g_bPenInBar) return -1;
        return ctrl->OnMouseMove(m_hWnd, wParam, lParam);
      case WM_LBUTTONUP:
        if (g_bPenInBar) {
          g_bPenInBar = 0;
          // The release that ends a bar press is swallowed too; passed on, the list would see a
          // release without its press.
          return 1;
        }
        return ctrl->OnLButtonUp(m_hWnd, wParam, lParam);
    }
  }
  LRESULT result = 0;
  if (HandleUpdateMessage(message, wParam, lParam, &result)) return result;
  switch (message) {
    case WM_CHANNEL_ITEM_COUNTS:
      if (ctrl && screen->m_pStore) {
        // wParam names the channel; the low word of lParam is the total and the high word the
        // unread count, so neither can exceed 65535. The returned row index is checked because the
        // channel may not be in the list.
        int index = ctrl->SetItemCounts(static_cast<int>(wParam), LOWORD(lParam), HIWORD(lParam));
        if (index >= 0 && index < ctrl->count) {
          CString url = ctrl->Row(index)->feedUrl, total, unread;
          total.Format(u"%d", static_cast<int>(LOWORD(lParam)));
          unread.Format(u"%d", static_cast<int>(HIWORD(lParam)));
          // The counts are also written to the store, so the next load from it does not bring back
          // the old numbers.
          screen->m_pStore->SetChannelAttributes(url, {{u"itemCount", total}, {u"newItemCount", unread}});
        }
      }
      break;
    case WM_CHANNEL_CHANGED: {
      WCHAR root[MAX_PATH] = {};
      GetStorageRoot(root);
      CString file;
      // Numbers are padded to three digits: channel 7 gives ChannelData\Ch007\Ch007.bi~ under the
      // storage root. That file is removed before the reload is scheduled.
      file.Format(u"%s\\ChannelData\\Ch%03d\\Ch%03d.bi~", root, static_cast<int>(wParam), static_cast<int>(wParam));
      if (FileExists(file)) DeleteFile(file);
      ReloadChannels();
      break;
    }
    case WM_BRING_TO_FRONT:
      ::SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<UINT_PTR>(m_hWnd) | 1));
      break;
  }
  return CWnd::DefWindowProc(message, wParam, lParam);
}

void CChildView::OnNew() {
  if (!g_newChannelWizard || !m_pChannelList || !m_pChannelList->m_pStore) return;
  std::shared_ptr<bool> alive = m_alive;
  int added = g_newChannelWizard(m_pChannelList->m_pStore, nullptr);
  // The flag is tested before any member is used, since the wizard may have outlived the view. A
  // zero result means nothing was added and the list stays as it is.
  if (*alive && added) ReloadChannels();
}

void CChildView::OnChangeCategoryTop() {
  // This timer belongs to the list screen's window, not to the view; timer ids are counted per
  // window, so it does not clash with the view's own timer 2.
  if (m_pChannelList && m_pChannelList->m_hWnd) m_pChannelList->SetTimer(2, 5);
}

void CChildView::OnLanguage() {
  RunChannelMenu(this, 3);
  // The soft keys in the chosen language.
  CMainFrame* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  // Soft key labels are translated when the bar is built, so a change of language needs a new bar.
  if (frame) frame->CreateSoftKeyBar();
}

void CChildView::OnAbout() { RunAboutBox(); }

// Lends the options pages three callbacks for the length of one command. They capture this view,
// so they are taken back as soon as the command returns.
void CChildView::OnOptionsDialog(UINT id) {
  SetOptionsUpdateStateQuery([this] { return m_bDownloading != 0; });
  SetChannelListFileQuery([this] {
    return m_pChannelList && m_pChannelList->m_pStore ? m_pChannelList->m_pStore->GetPath() : CString();
  });
  SetDataRootChangedHandler([this] {
    // The list now lies under the new root; an open headline list and reader name the old one.
    if (m_pChannelList && m_pChannelList->m_pStore) m_pChannelList->m_pStore->SetPath(FindChannelListFile(), 0);
    CloseChannelReaders();
    ReloadChannels();
  });
  RunOptionsCommand(id, nullptr);
  SetOptionsUpdateStateQuery(nullptr);
  SetChannelListFileQuery(nullptr);
  SetDataRootChangedHandler(nullptr);
}

// Closes the dialogs opened from the list screen, directly or through one another, innermost
// first. The handles are collected before anything is closed, so the enumeration is not disturbed
// by windows going away.
void CChildView::CloseChannelReaders() {
  if (!m_pChannelList) return;
  // The headline list is opened from the channel list screen, the reader and the menus from the list: the dialogs
  // whose parent chain reaches the screen. The list and the reader close on WM_CHANNEL_CHANGED, a menu over them
  // (which would send the list its commands) as it is closed; the innermost first.
  std::vector<HWND> windows;
  EnumWindows(
      [](HWND window, LPARAM found) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&windows));
  std::vector<CWnd*> opened{m_pChannelList};
  std::vector<HWND> readers;
  // Windows can be enumerated before their parents, so passes repeat until one adds nothing. If
  // reader B, opened from list A, is enumerated first, pass one adds A, pass two adds B and pass
  // three ends the loop.
  for (bool grown = true; grown;) {
    grown = false;
    for (HWND window : windows) {
      // The permanent map yields only windows that have an object of this program's thread behind
      // them; other windows give null and are skipped.
      auto* dialog = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(window));
      if (!dialog || std::find(opened.begin(), opened.end(), dialog) != opened.end()) continue;
      if (std::find(opened.begin(), opened.end(), dialog->m_pParentWnd) == opened.end()) continue;
      opened.push_back(dialog);
      readers.push_back(window);
      grown = true;
    }
  }
  // Parents were added before their children, so walking backwards closes the children first.
  for (auto it = readers.rbegin(); it != readers.rend(); ++it) {
    // Each handle is tested again before each message, because handling the previous one may
    // already have destroyed the window.
    if (::IsWindow(*it)) ::SendMessage(*it, WM_CHANNEL_CHANGED, 0, 0);
    if (::IsWindow(*it) && ::IsWindowVisible(*it)) ::SendMessage(*it, WM_CLOSE, 0, 0);
  }
}

namespace {
// Null until set; the commands routed to OnChannelCommand then have no effect.
ChannelCommandRunner g_channelCommandRunner = nullptr;
}

void SetChannelCommandRunner(ChannelCommandRunner runner) { g_channelCommandRunner = runner; }

void CChildView::OnChannelCommand(UINT id) {
  if (g_channelCommandRunner) g_channelCommandRunner(this, id);
}

void CChildView::OnUpdateIdleCommand(CCmdUI* cmd) { cmd->Enable(!m_bDownloading); }

// A negative index from ValidSelected means that no usable row is selected.
bool CChildView::HasSelectedRow() const {
  CTouchChannelCtrl* ctrl = m_pChannelList ? m_pChannelList->m_pChannelCtrl : nullptr;
  return ctrl && ctrl->ValidSelected() >= 0;
}

void CChildView::OnUpdateSelectedCommand(CCmdUI* cmd) { cmd->Enable(HasSelectedRow() && !m_bDownloading); }

void CChildView::OnUpdateAllChannelsCommand(CCmdUI* cmd) {
  CTouchChannelCtrl* ctrl = m_pChannelList ? m_pChannelList->m_pChannelCtrl : nullptr;
  cmd->Enable(ctrl && ctrl->count > 0 && !m_bDownloading);
}

// Deletes the selected channel after a confirmation. Everything checked before the box is checked
// again after it, because the box runs a message loop in which the view, the rows and the update
// state can change.
void CChildView::OnDeleteChannel() {
  CChannelListDlg* screen = m_pChannelList;
  CTouchChannelCtrl* ctrl = screen ? screen->m_pChannelCtrl : nullptr;
  if (!ctrl || !screen->m_pStore || ctrl->count <= 0) return;
  int index = ctrl->ValidSelected();
  if (index < 0) return;
  // Refused while an update runs: its workers write the channel's files.
  if (m_bDownloading) {
    ::MessageBox(m_hWnd, Translate(u"The channel cannot be deleted while channels are updated."), Translate(u"Error"),
               MB_OK | MB_ICONERROR);
    return;
  }
  // Address and number are copied out of the row, since a reload during the question could replace
  // the row object.
  CString url = ctrl->Row(index)->feedUrl;
  int channel = ctrl->Row(index)->channel;
  std::shared_ptr<bool> alive = m_alive;
  int answer = ::MessageBox(m_hWnd, Translate(u"Are you sure you want to delete this item?"), Translate(u"Confirm Delete"),
                          MB_YESNO | MB_ICONQUESTION);
  if (!*alive || answer != IDYES) return;
  // Fetched anew instead of reusing the pointers from before the box.
  screen = m_pChannelList;
  ctrl = screen ? screen->m_pChannelCtrl : nullptr;
  if (!ctrl || !screen->m_pStore) return;
  // An update may have started while the question was open, for instance from a timer or message.
  if (m_bDownloading) {
    ::MessageBox(m_hWnd, Translate(u"The channel cannot be deleted while channels are updated."), Translate(u"Error"),
               MB_OK | MB_ICONERROR);
    return;
  }
  // The row may have moved while the box was open: find it again by its address.
  index = -1;
  // Both address and number must match, so a row that has since come to stand for another channel
  // is not taken for this one.
  for (int i = 0; i < ctrl->count; ++i)
    if (ctrl->Row(i)->feedUrl == url && ctrl->Row(i)->channel == channel) index = i;
  screen->m_pStore->DeleteChannel(url);
  // The frame answers IsChannelUrlKnown from this set, so the address has to leave it for the
  // channel to count as unknown again.
  m_feedUrls.erase(url);
  RemoveChannelRow(ctrl, index);
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  DeleteChannelFiles(channel);
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
}
