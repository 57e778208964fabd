/*
 * Carries an update from the Refresh command back to idle. OnRefreshAll cancels a running update
 * or, once there is a connection, lets StartUpdate create the thread of RunUpdate. That thread
 * syncs the subscriptions if wanted, fills the queue from the host's rows and downloads channel
 * after channel, touching the host only through OnUi, a message sent to the hidden window. It then
 * starts the full-text jobs and posts its end, which arms timer 3; OnTimer3 polls until the jobs
 * are done and ends the downloading state. Cancel only sets the abort flag and stops transfers, so
 * a cancelled update takes the same way out.
 */
#include "CUpdateEngine.h"

#include <windows.h>
#include <WinUser.h>
#include <MessageBox.h>

#include <chrono>
#include <exception>
#include <thread>

#include "AppFolder.h"
#include "CDownloadManager.h"
#include "ConnectionCheck.h"
#include "COPMLXML.h"
#include "CPLChannelXML.h"
#include "CPellumAgency.h"
#include "ChannelDownload.h"
#include "HttpDownload.h"
#include "PellumPassword.h"
#include "RunLog.h"
#include "SettingReaders.h"
#include "SettingsCatalogue.h"
#include "SubscriptionSync.h"
#include "TextUtilities.h"
#include "Translation.h"
#include "UpdateFlags.h"
#include "UpdateMessages.h"

const WCHAR kGoogleReaderCategory[] = u"Google Reader";

namespace {

const UINT WM_UPDATE_CALL = 0x0A40;        // lParam: the call, run while the sender waits
const UINT WM_UPDATE_ERROR_BOX = 0x0A41;   // lParam: the text (CString*, taken)
const UINT WM_UPDATE_THREAD_END = 0x0A42;  // the headline phase is over: timer 3
const UINT_PTR kJobsTimer = 3;
const WCHAR kWindowClass[] = u"TarvelUpdateEngine";

// RegisterWindowMessage gives the same number for the same name in every program, so others can
// listen by name.
void Broadcast(const WCHAR* name) { PostMessage(HWND_BROADCAST, RegisterWindowMessage(name), 0, 0); }

int PellumInt(const WCHAR* name, int defaultValue) {
  CWinApp* app = AfxGetApp();
  return app ? static_cast<int>(app->GetProfileInt(kSectionPellum, name, defaultValue)) : defaultValue;
}

CString PellumString(const WCHAR* name) {
  CWinApp* app = AfxGetApp();
  return app ? app->GetProfileString(kSectionPellum, name, u"") : CString();
}

// A stored address counts only while the switch is on; otherwise the result is empty.
CString ProxySetting() {
  return ReadSettingDword(kSettingUseNetAgency, 0, u"") ? ReadSettingString(kSettingNetAgencyIP, u"") : CString();
}

// Waits for the thread, answering what it sends meanwhile; posted messages end the wait at once, so it is repeated
// after a short pause.
void WaitServingSends(HANDLE thread) {
  // The thread may be blocked in OnUi, waiting for this very thread; a plain infinite wait would
  // leave both waiting for each other. With one handle, WAIT_OBJECT_0 + 1 means a message and not
  // the end of the thread.
  while (WaitForSingleObject(thread, 0) != WAIT_OBJECT_0)
    if (MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, 0) == WAIT_OBJECT_0 + 1)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace

CUpdateEngine::CUpdateEngine(IUpdateHost* host, HWND mainWindow, CDownloadManager* manager)
    : m_host(host), m_hMainWnd(mainWindow), m_manager(manager) {
  // A static local, so the class is registered once, by the first engine, and not again by later
  // ones.
  static bool registered = [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = WindowProc;
    wc.lpszClassName = kWindowClass;
    return RegisterClass(&wc) != 0;
  }();
  (void)registered;
  m_hWnd = CreateWindowEx(0, kWindowClass, u"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  // Messages that arrive before this line find no engine and go to DefWindowProc. The window
  // belongs to the creating thread, which is why the calls sent to it run there.
  SetWindowLongPtr(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

CUpdateEngine::~CUpdateEngine() {
  // First, because the update thread uses this object and its window. Clearing the pointer next
  // keeps messages of DestroyWindow away from the engine.
  Shutdown();
  SetWindowLongPtr(m_hWnd, GWLP_USERDATA, 0);
  DestroyWindow(m_hWnd);
}

LRESULT CALLBACK CUpdateEngine::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CUpdateEngine* engine = reinterpret_cast<CUpdateEngine*>(GetWindowLongPtr(window, GWLP_USERDATA));
  if (engine) {
    switch (message) {
      case WM_UPDATE_CALL:
        // Above zero while the update thread waits for this call; Shutdown checks it. The call
        // does not throw, since OnUi wraps it, so the count is taken back each time.
        ++engine->m_nServingSends;
        (*reinterpret_cast<const std::function<void()>*>(lParam))();
        --engine->m_nServingSends;
        return 0;
      case WM_UPDATE_ERROR_BOX: {
        // Takes over the text posted by ShowErrorBox, so it is freed even when no box is shown any
        // more.
        std::unique_ptr<CString> text(reinterpret_cast<CString*>(lParam));
        if (!engine->m_bShutDown) {
          // MessageBox runs a message loop of its own, so Shutdown can be called while the box is
          // open; the flag tells it to close the box.
          engine->m_bErrorBoxShowing = true;
          MessageBox(engine->m_hMainWnd, *text, Translate(u"Error"), MB_OK | MB_ICONERROR);
          engine->m_bErrorBoxShowing = false;
        }
        return 0;
      }
      case WM_UPDATE_THREAD_END:
        if (!engine->m_bShutDown) SetTimer(window, kJobsTimer, 500, nullptr);
        return 0;
      case WM_TIMER:
        if (wParam == kJobsTimer) engine->OnTimer3();
        return 0;
    }
  } else if (message == WM_UPDATE_ERROR_BOX) {
    // The engine is gone, but the posted text still has to be freed.
    delete reinterpret_cast<CString*>(lParam);
    return 0;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

void CUpdateEngine::OnUi(const std::function<void()>& call) {
  // A failure of the call is carried back to this thread.
  std::exception_ptr failure;
  std::function<void()> guarded = [&] {
    try {
      call();
    } catch (...) {
      failure = std::current_exception();
    }
  };
  // SendMessage returns only after the call has run, so the call may refer to local variables of
  // the caller.
  SendMessage(m_hWnd, WM_UPDATE_CALL, 0, reinterpret_cast<LPARAM>(&guarded));
  if (failure) std::rethrow_exception(failure);
}

void CUpdateEngine::ShowErrorBox(const CString& text) {
  // A copy on the heap, because the post returns before the box is shown. The window procedure
  // frees it; if the post fails, nobody else will, so it is freed here.
  CString* taken = new CString(text);
  if (!PostMessage(m_hWnd, WM_UPDATE_ERROR_BOX, 0, reinterpret_cast<LPARAM>(taken))) delete taken;
}

int CUpdateEngine::GetSingleChannel() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_nSingleChannel;
}

void CUpdateEngine::SetSingleChannel(int row) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_nSingleChannel = row;
}

bool CUpdateEngine::IsQueued(const CString& feedUrl) {
  std::lock_guard<std::mutex> guard(m_lock);
  for (const CString& url : m_updateQueue)
    if (url == feedUrl) return true;
  return false;
}

std::shared_ptr<CPellumAgency> CUpdateEngine::GetAgency() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_pAgency;
}

std::shared_ptr<CPellumAgency> CUpdateEngine::EnsureAgency() {
  std::lock_guard<std::mutex> guard(m_lock);
  // Test and creation share the lock, so two callers cannot make two agencies.
  if (!m_pAgency) m_pAgency = std::make_shared<CPellumAgency>();
  return m_pAgency;
}

std::shared_ptr<CPellumAgency> CUpdateEngine::ReplaceAgency(const CString& user, const CString& password) {
  auto fresh = std::make_shared<CPellumAgency>();
  // Signs in before taking the lock, so other threads are not held up and get the former agency
  // meanwhile.
  fresh->Login(user, password);
  std::shared_ptr<CPellumAgency> old;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    // Moved to a variable outside the block, so that a last reference is released after the lock.
    old = std::move(m_pAgency);
    m_pAgency = fresh;
  }
  return fresh;  // the old one goes when its last user lets it go
}

// ---- user-interface thread ----

void CUpdateEngine::SetDownloading(int on) {
  m_bDownloading = on;
  m_host->OnUpdateStateChanged(on);
  if (!on && m_manager) m_manager->ClearQueue();
}

// One command both starts and cancels. With an update running it cancels. Otherwise a successful
// probe starts the update at once, and a successful CheckConnection leaves the start to
// OnConnectionStatus. If both fail, the single row is forgotten and update mode ends the program.
void CUpdateEngine::OnRefreshAll() {
  if (m_bShutDown) return;
  int running = m_bDownloading;
  m_bWaitingForConnection = 0;
  if (running) {
    Cancel(true);
    SetSingleChannel(-1);  // the running thread took its copy
    return;
  }
  int proxy = static_cast<int>(ReadSettingDword(kSettingUseNetAgency, 0, u""));
  if (ProbeConnection(proxy)) {
    StartUpdate();
    return;
  }
  if (m_host->HasChannelList() && CheckConnection(m_hMainWnd, proxy)) {
    m_bWaitingForConnection = 1;  // the single row is kept for the update the wait starts
    return;
  }
  SetSingleChannel(-1);
  ExitIfUpdateMode();
}

void CUpdateEngine::OnRefreshChannel(int row) {
  // Set before the command, since the thread started there reads it. While an update runs, the
  // command cancels instead and the row is dropped.
  SetSingleChannel(row);
  OnRefreshAll();
}

void CUpdateEngine::OnChannelsDownloadStart() {
  // During an update OnRefreshAll would cancel it, so a start request is ignored then.
  if (!m_bDownloading) OnRefreshAll();
}

void CUpdateEngine::OnChannelsDownloadEnd() { SetDownloading(0); }

// Status 0x10 starts the update that was waited for. 0x20, 0x24 and 0x29 cancel a running one, and
// of these only 0x20 ends a wait. Other values do nothing.
void CUpdateEngine::OnConnectionStatus(int status) {
  if (m_bShutDown) return;
  if (status == 0x10) {
    if (m_bWaitingForConnection && !m_bDownloading) {
      m_bWaitingForConnection = 0;
      StartUpdate();
    }
    return;
  }
  if (status != 0x20 && status != 0x24 && status != 0x29) return;
  if (m_bDownloading) {
    Cancel(false);
  } else if (status == 0x20 && m_bWaitingForConnection) {
    // The connection went away before it came up: the wait is over.
    m_bWaitingForConnection = 0;
    SetSingleChannel(-1);
    ExitIfUpdateMode();
  }
}

void CUpdateEngine::OnDownloadProgress(WPARAM pending, LPARAM jobsAtStart) {
  KeepDeviceAwake();
  int percent = 0;
  if (DownloadProgressPercent(static_cast<int>(pending), static_cast<int>(jobsAtStart), &percent))
    m_host->DrawProgress(percent);
}

void CUpdateEngine::OnChannelsLoaded() {
  if (m_bUpdateModeStarted || !m_host->IsUpdateMode()) return;
  // Set before the command: SyncSubscriptions loads the list again during the update, and that
  // load must not start another one.
  m_bUpdateModeStarted = true;
  if (!m_bDownloading) OnRefreshAll();
}

void CUpdateEngine::OnNothingToUpdate() {
  m_bUpdateModeStarted = true;
  ExitIfUpdateMode();
}

void CUpdateEngine::ExitIfUpdateMode() {
  // Posted, not sent, so the caller finishes before the program begins to exit.
  if (m_host->IsUpdateMode() && !m_bDownloading && m_hMainWnd)
    PostMessage(m_hMainWnd, WM_COMMAND, ID_APP_EXIT_COMMAND, 0);
}

void CUpdateEngine::StartUpdate() {
  if (!m_host->HasChannelList()) {
    SetSingleChannel(-1);
    ExitIfUpdateMode();
    return;
  }
  // Pays back the stops of earlier cancels; without it the new thread would begin with transfers
  // still stopped.
  ResumeTransfers();
  SetDownloading(1);
  WaitForThread();  // the last one has ended or is about to
  // Set before the thread exists, because the thread sets it to 0 itself; set afterwards, it could
  // overwrite the end of a quick run.
  m_bThreadRunning = 1;
  m_hThread = CreateThread(nullptr, 0, UpdateThreadProc, this, 0, nullptr);
  if (!m_hThread) {
    m_bThreadRunning = 0;
    SetDownloading(0);
    SetSingleChannel(-1);
  }
}

// Returns without waiting. The flag is set first, so a transfer broken off by the stop finds the
// update already aborted. Each stop is counted and ResumeTransfers undoes as many: two cancels
// need two resumes.
void CUpdateEngine::Cancel(bool terminateAgency) {
  AbortDownload();
  if (terminateAgency) {
    std::shared_ptr<CPellumAgency> agency = GetAgency();
    if (agency) agency->Terminate();
  }
  StopHttpTransfers(0);  // also signals the running in-process download
  ++m_nTransferStops;
  PostMessage(HWND_BROADCAST, WM_URL_DOWNLOAD_END, 0, 0);
}

void CUpdateEngine::ResumeTransfers() {
  for (; m_nTransferStops > 0; --m_nTransferStops) ResumeHttpTransfers(0);
}

void CUpdateEngine::OnTimer3() {
  if (m_manager && !m_manager->IsIdle()) return;
  // Cleared only once the manager is idle, since jobs still running have to see the abort. The
  // timer keeps firing until then.
  g_bDownloadAborted = 0;
  ResumeTransfers();
  KillTimer(m_hWnd, kJobsTimer);
  if (m_hMainWnd)
    SendMessage(m_hMainWnd, WM_CHANNELS_DOWNLOAD_END, 0, 0);
  else
    OnChannelsDownloadEnd();
  Broadcast(DOWNLOAD_FINISHED_MESSAGE);
}

void CUpdateEngine::WaitForThread() {
  if (!m_hThread) return;
  WaitServingSends(m_hThread);
  CloseHandle(m_hThread);
  m_hThread = nullptr;
}

bool CUpdateEngine::Shutdown() {
  // The update thread is waiting for the call that led here, so waiting for its end would never
  // finish.
  if (m_nServingSends > 0) return false;
  if (m_bShutDown) return true;
  // Set before the waits, so that commands, status changes, error boxes and the thread's end
  // message arriving meanwhile start nothing new.
  m_bShutDown = true;
  m_bWaitingForConnection = 0;
  KillTimer(m_hWnd, kJobsTimer);
  // m_bDownloading stays set after the thread's end until the jobs are done, so running jobs are
  // cancelled too.
  if (m_bDownloading || m_bThreadRunning) Cancel(true);
  if (m_bErrorBoxShowing) {
    if (HWND box = ActiveMessageBox()) PostMessage(box, WM_KEYDOWN, VK_RETURN, 0);  // its only button
  }
  // The thread ends first: at its end it starts the download manager, whose jobs then see the abort flag.
  WaitForThread();
  if (m_manager) {
    m_manager->ClearQueue();
    m_manager->Shutdown();
  }
  ResumeTransfers();
  return true;
}

// ---- update thread ----

DWORD WINAPI CUpdateEngine::UpdateThreadProc(LPVOID parameter) {
  return static_cast<CUpdateEngine*>(parameter)->RunUpdate();
}

void CUpdateEngine::SyncSubscriptions(CPellumAgency& agency) {
  agency.SetProxy(ProxySetting());
  agency.EnableLog(static_cast<int>(ReadSettingDword(kSettingPellumLog, 0, u"")));
  KeepDeviceAwake();
  agency.Login(UrlEncode(PellumString(kPellumUsername)), UrlEncode(ReadPellumPassword()));
  WCHAR folder[MAX_PATH];
  GetAppFolder(folder);
  CString file = CString(folder) + u"\\ChannelData";
  CreateDirectory(file, nullptr);
  file += u"\\PellumSubscriptions.xml";
  DeleteFile(file);  // an earlier run's list is never taken for this one's
  if (IsDownloadAborted()) return;
  agency.GetSubscriptions(file);
  // The file itself is the sign of success: the old one was deleted above, so one found here comes
  // from this call. Without it the channel list stays as it is.
  if (FileExists(file)) {
    CPLChannelXML reader(this, OnSubscriptionAttribute);
    if (reader.LoadFile(file)) {
      reader.ParseSubscriptions();
      // Reloaded after the parse has stored the subscriptions, so that RunUpdate's GetRows finds
      // the new channels.
      OnUi([this] { m_host->ReloadChannels(); });
    }
  }
  if (!ReadSettingDword(kSettingPellumLog, 0, u"")) DeleteFile(file);
}

// Whatever fails in the main part ends in an error box, and the steps after it still run up to
// WM_UPDATE_THREAD_END. Without that message no timer would start and the downloading state would
// stay on.
DWORD CUpdateEngine::RunUpdate() {
  SetRunLogEnabled(static_cast<int>(ReadSettingDword(kSettingPellumLog, 0, u"")));
  bool hasList = false;
  try {
    OnUi([&] { hasList = m_host->HasChannelList(); });
  } catch (...) {
  }
  if (!hasList) {
    SetSingleChannel(-1);
    m_bThreadRunning = 0;
    // StartUpdate has already switched the downloading state on, so the end is posted on this way
    // out too.
    PostMessage(m_hWnd, WM_UPDATE_THREAD_END, 0, 0);
    return 1;
  }
  g_nQueuedChannels = 0;
  g_nDoneChannels = 0;
  g_nImagesTotal = 0;
  g_nImagesFetched = 0;
  std::shared_ptr<CPellumAgency> agency = EnsureAgency();
  Broadcast(DOWNLOAD_START_MESSAGE);
  // Read once: a cancel sets the stored row to -1, which read later would mean all channels.
  int single = GetSingleChannel();
  int sync = PellumInt(kPellumSync, 0);
  try {
    if (sync && single < 0 && agency && !IsDownloadAborted()) SyncSubscriptions(*agency);
    // Gives up this thread's reference before the long download loop, so an agency replaced
    // meanwhile can go.
    agency.reset();

    SYSTEMTIME now;
    GetLocalTime(&now);
    CString stamp;
    stamp.Format(u"%04d-%02d-%02d %02d:%02d:%02d", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
                 now.wSecond);
    CWinApp* app = AfxGetApp();
    if (app) app->WriteProfileString(kSectionSettings, kSettingLastUpdateTime, stamp);

    std::vector<CString> included;
    OnUi([&] {
      std::vector<ChannelRowInfo> rows = m_host->GetRows();
      if (single < 0) {
        for (const ChannelRowInfo& row : rows) {
          // With sync off, the Google Reader channels are left out of a refresh of all channels.
          if (!sync && row.category == kGoogleReaderCategory) continue;
          m_host->SetRowState(row.feedUrl, 2);
          ++g_nQueuedChannels;
          included.push_back(row.feedUrl);
        }
      } else if (single < static_cast<int>(rows.size())) {
        m_host->SetRowStateAt(single, 2);
        g_nQueuedChannels = 1;
        if (sync || rows[single].category != kGoogleReaderCategory) included.push_back(rows[single].feedUrl);
      }
    });
    {
      std::lock_guard<std::mutex> guard(m_lock);
      m_updateQueue.clear();
      if (!IsDownloadAborted()) m_updateQueue.assign(included.begin(), included.end());
    }

    for (;;) {
      CString url;
      {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_updateQueue.empty()) break;
        // Only copied; the entry leaves the queue after the download, so IsQueued stays true for
        // the channel being worked on.
        url = m_updateQueue.front();
      }
      KeepDeviceAwake();
      // After an abort the loop still goes through the rest of the queue, so each row is redrawn
      // as normal and counted as done, but nothing more is downloaded.
      if (IsDownloadAborted()) {
        WriteRunLog(u"Cancel downloading, only redraw the icons.");
      } else {
        WriteRunLog(url);
        DoRssChannelDownload(this, url);
        WriteRunLog(u"Refresh progress bar.");
      }
      {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_updateQueue.empty()) m_updateQueue.pop_front();
      }
      OnUi([&] { m_host->SetRowState(url, 0); });
      ++g_nDoneChannels;
      int pending = m_manager ? m_manager->GetPendingCount() : 0;
      // During the headline phase both numbers are the same: the jobs waiting now also count as
      // the jobs at the start.
      PostMessage(HWND_BROADCAST, WM_DOWNLOAD_PROGRESS, pending, pending);
    }
  } catch (const std::exception& failure) {
    CString text = Translate(u"Error occured while downloading");
    CString what(failure.what());
    // A failure "timeout" adds " - timeout"; one without a text adds only the full stop. Long
    // texts are cut at 1024 characters.
    text += what.IsEmpty() ? CString(u".") : u" - " + what.Left(1024);
    ShowErrorBox(text);
  } catch (...) {
    ShowErrorBox(Translate(u"Error occured while downloading") + u".");
  }
  {
    std::lock_guard<std::mutex> guard(m_lock);
    // After an exception entries may be left, and IsQueued would go on reporting them.
    m_updateQueue.clear();
  }
  try {
    OnUi([this] { m_host->ClearRowStates(); });
  } catch (...) {
  }
  // Makes up for channels an exception skipped: after 5 of 8 the count becomes 8, so none is left
  // over in the progress.
  g_nDoneChannels = g_nQueuedChannels.load();
  Broadcast(DOWNLOAD_HEADLINES_FINISHED_MESSAGE);
  if (m_manager) {
    m_manager->m_bUseProxy = static_cast<int>(ReadSettingDword(kSettingUseNetAgency, 0, u""));
    m_manager->StartJobs();
  }
  SetSingleChannel(-1);
  m_bThreadRunning = 0;
  // Posted after StartJobs: a timer started earlier could find the manager idle and end the update
  // before its jobs began.
  PostMessage(m_hWnd, WM_UPDATE_THREAD_END, 0, 0);
  WriteRunLog(u"Download thread terminated !");
  return 0;
}
