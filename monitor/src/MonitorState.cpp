/*
 * Keeps what the two threads share: the window handle behind a critical section, the other values
 * as atomics. Requests come from the window thread and wake the main thread, wherever it waits,
 * through the schedule's stop and the idle event.
 */
#include "MonitorState.h"

#include <atomic>

#include "AppFolder.h"

namespace {

// A critical section may be entered again by its owner, which MonitorWindowThread needs: it calls
// SetMonitorWindow while holding the lock.
struct WindowLock {
  WindowLock() { InitializeCriticalSection(&section); }
  ~WindowLock() { DeleteCriticalSection(&section); }
  CRITICAL_SECTION section;
};

WindowLock g_windowLock;
HWND g_window = nullptr;
std::atomic<int> g_quit{0};
std::atomic<DWORD> g_cradled{0};
std::atomic<HANDLE> g_idleEvent{nullptr};

}  // namespace

void LockMonitorWindow() { EnterCriticalSection(&g_windowLock.section); }
void UnlockMonitorWindow() { LeaveCriticalSection(&g_windowLock.section); }

HWND GetMonitorWindow() {
  LockMonitorWindow();
  HWND window = g_window;
  UnlockMonitorWindow();
  return window;
}

void SetMonitorWindow(HWND window) {
  LockMonitorWindow();
  g_window = window;
  UnlockMonitorWindow();
}

int IsMonitorQuitting() { return g_quit.load(); }
DWORD GetCradled() { return g_cradled.load(); }
void SetCradled(DWORD cradled) { g_cradled = cradled; }

HANDLE CreateIdleEvent() {
  HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  g_idleEvent = event;
  return event;
}

// Closed by the main thread once the window thread has ended, so no set can meet a closed handle.
void CloseIdleEvent() {
  // The exchange leaves null behind, so a second call closes nothing.
  if (HANDLE event = g_idleEvent.exchange(nullptr)) CloseHandle(event);
}

HANDLE GetIdleEvent() { return g_idleEvent.load(); }

void RequestMonitorQuit() {
  // The flag comes before the wake: a loop woken first could still read 0 and go into another
  // wait.
  g_quit = 1;
  RequestReschedule();
}

void RequestReschedule() {
  StopUpdateSchedule();
  if (HANDLE event = g_idleEvent.load()) SetEvent(event);
}

void ResetMonitorState() {
  CloseIdleEvent();
  SetMonitorWindow(nullptr);
  g_quit = 0;
  g_cradled = 0;
  ClearScheduleStop();
}
