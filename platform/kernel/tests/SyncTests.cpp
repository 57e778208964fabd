#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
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
    Sleep(50);
    SetEvent(event);
    for (auto& t : waiters) t.join();
    EXPECT_EQ(woken.load(), manual ? 3 : 1) << "manual " << manual;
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
    threads.emplace_back([&] {
      HANDLE both[] = {event, never};
      ++started;
      all = WaitForMultipleObjects(2, both, TRUE, 400);  // cannot end: the other object stays reset
    });
    while (started < 3) Sleep(1);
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
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 10), WAIT_TIMEOUT);  // b reset itself
  SetEvent(b);
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 10), WAIT_TIMEOUT);  // a is not set: b keeps its state
  SetEvent(a);
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0);  // a manual, b taken by the wait-all
  HANDLE bad[] = {a, nullptr};
  EXPECT_EQ(WaitForMultipleObjects(2, bad, FALSE, 0), WAIT_FAILED);
  CloseHandle(a);
  CloseHandle(b);
}

TEST(Sync, MutexOwnershipRecursionAndAbandonment) {
  HANDLE mutex = CreateMutex(nullptr, TRUE, nullptr);
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);  // again, by its owner
  DWORD otherResult = 0;
  BOOL otherRelease = TRUE;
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
  EXPECT_EQ(WaitForSingleObject(mutex, 100), WAIT_ABANDONED);
  EXPECT_TRUE(ReleaseMutex(mutex));
  CloseHandle(mutex);
}

TEST(Sync, NamedEventsAreSharedInTheProcess) {
  HANDLE first = CreateEvent(nullptr, TRUE, FALSE, u"Thread1");
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
  HANDLE second = CreateEvent(nullptr, TRUE, FALSE, u"Thread1");
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
  SetEvent(second);
  EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_OBJECT_0);
  CloseHandle(first);
  CloseHandle(second);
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
  EXPECT_GT(refused, 0);
}

TEST(Sync, CriticalSectionIsRecursiveAndExcludesOtherThreads) {
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  EnterCriticalSection(&section);
  EXPECT_TRUE(TryEnterCriticalSection(&section));
  BOOL other = TRUE;
  std::thread([&] { other = TryEnterCriticalSection(&section); }).join();
  EXPECT_FALSE(other);
  LeaveCriticalSection(&section);
  LeaveCriticalSection(&section);
  std::thread([&] {
    other = TryEnterCriticalSection(&section);
    if (other) LeaveCriticalSection(&section);
  }).join();
  EXPECT_TRUE(other);
  DeleteCriticalSection(&section);

  LONG counter = 0;
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&] {
      for (int k = 0; k < 10000; ++k) InterlockedIncrement(&counter);
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 40000);
  EXPECT_EQ(InterlockedCompareExchange(&counter, 5, 40000), 40000);
  EXPECT_EQ(InterlockedExchange(&counter, 7), 5);
}

namespace {
DWORD WINAPI ReturnParameter(LPVOID parameter) {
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
  EXPECT_EQ(ResumeThread(thread), 1u);
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 77u);
  CloseHandle(thread);

  thread = CreateThread(nullptr, 0, Exits, nullptr, 0, nullptr);
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 9u);
  EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_BELOW_NORMAL);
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
  int notAnObject = 0;
  EXPECT_FALSE(CloseHandle(&notAnObject));
}
