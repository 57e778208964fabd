/*
 * Keeps a set of threads asleep until there is work or a shutdown. Every thread waits on two
 * events, the shutdown event they share and a wake event of its own, and takes jobs from the front
 * of one common queue. The thread records and the queue are guarded by m_lock, which is released
 * while a job runs. Destroy lets running jobs finish and discards those still queued.
 */
#include "CThreadPool.h"

#include <vector>

#include "RunLog.h"

CThreadPool::CThreadPool(int threadCount, bool createNow) : m_count(threadCount) {
  if (createNow && !Create()) {
    // The destructor does not run when a constructor throws, so the threads already started are
    // joined here.
    Destroy();
    throw std::runtime_error("thread pool: threads cannot be started");
  }
}

CThreadPool::~CThreadPool() { Destroy(); }

// Returns 0 at the first failure and leaves the threads made so far in m_threads, where Destroy
// finds them.
int CThreadPool::Create() {
  m_shutdown = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  if (!m_shutdown) return 0;
  for (int i = 0; i < m_count; ++i) {
    ThreadRecord record;
    record.wake = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    if (!record.wake) return 0;
    // Created suspended because the worker looks itself up by its id: if it ran before its record
    // was stored, WakeEventOf would return null and the thread would end.
    record.thread = CreateThread(nullptr, 0, Worker, this, CREATE_SUSPENDED, &record.id);
    if (!record.thread) {
      CloseHandle(record.wake);
      return 0;
    }
    {
      std::lock_guard<std::mutex> lock(m_lock);
      m_threads[record.id] = record;
    }
    ResumeThread(record.thread);
    WriteRunLogF(u"Thread created, handle = %08x, id = %08x\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(record.thread)),
                 record.id);
  }
  return 1;
}

void CThreadPool::Destroy() {
  if (m_shutdown) SetEvent(m_shutdown);
  std::map<DWORD, ThreadRecord> threads;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    // Emptied under the lock but joined without it, since a worker finishing its job needs the
    // lock to mark itself free. The worker then finds no record, which the lookups allow for.
    threads.swap(m_threads);
  }
  std::vector<HANDLE> handles;
  for (auto& entry : threads) handles.push_back(entry.second.thread);
  for (HANDLE thread : handles) WaitForSingleObject(thread, INFINITE);
  for (auto& entry : threads) {
    CloseHandle(entry.second.wake);
    CloseHandle(entry.second.thread);
  }
  if (m_shutdown) CloseHandle(m_shutdown);
  m_shutdown = nullptr;
  std::lock_guard<std::mutex> lock(m_lock);
  for (Job& job : m_jobs) delete job.object;
  m_jobs.clear();
}

int CThreadPool::GetThreadCount() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return static_cast<int>(m_threads.size());
}

int CThreadPool::GetJob(JobFunction* function, int* argument, CRunObject** object) {
  std::lock_guard<std::mutex> lock(m_lock);
  if (m_jobs.empty()) return 0;
  Job job = m_jobs.front();
  m_jobs.pop_front();
  *function = job.function;
  *argument = job.argument;
  *object = job.object;
  return 1;
}

void CThreadPool::SetThreadBusy() {
  DWORD id = GetCurrentThreadId();
  std::lock_guard<std::mutex> lock(m_lock);
  auto found = m_threads.find(id);
  if (found != m_threads.end()) found->second.free = false;
  WriteRunLogF(u"Thread busy, thread id = 0x%08x\n", id);
}

void CThreadPool::SetThreadFree() {
  DWORD id = GetCurrentThreadId();
  std::lock_guard<std::mutex> lock(m_lock);
  auto found = m_threads.find(id);
  if (found != m_threads.end()) {
    found->second.free = true;
    // The wake event is manual-reset and stays signalled while jobs remain, so the thread comes
    // round for the next one without a new signal.
    if (m_jobs.empty()) ResetEvent(found->second.wake);
  }
  WriteRunLogF(u"Thread free, thread id = 0x%08x\n", id);
}

HANDLE CThreadPool::WakeEventOf(DWORD threadId) {
  std::lock_guard<std::mutex> lock(m_lock);
  auto found = m_threads.find(threadId);
  return found == m_threads.end() ? nullptr : found->second.wake;
}

DWORD WINAPI CThreadPool::Worker(LPVOID parameter) {
  CThreadPool* pool = static_cast<CThreadPool*>(parameter);
  if (!pool) return static_cast<DWORD>(-1);
  HANDLE wake = pool->WakeEventOf(GetCurrentThreadId());
  if (!wake) return static_cast<DWORD>(-1);
  HANDLE waits[2] = {pool->m_shutdown, wake};
  for (;;) {
    // When both events are signalled the lower index is reported, so a shutdown goes before
    // waiting jobs.
    if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) return 0;
    JobFunction function = nullptr;
    int argument = 0;
    CRunObject* object = nullptr;
    if (!pool->GetJob(&function, &argument, &object)) {
      pool->SetThreadFree();
      continue;
    }
    pool->SetThreadBusy();
    if (object) {
      // A non-zero result gives the object to the pool to delete; with 0 it stays alive.
      if (object->Run()) delete object;
    } else if (function) {
      function(argument);
    }
    pool->SetThreadFree();
  }
}
