// The full-text jobs of an update, run one after another on one worker thread. The manager is idle only when no
// job is queued and none runs.
#pragma once

#include <afx.h>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>

#include "CDownloadJob.h"
#include "CThreadPool.h"

class CDownloadManager {
public:
  CDownloadManager();  // throws when the pool cannot start
  // Shutdown, then the queue and the pool.
  ~CDownloadManager();
  CDownloadManager(const CDownloadManager&) = delete;
  CDownloadManager& operator=(const CDownloadManager&) = delete;

  int m_bUseProxy = 0;  // copied into every job AddJob makes

  void AddJob(const CString& articleUrl, const CString& pageFile, const CString& scriptFile, int channelNumber,
              AbortCallback abortCallback, HWND ownerWindow);
  // Runs the queue on the worker; a worker already running takes the new jobs too.
  void StartJobs();
  int IsIdle();
  int GetPendingCount();
  int IsPending(const CString& url);
  // The waiting jobs and their pending URLs go; the running job is not touched.
  void ClearQueue();

  // In update mode the worker posts the Exit command to this window once the queue is done; null otherwise.
  void SetUpdateModeWindow(HWND mainWindow);
  // Stops the running job (it counts as cancelled, transfers end, a fetcher still running is told to end and then
  // ended) and waits for the worker, serving messages sent to this thread meanwhile. Jobs can run again after it.
  void Shutdown();

private:
  static DWORD WINAPI DownloadWorker(LPVOID parameter);
  void RemovePending(const CString& url);

  std::deque<std::unique_ptr<CDownloadJob>> m_jobs;
  std::mutex m_lock;
  CThreadPool m_pool;
  std::deque<CString> m_pending;
  int m_startCount = 0;
  bool m_running = false;  // a job is running
  HANDLE m_worker = nullptr;
  bool m_workerActive = false;  // the worker has not yet decided to end
  HWND m_updateModeWindow = nullptr;
  std::atomic<bool> m_stopped{false};
  HANDLE m_stopEvent;
};
