/*
 * Runs the monitor's window procedure on its own thread and sends it the messages the real system
 * would, checking which ones pass an update on to a main window. The test thread uses SendMessage,
 * so a handler has finished by the time the next check runs. Settings, the cradle file and the
 * monitor state are shared with the window thread; the fixture prepares them before starting it
 * and resets the state after joining it. A fixed clock, moved forward by a wait hook, makes long
 * timeouts pass at once.
 */
#include "MonitorWindow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "AppFolder.h"
#include "Clock.h"
#include "CodePage.h"
#include "Process.h"
#include "MonitorMessages.h"
#include "MonitorState.h"
#include "TestEnvironment.h"

namespace {

// A main program window on a thread of its own that counts the update messages it handles.
class PeerMainWindow {
public:
  PeerMainWindow() {
    HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    thread_ = std::thread([this, ready] {
      WNDCLASS windowClass{};
      windowClass.lpfnWndProc = Proc;
      windowClass.lpszClassName = kMainWindowClass;
      WNDCLASS existing{};
      // A window class outlives the window made from it, so a later peer in the same process finds
      // it already registered and must not register it twice.
      if (!GetClassInfo(nullptr, kMainWindowClass, &existing)) RegisterClass(&windowClass);
      window_ = CreateWindow(kMainWindowClass, u"Tarvel", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
      // The object pointer is stored before the ready event is set, so no message sent after the
      // constructor returns can miss it. Messages during creation arrive earlier, which is why
      // Proc checks for null.
      SetWindowLong(window_, GWL_USERDATA, reinterpret_cast<LONG_PTR>(this));
      SetEvent(ready);
      MSG message;
      while (GetMessage(&message, nullptr, 0, 0)) DispatchMessage(&message);
      DestroyWindow(window_);
    });
    WaitForSingleObject(ready, INFINITE);
    CloseHandle(ready);
  }
  ~PeerMainWindow() {
    // WM_CLOSE is posted so that the window's own thread handles it: PostQuitMessage ends the loop
    // of the thread that calls it.
    PostMessage(window_, WM_CLOSE, 0, 0);
    thread_.join();
  }
  int Received() const { return received_.load(); }

private:
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<PeerMainWindow*>(GetWindowLong(window, GWL_USERDATA));
    if (message == WM_CHANNELS_DOWNLOAD_START && self) ++self->received_;
    if (message == WM_CLOSE) PostQuitMessage(0);
    return DefWindowProc(window, message, wParam, lParam);
  }

  std::thread thread_;
  HWND window_ = nullptr;
  std::atomic<int> received_{0};
};

// The window thread's timed waits end at their deadline at once, as on a clock that runs on.
void AdvanceToDeadline(ULONGLONG deadline, bool) {
  ULONGLONG now = PlatformClock::Ticks();
  // The check keeps the unsigned subtraction from wrapping into a huge step when the deadline has
  // already passed.
  if (deadline > now) PlatformClock::Advance(static_cast<DWORD>(deadline - now));
}

class MonitorWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    setenv("TARVEL_CONFIG_HOME", config_.Path().c_str(), 1);
    // Out of the cradle until a test says otherwise.
    cradle_ = config_.Path() + "/cradle";
    SetCradleFile(0);
    setenv("TARVEL_CRADLE_FILE", cradle_.c_str(), 1);
    PlatformClock::SetFixed(FILETIME{0, 0x01DB0000});
    // Started last, because the window thread takes its first cradle state from the file written
    // above.
    StartWindowThread();
  }
  void StartWindowThread() {
    ResetMonitorState();
    CreateIdleEvent();
    HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    thread_ = std::thread([ready] {
      // The hook applies to one thread, so it is set inside the new thread before the window code
      // runs.
      PlatformClock::SetThreadWaitHook(AdvanceToDeadline);
      MonitorWindowThread(ready);
    });
    WaitForSingleObject(ready, INFINITE);
    CloseHandle(ready);
    window_ = GetMonitorWindow();
    ASSERT_NE(window_, nullptr);
  }
  void StopWindowThread() {
    // SendMessage returns after the message is handled, so the thread is already on its way out
    // when it is joined.
    SendMessage(window_, RegisterWindowMessage(kUninstallMessageName), 0, 0);
    thread_.join();
  }
  void SetCradleFile(int state) { std::ofstream(cradle_) << state << "\n"; }
  void TearDown() override {
    // A test may have ended and joined the thread itself; joining again would be an error.
    if (thread_.joinable()) StopWindowThread();
    ResetMonitorState();
    PlatformClock::UseReal();
  }

  TestFolder config_;
  std::string cradle_;
  std::thread thread_;
  HWND window_ = nullptr;
};

TEST_F(MonitorWindowTest, MainWindowThatNeverAnswersHoldsTheUpdateFor30Seconds) {
  // Mode 2 updates regardless of the cradle, so the fixture's uncradled state does not suppress
  // the send.
  SetSetting(u"AutoUpdateMode", 2);
  // The main program of another process, its window's thread hung.
  std::u16string program = tarvel::Utf8ToWide(MONITOR_STANDIN_DIR "/Tarvel.exe");
  for (char16_t& c : program)
    if (c == u'/') c = u'\\';
  WCHAR arguments[] = u"--hang";
  PROCESS_INFORMATION peer{};
  ASSERT_TRUE(CreateProcess(program.c_str(), arguments, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &peer));
  // This deadline needs the real clock: the platform clock is fixed and would not reach it while
  // the other process starts.
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!FindWindow(kMainWindowClass, nullptr) && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_NE(FindWindow(kMainWindowClass, nullptr), nullptr);

  DWORD start = GetTickCount();
  SendMessage(window_, WM_CHANNELS_DOWNLOAD_START, 0, 0);
  // The tick count is simulated, so the 30 seconds can be compared exactly and cost no real time.
  EXPECT_EQ(GetTickCount() - start, 30000u);
  // The window is free again for "Tarvel.Uninstall".
  EXPECT_EQ(SendMessage(window_, RegisterWindowMessage(kUninstallMessageName), 0, 0), 1);
  thread_.join();
  EXPECT_TRUE(IsMonitorQuitting());
  EXPECT_EQ(GetMonitorWindow(), nullptr);
  // The idle event must be signalled as well, or a loop waiting on it would not notice the quit.
  EXPECT_EQ(WaitForSingleObject(GetIdleEvent(), 0), WAIT_OBJECT_0);
  TerminateProcess(peer.hProcess, 9);
  WaitForSingleObject(peer.hProcess, INFINITE);
  CloseHandle(peer.hThread);
  CloseHandle(peer.hProcess);
}

TEST_F(MonitorWindowTest, CradleAndUpdateMessagesByMode) {
  PeerMainWindow peer;
  // The order of the rows matters, because each starts with the cradle state the row before left.
  // The third row sets 0, so the fourth, an interval tick in mode 1, must not update. The eighth
  // sets 1 in mode 0 without an update, and the ninth expects that 1.
  struct Case {
    DWORD mode;
    UINT message;
    WPARAM cradled;  // the new state with WM_CRADLE_CHANGED, else the state left by the case before
    bool update;
  } cases[] = {
      {1, WM_CRADLE_CHANGED, 1, true},           {1, WM_CHANNELS_DOWNLOAD_START, 1, true},
      {1, WM_CRADLE_CHANGED, 0, false},          {1, WM_CHANNELS_DOWNLOAD_START, 0, false},
      {2, WM_CRADLE_CHANGED, 1, false},          {2, WM_CRADLE_CHANGED, 0, false},
      {2, WM_CHANNELS_DOWNLOAD_START, 0, true},  {0, WM_CRADLE_CHANGED, 1, false},
      {3, WM_CHANNELS_DOWNLOAD_START, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " message " << std::hex << c.message << " cradled "
                                    << c.cradled);
    SetSetting(u"AutoUpdateMode", c.mode);
    int before = peer.Received();
    SendMessage(window_, c.message, c.message == WM_CRADLE_CHANGED ? c.cradled : 0, 0);
    // The count is read without polling, so the update has to reach the peer before the monitor's
    // handler returns.
    EXPECT_EQ(peer.Received() - before, c.update ? 1 : 0);
    EXPECT_EQ(GetCradled(), c.cradled);
  }
}

TEST_F(MonitorWindowTest, StartsWithTheCradleState) {
  EXPECT_EQ(GetCradled(), 0u);
  StopWindowThread();
  SetCradleFile(1);
  StartWindowThread();
  EXPECT_EQ(GetCradled(), 1u);
  // An interval tick in mode 1 while cradled updates.
  PeerMainWindow peer;
  SetSetting(u"AutoUpdateMode", 1);
  SendMessage(window_, WM_CHANNELS_DOWNLOAD_START, 0, 0);
  EXPECT_EQ(peer.Received(), 1);
}

TEST_F(MonitorWindowTest, AutoUpdateChangedWakesTheWaitsAndKeepsTheWindow) {
  HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  SetScheduleWaitEvent(event);
  SendMessage(window_, WM_AUTOUPDATE_CHANGED, 0, 0);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(GetIdleEvent(), 0), WAIT_OBJECT_0);
  EXPECT_FALSE(IsMonitorQuitting());
  // WM_CLOSE ends nothing either.
  SendMessage(window_, WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(window_));
  // The shared state drops the handle before it is closed, so that a later stop cannot signal a
  // closed event.
  SetScheduleWaitEvent(nullptr);
  CloseHandle(event);
}

}  // namespace
