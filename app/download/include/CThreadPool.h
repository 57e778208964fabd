// A fixed pool of worker threads that wait for jobs: a function with one int argument, or a run object.
// Its events are unnamed (a named one would be shared with every program); shutting down joins the threads.
#pragma once

#include <windows.h>

#include <deque>
#include <map>
#include <mutex>
#include <stdexcept>

class CRunObject {
public:
  virtual ~CRunObject() = default;
  // True when the pool deletes the object after it ran.
  virtual bool Run() = 0;
};

class CThreadPool {
public:
  typedef void (*JobFunction)(int argument);

  // With createNow, Create runs at once and a failure throws std::runtime_error.
  CThreadPool(int threadCount, bool createNow);
  virtual ~CThreadPool();
  CThreadPool(const CThreadPool&) = delete;
  CThreadPool& operator=(const CThreadPool&) = delete;

  int Create();
  // Signals the shutdown and waits for every thread to end.
  void Destroy();
  int GetThreadCount() const;

  // The first job: its function and argument, or its run object; 0 when there is none.
  int GetJob(JobFunction* function, int* argument, CRunObject** object);
  void SetThreadBusy();
  void SetThreadFree();

private:
  struct Job {
    JobFunction function = nullptr;
    int argument = 0;
    CRunObject* object = nullptr;
  };
  struct ThreadRecord {
    DWORD id = 0;
    bool free = true;
    HANDLE wake = nullptr;
    HANDLE thread = nullptr;
  };
  static DWORD WINAPI Worker(LPVOID parameter);
  HANDLE WakeEventOf(DWORD threadId);

  std::deque<Job> m_jobs;
  std::map<DWORD, ThreadRecord> m_threads;
  int m_count;
  HANDLE m_shutdown = nullptr;
  mutable std::mutex m_lock;
};
