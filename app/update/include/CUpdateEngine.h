// The update of one channel list: the Refresh command and its cancel, the connection wait, the update thread and
// the return to idle once the full-text jobs are done.
//
// The engine owns a hidden window on the user-interface thread. The update thread reaches the channel list only
// through it (sent calls of the host, posted error box and timer start); the update queue, the single-channel row
// and the agency are guarded by one lock. The agency is shared: each user takes its reference under the lock and
// calls it outside.
#pragma once

#include <afx.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "IUpdateHost.h"

class CDownloadManager;
class CPellumAgency;

class CUpdateEngine {
public:
  // On the user-interface thread. mainWindow takes WM_CHANNEL_ITEM_COUNTS, WM_CHANNELS_DOWNLOAD_END and the Exit
  // command; it owns the error box.
  CUpdateEngine(IUpdateHost* host, HWND mainWindow, CDownloadManager* manager);
  // Shutdown.
  ~CUpdateEngine();
  CUpdateEngine(const CUpdateEngine&) = delete;
  CUpdateEngine& operator=(const CUpdateEngine&) = delete;

  // User-interface thread.
  void OnRefreshAll();
  // "Refresh Channel": that row alone, then the Refresh command.
  void OnRefreshChannel(int row);
  void OnChannelsDownloadStart();
  void OnChannelsDownloadEnd();
  void OnConnectionStatus(int status);
  void OnDownloadProgress(WPARAM pending, LPARAM jobsAtStart);
  // After every load of the channel list: in update mode the first one starts the update of all channels.
  void OnChannelsLoaded();
  // Update mode without a channel list file and without subscriptions to fill one: nothing to do, the program ends.
  void OnNothingToUpdate();
  void SetDownloading(int on);
  // Stops the update thread and the full-text jobs and waits for both, serving sent messages. False when called
  // inside a call the update thread sent (it cannot end then): post the Exit again.
  bool Shutdown();

  int IsDownloading() const { return m_bDownloading; }
  int IsWaitingForConnection() const { return m_bWaitingForConnection; }
  int IsHeadlinePhase() const { return m_bThreadRunning.load(); }
  int GetSingleChannel();
  void SetSingleChannel(int row);
  // The feed URL waits in the update queue (a reload keeps its row marked).
  bool IsQueued(const CString& feedUrl);
  std::shared_ptr<CPellumAgency> GetAgency();
  HWND GetWindow() const { return m_hWnd; }
  HWND GetMainWindow() const { return m_hMainWnd; }

  // Update thread.
  IUpdateHost* Host() const { return m_host; }
  CDownloadManager* Manager() const { return m_manager; }
  // Runs the call on the user-interface thread and returns when it is done.
  void OnUi(const std::function<void()>& call);
  // The agency, made when there is none.
  std::shared_ptr<CPellumAgency> EnsureAgency();
  // A new agency replaces the current one, signed in with the (URL-encoded) account.
  std::shared_ptr<CPellumAgency> ReplaceAgency(const CString& user, const CString& password);
  void ShowErrorBox(const CString& text);

private:
  static DWORD WINAPI UpdateThreadProc(LPVOID parameter);
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  DWORD RunUpdate();
  void SyncSubscriptions(CPellumAgency& agency);
  void StartUpdate();
  void Cancel(bool terminateAgency);
  void ResumeTransfers();
  void OnTimer3();
  void ExitIfUpdateMode();
  void WaitForThread();

  IUpdateHost* m_host;
  HWND m_hMainWnd;
  CDownloadManager* m_manager;
  HWND m_hWnd = nullptr;

  // User-interface thread only.
  int m_bDownloading = 0;
  int m_bWaitingForConnection = 0;
  bool m_bUpdateModeStarted = false;
  bool m_bShutDown = false;
  int m_nTransferStops = 0;
  int m_nServingSends = 0;
  bool m_bErrorBoxShowing = false;
  HANDLE m_hThread = nullptr;

  std::mutex m_lock;
  std::deque<CString> m_updateQueue;
  int m_nSingleChannel = -1;
  std::shared_ptr<CPellumAgency> m_pAgency;
  std::atomic<int> m_bThreadRunning{0};  // the headline phase
};
