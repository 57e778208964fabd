#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "Clock.h"
#include "ProgramLink.h"
#include "Sync.h"
#include "WindowSystem.h"
#include "WinUser.h"

namespace {

std::atomic<int> g_answered{0};
HANDLE g_release = nullptr;  // ends a hang
HANDLE g_hanging = nullptr;  // set when the hang began

LRESULT CALLBACK WorkerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_APP + 1) {
    ++g_answered;
    return static_cast<LRESULT>(wParam + lParam);
  }
  if (message == WM_APP + 4) {  // hangs the thread until released
    SetEvent(g_hanging);
    WaitForSingleObject(g_release, INFINITE);
    return 0;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

// A window on a thread of its own, in this program, on the fixed clock.
class SendTimeoutTest : public ::testing::Test {
protected:
  void SetUp() override {
    PlatformClock::SetFixed(FILETIME{0, 30000000});
    g_answered = 0;
    g_release = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    g_hanging = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE made = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    m_thread = std::thread([this, made] {
      WNDCLASS wc{};
      wc.lpfnWndProc = WorkerProc;
      wc.lpszClassName = u"SendTimeoutWorker";
      RegisterClass(&wc);
      m_window = CreateWindowEx(0, u"SendTimeoutWorker", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                nullptr);
      SetEvent(made);
      // Its waits for messages are timed, so the test can tell when it waits (PlatformClock::WaitUntilBlocked).
      for (;;) {
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
          if (m.message == WM_QUIT) {
            DestroyWindow(m_window);
            return;
          }
          DispatchMessage(&m);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100000000, QS_ALLINPUT);
      }
    });
    WaitForSingleObject(made, INFINITE);
    CloseHandle(made);
  }
  void TearDown() override {
    SetEvent(g_release);
    PostThreadMessage(GetWindowThreadProcessId(m_window, nullptr), WM_QUIT, 0, 0);
    m_thread.join();
    CloseHandle(g_release);
    CloseHandle(g_hanging);
    PlatformClock::UseReal();
  }
  void Hang() {
    ASSERT_TRUE(PostMessage(m_window, WM_APP + 4, 0, 0));
    WaitForSingleObject(g_hanging, INFINITE);
  }
  // A send on another thread; the result once it returned.
  std::future<std::pair<LRESULT, DWORD_PTR>> SendLater(UINT flags, UINT timeout) {
    return std::async(std::launch::async, [=] {
      DWORD_PTR answer = 0;
      LRESULT r = SendMessageTimeout(m_window, WM_APP + 1, 2, 3, flags, timeout, &answer);
      return std::make_pair(r, answer);
    });
  }
  static bool Ready(std::future<std::pair<LRESULT, DWORD_PTR>>& f) {
    return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  }
  std::thread m_thread;
  HWND m_window = nullptr;
};

TEST_F(SendTimeoutTest, AnsweredWhileTheThreadTakesMessages) {
  DWORD_PTR answer = 0;
  EXPECT_EQ(SendMessageTimeout(m_window, WM_APP + 1, 2, 3, SMTO_NORMAL, 1000, &answer), 1);
  EXPECT_EQ(answer, 5u);
  // A thread idle in its message loop for long is not hung.
  PlatformClock::WaitUntilBlocked(1);
  PlatformClock::Advance(60000);
  EXPECT_FALSE(user::IsThreadHung(m_window));
  EXPECT_EQ(SendMessageTimeout(m_window, WM_APP + 1, 2, 3, SMTO_ABORTIFHUNG, 1000, &answer), 1);
  EXPECT_EQ(answer, 5u);
}

// A busy thread: the send ends when the caller's clock passes its time-out, and the message never runs later.
TEST_F(SendTimeoutTest, TimesOutOnTheCallersClock) {
  Hang();
  auto timed = SendLater(SMTO_NORMAL, 1000);
  PlatformClock::WaitUntilBlocked(1);
  PlatformClock::Advance(999);
  EXPECT_FALSE(timed.wait_for(std::chrono::milliseconds(20)) == std::future_status::ready);
  PlatformClock::Advance(1);
  EXPECT_EQ(timed.get().first, 0);
  SetEvent(g_release);
  DWORD_PTR answer = 0;
  EXPECT_EQ(SendMessageTimeout(m_window, WM_APP + 1, 1, 1, SMTO_NORMAL, 1000, &answer), 1);
  EXPECT_EQ(answer, 2u);
  EXPECT_EQ(g_answered, 1);  // only the answered one ran
}

// SMTO_ABORTIFHUNG: a thread that took no messages for 5 s counts as hung and the send returns at once; before
// that it waits for its time-out as any send.
TEST_F(SendTimeoutTest, AbortIfHungReturnsAtOnceForAHungThread) {
  Hang();
  PlatformClock::Advance(4999);
  EXPECT_FALSE(user::IsThreadHung(m_window));
  auto early = SendLater(SMTO_ABORTIFHUNG, 60000);
  PlatformClock::WaitUntilBlocked(1);
  EXPECT_FALSE(Ready(early));
  PlatformClock::Advance(1);  // now hung: the waiting send gives up too
  EXPECT_EQ(early.get().first, 0);
  EXPECT_TRUE(user::IsThreadHung(m_window));
  auto atOnce = SendLater(SMTO_ABORTIFHUNG, 60000);
  ASSERT_EQ(atOnce.wait_for(std::chrono::seconds(60)), std::future_status::ready);  // without moving the clock
  EXPECT_EQ(atOnce.get().first, 0);
  // Back in its loop, it answers again.
  SetEvent(g_release);
  EXPECT_EQ(SendMessage(m_window, WM_APP + 1, 1, 1), 2);
  DWORD_PTR answer = 0;
  EXPECT_EQ(SendMessageTimeout(m_window, WM_APP + 1, 2, 3, SMTO_ABORTIFHUNG, 1000, &answer), 1);
  EXPECT_EQ(answer, 5u);
  EXPECT_EQ(g_answered, 2);
}

}  // namespace
