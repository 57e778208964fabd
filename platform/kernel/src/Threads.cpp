/*
 * Runs each CreateThread routine on a pthread and keeps its state in a reference-counted
 * ThreadObject. Run publishes the id, waits out a suspended start, calls the routine and hands the
 * ended thread to one reaper thread, which joins it and only then marks the object ended. Once the
 * thread runs, that state is guarded by wait_core::Lock(), while the reaper's queue has a lock of
 * its own. A thread object starts with two references, one for the handle and one that Finish
 * drops.
 */
#include "Threads.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "SyncObjects.h"
#include "WaitCore.h"

namespace {

// Thrown by ExitThread and caught in Run, so the locals of the routine are destroyed on the way
// out.
struct ThreadExit {
  DWORD code;
};

thread_local ThreadObject* t_self = nullptr;
std::atomic<void (*)()> g_endHook{nullptr};

// Code and end flag change under one lock, so a wait that sees the end also sees the code.
void Finish(ThreadObject* thread, DWORD code) {
  {
    std::lock_guard<std::mutex> guard(wait_core::Lock());
    thread->m_exitCode = code;
    thread->m_ended = true;
    wait_core::NotifyLocked(*thread);
  }
  thread->Release();  // the running thread's reference
}

// A thread whose routine has returned, to be joined before its object is signalled: a waiter then knows that
// nothing of it runs any more (its thread-local state, a library's per-thread state, are gone), so the process
// may end at once.
struct EndedThread {
  pthread_t native;
  ThreadObject* thread;
  DWORD code;
};

std::mutex g_endedLock;
std::condition_variable& EndedWake() {
  static auto* wake = new std::condition_variable;  // never destroyed: the reaper waits on it while the program exits
  return *wake;
}
std::deque<EndedThread>& Ended() {
  static auto* ended = new std::deque<EndedThread>;
  return *ended;
}

void Reap() {
  for (;;) {
    EndedThread next;
    {
      std::unique_lock<std::mutex> guard(g_endedLock);
      EndedWake().wait(guard, [] { return !Ended().empty(); });
      next = Ended().front();
      Ended().pop_front();
    }
    // Joined outside g_endedLock, so other threads can queue their end meanwhile. The join returns
    // after the thread's thread_local destructors, which also abandon the mutexes it still owned,
    // so that happens before its handle is signalled.
    pthread_join(next.native, nullptr);
    Finish(next.thread, next.code);
  }
}

// Runs on the ending thread itself, since it queues pthread_self(). The reaper starts with the
// first thread that ends.
void HandToReaper(ThreadObject* thread, DWORD code) {
  static std::once_flag started;
  std::call_once(started, [] { std::thread(Reap).detach(); });
  std::lock_guard<std::mutex> guard(g_endedLock);
  Ended().push_back(EndedThread{pthread_self(), thread, code});
  EndedWake().notify_one();
}

void Run(ThreadObject* thread) {
  t_self = thread;
  // The creator and ResumeThread wake the waits listed on the thread's object.
  std::unique_lock<std::mutex> lock(wait_core::Lock());
  // Set before the suspend wait: CreateThread sleeps until the id is known, and would not return
  // for a suspended thread otherwise.
  thread->m_id = GetCurrentThreadId();
  wait_core::NotifyLocked(*thread);
  {
    KernelObject* self = thread;
    wait_core::Scope scope(&self, 1, false);
    wait_core::WaitUntil(lock, INFINITE, [&] { return thread->m_suspendCount == 0; });
  }
  lock.unlock();
  DWORD code = 0;
  try {
    code = thread->m_start(thread->m_parameter);
  } catch (const ThreadExit& exit) {
    code = exit.code;
  }
  t_self = nullptr;
  // Loaded once, so the pointer tested is the one called, on the ending thread and before the
  // join.
  if (auto hook = g_endHook.load()) hook();
  HandToReaper(thread, code);
}

void* Start(void* thread) {
  Run(static_cast<ThreadObject*>(thread));
  return nullptr;
}

}  // namespace

void SetThreadEndHook(void (*hook)()) { g_endHook = hook; }

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags,
                    LPDWORD threadId) {
  if (!start) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* thread = new ThreadObject;
  thread->m_start = start;
  thread->m_parameter = parameter;
  thread->m_suspendCount = (flags & CREATE_SUSPENDED) ? 1 : 0;
  thread->AddRef();  // held by the running thread
  pthread_t native;
  if (pthread_create(&native, nullptr, Start, thread) != 0) {
    // No thread will run, so both its reference and the handle's go.
    thread->Release();
    thread->Release();
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // The id is known once the thread runs.
  std::unique_lock<std::mutex> lock(wait_core::Lock());
  {
    KernelObject* self = thread;
    wait_core::Scope scope(&self, 1, false);
    wait_core::WaitUntil(lock, INFINITE, [&] { return thread->m_id != 0; });
  }
  if (threadId) *threadId = thread->m_id;
  return KernelObject::ToHandle(thread);
}

DWORD ResumeThread(HANDLE handle) {
  auto* thread = KernelObjectCast<ThreadObject>(handle);
  if (!thread) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0xFFFFFFFFu;
  }
  DWORD previous;
  {
    std::lock_guard<std::mutex> guard(wait_core::Lock());
    // The count before the call is returned: a thread created suspended gives 1 and starts, one
    // already resumed gives 0 and stays as it is.
    previous = static_cast<DWORD>(thread->m_suspendCount);
    if (thread->m_suspendCount > 0) --thread->m_suspendCount;
    if (thread->m_suspendCount == 0) wait_core::NotifyLocked(*thread);
  }
  return previous;
}

BOOL GetExitCodeThread(HANDLE handle, LPDWORD exitCode) {
  auto* thread = KernelObjectCast<ThreadObject>(handle);
  if (!thread || !exitCode) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // STILL_ACTIVE is reported until the reaper has run Finish, even if the routine has already
  // returned.
  std::lock_guard<std::mutex> guard(wait_core::Lock());
  *exitCode = thread->m_ended ? thread->m_exitCode : STILL_ACTIVE;
  return TRUE;
}

void ExitThread(DWORD exitCode) {
  if (t_self) throw ThreadExit{exitCode};
  // Not a thread of CreateThread: end it the system's way.
  pthread_exit(nullptr);
}

BOOL SetThreadPriority(HANDLE handle, int priority) {
  // The pseudo handle is no object pointer, so it is compared before any cast and stands for
  // t_self.
  ThreadObject* thread = handle == GetCurrentThread() ? t_self : KernelObjectCast<ThreadObject>(handle);
  if (handle == GetCurrentThread() && !thread) return TRUE;  // a thread not made by CreateThread
  if (!thread) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(wait_core::Lock());
  thread->m_priority = priority;
  return TRUE;
}

int GetThreadPriority(HANDLE handle) {
  ThreadObject* thread = handle == GetCurrentThread() ? t_self : KernelObjectCast<ThreadObject>(handle);
  if (handle == GetCurrentThread() && !thread) return THREAD_PRIORITY_NORMAL;
  if (!thread) {
    SetLastError(ERROR_INVALID_HANDLE);
    return THREAD_PRIORITY_ERROR_RETURN;
  }
  std::lock_guard<std::mutex> guard(wait_core::Lock());
  return thread->m_priority;
}

DWORD GetThreadId(HANDLE handle) {
  if (handle == GetCurrentThread()) return GetCurrentThreadId();
  auto* thread = KernelObjectCast<ThreadObject>(handle);
  if (!thread) return 0;
  std::lock_guard<std::mutex> guard(wait_core::Lock());
  return thread->m_id;
}

DWORD GetCurrentThreadId() {
  // Not cached: a forked child's thread has another id.
  return static_cast<DWORD>(syscall(SYS_gettid));
}

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

// A fixed value that means whichever thread uses it, so it cannot name one thread to another.
HANDLE GetCurrentThread() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2)); }

HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)); }
