/*
 * Checks how scripted steps, the virtual clock and message loops work together, with real windows
 * of one shared class. Proc logs pen and timer messages with their times, then passes each message
 * to the handler a test has put in g_behaviour for that window. A test creates the driver first,
 * then its windows and steps, and runs a loop that the script's end closes. The fixture clears the
 * shared logs and handlers, destroys leftover windows and returns to the real clock.
 */
#include "ScreenDriver.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Clock.h"
#include "Threads.h"
#include "WindowSystem.h"

namespace {

std::vector<std::pair<HWND, UINT>> g_log;
std::map<HWND, std::function<LRESULT(UINT, WPARAM, LPARAM)>> g_behaviour;
std::vector<DWORD> g_times;

LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_LBUTTONDOWN || m == WM_LBUTTONUP || m == WM_TIMER) {
    g_log.push_back({h, m});
    g_times.push_back(GetMessageTime());
  }
  // A handler may add handlers for new windows while it runs: inserting into a std::map leaves
  // this iterator and the running function in place.
  auto it = g_behaviour.find(h);
  if (it != g_behaviour.end()) {
    LRESULT r = it->second(m, w, l);
    // -2 is the handlers' way of saying "not mine"; the message then gets the default treatment.
    if (r != -2) return r;
  }
  return DefWindowProc(h, m, w, l);
}

const char16_t* Class() {
  // The static makes the registration happen once per process, although each window asks for the
  // class name.
  static bool done = [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = Proc;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = u"DriverTest";
    return RegisterClass(&wc) != 0;
  }();
  (void)done;
  return u"DriverTest";
}

// Takes corners, not a size: RECT{10, 10, 60, 40} makes a window 50 wide and 30 high.
HWND Make(const char16_t* text, DWORD style, RECT r, HWND parent = nullptr) {
  return CreateWindowEx(0, Class(), text, style, r.left, r.top, r.right - r.left, r.bottom - r.top, parent, nullptr,
                        nullptr, nullptr);
}

class ScreenDriverTest : public ::testing::Test {
protected:
  void SetUp() override {
    g_log.clear();
    g_behaviour.clear();
    g_times.clear();
  }
  void TearDown() override {
    // By now the test's locals are gone, while the handlers still hold references to them and may
    // see the messages of destruction. A handler must therefore return -2 for messages it does not
    // expect before it touches a capture.
    for (HWND h : user::TopLevelWindows()) DestroyWindow(h);
    g_behaviour.clear();
    PlatformClock::UseReal();
  }
};

// The second tap can reach the dialog only if the modal loop, running inside the button's
// WM_LBUTTONUP handler, goes on with the same script. The dialog's own release then destroys it,
// which lets RunModalLoop return true and the outer loop carry on.
TEST_F(ScreenDriverTest, ScriptedTapEndsTheModalLoopAnEarlierTapOpened) {
  ScreenDriver driver(240, 320, 96);
  HWND main = Make(u"main", WS_VISIBLE, RECT{0, 0, 240, 320});
  HWND button = Make(u"button", WS_CHILD | WS_VISIBLE, RECT{10, 10, 60, 40}, main);
  HWND dialog = nullptr;
  bool modalEnded = false;
  g_behaviour[button] = [&](UINT m, WPARAM, LPARAM) -> LRESULT {
    if (m != WM_LBUTTONUP) return -2;
    dialog = Make(u"dialog", WS_POPUP | WS_VISIBLE, RECT{20, 100, 200, 200}, main);
    g_behaviour[dialog] = [&](UINT dm, WPARAM, LPARAM) -> LRESULT {
      if (dm == WM_LBUTTONUP) DestroyWindow(dialog);
      return -2;
    };
    modalEnded = user::RunModalLoop(dialog);
    return 0;
  };
  bool checkedInside = false;
  driver.Add(ScreenDriver::Tap(30, 20));
  driver.Add(ScreenDriver::Call([&] { checkedInside = dialog && IsWindowVisible(dialog); }));
  // (50, 150) lies in the dialog, which covers 20 to 200 across and 100 to 200 down, and outside
  // the button.
  driver.Add(ScreenDriver::Tap(50, 150));
  driver.Add(ScreenDriver::Call([&] { EXPECT_TRUE(modalEnded); }));
  EXPECT_EQ(driver.RunMessageLoop(), 0);
  EXPECT_TRUE(driver.Done());
  EXPECT_TRUE(checkedInside);
  EXPECT_TRUE(modalEnded);
  EXPECT_FALSE(IsWindow(dialog));
  std::vector<std::pair<HWND, UINT>> expected{
      {button, WM_LBUTTONDOWN}, {button, WM_LBUTTONUP}, {dialog, WM_LBUTTONDOWN}, {dialog, WM_LBUTTONUP}};
  EXPECT_EQ(g_log, expected);
}

// Sleep in the handler goes to the wait hook, which moves the virtual clock by exactly 300 ms
// without running steps. The release is injected only after the handler returns, so its stamp
// includes the time slept.
TEST_F(ScreenDriverTest, TapHandlersSleepMovesTheClockAndStampsTheRelease) {
  ScreenDriver driver(240, 320, 96);
  HWND main = Make(u"main", WS_VISIBLE, RECT{0, 0, 240, 320});
  DWORD before = 0, after = 0;
  g_behaviour[main] = [&](UINT m, WPARAM, LPARAM) -> LRESULT {
    if (m == WM_LBUTTONDOWN) {
      before = GetTickCount();
      Sleep(300);
      after = GetTickCount();
    }
    return -2;
  };
  driver.Add(ScreenDriver::Tap(100, 100));
  driver.RunMessageLoop();
  EXPECT_EQ(after - before, 300u);
  ASSERT_EQ(g_times.size(), 2u);
  EXPECT_GE(g_times[1] - g_times[0], 300u);  // pen messages carry their time
}

// The handler never returns to the outer loop while it waits, so the moves can arrive only because
// its own timed wait calls the idle hook. The moves come at 100 and 200 ms; the 600 ms pause would
// last until 800, so the clock stops at the deadline of 500 first.
TEST_F(ScreenDriverTest, PenStepsRunInsideATimedMessageWait) {
  ScreenDriver driver(240, 320, 96);
  HWND main = Make(u"main", WS_VISIBLE, RECT{0, 0, 240, 320});
  std::vector<DWORD> seen;  // times after the press of the moves the handler's own wait took
  bool timedOut = false;
  g_behaviour[main] = [&](UINT m, WPARAM, LPARAM) -> LRESULT {
    if (m != WM_LBUTTONDOWN) return -2;
    DWORD pressed = GetMessageTime();
    // As a gesture recogniser: wait up to 500 ms for pen messages, taking them itself.
    for (;;) {
      DWORD elapsed = GetTickCount() - pressed;
      if (elapsed >= 500) {
        timedOut = true;
        break;
      }
      // A timeout goes back to the top, where the elapsed time is worked out again and decides
      // whether the wait is over.
      if (MsgWaitForMultipleObjects(0, nullptr, FALSE, 500 - elapsed, QS_MOUSE) == WAIT_TIMEOUT) continue;
      MSG pen;
      bool up = false;
      // One wake may stand for several pen messages, so the queue is emptied before the next wait.
      // They are taken here and not dispatched, so Proc does not log them.
      while (PeekMessage(&pen, main, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
        if (pen.message == WM_MOUSEMOVE) seen.push_back(pen.time - pressed);
        up |= pen.message == WM_LBUTTONUP;
      }
      if (up) break;
    }
    return 0;
  };
  driver.Add(ScreenDriver::Press(50, 50));
  driver.Add(ScreenDriver::Move(60, 50, 100));
  driver.Add(ScreenDriver::Move(70, 50, 100));
  driver.Add(ScreenDriver::Advance(600));
  driver.Add(ScreenDriver::Release(70, 50));
  driver.RunMessageLoop();
  EXPECT_EQ(seen, (std::vector<DWORD>{100, 200}));
  EXPECT_TRUE(timedOut);  // the wait's own end came before the release
}

TEST_F(ScreenDriverTest, IdleJumpsToATimerFarAhead) {
  ScreenDriver driver(240, 320, 96);
  HWND main = Make(u"main", WS_VISIBLE, RECT{0, 0, 240, 320});
  SetTimer(main, 1, 60000, nullptr);
  DWORD start = GetTickCount();
  // The pause spans two ticks, at 60000 and 120000 ms, and ends before the third at 180000. The
  // script's end then quits the loop although the timer is still set.
  driver.Add(ScreenDriver::Advance(150000));
  driver.RunMessageLoop();
  EXPECT_EQ(GetTickCount() - start, 150000u);
  std::vector<std::pair<HWND, UINT>> expected{{main, WM_TIMER}, {main, WM_TIMER}};
  EXPECT_EQ(g_log, expected);
  ASSERT_EQ(g_times.size(), 2u);
  EXPECT_EQ(g_times[0] - start, 60000u);
  EXPECT_EQ(g_times[1] - start, 120000u);
}

bool QuitPending() {
  MSG quit;
  // PM_NOREMOVE leaves a quit message in the queue, so asking does not change what the next loop
  // would see.
  return PeekMessage(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != FALSE;
}

// A script's end ends the loop that waits then, and leaves nothing behind for the next one.
TEST_F(ScreenDriverTest, ScriptEndQuitsOnlyTheLoopWaitingThen) {
  ScreenDriver driver(240, 320, 96);
  HWND first = Make(u"first", WS_POPUP | WS_VISIBLE, RECT{0, 0, 240, 320});
  // The script leaves the loop running: its end ends it.
  driver.Script({ScreenDriver::Advance(100)});
  // RunModalLoop returns false when a quit ended it and true when its window went away, which is
  // how these checks tell the two ends apart.
  EXPECT_FALSE(user::RunModalLoop(first));
  EXPECT_TRUE(IsWindow(first));
  EXPECT_FALSE(QuitPending());
  // The next loop runs its own script to its end.
  HWND second = Make(u"second", WS_POPUP | WS_VISIBLE, RECT{0, 0, 240, 320});
  bool ran = false;
  driver.Script({ScreenDriver::Advance(50), ScreenDriver::Call([&] {
                   ran = true;
                   DestroyWindow(second);
                 })});
  EXPECT_TRUE(user::RunModalLoop(second));
  EXPECT_TRUE(ran);
  // A last step that ends the loop by its condition, which it sees only at its next message.
  bool ended = false;
  driver.Script({ScreenDriver::Advance(50), ScreenDriver::Call([&] { ended = true; })});
  user::RunModalLoop(first, [&] { return ended; });
  EXPECT_TRUE(ended);
  EXPECT_FALSE(QuitPending());
  // Reset because a quit left over from the loop above would end the next one before its step
  // could run.
  ran = false;
  driver.Script({ScreenDriver::Advance(50), ScreenDriver::Call([&] { ran = true; })});
  EXPECT_FALSE(user::RunModalLoop(first));
  EXPECT_TRUE(ran);
  EXPECT_FALSE(QuitPending());
}

// Loops inside loops: each one still open when the script ends gets its own end, inner first.
TEST_F(ScreenDriverTest, ScriptEndEndsNestedLoopsOneByOne) {
  ScreenDriver driver(240, 320, 96);
  HWND main = Make(u"main", WS_VISIBLE, RECT{0, 0, 240, 320});
  HWND box = Make(u"box", WS_POPUP | WS_VISIBLE, RECT{20, 100, 200, 200}, main);
  std::vector<std::string> order;
  g_behaviour[main] = [&](UINT m, WPARAM, LPARAM) -> LRESULT {
    if (m != WM_APP) return -2;
    bool inner = user::RunModalLoop(box);
    order.push_back(inner ? "inner ended by itself" : "inner quit");
    return 0;
  };
  // Posted rather than sent, so this step is finished before the handler opens the inner loop.
  // That loop then runs the 100 ms pause and gets the first quit; the outer loop gets its own when
  // it waits again.
  driver.Add(ScreenDriver::Call([&] { PostMessage(main, WM_APP, 0, 0); }));
  driver.Add(ScreenDriver::Advance(100));
  EXPECT_EQ(driver.RunMessageLoop(), 0);
  order.push_back("outer quit");
  EXPECT_EQ(order, (std::vector<std::string>{"inner quit", "outer quit"}));
  EXPECT_FALSE(QuitPending());
}

// The window appears on another thread at an unknown real time, so the step may be retried while
// virtual time stands still. An empty Failure() shows that it did not run into the give-up limit.
TEST_F(ScreenDriverTest, WaitForWindowMadeByAWorker) {
  ScreenDriver driver(240, 320, 96);
  Make(u"main", WS_VISIBLE, RECT{0, 0, 240, 320});
  HANDLE worker = CreateThread(
      nullptr, 0,
      [](LPVOID) -> DWORD {
        WNDCLASS wc{};
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = u"Late";
        RegisterClass(&wc);
        HWND h = CreateWindowEx(0, u"Late", u"late", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        MSG m;
        while (GetMessage(&m, nullptr, 0, 0)) DispatchMessage(&m);
        DestroyWindow(h);
        return 0;
      },
      nullptr, 0, nullptr);
  HWND found = nullptr;
  // Window class names ignore case, so "late" finds the class registered as "Late".
  driver.Add(ScreenDriver::WaitForWindow(u"late", [&](HWND h) { found = h; }));
  driver.RunMessageLoop();
  EXPECT_TRUE(driver.Failure().empty());
  ASSERT_NE(found, nullptr);
  // A window can be destroyed only by the thread that made it, so the worker is told to leave its
  // loop and does that itself before the handle is closed.
  PostThreadMessage(GetWindowThreadProcessId(found, nullptr), WM_QUIT, 0, 0);
  WaitForSingleObject(worker, INFINITE);
  CloseHandle(worker);
}

}  // namespace
