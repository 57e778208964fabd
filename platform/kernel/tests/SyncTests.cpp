/*
 * Exercises waits on events, mutexes and threads, along with critical sections and interlocked
 * operations, mostly by blocking one thread and signalling from another. The earlier tests give
 * their waiters time with sleeps and timeouts. The later ones poll GetWaitCounters, whose waiting
 * count tells when a wait is in progress and whose wakes count tells whether a blocked wait was
 * disturbed. The counts cover the process, so a test that compares them with exact numbers relies
 * on no other wait being in progress.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <functional>
#include <future>
#include <thread>
#include <vector>

TEST(Sync, AutoResetEventReleasesOneWaiterManualResetAll) {
  for (BOOL manual : {FALSE, TRUE}) {
    HANDLE event = CreateEvent(nullptr, manual, FALSE, nullptr);
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
      waiters.emplace_back([&] {
        if (WaitForSingleObject(event, 300) == WAIT_OBJECT_0) ++woken;
      });
    // Gives the three waiters time to block, so that SetEvent has to choose among waits already in
    // progress.
    Sleep(50);
    SetEvent(event);
    for (auto& t : waiters) t.join();
    // With auto-reset the two losers run into their 300 ms limit, which is why the joins above
    // return at all.
    EXPECT_EQ(woken.load(), manual ? 3 : 1) << "manual " << manual;
    // The auto-reset event was used up by the one waiter it released; the manual one stays set
    // until ResetEvent.
    EXPECT_EQ(WaitForSingleObject(event, 0), manual ? WAIT_OBJECT_0 : WAIT_TIMEOUT);
    ResetEvent(event);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    CloseHandle(event);
  }
}

TEST(Sync, PulseReleasesOnlyTheWaitsThatCanEndThen) {
  for (BOOL manual : {TRUE, FALSE}) {
    HANDLE event = CreateEvent(nullptr, manual, FALSE, nullptr);
    HANDLE never = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    std::atomic<int> started{0}, released{0};
    DWORD all = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i)
      threads.emplace_back([&] {
        ++started;
        if (WaitForSingleObject(event, 400) == WAIT_OBJECT_0) ++released;
      });
    // This wait names the pulsed event too but can never be complete. If it swallowed the
    // auto-reset pulse, released would be 0 instead of 1.
    threads.emplace_back([&] {
      HANDLE both[] = {event, never};
      ++started;
      all = WaitForMultipleObjects(2, both, TRUE, 400);  // cannot end: the other object stays reset
    });
    while (started < 3) Sleep(1);
    // Each thread raises started just before its wait, so the count alone does not prove that it
    // is blocked. A pulse leaves no state behind, and a wait that began after it would miss it and
    // time out.
    Sleep(100);  // the waits have begun
    PulseEvent(event);
    for (auto& t : threads) t.join();
    EXPECT_EQ(released.load(), manual ? 2 : 1) << "manual " << manual;
    EXPECT_EQ(all, WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT) << "a pulse is left over, manual " << manual;
    CloseHandle(never);
    CloseHandle(event);
  }
}

TEST(Sync, WaitForMultipleObjectsAnyAndAll) {
  HANDLE a = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  HANDLE b = CreateEvent(nullptr, FALSE, TRUE, nullptr);
  HANDLE both[] = {a, b};
  // Only b is set, and its index is added to the result: WAIT_OBJECT_0 + 1. Ending the wait also
  // resets b, because it is an auto-reset event.
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 10), WAIT_TIMEOUT);  // b reset itself
  SetEvent(b);
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 10), WAIT_TIMEOUT);  // a is not set: b keeps its state
  SetEvent(a);
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0);  // a manual, b taken by the wait-all
  // One null handle fails the whole call, even though a is set and would satisfy a wait for any.
  HANDLE bad[] = {a, nullptr};
  EXPECT_EQ(WaitForMultipleObjects(2, bad, FALSE, 0), WAIT_FAILED);
  CloseHandle(a);
  CloseHandle(b);
}

TEST(Sync, MutexOwnershipRecursionAndAbandonment) {
  // Created already owned, so the creation and the wait below make two levels of ownership. The
  // first two releases by this thread succeed and the third fails.
  HANDLE mutex = CreateMutex(nullptr, TRUE, nullptr);
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);  // again, by its owner
  DWORD otherResult = 0;
  BOOL otherRelease = TRUE;
  // Ownership belongs to the thread and not to the handle, so another thread using the same handle
  // can neither take the mutex nor release it.
  std::thread([&] {
    otherResult = WaitForSingleObject(mutex, 0);
    otherRelease = ReleaseMutex(mutex);
  }).join();
  EXPECT_EQ(otherResult, WAIT_TIMEOUT);
  EXPECT_FALSE(otherRelease);
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_FALSE(ReleaseMutex(mutex));

  std::thread([&] { EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0); }).join();  // ends owning it
  // WAIT_ABANDONED still hands over the mutex: this thread now owns it and has to release it as
  // after an ordinary wait.
  EXPECT_EQ(WaitForSingleObject(mutex, 100), WAIT_ABANDONED);
  EXPECT_TRUE(ReleaseMutex(mutex));
  CloseHandle(mutex);
}

TEST(Sync, NamedEventsAreSharedInTheProcess) {
  HANDLE first = CreateEvent(nullptr, TRUE, FALSE, u"Thread1");
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
  HANDLE second = CreateEvent(nullptr, TRUE, FALSE, u"Thread1");
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
  // Both handles refer to one event, so a set through the second is seen through the first.
  SetEvent(second);
  EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_OBJECT_0);
  CloseHandle(first);
  CloseHandle(second);
  // The name lasts only while a handle to it is open. After both closes it makes a new event,
  // which starts reset although the old one was left set.
  HANDLE fresh = CreateEvent(nullptr, TRUE, FALSE, u"Thread1");
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
  EXPECT_EQ(WaitForSingleObject(fresh, 0), WAIT_TIMEOUT);
  CloseHandle(fresh);
}

TEST(Sync, NameTakenByAnotherKindWhileItsLastHandleCloses) {
  // A mutex asked for under an event's name fails; the event's last reference may go inside that call.
  std::atomic<bool> stop{false};
  std::thread owner([&] {
    while (!stop) CloseHandle(CreateEvent(nullptr, TRUE, FALSE, u"Shared name"));
  });
  int refused = 0;
  // The many rounds let CreateMutex meet the name both while the event is open and while it is
  // closing. Either outcome is accepted in a round, but a refusal must report
  // ERROR_INVALID_HANDLE.
  for (int i = 0; i < 40000; ++i) {
    HANDLE mutex = CreateMutex(nullptr, FALSE, u"Shared name");
    if (!mutex) {
      ++refused;
      EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    } else {
      CloseHandle(mutex);
    }
  }
  stop = true;
  owner.join();
  // Without a single refusal the two threads never collided, and the test would have shown
  // nothing.
  EXPECT_GT(refused, 0);
}

TEST(Sync, CriticalSectionIsRecursiveAndExcludesOtherThreads) {
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  EnterCriticalSection(&section);
  // The try succeeds because this thread is already inside; it adds a second level, hence the two
  // leaves below.
  EXPECT_TRUE(TryEnterCriticalSection(&section));
  BOOL other = TRUE;
  std::thread([&] { other = TryEnterCriticalSection(&section); }).join();
  EXPECT_FALSE(other);
  LeaveCriticalSection(&section);
  LeaveCriticalSection(&section);
  std::thread([&] {
    other = TryEnterCriticalSection(&section);
    // The section has to be left by the thread that entered it, so this thread leaves before it
    // ends.
    if (other) LeaveCriticalSection(&section);
  }).join();
  EXPECT_TRUE(other);
  DeleteCriticalSection(&section);

  LONG counter = 0;
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&] {
      // Four threads of 10000 increments must give exactly 40000; a plain ++ could lose some of
      // them when threads overlap.
      for (int k = 0; k < 10000; ++k) InterlockedIncrement(&counter);
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 40000);
  // Both calls return the previous value. The counter equals the comparand 40000, so 5 is stored,
  // and the exchange then returns that 5 and leaves 7.
  EXPECT_EQ(InterlockedCompareExchange(&counter, 5, 40000), 40000);
  EXPECT_EQ(InterlockedExchange(&counter, 7), 5);
}

namespace {
DWORD WINAPI ReturnParameter(LPVOID parameter) {
  // Keeps the thread running for a moment after it is resumed, so that a wait on its handle has
  // something to wait for.
  Sleep(20);
  return static_cast<DWORD>(reinterpret_cast<uintptr_t>(parameter));
}
DWORD WINAPI Exits(LPVOID) {
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);  // seen through the thread's handle too
  ExitThread(9);
}
}  // namespace

TEST(Threads, HandleIsWaitableAndKeepsTheExitCode) {
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0, ReturnParameter, reinterpret_cast<LPVOID>(uintptr_t(77)),
                               CREATE_SUSPENDED, &id);
  ASSERT_NE(thread, nullptr);
  EXPECT_NE(id, 0u);
  EXPECT_NE(id, GetCurrentThreadId());
  EXPECT_EQ(GetThreadId(thread), id);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, DWORD(STILL_ACTIVE));
  EXPECT_EQ(WaitForSingleObject(thread, 100), WAIT_TIMEOUT);  // suspended
  // ResumeThread returns the suspend count from before the call: 1, from CREATE_SUSPENDED. It
  // falls to 0 and the thread runs.
  EXPECT_EQ(ResumeThread(thread), 1u);
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 77u);
  CloseHandle(thread);

  thread = CreateThread(nullptr, 0, Exits, nullptr, 0, nullptr);
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 9u);
  // The thread has ended, but the open handle still gives access to its priority as well as its
  // exit code.
  EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_BELOW_NORMAL);
  CloseHandle(thread);
}

namespace {
// Thread-local state whose destructor holds the ending thread until the test lets it go.
struct HeldAtThreadEnd {
  std::promise<void>* reached = nullptr;
  std::shared_future<void> release;
  ~HeldAtThreadEnd() {
    // Reached is null unless HoldsItsEnd has filled it in, so a thread that merely has this object
    // does not block at its end.
    if (!reached) return;
    reached->set_value();
    release.wait();
  }
};
thread_local HeldAtThreadEnd t_held;
struct HoldParameters {
  std::promise<void>* reached;
  std::shared_future<void> release;
};
// Using t_held creates this thread's own copy, whose destructor runs after the routine has
// returned 5. That opens the gap between the return and the real end of the thread.
DWORD WINAPI HoldsItsEnd(LPVOID parameter) {
  auto* hold = static_cast<HoldParameters*>(parameter);
  t_held.reached = hold->reached;
  t_held.release = hold->release;
  return 5;
}
}  // namespace

// A waiter on the handle may end the process at once: nothing of the thread may still run then.
TEST(Threads, HandleIsSignalledOnlyOnceTheThreadLocalStateIsGone) {
  std::promise<void> reached, release;
  HoldParameters hold{&reached, release.get_future().share()};
  HANDLE thread = CreateThread(nullptr, 0, HoldsItsEnd, &hold, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  reached.get_future().wait();  // the routine returned; its thread-local state is being destroyed
  // The routine has already returned its 5, yet the handle must stay unsignalled and the exit code
  // must stay STILL_ACTIVE until the destructor is let go.
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_TIMEOUT);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, DWORD(STILL_ACTIVE));
  release.set_value();
  // The thread uses the promise objects on this stack frame, so the test may not return before the
  // thread has ended.
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 5u);
  CloseHandle(thread);
}

TEST(Sync, ClosedHandlesAreRefused) {
  HANDLE event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  EXPECT_TRUE(CloseHandle(event));
  EXPECT_FALSE(CloseHandle(event));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(SetEvent(event));
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_FAILED);
  // The address of an ordinary variable was never a handle; CloseHandle must report failure for
  // it.
  int notAnObject = 0;
  EXPECT_FALSE(CloseHandle(&notAnObject));
}

namespace {

// Waits on the real clock until that many waits of the process are in progress.
void AwaitWaits(int waits) {
  while (GetWaitCounters().waiting < waits) std::this_thread::yield();
}

// Gives the "thread ended" case a thread that lives until the event passed as its parameter is
// set.
DWORD WINAPI AwaitsItsEvent(LPVOID event) {
  WaitForSingleObject(static_cast<HANDLE>(event), INFINITE);
  return 5;
}

}  // namespace

// Every kind of signal ends a wait already blocked on the object, with its result.
TEST(Sync, EachSignalEndsAWaitBlockedOnIt) {
  HANDLE release = nullptr;  // set by the signal of the cases whose object is another thread's doing
  // Returns a factory instead of an event, so each case creates its object when it runs and not
  // when the table is built.
  auto makeEvent = [](BOOL manual) { return [manual] { return CreateEvent(nullptr, manual, FALSE, nullptr); }; };
  struct Case {
    const char* name;
    std::function<HANDLE()> make;
    std::function<void(HANDLE)> signal;
    DWORD expected;
  };
  const Case cases[] = {
      {"manual event set", makeEvent(TRUE), [](HANDLE h) { SetEvent(h); }, WAIT_OBJECT_0},
      {"auto event set", makeEvent(FALSE), [](HANDLE h) { SetEvent(h); }, WAIT_OBJECT_0},
      {"manual event pulsed", makeEvent(TRUE), [](HANDLE h) { PulseEvent(h); }, WAIT_OBJECT_0},
      {"auto event pulsed", makeEvent(FALSE), [](HANDLE h) { PulseEvent(h); }, WAIT_OBJECT_0},
      {"mutex released", [] { return CreateMutex(nullptr, TRUE, nullptr); }, [](HANDLE h) { ReleaseMutex(h); },
       WAIT_OBJECT_0},
      {"mutex owner ended",
       [&release] {
         HANDLE mutex = CreateMutex(nullptr, FALSE, nullptr);
         HANDLE taken = CreateEvent(nullptr, TRUE, FALSE, nullptr);
         release = CreateEvent(nullptr, TRUE, FALSE, nullptr);
         // The thread is detached and the test later clears release, so the handle is captured by
         // value.
         std::thread([mutex, taken, hold = release] {
           WaitForSingleObject(mutex, INFINITE);
           SetEvent(taken);
           WaitForSingleObject(hold, INFINITE);  // then ends owning the mutex
         }).detach();
         // Returns only when the other thread owns the mutex; otherwise the test's waiter could
         // find it free and get WAIT_OBJECT_0.
         WaitForSingleObject(taken, INFINITE);
         CloseHandle(taken);
         return mutex;
       },
       [&release](HANDLE) { SetEvent(release); }, WAIT_ABANDONED_0},
      {"thread ended",
       [&release] {
         release = CreateEvent(nullptr, TRUE, FALSE, nullptr);
         return CreateThread(nullptr, 0, AwaitsItsEvent, release, 0, nullptr);
       },
       [&release](HANDLE) { SetEvent(release); }, WAIT_OBJECT_0},
  };
  for (const Case& c : cases) {
    HANDLE object = c.make();
    ASSERT_NE(object, nullptr) << c.name;
    int before = GetWaitCounters().waiting;
    DWORD result = WAIT_FAILED;
    std::thread waiter([&] { result = WaitForSingleObject(object, INFINITE); });
    // A pulse sent before the wait is in progress would be lost, and the waiter's INFINITE wait
    // would never end.
    AwaitWaits(before + 1);
    c.signal(object);
    waiter.join();
    EXPECT_EQ(result, c.expected) << c.name;
    if (c.expected == WAIT_ABANDONED_0) ReleaseMutex(object);
    if (release) {
      // The other thread's wait on it has ended once the count is back.
      while (GetWaitCounters().waiting > 0) std::this_thread::yield();
      CloseHandle(release);
      release = nullptr;
    }
    CloseHandle(object);
  }
}

// A change wakes only the waits on the object changed; a wait for several wakes at each of its objects.
TEST(Sync, ASignalWakesOnlyTheWaitsOnItsObject) {
  HANDLE a = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  HANDLE b = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  HANDLE mutex = CreateMutex(nullptr, FALSE, nullptr);
  DWORD result = WAIT_FAILED;
  std::thread waiter([&] { result = WaitForSingleObject(a, INFINITE); });
  AwaitWaits(1);
  // The baseline is read once the wait on a is in progress, so a later difference comes from the
  // signals below.
  ULONGLONG wakes = GetWaitCounters().wakes;
  for (int i = 0; i < 20; ++i) {
    SetEvent(b);
    // Resetting the awaited event itself cannot end the wait, so it must not wake it either.
    ResetEvent(a);
    // The pulse also leaves b reset, undoing the SetEvent above. The waits for several objects
    // further down therefore start with b unset.
    PulseEvent(b);
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    ReleaseMutex(mutex);
  }
  EXPECT_EQ(GetWaitCounters().wakes, wakes) << "the wait on a was woken by other objects";
  SetEvent(a);
  waiter.join();
  EXPECT_EQ(result, WAIT_OBJECT_0);
  EXPECT_EQ(GetWaitCounters().wakes, wakes + 1);

  // Waits for any and for all: each object of the wait wakes it.
  HANDLE both[] = {a, b};
  for (BOOL all : {FALSE, TRUE}) {
    std::thread several([&] { result = WaitForMultipleObjects(2, both, all, INFINITE); });
    AwaitWaits(1);
    SetEvent(b);
    // The wait for all needs both events, and taking them resets both. The wait for any ends with
    // b alone, at index 1.
    if (all) SetEvent(a);
    several.join();
    EXPECT_EQ(result, all ? WAIT_OBJECT_0 : WAIT_OBJECT_0 + 1) << "all " << all;
  }
  CloseHandle(mutex);
  CloseHandle(b);
  CloseHandle(a);
}

// One set of an auto-reset event ends one of the waits on it; the next set reaches one of the others.
TEST(Sync, EachAutoResetSetEndsExactlyOneWait) {
  HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  std::atomic<int> ended{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i)
    waiters.emplace_back([&] {
      if (WaitForSingleObject(event, INFINITE) == WAIT_OBJECT_0) ++ended;
    });
  // All three must be waiting before the first set, or the counts checked after each set would not
  // hold.
  AwaitWaits(3);
  for (int set = 1; set <= 3; ++set) {
    SetEvent(event);
    while (ended < set) std::this_thread::yield();
    // The others are still waiting, and the event was used up.
    EXPECT_EQ(GetWaitCounters().waiting, 3 - set);
    EXPECT_EQ(ended.load(), set);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  }
  for (auto& t : waiters) t.join();
  CloseHandle(event);
}

// A wait for all takes its objects together: never one of them while another is missing.
TEST(Sync, WaitForAllTakesAllOrNone) {
  HANDLE a = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  HANDLE b = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  HANDLE mutex = CreateMutex(nullptr, FALSE, nullptr);
  HANDLE all[] = {a, b, mutex};
  DWORD result = WAIT_FAILED;
  std::thread waiter([&] {
    result = WaitForMultipleObjects(3, all, TRUE, INFINITE);
    // A successful wait for all makes this thread the mutex's owner; ending without the release
    // would abandon it.
    if (result == WAIT_OBJECT_0) ReleaseMutex(mutex);
  });
  AwaitWaits(1);
  SetEvent(a);
  // The waiter was offered a while b was still unset. This zero-timeout wait finds a untouched and
  // takes it, so a has to be set again below.
  EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_OBJECT_0) << "a was taken without b";
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);  // held here meanwhile
  SetEvent(a);
  SetEvent(b);
  // Both events are now set, but the mutex is held by this thread, so the wait must go on. The
  // release that follows supplies the last object.
  EXPECT_EQ(GetWaitCounters().waiting, 1);
  ReleaseMutex(mutex);
  waiter.join();
  EXPECT_EQ(result, WAIT_OBJECT_0);
  // Both events were reset along with the taking of the mutex, so the finished wait took all
  // three.
  EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_TIMEOUT);
  CloseHandle(mutex);
  CloseHandle(b);
  CloseHandle(a);
}
