// The one lock and condition behind every wait of this process, and the clock-aware wait on it.
#pragma once

#include <condition_variable>
#include <mutex>

#include "WinTypes.h"

namespace wait_core {

std::mutex& Lock();
// Takes and drops the lock, then wakes every wait (so that no wait misses a change made before the call).
void NotifyAll();

// With lock held: waits until ready() or timeoutMs passed on the platform clock. Returns ready()'s last answer.
template <class Ready>
bool WaitUntil(std::unique_lock<std::mutex>& lock, DWORD timeoutMs, Ready ready);

// One step of WaitUntil: sleeps until a change, or the deadline (in clock ticks) when finite; false once passed.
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

}  // namespace wait_core
