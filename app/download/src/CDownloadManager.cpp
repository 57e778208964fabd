/*
 * Queues full-text jobs and runs them one after another on a single worker thread. m_jobs holds
 * the jobs yet to run, while m_pending also keeps the address of the running one until it is done.
 * Jobs are added first and StartJobs then sets the worker going; it ends when the queue is empty,
 * and a later StartJobs makes a new one. m_lock guards both queues and the worker's state, and is
 * not held while a job runs.
 */
#include "CDownloadManager.h"

#include <windows.h>
#include <WinUser.h>

#include "DownloadMessages.h"
#include "HttpDownload.h"
#include "RunLog.h"

#include <chrono>
#include <thread>

// The stop event is manual-reset: it stays signalled for a fetcher wait that begins only after
// Shutdown has set it.
CDownloadManager::CDownloadManager() : m_pool(5, true), m_stopEvent(CreateEvent(nullptr, TRUE, FALSE, nullptr)) {}

CDownloadManager::~CDownloadManager() {
  // The worker must be joined before anything is torn down, because its job holds a pointer to
  // m_stopped and the bare handle of m_stopEvent.
  Shutdown();
  ClearQueue();
  std::lock_guard<std::mutex> lock(m_lock);
  m_pending.clear();
  if (m_stopEvent) CloseHandle(m_stopEvent);
}

void CDownloadManager::AddJob(const CString& articleUrl, const CString& pageFile, const CString& scriptFile,
                              int channelNumber, AbortCallback abortCallback, HWND ownerWindow) {
  std::unique_ptr<CDownloadJob> job(new (std::nothrow) CDownloadJob);
  if (!job) return;
  job->ownerWindow = ownerWindow;
  job->articleUrl = articleUrl;
  job->pageFile = pageFile;
  job->scriptFile = scriptFile;
  job->channelNumber = channelNumber;
  job->abortCallback = abortCallback;
  job->useProxy = m_bUseProxy;
  job->stopped = &m_stopped;
  job->stopEvent = m_stopEvent;
  std::lock_guard<std::mutex> lock(m_lock);
  m_jobs.push_back(std::move(job));
  // An address queued twice has two entries here, and each finished or dropped job takes out one
  // of them.
  m_pending.push_back(articleUrl);
}

void CDownloadManager::StartJobs() {
  std::lock_guard<std::mutex> lock(m_lock);
  int count = static_cast<int>(m_pending.size());
  WriteRunLogF(u"CDownloadManager has %d jobs.\n", count);
  // Posted as the total beside the number still pending: of four jobs, the first reports 4 and 4,
  // the second 3 and 4.
  m_startCount = count;
  // An active worker looks at the queue again under this lock before it ends, so it also takes the
  // jobs added since.
  if (m_workerActive) return;
  // The previous worker has decided to end: it is gone or about to be.
  if (m_worker) {
    // Waiting with the lock held cannot block the worker: after clearing m_workerActive it does
    // not take the lock again.
    WaitForSingleObject(m_worker, INFINITE);
    CloseHandle(m_worker);
    m_worker = nullptr;
  }
  m_workerActive = true;
  m_worker = CreateThread(nullptr, 0, DownloadWorker, this, 0, nullptr);
  if (!m_worker) m_workerActive = false;
}

int CDownloadManager::IsIdle() {
  std::lock_guard<std::mutex> lock(m_lock);
  // m_running covers the last job, which has left the queue but is not finished.
  return m_jobs.empty() && !m_running ? 1 : 0;
}

int CDownloadManager::GetPendingCount() {
  std::lock_guard<std::mutex> lock(m_lock);
  return static_cast<int>(m_pending.size());
}

int CDownloadManager::IsPending(const CString& url) {
  std::lock_guard<std::mutex> lock(m_lock);
  for (const CString& entry : m_pending)
    if (entry == url) return 1;
  return 0;
}

// The caller holds m_lock; taking it here again would lock the thread against itself.
void CDownloadManager::RemovePending(const CString& url) {
  for (auto entry = m_pending.begin(); entry != m_pending.end(); ++entry)
    if (*entry == url) {
      m_pending.erase(entry);
      return;
    }
}

// Drops the jobs not yet started, and leaves a running one and its pending address alone. Each job
// is destroyed after the inner lock is released.
void CDownloadManager::ClearQueue() {
  for (;;) {
    std::unique_ptr<CDownloadJob> job;
    {
      std::lock_guard<std::mutex> lock(m_lock);
      if (m_jobs.empty()) break;
      job = std::move(m_jobs.front());
      m_jobs.pop_front();
      RemovePending(job->articleUrl);
    }
  }
  std::lock_guard<std::mutex> lock(m_lock);
  m_startCount = 0;
}

void CDownloadManager::SetUpdateModeWindow(HWND mainWindow) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_updateModeWindow = mainWindow;
}

// Ends the worker after its current job and leaves the other jobs queued. The handle is taken out
// under the lock, so a second call finds none and returns.
void CDownloadManager::Shutdown() {
  HANDLE worker;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    worker = m_worker;
    m_worker = nullptr;
  }
  if (!worker) return;
  // Set before the transfers and the fetcher are broken off, so that the job, once it gets control
  // back, already counts as cancelled.
  m_stopped = true;
  StopHttpTransfers(0);
  SetEvent(m_stopEvent);
  // The worker may be sending to this thread (the preview): answer while waiting. Posted messages stay queued
  // and end the message wait at once, so it is then repeated after a short pause of real time.
  while (WaitForSingleObject(worker, 0) != WAIT_OBJECT_0)
    if (MsgWaitForMultipleObjects(1, &worker, FALSE, INFINITE, 0) == WAIT_OBJECT_0 + 1)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  CloseHandle(worker);
  // The stop is undone only after the join; earlier, the worker could miss it and go on with the
  // queue.
  ResumeHttpTransfers(0);
  ResetEvent(m_stopEvent);
  m_stopped = false;
}

DWORD WINAPI CDownloadManager::DownloadWorker(LPVOID parameter) {
  CDownloadManager* manager = static_cast<CDownloadManager*>(parameter);
  static const UINT itemMessage = RegisterWindowMessage(DOWNLOAD_ITEM_FULLTEXT_MESSAGE);
  HWND exitWindow = nullptr;
  for (;;) {
    std::unique_ptr<CDownloadJob> job;
    int pending = 0, start = 0;
    {
      std::lock_guard<std::mutex> lock(manager->m_lock);
      if (manager->m_jobs.empty() || manager->m_stopped) {
        // Cleared under the same lock that found the queue empty, so no job can slip in between: a
        // later StartJobs sees no active worker and creates one.
        manager->m_workerActive = false;
        exitWindow = manager->m_stopped ? nullptr : manager->m_updateModeWindow;
        break;
      }
      job = std::move(manager->m_jobs.front());
      manager->m_jobs.pop_front();
      manager->m_running = true;
      pending = static_cast<int>(manager->m_pending.size());
      start = manager->m_startCount;
    }
    PostMessage(HWND_BROADCAST, WM_DOWNLOAD_PROGRESS, pending, start);
    WriteRunLog(u"job->Run()");
    job->Run();
    {
      std::lock_guard<std::mutex> lock(manager->m_lock);
      // Done before the broadcast, so a program that reacts to it no longer finds this job running
      // or pending.
      manager->RemovePending(job->articleUrl);
      manager->m_running = false;
    }
    job.reset();
    PostMessage(HWND_BROADCAST, itemMessage, 0, 0);
  }
  if (exitWindow) {
    WriteRunLog(u"Download manager finished and exit.");
    PostMessage(exitWindow, WM_COMMAND, ID_APP_EXIT_COMMAND, 0);
  } else {
    WriteRunLog(u"Download manager finished and do not exit.");
  }
  return 1;
}
