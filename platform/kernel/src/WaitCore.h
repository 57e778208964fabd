// The one lock behind every wait of this process, and the waits on it. Each waiting thread sleeps on a condition
// of its own, listed on the objects it waits for, so that a change wakes only the waits it concerns.
#pragma once

#include <condition_variable>
#include <mutex>
#include <vector>

#include "KernelObject.h"
#include "WinTypes.h"

namespace wait_core {

// A thread's record while it waits (guarded by Lock()).
struct Waiter {
  std::condition_variable cv;
  bool woken = false;      // a change it may care about happened since it last looked
  bool condition = false;  // it also waits for a condition: every NotifyConditions wakes it
  // The real-clock grace of the current timed wait on a fixed clock with a wait hook.
  bool graceStarted = false;
  ULONGLONG graceEnd = 0;
};

std::mutex& Lock();

// Takes and drops the lock, then wakes every wait (the clock moved, another program changed a shared object).
void NotifyAll();
// Takes and drops the lock, then wakes the waits that have a condition (the window system's waits).
void NotifyConditions();
// With the lock held: wakes the waits listed on the object.
void NotifyLocked(KernelObject& object);

// The calling thread's wait, from its start to its end (with the lock held at both): listed on the objects given
// and, with condition, among the waits that NotifyConditions wakes. Every wait is woken by NotifyAll.
class Scope {
public:
  Scope(KernelObject* const* objects, size_t count, bool condition);
  ~Scope();
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;
private:
  Waiter m_waiter;
  Waiter* m_outer;
  KernelObject* const* m_objects;
  size_t m_count;
};

// With lock held, inside a Scope: waits until ready() or timeoutMs passed on the platform clock. Returns ready()'s
// last answer.
template <class Ready>
bool WaitUntil(std::unique_lock<std::mutex>& lock, DWORD timeoutMs, Ready ready);

// One step of WaitUntil: sleeps until woken, or the deadline (in clock ticks) when finite; false once passed.
bool Step(std::unique_lock<std::mutex>& lock, ULONGLONG deadline, bool infinite);
ULONGLONG Ticks();

template <class Ready>
bool WaitUntil(std::unique_lock<std::mutex>& lock, DWORD timeoutMs, Ready ready) {
  bool infinite = timeoutMs == INFINITE;
  ULONGLONG deadline = Ticks() + timeoutMs;
  while (!ready()) {
    if (timeoutMs == 0 || !Step(lock, deadline, infinite)) return ready();
  }
  return true;
}

// Lock held, for tests: threads inside a wait now, and the wakes delivered to waits so far.
int WaitingLocked();
ULONGLONG WakesLocked();

}  // namespace wait_core
