/*
 * Exercises messages within and between threads: sends, posts, timers, modal loops, quitting,
 * broadcasts and subclassing. A single test runs a table of named cases, each of which creates
 * windows, starts a worker where it needs one, and checks return values or what the recording
 * window procedure logged. Between cases the remaining top-level windows are destroyed, the queue
 * is pumped and the log cleared, but entries in Handlers() stay, so a case that adds one also
 * erases it. Each worker is joined before its case returns, because most of them use the case's
 * locals by reference.
 */
#include <thread>

#include "Threads.h"
#include "WindowTestSupport.h"

using namespace testwin;

namespace {

const UINT kAsk = WM_USER + 1;

// CreateThread accepts only a plain function and one pointer, so the body is moved to the heap and
// the new thread takes ownership, freeing it when the body is done. The caller has to join the
// thread and close the handle.
HANDLE StartThread(std::function<void()> body) {
  auto* fn = new std::function<void()>(std::move(body));
  return CreateThread(
      nullptr, 0,
      [](LPVOID p) -> DWORD {
        std::unique_ptr<std::function<void()>> f(static_cast<std::function<void()>*>(p));
        (*f)();
        return 0;
      },
      fn, 0, nullptr);
}

class MessagesTest : public WindowTest {};

TEST_F(MessagesTest, Cases) {
  struct Case {
    const char* name;
    std::function<void()> run;
  };
  // Replies with twice wParam, so an expected answer such as 42 for 21 can only come from the
  // handler, while 0 means that nobody answered.
  Handlers()[kAsk] = [](HWND, WPARAM w, LPARAM) -> LRESULT { return static_cast<LRESULT>(w * 2); };
  Case cases[] = {
      {"a send from another thread is answered inside a nested modal loop",
       [] {
         HWND w = Top(u"target", RECT{0, 0, 50, 50});
         HWND dialog = Top(u"dialog", RECT{10, 10, 40, 40});
         LRESULT answer = 0;
         HANDLE worker = StartThread([&] {
           // Blocks until the UI thread answers from inside RunModalLoop. Only then is the close
           // posted, so the loop cannot end before the send has been served.
           answer = SendMessage(w, kAsk, 21, 0);
           PostMessage(dialog, WM_CLOSE, 0, 0);
         });
         // True means that the loop ended because its window went away; a quit gives false.
         EXPECT_TRUE(user::RunModalLoop(dialog));
         WaitForSingleObject(worker, INFINITE);
         CloseHandle(worker);
         EXPECT_EQ(answer, 42);
         EXPECT_FALSE(IsWindow(dialog));
       }},
      {"a send is answered while MsgWaitForMultipleObjects joins the sender",
       [] {
         HWND w = Top(u"target", RECT{0, 0, 50, 50});
         LRESULT answer = 0;
         HANDLE worker = StartThread([&] { answer = SendMessage(w, kAsk, 5, 0); });
         // With one handle, WAIT_OBJECT_0 + 1 means that input is waiting and WAIT_OBJECT_0 that
         // the worker has ended. Pumping in between lets the send be answered; a plain wait would
         // leave both threads waiting for each other.
         DWORD r;
         while ((r = MsgWaitForMultipleObjects(1, &worker, FALSE, INFINITE, QS_ALLINPUT)) == WAIT_OBJECT_0 + 1) Pump();
         EXPECT_EQ(r, WAIT_OBJECT_0);
         CloseHandle(worker);
         EXPECT_EQ(answer, 10);
       }},
      {"two threads sending to each other at once both get their answers",
       [] {
         HWND mine = Top(u"mine", RECT{0, 0, 10, 10});
         HWND theirs = nullptr;
         // Manual-reset events, so they stay signalled even when the other side waits only later.
         HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, nullptr);
         HANDLE answered = CreateEvent(nullptr, TRUE, FALSE, nullptr);
         LRESULT theirAnswer = 0;
         HANDLE worker = StartThread([&] {
           theirs = Top(u"theirs", RECT{0, 0, 10, 10}, 0);
           // Signalled after the handle is stored, so the UI thread reads theirs only once it is
           // valid.
           SetEvent(ready);
           theirAnswer = SendMessage(mine, kAsk, 7, 0);  // while the UI thread sends to this thread
           SetEvent(answered);
           MSG m;
           while (GetMessage(&m, nullptr, 0, 0)) DispatchMessage(&m);
           DestroyWindow(theirs);
         });
         WaitForSingleObject(ready, INFINITE);
         // Each thread may be blocked in its own send when the other's arrives, so a waiting
         // sender must go on serving incoming sends. Here 8 gives 16, and on the other side 7
         // gives 14.
         EXPECT_EQ(SendMessage(theirs, kAsk, 8, 0), 16);
         while (MsgWaitForMultipleObjects(1, &answered, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) Pump();
         EXPECT_EQ(theirAnswer, 14);
         // Posted to the worker's window because PostQuitMessage would only end the calling
         // thread's loop. The worker then destroys its window itself, as only the creating thread
         // may.
         PostMessage(theirs, WM_QUIT, 0, 0);
         WaitForSingleObject(worker, INFINITE);
         CloseHandle(worker);
         CloseHandle(ready);
         CloseHandle(answered);
       }},
      {"a send to a dead window or an ended thread's window gives 0 at once",
       [] {
         HWND w = Top(u"gone", RECT{0, 0, 10, 10});
         DestroyWindow(w);
         EXPECT_EQ(SendMessage(w, kAsk, 1, 0), 0);
         EXPECT_FALSE(PostMessage(w, kAsk, 1, 0));
         HWND orphan = nullptr;
         // The thread ends without destroying its window, which must then go with it.
         HANDLE worker = StartThread([&] { orphan = Top(u"orphan", RECT{0, 0, 10, 10}, 0); });
         WaitForSingleObject(worker, INFINITE);
         CloseHandle(worker);
         // Without this, a window that was never created would pass the checks below just as well.
         ASSERT_NE(orphan, nullptr);
         EXPECT_FALSE(IsWindow(orphan));
         EXPECT_EQ(SendMessage(orphan, kAsk, 1, 0), 0);
       }},
      {"timers, invalidation and the cursor set by a worker act while the UI thread joins it",
       [] {
         HWND w = Top(u"busy", RECT{0, 0, 50, 50});
         // Empties the queue of what the creation left there, so the peeks below see only what the
         // worker caused.
         Pump();
         HCURSOR wait = LoadCursor(nullptr, IDC_WAIT);
         HANDLE worker = StartThread([&] {
           EXPECT_EQ(SetTimer(w, 3, 100, nullptr), 3u);
           InvalidateRect(w, nullptr, TRUE);
           SetCursor(wait);
         });
         EXPECT_EQ(WaitForSingleObject(worker, INFINITE), WAIT_OBJECT_0);  // a plain wait, serving nothing
         CloseHandle(worker);
         EXPECT_EQ(user::CurrentCursor(), wait);
         MSG m;
         ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
         EXPECT_EQ(m.message, static_cast<UINT>(WM_PAINT));
         // Removing WM_PAINT from the queue does not settle it: it comes back until the window has
         // been validated, so it is dispatched before the queue is expected to be empty.
         DispatchMessage(&m);
         EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
         // The clock moves only when told to, so the timer set for 100 ms is due exactly now.
         PlatformClock::Advance(100);
         ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
         EXPECT_EQ(m.message, static_cast<UINT>(WM_TIMER));
         EXPECT_EQ(m.wParam, 3u);
         EXPECT_TRUE(KillTimer(w, 3));
         SetCursor(nullptr);
       }},
      {"a slow timer does not pile up",
       [] {
         HWND w = Top(u"slow", RECT{0, 0, 50, 50});
         Pump();
         SetTimer(w, 1, 100, nullptr);
         // Ten periods pass without pumping, but one WM_TIMER is all that may come of them.
         PlatformClock::Advance(1000);
         Pump();
         EXPECT_EQ(Of(w, WM_TIMER).size(), 1u);
         // The next period counts from the late delivery at 1000: nothing at 1099, the second tick
         // at 1100.
         PlatformClock::Advance(99);
         Pump();
         EXPECT_EQ(Of(w, WM_TIMER).size(), 1u);
         PlatformClock::Advance(1);
         Pump();
         EXPECT_EQ(Of(w, WM_TIMER).size(), 2u);
         DestroyWindow(w);
         EXPECT_FALSE(KillTimer(w, 1));  // harmless on a dead window
       }},
      {"WM_QUIT ends nested loops and reaches the outer GetMessage",
       [] {
         HWND outer = Top(u"outer", RECT{0, 0, 50, 50});
         HWND inner = Top(u"inner", RECT{0, 0, 30, 30});
         // Both start as true, so the false expected below has to come from the loops.
         bool innerEnded = true, outerEnded = true;
         Handlers()[WM_USER + 2] = [&](HWND, WPARAM, LPARAM) -> LRESULT {
           // The quit is already pending when the inner loop starts. Each loop that takes it must
           // pass it on, or the outer loop and the final GetMessage would wait for ever.
           PostQuitMessage(7);
           innerEnded = user::RunModalLoop(inner);
           return 0;
         };
         PostMessage(outer, WM_USER + 2, 0, 0);
         outerEnded = user::RunModalLoop(outer);
         EXPECT_FALSE(innerEnded);
         EXPECT_FALSE(outerEnded);
         MSG m;
         EXPECT_FALSE(GetMessage(&m, nullptr, 0, 0));
         EXPECT_EQ(m.wParam, 7u);
         // The handler refers to locals of this case and must be gone before they are.
         Handlers().erase(WM_USER + 2);
       }},
      {"WM_QUIT posted to a window ends GetMessage",
       [] {
         HWND w = Top(u"quit", RECT{0, 0, 10, 10});
         Pump();
         PostMessage(w, WM_QUIT, 3, 0);
         MSG m;
         EXPECT_FALSE(GetMessage(&m, nullptr, 0, 0));
         EXPECT_EQ(m.wParam, 3u);
         // Unlike a quit from PostQuitMessage, this one keeps the window it was posted to.
         EXPECT_EQ(m.hwnd, w);
       }},
      {"a window destroyed under its loop ends it",
       [] {
         HWND dialog = Top(u"dialog", RECT{0, 0, 50, 50});
         SetTimer(dialog, 9, 50, nullptr);
         Handlers()[WM_TIMER] = [](HWND h, WPARAM, LPARAM) -> LRESULT {
           DestroyWindow(h);
           return 0;
         };
         // Advances the clock from another thread, since this one is busy in the modal loop.
         HANDLE ticker = StartThread([] { PlatformClock::Advance(50); });
         EXPECT_TRUE(user::RunModalLoop(dialog));
         WaitForSingleObject(ticker, INFINITE);
         CloseHandle(ticker);
         EXPECT_FALSE(IsWindow(dialog));
         Handlers().erase(WM_TIMER);
       }},
      {"broadcasts reach hidden, owned and modal top-level windows but no child",
       [] {
         UINT note = RegisterWindowMessage(u"Tarvel.Download.Test");
         // Registered names are compared without regard to case, so both spellings give the same
         // number.
         EXPECT_EQ(note, RegisterWindowMessage(u"tarvel.download.test"));
         HWND main = Top(u"main", RECT{0, 0, 100, 100});
         HWND hidden = Top(u"hidden", RECT{0, 0, 10, 10}, 0);
         HWND owned = Top(u"owned", RECT{0, 0, 10, 10}, WS_POPUP | WS_VISIBLE, main);
         HWND child = Child(main, RECT{0, 0, 10, 10});
         HWND modal = Top(u"modal", RECT{0, 0, 20, 20}, WS_POPUP | WS_VISIBLE, main);
         SendMessage(HWND_BROADCAST, note, 1, 0);
         // The send is delivered at once, but the post waits for the modal loop. The close is
         // queued behind it, so each window has received the post before the loop ends.
         PostMessage(HWND_BROADCAST, note, 2, 0);
         PostMessage(modal, WM_CLOSE, 0, 0);
         user::RunModalLoop(modal);
         // One send and one post make two. The modal window is gone by now, but its log entries
         // remain.
         for (HWND h : {main, hidden, owned, modal}) EXPECT_EQ(Of(h, note).size(), 2u) << h;
         EXPECT_TRUE(Of(child, note).empty());
       }},
      {"a subclass sees messages first and passes them on",
       [] {
         HWND w = Top(u"sub", RECT{0, 0, 10, 10});
         // Static because a window procedure cannot capture anything.
         static WNDPROC previous;
         static int seen;
         seen = 0;
         previous = reinterpret_cast<WNDPROC>(GetWindowLong(w, GWL_WNDPROC));
         WNDPROC sub = [](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
           if (m == kAsk) ++seen;
           return CallWindowProc(previous, h, m, wp, lp) + (m == kAsk ? 1 : 0);
         };
         EXPECT_EQ(SetWindowLong(w, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(sub)),
                   reinterpret_cast<LONG_PTR>(&RecordingProc));
         // The old procedure gives 4 * 2 = 8 and the subclass adds 1, so 9 shows that the call
         // went through both.
         EXPECT_EQ(SendMessage(w, kAsk, 4, 0), 9);
         EXPECT_EQ(seen, 1);
       }},
      {"posts from one sender arrive in order",
       [] {
         HWND w = Top(u"fifo", RECT{0, 0, 10, 10});
         Pump();
         Log().clear();
         HANDLE worker = StartThread([&] {
           for (WPARAM i = 0; i < 50; ++i) PostMessage(w, WM_USER + 3, i, 0);
         });
         // A plain wait is enough here, as posting does not wait for the receiver.
         WaitForSingleObject(worker, INFINITE);
         CloseHandle(worker);
         Pump();
         auto got = Of(w, WM_USER + 3);
         ASSERT_EQ(got.size(), 50u);
         for (WPARAM i = 0; i < 50; ++i) EXPECT_EQ(got[i].wParam, i);
       }},
  };
  for (const Case& c : cases) {
    // Adds the case's name to failures reported while it runs.
    SCOPED_TRACE(c.name);
    c.run();
    for (HWND h : user::TopLevelWindows()) DestroyWindow(h);
    Pump();
    Log().clear();
  }
}

}  // namespace
