/*
 * Holds the window system's shared state and ties each message queue to the life of its thread. A
 * thread's first CurrentQueue call makes the queue, and either the thread-end hook or the
 * thread_local holder's destructor hands it to ThreadEnded, which releases waiting senders and
 * removes the thread's windows. DescribeWindow reads this program's table first and then asks the
 * provider set by SetForeignWindows, with the lock released.
 */
#include "Clock.h"
#include "UserState.h"

#include <unistd.h>

#include <algorithm>

#include "GdiObjects.h"
#include "Threads.h"

namespace user {

std::mutex& Lock() { return KernelObject::WaitLock(); }
void Changed() { KernelObject::SignalChanged(); }

State& S() {
  static State* state = new State;  // never destroyed: windows may be reached from static destructors
  return *state;
}

// A window marked dead counts as missing even while it is in the map. The map owns the window, so
// the pointer is good just while the lock is held.
Window* FindLocked(HWND handle) {
  auto it = S().windows.find(reinterpret_cast<uintptr_t>(handle));
  return it == S().windows.end() || !it->second->alive ? nullptr : it->second.get();
}

namespace {

void ThreadEnded(const std::shared_ptr<ThreadQueue>& queue);

// The calling thread's queue, made on first use; at the thread's end its sends get 0 and its windows go.
struct QueueHolder {
  std::shared_ptr<ThreadQueue> queue;
  ~QueueHolder() {
    if (queue) ThreadEnded(queue);
  }
};
thread_local QueueHolder t_queue;

void Unlink(Window* w) {
  State& s = S();
  if (w->parent) {
    auto& siblings = w->parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), w), siblings.end());
  } else {
    s.topLevel.erase(std::remove(s.topLevel.begin(), s.topLevel.end(), w), s.topLevel.end());
  }
}

void ThreadEnded(const std::shared_ptr<ThreadQueue>& queue) {
  // Holds the windows past their erasure from the map, so that they are freed after the lock is
  // released.
  std::vector<std::shared_ptr<Window>> gone;
  std::vector<RECT> desktop;
  {
    std::lock_guard<std::mutex> guard(Lock());
    State& s = S();
    queue->alive = false;
    // Done with the result left at 0 is what a waiting sender sees; the in-flight count drops once
    // for each record before the list is cleared.
    for (auto& record : queue->sends) {
      record->done = true;
      --s.sendsInFlight;
    }
    queue->sends.clear();
    queue->posted.clear();
    queue->timers.clear();
    Region area;
    for (auto& [handle, w] : s.windows)
      if (w->threadId == queue->threadId) gone.push_back(w);
    // The visible areas are gathered before any window is unlinked, since they depend on the tree
    // as it still stands.
    for (auto& w : gone) {
      if (IsShown(w.get())) area.Add(VisibleRegion(w.get(), false, false));
    }
    for (auto& w : gone) {
      w->alive = false;
      Unlink(w.get());
      w->children.clear();
      s.windows.erase(reinterpret_cast<uintptr_t>(w->handle));
      if (s.focus == w->handle) s.focus = nullptr;
      if (s.active == w->handle) s.active = nullptr;
      if (s.capture == w->handle) s.capture = nullptr;
    }
    // Owners are raw pointers, so surviving windows must drop those that are about to dangle.
    for (auto& [handle, w] : s.windows) {
      Window* o = w->owner;
      for (auto& dead : gone)
        if (o == dead.get()) w->owner = nullptr;
    }
    s.queues.erase(queue->threadId);
    if (!area.IsEmpty()) ExposeLocked(area, &desktop);
  }
  Changed();
  PaintDesktop(desktop);
}

}  // namespace

static COLORREF SysColorForGdi(int index) { return GetSysColor(index); }

// A thread made by CreateThread ends its queue before its handle is signalled.
void EndThreadQueue() {
  // Moving the queue out empties the holder, so its destructor later finds nothing and the queue
  // does not end twice.
  std::shared_ptr<ThreadQueue> queue = std::move(t_queue.queue);
  if (queue) ThreadEnded(queue);
}

// The first call on a thread takes the lock, so it must come before the caller locks, as in
// CreateWindowEx.
std::shared_ptr<ThreadQueue> CurrentQueue() {
  if (!t_queue.queue) {
    // A static initialiser runs once for the process, whichever thread gets here first.
    static bool hooked = (SetThreadEndHook(&EndThreadQueue), gdi::SetSysColorSource(&SysColorForGdi), true);
    (void)hooked;
    auto queue = std::make_shared<ThreadQueue>();
    queue->threadId = GetCurrentThreadId();
    queue->lastTaken = PlatformClock::Ticks();
    std::lock_guard<std::mutex> guard(Lock());
    S().queues[queue->threadId] = queue;
    t_queue.queue = queue;
  }
  return t_queue.queue;
}

void UnlinkWindow(Window* w) { Unlink(w); }

// CreateWindowEx puts the creating process's id into the handle's upper 32 bits.
DWORD HandleProcess(HWND window) { return static_cast<DWORD>(reinterpret_cast<uintptr_t>(window) >> 32); }

bool DescribeWindow(HWND window, WindowDescription* d) {
  {
    std::lock_guard<std::mutex> guard(Lock());
    if (Window* w = FindLocked(window)) {
      if (d) {
        d->className = w->className;
        d->text = w->text;
        d->style = w->style;
        d->exStyle = w->exStyle;
        d->threadId = w->threadId;
        d->processId = static_cast<DWORD>(getpid());
        d->parent = w->parent ? w->parent->handle : nullptr;
        d->owner = w->owner ? w->owner->handle : w->foreignOwner;
      }
      return true;
    }
  }
  ForeignWindows* foreign;
  {
    std::lock_guard<std::mutex> guard(Lock());
    foreign = S().foreign;
  }
  // Describe needs somewhere to write when the caller passes null just to test that the window
  // exists.
  WindowDescription scratch;
  return foreign && foreign->IsForeign(window) && foreign->Describe(window, d ? d : &scratch);
}

std::vector<HWND> TopLevelWindows() {
  std::lock_guard<std::mutex> guard(Lock());
  std::vector<HWND> list;
  for (Window* w : S().topLevel) list.push_back(w->handle);
  return list;
}

void SetForeignWindows(ForeignWindows* windows) {
  std::lock_guard<std::mutex> guard(Lock());
  S().foreign = windows;
}

void SetCreateHook(CreateHook hook) {
  std::lock_guard<std::mutex> guard(Lock());
  S().createHook = hook;
}

}  // namespace user
