/*
 * Checks both directions of traffic between this program's windows and those of another program.
 * Outgoing, a FakeProgram registered with user::SetForeignWindows answers the ordinary window
 * calls for its one handle and records the messages it is given. Incoming, a second thread hands
 * messages to user::DeliverForeignSend and DeliverForeignPost, and the window's own thread must
 * run them while it pumps.
 */
#include "Threads.h"
#include "WindowTestSupport.h"

using namespace testwin;

namespace {

// Another program's windows as the seam sees them: one window, recording what reaches it.
class FakeProgram : public user::ForeignWindows {
public:
  HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7FFF00000002ULL));
  std::vector<UINT> posted, sent, broadcast;
  bool IsForeign(HWND h) override { return h == window; }
  LRESULT Send(HWND, UINT m, WPARAM w, LPARAM) override {
    sent.push_back(m);
    // An answer made from wParam shows that the result travelled back from here: wParam 1 gives
    // 101.
    return static_cast<LRESULT>(w + 100);
  }
  BOOL Post(HWND, UINT m, WPARAM, LPARAM) override {
    posted.push_back(m);
    return TRUE;
  }
  void Broadcast(UINT m, WPARAM, LPARAM, bool) override { broadcast.push_back(m); }
  std::vector<HWND> TopLevelWindows() override { return {window}; }
  bool Describe(HWND h, user::WindowDescription* d) override {
    if (h != window) return false;
    d->className = u"OtherMain";
    d->text = u"Other";
    d->style = WS_VISIBLE;
    d->threadId = 77;
    d->processId = 0x7FFF;
    return true;
  }
  BOOL SetForeground(HWND) override { return TRUE; }
};

class ForeignWindowsTest : public WindowTest {
protected:
  void TearDown() override {
    // The fake is a local of the test body and no longer exists here, so its pointer is withdrawn
    // before the base class takes the windows down.
    user::SetForeignWindows(nullptr);
    WindowTest::TearDown();
  }
};

TEST_F(ForeignWindowsTest, OtherProgramsWindowsAreReachedThroughTheSeam) {
  FakeProgram other;
  user::SetForeignWindows(&other);
  HWND own = Top(u"own", RECT{0, 0, 10, 10});
  // The lower-case name finds the class "OtherMain", so class names match without regard to case.
  EXPECT_EQ(FindWindow(u"othermain", nullptr), other.window);
  EXPECT_EQ(FindWindow(nullptr, u"own"), own);
  EXPECT_TRUE(IsWindow(other.window));
  DWORD pid = 0;
  EXPECT_EQ(GetWindowThreadProcessId(other.window, &pid), 77u);
  EXPECT_EQ(pid, 0x7FFFu);
  WCHAR text[16];
  EXPECT_EQ(GetWindowText(other.window, text, 16), 5);
  EXPECT_EQ(GetClassName(other.window, text, 16), 9);
  EXPECT_EQ(GetWindowLong(other.window, GWL_STYLE), static_cast<LONG_PTR>(WS_VISIBLE));
  EXPECT_EQ(SendMessage(other.window, WM_USER, 1, 0), 101);
  EXPECT_TRUE(PostMessage(other.window, WM_CLOSE, 0, 0));
  PostMessage(HWND_BROADCAST, WM_USER + 9, 0, 0);
  // Holds WM_CLOSE alone: the message posted to HWND_BROADCAST goes through Broadcast and must not
  // appear as a post too.
  EXPECT_EQ(other.posted, std::vector<UINT>{WM_CLOSE});
  EXPECT_EQ(other.broadcast, std::vector<UINT>{WM_USER + 9});
  int seen = 0;
  // The count is raised before it is compared, so the callback returns TRUE and the enumeration
  // runs on. At least the own window and the foreign one must be seen.
  EnumWindows([](HWND, LPARAM p) -> BOOL { return ++*reinterpret_cast<int*>(p) > 0; }, reinterpret_cast<LPARAM>(&seen));
  EXPECT_GE(seen, 2);
}

TEST_F(ForeignWindowsTest, DeliveredSendsRunOnTheOwnerAndAreToldApart) {
  HWND own = Top(u"own", RECT{0, 0, 10, 10});
  DWORD flags = 0;
  DWORD thread = 0;
  Handlers()[WM_USER + 4] = [&](HWND, WPARAM w, LPARAM) -> LRESULT {
    flags = InSendMessageEx(nullptr);
    thread = GetCurrentThreadId();
    return static_cast<LRESULT>(w * 3);
  };
  LRESULT answer = 0;
  // Allocated here and owned by the new thread, whose unique_ptr deletes it. It refers to this
  // test's locals, so the test must not return before that thread has ended.
  auto* body = new std::function<void()>([&] {
    answer = user::DeliverForeignSend(own, WM_USER + 4, 5, 0);
    user::DeliverForeignPost(own, WM_USER + 5, 0, 0);
  });
  HANDLE socketThread = CreateThread(
      nullptr, 0,
      [](LPVOID p) -> DWORD {
        std::unique_ptr<std::function<void()>> f(static_cast<std::function<void()>*>(p));
        (*f)();
        return 0;
      },
      body, 0, nullptr);
  while (MsgWaitForMultipleObjects(1, &socketThread, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) Pump();
  CloseHandle(socketThread);
  // The post does not wait for its handling, so it may still be queued when the thread ends.
  Pump();
  EXPECT_EQ(answer, 15);
  // The handler ran on the thread that owns the window, not on the one that delivered the message.
  EXPECT_EQ(thread, GetCurrentThreadId());
  EXPECT_TRUE(flags & ISMEX_FOREIGN);
  EXPECT_EQ(Of(own, WM_USER + 5).size(), 1u);
  EXPECT_EQ(user::DeliverForeignSend(reinterpret_cast<HWND>(static_cast<uintptr_t>(2)), WM_USER, 0, 0), 0);
}

}  // namespace
