// The main view's update state: the update engine over the view and its channel list screen.
#include <windows.h>

#include "CChannelListDlg.h"
#include "CChildView.h"
#include "COPMLXML.h"
#include "CTarvelApp.h"
#include "CUpdateEngine.h"
#include "TarvelCommands.h"
#include "TarvelMessages.h"
#include "TouchDrawing.h"

// What the engine asks of the view and its screen; every call comes on the user-interface thread.
class CChildView::UpdateHost : public IUpdateHost {
public:
  // The view is held as a plain pointer and creates this host itself, in Engine().
  explicit UpdateHost(CChildView* view) : m_view(view) {}

  // Looked up afresh on every call rather than stored, so a missing screen shows up as null and
  // the callers can skip their work.
  CTouchChannelCtrl* Ctrl() const {
    CChannelListDlg* screen = m_view->m_pChannelList;
    return screen ? screen->m_pChannelCtrl : nullptr;
  }
  // Linear search by exact address. It returns -1 if the address is not listed or there is no
  // control, and the other methods build on that value.
  int Find(const CString& feedUrl) const {
    CTouchChannelCtrl* ctrl = Ctrl();
    for (int i = 0; ctrl && i < ctrl->count; ++i)
      if (ctrl->Row(i)->feedUrl == feedUrl) return i;
    return -1;
  }
  // The pointer is meant for immediate use: a reload can replace the rows.
  TouchChannelItem* RowFor(const CString& feedUrl) const {
    int index = Find(feedUrl);
    return index < 0 ? nullptr : Ctrl()->Row(index);
  }
  // A row keeps a cached drawing, so it has to be freed before the redraw or the old picture would
  // show. Callers pass a row just taken from the control, which therefore exists.
  void Changed(TouchChannelItem* row) {
    FreeItemCache(row);
    Ctrl()->Redraw(TRUE);
  }

  bool HasChannelList() override { return Ctrl() != nullptr; }
  // Copies the rows into a list in display order, so the engine can work through it while the rows
  // change. A position in it matches a row index only until the next change.
  std::vector<ChannelRowInfo> GetRows() override {
    std::vector<ChannelRowInfo> rows;
    CTouchChannelCtrl* ctrl = Ctrl();
    for (int i = 0; ctrl && i < ctrl->count; ++i) {
      TouchChannelItem* row = ctrl->Row(i);
      rows.push_back({row->feedUrl, GetItemCategory(row), row->channel});
    }
    return rows;
  }
  void SetRowState(const CString& feedUrl, int state) override { SetRowStateAt(Find(feedUrl), state); }
  // An index outside the list is ignored, including the -1 that SetRowState passes on for an
  // unknown address.
  void SetRowStateAt(int index, int state) override {
    CTouchChannelCtrl* ctrl = Ctrl();
    if (!ctrl || index < 0 || index >= ctrl->count) return;
    if (ctrl->Row(index)->state == state) return;  // nothing to draw anew
    ctrl->Row(index)->state = state;
    Changed(ctrl->Row(index));
  }
  void ClearRowStates() override {
    CTouchChannelCtrl* ctrl = Ctrl();
    if (!ctrl) return;
    for (int i = 0; i < ctrl->count; ++i) {
      TouchChannelItem* row = ctrl->Row(i);
      // Only rows that change lose their cached drawing, and the single redraw after the loop
      // covers them all.
      if (row->state != 0) {
        row->state = 0;
        FreeItemCache(row);
      }
    }
    ctrl->Redraw(TRUE);
  }
  void SetRowLastUpdate(const CString& feedUrl, const CString& text) override {
    if (TouchChannelItem* row = RowFor(feedUrl)) {
      // Unchanged text returns early, which spares the cached drawing and a redraw; SetRowCounts
      // does the same for its two numbers.
      if (row->lastUpdate == text) return;
      row->lastUpdate = text;
      Changed(row);
    }
  }
  void SetRowCounts(const CString& feedUrl, int itemCount, int newItemCount) override {
    if (TouchChannelItem* row = RowFor(feedUrl)) {
      if (row->itemCount == itemCount && row->newItemCount == newItemCount) return;
      row->itemCount = itemCount;
      row->newItemCount = newItemCount;
      Changed(row);
    }
  }
  // Loads at once, unlike the view's method of the same name, which waits for a timer. When it
  // returns, the engine can already read the new rows. The control is marked as updating while its
  // rows are replaced.
  void ReloadChannels() override {
    CChannelListDlg* screen = m_view->m_pChannelList;
    CTouchChannelCtrl* ctrl = Ctrl();
    if (!screen || !ctrl) return;
    SetCursor(LoadCursor(nullptr, IDC_WAIT));
    ctrl->SetUpdating(1);
    if (screen->m_pStore)
      LoadChannelList(screen->m_pStore, &m_view->m_walk, m_view->Targets(), &screen->m_readerFeeds);
    ctrl->SetUpdating(0);
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
  }
  COPMLXML* GetStore() override { return m_view->m_pChannelList ? m_view->m_pChannelList->m_pStore : nullptr; }
  HWND GetThumbnailWindow() override { return m_view->m_pChannelList ? m_view->m_pChannelList->m_hWnd : nullptr; }
  // Closes the circle: the engine reports its state here, and the view adjusts the soft key, the
  // list screen and the download queue.
  void OnUpdateStateChanged(int downloading) override { m_view->SetDownloading(downloading); }
  void DrawProgress(int percent) override {
    if (m_view->m_pChannelList) m_view->m_pChannelList->DrawProgress(percent);
  }
  bool IsUpdateMode() override {
    CTarvelApp* app = TarvelApp();
    return app && app->m_bUpdateMode;
  }

private:
  CChildView* m_view;
};

// Creates the engine on first use. The host is made first because the engine receives a plain
// pointer to it, and both stay for later calls. The frame's window handle is read only at this
// moment, so the main window should exist by the first call.
CUpdateEngine* CChildView::Engine() {
  if (!m_pEngine) {
    m_pUpdateHost = std::make_unique<UpdateHost>(this);
    CWnd* main = AfxGetMainWnd();
    CTarvelApp* app = TarvelApp();
    m_pEngine = std::make_unique<CUpdateEngine>(m_pUpdateHost.get(), main ? main->m_hWnd : nullptr,
                                                app ? &app->m_downloadManager : nullptr);
  }
  return m_pEngine.get();
}

// True means nothing is left running; without an engine that holds from the start.
// CMainFrame::OnExit tries again later when it gets false.
bool CChildView::StopUpdate() { return !m_pEngine || m_pEngine->Shutdown(); }

// Asking does not create an engine, and neither does IsHeadlinePhase; without one the answer is
// no.
bool CChildView::IsQueued(const CString& feedUrl) { return m_pEngine && m_pEngine->IsQueued(feedUrl); }

bool CChildView::IsHeadlinePhase() const { return m_pEngine && m_pEngine->IsHeadlinePhase(); }

void CChildView::OnRefreshAll() { Engine()->OnRefreshAll(); }

void CChildView::OnRefreshChannel() {
  CTouchChannelCtrl* ctrl = m_pChannelList ? m_pChannelList->m_pChannelCtrl : nullptr;
  if (!ctrl) return;
  Engine()->OnRefreshChannel(ctrl->ValidSelected());
}

// Returns true only for the four update messages. Those still pass through the base class after
// the engine has seen them, and its result is what the view returns.
bool CChildView::HandleUpdateMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case WM_CHANNELS_DOWNLOAD_START:
      Engine()->OnChannelsDownloadStart();
      break;
    case WM_CHANNELS_DOWNLOAD_END:
      Engine()->OnChannelsDownloadEnd();
      break;
    case WM_DOWNLOAD_PROGRESS:
      Engine()->OnDownloadProgress(wParam, lParam);
      break;
    case WM_CONNECTION_STATUS:
      Engine()->OnConnectionStatus(static_cast<int>(wParam));
      break;
    default:
      return false;
  }
  *result = CWnd::DefWindowProc(message, wParam, lParam);
  return true;
}

// Claims no timer, so OnTimer gives every id other than 1 and 2 the default handling.
bool CChildView::HandleUpdateTimer(UINT_PTR id) { return false; }
