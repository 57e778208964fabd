// Queues, sends, posts, retrieval and the waits that serve sends.
#include <algorithm>
#include <map>

#include "Clock.h"
#include "Input.h"
#include "Sync.h"
#include "Threads.h"
#include "UserState.h"

namespace user {

namespace {

// Saved and restored around each recorded call, so nested sends unwind like a stack and
// InSendMessage and ReplyMessage see the innermost one. A plain same-thread send leaves it
// untouched.
thread_local SendRecord* t_send = nullptr;  // the cross-thread send being served

// Both bounds zero mean no filter, as in GetMessage(&m, w, 0, 0); otherwise both ends are
// inclusive.
bool InRange(UINT message, UINT first, UINT last) {
  return (first == 0 && last == 0) || (message >= first && message <= last);
}

// Picks the earliest of the timers already due: with due times 100, 90 and 120 and now at 110, the
// one at 90 wins. The comparison is strict, so on a tie the first in the list stays. The due
// pointer may be null when only the yes or no matters.
bool TimerDue(const ThreadQueue& q, ULONGLONG now, const Timer** due) {
  const Timer* best = nullptr;
  for (const Timer& t : q.timers)
    if (t.due <= now && (!best || t.due < best->due)) best = &t;
  if (due) *due = best;
  return best != nullptr;
}

Window* WindowNeedingPaint(DWORD threadId, HWND filter) {
  // Parents before children, front to back.
  std::vector<Window*> pending(S().topLevel.begin(), S().topLevel.end());
  // The list grows while it is read, hence the index: an insert can reallocate the vector and
  // would invalidate an iterator. Children are queued even when the parent belongs to another
  // thread, since each window is checked for its own thread.
  for (size_t i = 0; i < pending.size(); ++i) {
    Window* w = pending[i];
    if (w->threadId == threadId && (!w->update.IsEmpty() || w->frame) && IsShown(w) && (!filter || w->handle == filter)) return w;
    pending.insert(pending.end(), w->children.begin(), w->children.end());
  }
  return nullptr;
}

// Drops messages at the front whose window is gone, so that they cannot wake a wait for nothing.
// Dead ones behind a live message stay until Retrieve walks over them. Messages without a window
// count as live.
bool HasPosted(ThreadQueue& q) {
  while (!q.posted.empty() && q.posted.front().hwnd && !FindLocked(q.posted.front().hwnd)) q.posted.pop_front();
  return !q.posted.empty();
}

// Posted messages and a pending quit count whatever the mask says; only paint and timers are
// masked. Sends are not looked at here, so a caller that cares must test q.sends itself.
bool InputReadyLocked(ThreadQueue& q, DWORD mask) {
  if (HasPosted(q) || q.quit) return true;
  if ((mask & QS_PAINT) && WindowNeedingPaint(q.threadId, nullptr)) return true;
  if ((mask & QS_TIMER) && TimerDue(q, PlatformClock::Ticks(), nullptr)) return true;
  return false;
}

// Idle covers all threads, not just the caller's. The in-flight count is needed beside the sends
// queues because ServeSends takes a record off its queue before running it, and a handler at work
// must still count as activity.
bool IsIdleLocked() {
  State& s = S();
  if (s.sendsInFlight > 0) return false;
  ULONGLONG now = PlatformClock::Ticks();
  for (auto& [id, q] : s.queues) {
    if (!q->sends.empty() || HasPosted(*q) || q->quit || TimerDue(*q, now, nullptr)) return false;
  }
  for (auto& [handle, w] : s.windows)
    if (w->alive && (!w->update.IsEmpty() || w->frame) && IsShown(w.get())) return false;
  return true;
}

// Null means the timers of all queues. With no timer at all the result is ~0, which callers read
// as "never" and which loses every std::min against a real time.
ULONGLONG EarliestTimerLocked(const ThreadQueue* only) {
  ULONGLONG best = ~0ULL;
  for (auto& [id, q] : S().queues) {
    if (only && q.get() != only) continue;
    for (const Timer& t : q->timers) best = std::min(best, t.due);
  }
  return best;
}

// Takes the next message for the filter, with the lock held.
bool Retrieve(ThreadQueue& q, MSG* out, HWND filter, UINT first, UINT last, bool remove) {
  // The order below sets the priorities: posted messages, then the pending quit, then paint, then
  // timers. A quit therefore shows up only once no posted message matches the filter.
  for (auto it = q.posted.begin(); it != q.posted.end();) {
    if (it->hwnd && !FindLocked(it->hwnd)) {
      it = q.posted.erase(it);  // its window died
      continue;
    }
    // A posted WM_QUIT passes any filter, and so does the pending quit below; a loop that filters
    // by window still ends.
    bool match = it->message == WM_QUIT || ((!filter || it->hwnd == filter) && InRange(it->message, first, last));
    if (match) {
      *out = *it;
      if (remove) {
        q.posted.erase(it);
        // The flag says that the last message removed was a one-loop quit. Each removal of
        // something else clears it, so PassQuitOn never acts on an old one.
        q.tookOneLoopQuit = false;
      }
      return true;
    }
    ++it;
  }
  // The quit is a flag and not a queued message, so several PostQuitMessage calls before it is
  // taken give one WM_QUIT, with the latest exit code.
  if (q.quit) {
    *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0, GetTickCount(), S().cursor};
    if (remove) {
      q.quit = false;
      q.tookOneLoopQuit = q.quitForOneLoop;
      q.quitForOneLoop = false;
    }
    return true;
  }
  if (InRange(WM_PAINT, first, last)) {
    // WM_PAINT is made up from the window's state and nothing is removed here. It comes back on
    // each retrieval until the update region is emptied and the frame flag cleared, as BeginPaint
    // does.
    if (Window* w = WindowNeedingPaint(q.threadId, filter)) {
      *out = MSG{w->handle, WM_PAINT, 0, 0, GetTickCount(), S().cursor};
      if (remove) q.tookOneLoopQuit = false;
      return true;
    }
  }
  if (InRange(WM_TIMER, first, last)) {
    ULONGLONG now = PlatformClock::Ticks();
    Timer* best = nullptr;
    for (Timer& t : q.timers)
      if (t.due <= now && (!filter || t.window == filter) && (!best || t.due < best->due)) best = &t;
    if (best) {
      *out = MSG{best->window, WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->proc), static_cast<DWORD>(now),
                 S().cursor};
      if (remove) {
        // With an interval of 100, a timer due at 1000 but taken at 1350 is next due at 1450; the
        // periods missed in between are dropped.
        best->due = now + best->interval;  // one pending per timer: a slow handler never piles them up
        q.tookOneLoopQuit = false;
      }
      return true;
    }
  }
  return false;
}

// Waits for queue input of the mask or an object, serving sends; WAIT_OBJECT_0 + count for input.
// Marks the thread as waiting for messages (so never hung) while it lives.
struct Waiting {
  // A count and not a flag, because waits nest: a send served inside one wait can run code that
  // waits again.
  explicit Waiting(ThreadQueue& q) : q(q) {
    std::lock_guard<std::mutex> guard(Lock());
    ++q.waiting;
    q.lastTaken = PlatformClock::Ticks();
  }
  // Stamping the time on the way out restarts the hang clock, so a thread that slept for a minute
  // is not taken for hung as soon as it wakes.
  ~Waiting() {
    std::lock_guard<std::mutex> guard(Lock());
    --q.waiting;
    q.lastTaken = PlatformClock::Ticks();
  }
  ThreadQueue& q;
};

const ULONGLONG kHungMs = 5000;

// Each round serves sends, looks for input, offers the time to the idle hook and then sleeps. A
// wake-up proves nothing by itself, so the loop goes back and decides again from the current
// state.
DWORD WaitForInput(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds, DWORD mask) {
  auto q = CurrentQueue();
  Waiting waiting(*q);
  ULONGLONG deadline = milliseconds == INFINITE ? ~0ULL : PlatformClock::Ticks() + milliseconds;
  bool declined = false;  // the idle hook had nothing to do: wait for a change instead of asking it again
  for (;;) {
    // Done before any test and without the lock, so that even a wait with a zero timeout serves
    // the sends already queued.
    ServeSends();
    IdleHook hook;
    bool idle = false;
    ULONGLONG wake;
    {
      std::lock_guard<std::mutex> guard(Lock());
      if (InputReadyLocked(*q, mask)) return WAIT_OBJECT_0 + count;
      hook = q->idle;
      if (hook) idle = IsIdleLocked();
      // Only this thread's own timers shorten its sleep, although the idle test above looks at all
      // threads.
      wake = std::min(deadline, EarliestTimerLocked(q.get()));
    }
    ULONGLONG now = PlatformClock::Ticks();
    if (deadline != ~0ULL && now >= deadline) return WAIT_TIMEOUT;
    if (idle && !declined) {
      // Called without the lock, so the hook may use functions that take it. True means it did
      // something that may have changed the state, so everything is tested afresh; after one false
      // it is not asked again during this wait.
      if (hook(deadline)) continue;
      declined = true;
    }
    bool driven = static_cast<bool>(hook);
    // A driven thread waits for the clock the driver moves (or for idleness), never on its own.
    DWORD ms = INFINITE;
    // A timer due at 1040 with now at 1000 gives a sleep of 40. The cap keeps a far-off time from
    // being cut to a wrong DWORD or read as INFINITE; waking too early only costs another round.
    if (!driven && wake != ~0ULL) ms = wake > now ? static_cast<DWORD>(std::min<ULONGLONG>(wake - now, 0x7FFFFFFF)) : 0;
    // The predicate uses the Locked helpers without locking, so it relies on being run with the
    // lock held. Pending sends must end the sleep too, since they are served only at the top of
    // the loop.
    DWORD r = WaitForObjectsOrCondition(count, handles, waitAll, ms, [&] {
      if (!q->sends.empty() || InputReadyLocked(*q, mask)) return true;
      if (driven) return PlatformClock::Ticks() >= wake || (!declined && IsIdleLocked());
      return false;
    });
    if (r == WAIT_FAILED) return r;
    // A signalled or abandoned handle goes straight to the caller. The condition or a timeout
    // falls through, and the next round tells input, deadline and timer apart.
    if (r < WAIT_OBJECT_0 + count) return r;
    if (r >= WAIT_ABANDONED_0 && r < WAIT_ABANDONED_0 + count) return r;
  }
}

}  // namespace

// The procedure is copied under the lock and called after its release: it may send, create or
// destroy windows, and those take the same lock. A window that died in the meantime gives 0.
LRESULT CallProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC proc;
  {
    std::lock_guard<std::mutex> guard(Lock());
    Window* w = FindLocked(window);
    if (!w) return 0;
    proc = w->proc;
  }
  return proc ? proc(window, message, wParam, lParam) : 0;
}

// Runs the sends queued for this thread, oldest first, until none is left. A record leaves the
// queue before its call, so a nested wait inside the handler cannot run it twice. The shared
// pointer keeps it alive even if a sender with a timeout has given up on it.
void ServeSends() {
  auto q = CurrentQueue();
  for (;;) {
    std::shared_ptr<SendRecord> record;
    {
      std::lock_guard<std::mutex> guard(Lock());
      if (q->sends.empty()) return;
      record = q->sends.front();
      q->sends.pop_front();
      q->lastTaken = PlatformClock::Ticks();
    }
    SendRecord* outer = t_send;
    t_send = record.get();
    LRESULT result = record->call();
    t_send = outer;
    {
      std::lock_guard<std::mutex> guard(Lock());
      // ReplyMessage may have answered already; then its result stands and the in-flight count
      // must not drop a second time.
      if (!record->done) {
        record->result = result;
        record->done = true;
        --S().sendsInFlight;
      }
    }
    Changed();
  }
}

// A thread inside a wait is never hung, however long it sleeps. Otherwise, one that last took
// something at 10000 counts as hung from 15000.
bool HungLocked(const ThreadQueue& q) { return q.waiting == 0 && PlatformClock::Ticks() - q.lastTaken >= kHungMs; }

// As RunOnOwner, giving up after timeout ms on the caller's clock, or at once when the owner's thread is hung
// and abortIfHung; false then. A send given up before it ran never runs; one that runs keeps running.
bool RunOnOwnerWithin(HWND window, std::function<LRESULT()> fn, DWORD timeout, bool abortIfHung, bool foreign,
                      LRESULT* result) {
  std::shared_ptr<ThreadQueue> owner;
  {
    std::lock_guard<std::mutex> guard(Lock());
    Window* w = FindLocked(window);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return false;
    }
    // The shared pointer keeps the queue valid after the lock is released, even if the window or
    // its thread ends.
    owner = w->queue;
    if (owner->threadId != GetCurrentThreadId() && abortIfHung && HungLocked(*owner)) return false;
  }
  if (owner->threadId == GetCurrentThreadId() || timeout == INFINITE) {
    *result = RunOnOwner(window, std::move(fn), foreign);
    return true;
  }
  auto record = std::make_shared<SendRecord>();
  record->call = std::move(fn);
  record->foreign = foreign;
  auto self = CurrentQueue();
  {
    std::lock_guard<std::mutex> guard(Lock());
    // A closed queue would never serve the send, so it ends at once as a success with result 0,
    // unlike the missing window above, which gives false.
    if (!owner->alive) {
      *result = 0;
      return true;
    }
    owner->sends.push_back(record);
    // Raised under the same lock as the push, so no idle test can see the one without the other.
    ++S().sendsInFlight;
  }
  Changed();
  ULONGLONG deadline = PlatformClock::Ticks() + timeout;
  for (;;) {
    // The sender keeps serving its own queue; two threads sending to each other would otherwise
    // wait forever.
    ServeSends();
    ULONGLONG now = PlatformClock::Ticks();
    DWORD left = now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
    WaitForObjectsOrCondition(0, nullptr, FALSE, left, [&] {
      return record->done || !self->sends.empty() || (abortIfHung && HungLocked(*owner));
    });
    std::lock_guard<std::mutex> guard(Lock());
    // Tested before the deadline, so an answer that arrives at the last moment still counts as a
    // success.
    if (record->done) {
      *result = record->result;
      return true;
    }
    if (PlatformClock::Ticks() >= deadline || (abortIfHung && HungLocked(*owner))) {
      auto& sends = owner->sends;
      auto it = std::find(sends.begin(), sends.end(), record);
      // When it is not found, the owner has already started it. The record then lives on in
      // ServeSends, which also lowers the in-flight count when the handler ends.
      if (it != sends.end()) {  // not started: it never runs
        sends.erase(it);
        --S().sendsInFlight;
      }
      return false;
    }
  }
}

bool IsThreadHung(HWND window) {
  std::lock_guard<std::mutex> guard(Lock());
  Window* w = FindLocked(window);
  return w && HungLocked(*w->queue);
}

bool SendWithin(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD timeout, bool abortIfHung,
                LRESULT* result) {
  // The arguments are captured by value because the call may still be running after a timeout has
  // sent this caller on its way.
  return RunOnOwnerWithin(window, [=] { return CallProc(window, message, wParam, lParam); }, timeout, abortIfHung,
                          false, result);
}

// Runs fn on the thread that owns the window and waits for its result without a time limit. On
// that thread itself it is a direct call; otherwise a record goes into the owner's queue, and
// ServeSends there runs it.
LRESULT RunOnOwner(HWND window, std::function<LRESULT()> fn, bool foreign) {
  std::shared_ptr<ThreadQueue> owner;
  {
    std::lock_guard<std::mutex> guard(Lock());
    Window* w = FindLocked(window);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    owner = w->queue;
  }
  if (owner->threadId == GetCurrentThreadId()) {
    if (!foreign) return fn();
    // No queue is involved here; the record exists so that InSendMessageEx can report
    // ISMEX_FOREIGN while fn runs.
    SendRecord record;
    record.foreign = true;
    SendRecord* outer = t_send;
    t_send = &record;
    LRESULT result = fn();
    t_send = outer;
    return record.done ? record.result : result;
  }
  auto record = std::make_shared<SendRecord>();
  record->call = std::move(fn);
  record->foreign = foreign;
  auto self = CurrentQueue();
  {
    std::lock_guard<std::mutex> guard(Lock());
    if (!owner->alive) return 0;
    owner->sends.push_back(record);
    ++S().sendsInFlight;
  }
  Changed();
  for (;;) {
    ServeSends();
    // Wakes for the answer or for a send to this thread, which the next round serves before it
    // looks at the answer again.
    WaitForObjectsOrCondition(0, nullptr, FALSE, INFINITE, [&] { return record->done || !self->sends.empty(); });
    std::lock_guard<std::mutex> guard(Lock());
    if (record->done) return record->result;
  }
}

// The caller holds the lock and must call Changed once it has released it, or a sleeping owner
// would not notice the message. False means that the owner's queue is closed.
bool PostLocked(Window* w, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!w->queue->alive) return false;
  w->queue->posted.push_back(MSG{w->handle, message, wParam, lParam, GetTickCount(), S().cursor});
  return true;
}

// Giving a thread a hook also changes how it sleeps: WaitForInput then sets no timeout of its own
// and relies on the clock being moved. An empty hook brings back normal sleeping.
void SetIdleHook(IdleHook hook) {
  auto q = CurrentQueue();
  {
    std::lock_guard<std::mutex> guard(Lock());
    q->idle = std::move(hook);
  }
  Changed();
}

ULONGLONG EarliestTimer() {
  std::lock_guard<std::mutex> guard(Lock());
  return EarliestTimerLocked(nullptr);
}

bool IsIdle() {
  std::lock_guard<std::mutex> guard(Lock());
  return IsIdleLocked();
}

LRESULT DeliverForeignSend(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunOnOwner(window, [=] { return CallProc(window, message, wParam, lParam); }, true);
}

BOOL DeliverForeignPost(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  bool posted;
  {
    std::lock_guard<std::mutex> guard(Lock());
    Window* w = FindLocked(window);
    posted = w && PostLocked(w, message, wParam, lParam);
  }
  if (posted) Changed();
  return posted ? TRUE : FALSE;
}

DWORD WaitForQueue(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds, DWORD mask) {
  return WaitForInput(count, handles, waitAll, milliseconds, mask);
}

bool RetrieveMessage(MSG* message, HWND filter, UINT first, UINT last, bool remove) {
  auto q = CurrentQueue();
  std::lock_guard<std::mutex> guard(Lock());
  // Stamped even when nothing is found, so a thread that polls with PeekMessage does not count as
  // hung.
  q->lastTaken = PlatformClock::Ticks();
  if (!Retrieve(*q, message, filter, first, last, remove)) return false;
  // Kept for GetMessageTime, GetMessagePos and CurrentMessage; a peek that leaves the message in
  // the queue sets it as well.
  q->current = *message;
  return true;
}

UINT CurrentMessage() {
  auto q = CurrentQueue();
  std::lock_guard<std::mutex> guard(Lock());
  return q->current.message;
}

SendRecord* CurrentSend() { return t_send; }

}  // namespace user

using namespace user;

namespace {

ForeignWindows* Foreign() {
  std::lock_guard<std::mutex> guard(Lock());
  return S().foreign;
}

template <class Each>
void EachTopLevel(Each each) {
  // Works on a copy of the list, because the callback runs without the lock and may create or
  // destroy windows.
  std::vector<HWND> list = TopLevelWindows();
  for (HWND h : list) each(h);
}

}  // namespace

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (window == HWND_BROADCAST) {
    // One window after another, each waited for. A window destroyed by an earlier handler just
    // fails its own send, and the results are dropped.
    EachTopLevel([&](HWND h) { SendMessage(h, message, wParam, lParam); });
    if (ForeignWindows* foreign = Foreign()) foreign->Broadcast(message, wParam, lParam, false);
    return 0;
  }
  bool own;
  {
    std::lock_guard<std::mutex> guard(Lock());
    own = FindLocked(window) != nullptr;
  }
  // Our own windows are looked up first; only an unknown handle is offered to the foreign side,
  // and the last error is set when that does not know it either.
  if (!own) {
    ForeignWindows* foreign = Foreign();
    if (foreign && foreign->IsForeign(window)) return foreign->Send(window, message, wParam, lParam);
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return RunOnOwner(window, [=] { return CallProc(window, message, wParam, lParam); });
}

// Waits only for a window of the calling thread, where the handler runs at once and its result is
// dropped. For others the message is posted, so the caller never blocks.
BOOL SendNotifyMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  bool own;
  {
    std::lock_guard<std::mutex> guard(Lock());
    Window* w = FindLocked(window);
    own = w && w->threadId == GetCurrentThreadId();
  }
  if (own) {
    SendMessage(window, message, wParam, lParam);
    return TRUE;
  }
  return PostMessage(window, message, wParam, lParam);
}

BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!window) return PostThreadMessage(GetCurrentThreadId(), message, wParam, lParam);
  if (window == HWND_BROADCAST) {
    {
      std::lock_guard<std::mutex> guard(Lock());
      // All the posts are made under one lock and announced by a single Changed afterwards.
      for (Window* w : S().topLevel) PostLocked(w, message, wParam, lParam);
    }
    Changed();
    if (ForeignWindows* foreign = Foreign()) foreign->Broadcast(message, wParam, lParam, true);
    return TRUE;
  }
  // Kept apart because an own window whose queue is closed must return FALSE without being offered
  // to the foreign side.
  bool posted = false, found = false;
  {
    std::lock_guard<std::mutex> guard(Lock());
    if (Window* w = FindLocked(window)) {
      found = true;
      posted = PostLocked(w, message, wParam, lParam);
    }
  }
  if (!found) {
    ForeignWindows* foreign = Foreign();
    if (foreign && foreign->IsForeign(window)) return foreign->Post(window, message, wParam, lParam);
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (posted) Changed();
  return posted ? TRUE : FALSE;
}

BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
  // The result is dropped; the call is made so that the thread's own queue exists for the lookup
  // below.
  if (threadId == GetCurrentThreadId()) CurrentQueue();
  {
    std::lock_guard<std::mutex> guard(Lock());
    auto it = S().queues.find(threadId);
    if (it == S().queues.end() || !it->second->alive) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    it->second->posted.push_back(MSG{nullptr, message, wParam, lParam, GetTickCount(), S().cursor});
  }
  Changed();
  return TRUE;
}

void PostQuitMessage(int exitCode) {
  auto q = CurrentQueue();
  {
    std::lock_guard<std::mutex> guard(Lock());
    q->quit = true;
    q->quitCode = exitCode;
    // A full quit overrides a pending one-loop quit, so the outer loops end too.
    q->quitForOneLoop = false;
  }
  Changed();
}

namespace user {

// Ends just the loop that takes it: Retrieve notes the kind of quit in tookOneLoopQuit, and
// PassQuitOn then swallows it instead of posting it again.
void PostQuitForOneLoop(int exitCode) {
  auto q = CurrentQueue();
  {
    std::lock_guard<std::mutex> guard(Lock());
    if (!q->quit) q->quitForOneLoop = true;  // never narrows a quit already pending
    q->quit = true;
    q->quitCode = exitCode;
  }
  Changed();
}

// For a nested loop that has just taken WM_QUIT. An ordinary quit is posted again so that the loop
// outside sees it. It must be called before another message is removed, since that clears the flag
// it reads.
void PassQuitOn(int exitCode) {
  auto q = CurrentQueue();
  {
    std::lock_guard<std::mutex> guard(Lock());
    if (q->tookOneLoopQuit) {
      q->tookOneLoopQuit = false;
      return;
    }
  }
  PostQuitMessage(exitCode);
}

}  // namespace user

BOOL GetMessage(LPMSG message, HWND window, UINT first, UINT last) {
  MSG scratch;
  if (!message) message = &scratch;
  for (;;) {
    // Sends go first, so they run ahead of anything posted.
    ServeSends();
    if (RetrieveMessage(message, window, first, last, true)) return message->message != WM_QUIT;
    WaitForInput(0, nullptr, FALSE, INFINITE, QS_ALLINPUT);
  }
}

BOOL PeekMessage(LPMSG message, HWND window, UINT first, UINT last, UINT remove) {
  MSG scratch;
  if (!message) message = &scratch;
  ServeSends();
  return RetrieveMessage(message, window, first, last, (remove & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL WaitMessage() {
  WaitForInput(0, nullptr, FALSE, INFINITE, QS_ALLINPUT);
  return TRUE;
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds, DWORD mask) {
  return WaitForInput(count, handles, waitAll, milliseconds, mask);
}

DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD milliseconds, DWORD mask, DWORD flags) {
  return WaitForInput(count, handles, (flags & MWMO_WAITALL) ? TRUE : FALSE, milliseconds, mask);
}

LRESULT DispatchMessage(const MSG* message) {
  if (!message) return 0;
  // A timer with a procedure bypasses the window procedure, which also lets timers without a
  // window work.
  if (message->message == WM_TIMER && message->lParam) {
    reinterpret_cast<TIMERPROC>(message->lParam)(message->hwnd, WM_TIMER, message->wParam, GetTickCount());
    return 0;
  }
  if (!message->hwnd) return 0;
  return CallProc(message->hwnd, message->message, message->wParam, message->lParam);
}

BOOL TranslateMessage(const MSG* message) {
  if (!message || message->message != WM_KEYDOWN) return FALSE;
  WPARAM vk = message->wParam;
  WCHAR ch = 0;
  bool shift = GetKeyState(VK_SHIFT) < 0;
  // Key 'A' is 0x41; without shift, adding 32 gives 0x61, 'a'. A digit with shift held matches no
  // case, so it makes no character and the result is FALSE.
  if (vk >= 'A' && vk <= 'Z') ch = static_cast<WCHAR>(shift ? vk : vk + 32);
  else if (vk >= '0' && vk <= '9' && !shift) ch = static_cast<WCHAR>(vk);
  else if (vk == VK_SPACE) ch = u' ';
  else if (vk == VK_RETURN) ch = u'\r';
  else if (vk == VK_BACK) ch = 8;
  else if (vk == VK_TAB) ch = u'\t';
  else if (vk == VK_ESCAPE) ch = 27;
  if (!ch) return FALSE;
  auto q = CurrentQueue();
  {
    std::lock_guard<std::mutex> guard(Lock());
    MSG c = *message;
    c.message = WM_CHAR;
    c.wParam = ch;
    // Goes to the front so that the character arrives before keys already queued behind this one;
    // at the back, fast typing would separate characters from their keys.
    q->posted.push_front(c);
  }
  Changed();
  return TRUE;
}

DWORD GetMessageTime() {
  auto q = CurrentQueue();
  std::lock_guard<std::mutex> guard(Lock());
  return q->current.time;
}

DWORD GetMessagePos() {
  auto q = CurrentQueue();
  std::lock_guard<std::mutex> guard(Lock());
  // The x goes in the low word and y in the high one: (300, 20) becomes 0x0014012C.
  return static_cast<DWORD>(MAKELONG(q->current.pt.x, q->current.pt.y));
}

BOOL InSendMessage() { return CurrentSend() ? TRUE : FALSE; }

DWORD InSendMessageEx(LPVOID) {
  SendRecord* send = CurrentSend();
  if (!send) return ISMEX_NOSEND;
  DWORD flags = ISMEX_SEND;
  if (send->done) flags |= ISMEX_REPLIED;
  if (send->foreign) flags |= ISMEX_FOREIGN;
  return flags;
}

// Frees a waiting sender while the handler goes on; the handler's own return value is then
// ignored. A second reply to the same send returns FALSE.
BOOL ReplyMessage(LRESULT result) {
  SendRecord* send = CurrentSend();
  if (!send) return FALSE;
  {
    std::lock_guard<std::mutex> guard(Lock());
    if (send->done) return FALSE;
    send->result = result;
    send->done = true;
    --S().sendsInFlight;
  }
  Changed();
  return TRUE;
}

UINT RegisterWindowMessage(LPCWSTR name) {
  if (!name || !*name) return 0;
  std::u16string key(name);
  // The foreign side is asked first, so that both sides use the same number for a name; the local
  // table serves when there is none or it returns 0.
  if (ForeignWindows* foreign = Foreign())
    if (UINT number = foreign->RegisterMessage(key)) return number;
  static std::mutex lock;
  static auto* names = new std::map<std::u16string, UINT>;
  std::lock_guard<std::mutex> guard(lock);
  // A scan instead of a map lookup, because names match without regard to ASCII case while the
  // map's keys do not: "Ping" and "PING" share a number.
  for (auto& [n, number] : *names)
    if (n.size() == key.size() && std::equal(n.begin(), n.end(), key.begin(), [](char16_t a, char16_t b) {
          auto fold = [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; };
          return fold(a) == fold(b);
        }))
      return number;
  // Names are never removed, so the size gives the next free number: 0xC000 for the first, 0xC002
  // for the third.
  UINT number = 0xC000 + static_cast<UINT>(names->size());
  (*names)[key] = number;
  return number;
}

DWORD GetQueueStatus(UINT flags) {
  auto q = CurrentQueue();
  std::lock_guard<std::mutex> guard(Lock());
  DWORD status = 0;
  if (!q->posted.empty()) status |= QS_POSTMESSAGE;
  if (!q->sends.empty()) status |= QS_SENDMESSAGE;
  if (TimerDue(*q, PlatformClock::Ticks(), nullptr)) status |= QS_TIMER;
  // The same bits fill both words: a posted message alone, with QS_POSTMESSAGE asked for, gives
  // 0x00080008.
  return (status & flags) << 16 | (status & flags);
}

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  if (elapse < 10) elapse = 10;
  std::shared_ptr<ThreadQueue> q;
  if (!window) q = CurrentQueue();
  {
    std::lock_guard<std::mutex> guard(Lock());
    if (window) {
      Window* w = FindLocked(window);
      if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
      }
      // Without a window, an id is kept only if it names an existing timer of this thread, which
      // is then restarted. Otherwise the caller's id is replaced by a new one, and the return
      // value is the one to pass to KillTimer.
      q = w->queue;
    } else if (id == 0 || std::none_of(q->timers.begin(), q->timers.end(),
                                       [&](const Timer& t) { return !t.window && t.id == id; })) {
      static UINT_PTR next = 0x7FFE0000;
      id = ++next;
    }
    ULONGLONG due = PlatformClock::Ticks() + elapse;
    // The same window and id mean the same timer: its interval and procedure are replaced and its
    // countdown starts over.
    auto it = std::find_if(q->timers.begin(), q->timers.end(),
                           [&](const Timer& t) { return t.window == window && t.id == id; });
    if (it != q->timers.end()) {
      it->interval = elapse;
      it->due = due;
      it->proc = proc;
    } else {
      q->timers.push_back(Timer{window, id, elapse, due, proc});
    }
  }
  Changed();
  // A window's timer may have id 0, but returning 0 would look like failure.
  return window && id == 0 ? 1 : id;
}

// WM_TIMER is made only at retrieval, so no message of a removed timer is left waiting in the
// queue.
BOOL KillTimer(HWND window, UINT_PTR id) {
  std::shared_ptr<ThreadQueue> q;
  if (!window) q = CurrentQueue();
  bool removed = false;
  {
    std::lock_guard<std::mutex> guard(Lock());
    if (window) {
      Window* w = FindLocked(window);
      if (!w) return FALSE;
      q = w->queue;
    }
    auto before = q->timers.size();
    q->timers.erase(std::remove_if(q->timers.begin(), q->timers.end(),
                                   [&](const Timer& t) { return t.window == window && t.id == id; }),
                    q->timers.end());
    removed = q->timers.size() != before;
  }
  if (removed) Changed();
  return removed ? TRUE : FALSE;
}
