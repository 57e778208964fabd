// Window objects: the class registered on the first Create, messages routed to the object's map, the final
// message once the outermost message of a window destroyed from inside a handler has returned.
#include <gtest/gtest.h>

#include <vector>

#include <atlwin.h>

namespace {

// Exercises window objects through a small window that records what its handlers see. One handler
// answers a message, one destroys the window from inside itself and one passes its message on,
// while OnFinalMessage counts its calls and notes the state it finds. The tests send these
// messages and then read the recorded fields.
class TestWindow : public CWindowImpl<TestWindow> {
public:
  DECLARE_WND_CLASS(u"AtlTestWindow")

  BEGIN_MSG_MAP(TestWindow)
    MESSAGE_HANDLER(WM_APP, OnApp)
    MESSAGE_HANDLER(WM_APP + 1, OnDestroySelf)
    MESSAGE_HANDLER(WM_APP + 2, OnPassOn)
  END_MSG_MAP()

  LRESULT OnApp(UINT, WPARAM wParam, LPARAM, BOOL&) {
    seen.push_back(static_cast<int>(wParam));
    return 42;
  }
  LRESULT OnDestroySelf(UINT, WPARAM, LPARAM, BOOL&) {
    inHandler = true;
    DestroyWindow();
    // Sampled after DestroyWindow has returned but while this handler is still running, which is
    // when the final message must not have come yet.
    finalInsideHandler = finals > 0;
    inHandler = false;
    return 7;
  }
  LRESULT OnPassOn(UINT, WPARAM, LPARAM, BOOL& handled) {
    handled = FALSE;
    return 0;
  }
  void OnFinalMessage(HWND window) override {
    ++finals;
    finalWindow = window;
    // WindowProc clears m_hWnd before the call, so this should record true.
    handleClearedAtFinal = m_hWnd == nullptr;
  }

  std::vector<int> seen;
  int finals = 0;
  HWND finalWindow = nullptr;
  bool inHandler = false;
  bool finalInsideHandler = false;
  bool handleClearedAtFinal = false;
};

TEST(WindowImpl, RegistersItsClassOnFirstCreateAndRoutesMessages) {
  WNDCLASS info;
  // Has to run before any TestWindow is created in the process, because the class stays registered
  // until the module unloads.
  EXPECT_FALSE(GetClassInfo(nullptr, u"AtlTestWindow", &info));
  TestWindow window;
  HWND handle = window.Create(nullptr, CWindow::rcDefault, u"Test", WS_VISIBLE);
  ASSERT_NE(nullptr, handle);
  EXPECT_EQ(handle, window.m_hWnd);
  EXPECT_TRUE(GetClassInfo(nullptr, u"AtlTestWindow", &info));
  EXPECT_EQ(_AtlBaseModule.GetModuleInstance(), info.hInstance);

  EXPECT_EQ(42, SendMessage(handle, WM_APP, 5, 0));
  EXPECT_EQ(std::vector<int>{5}, window.seen);
  // Unhandled, and handled-but-passed-on messages reach the default handling.
  WCHAR text[8];
  // The count leaves out the terminating null, so "Test" gives 4.
  EXPECT_EQ(4, GetWindowText(handle, text, 8));
  EXPECT_EQ(0, SendMessage(handle, WM_APP + 2, 0, 0));

  TestWindow second;
  ASSERT_NE(nullptr, second.Create(nullptr));  // the class is registered once
  second.DestroyWindow();
  window.DestroyWindow();
  EXPECT_EQ(1, window.finals);
  EXPECT_EQ(handle, window.finalWindow);
  EXPECT_TRUE(window.handleClearedAtFinal);
}

TEST(WindowImpl, FinalMessageWaitsForTheOutermostMessage) {
  TestWindow window;
  HWND handle = window.Create(nullptr);
  ASSERT_NE(nullptr, handle);
  // The handler's 7 still comes back although the window is gone by then, as WindowProc keeps the
  // result in a local variable.
  EXPECT_EQ(7, SendMessage(handle, WM_APP + 1, 0, 0));
  EXPECT_FALSE(IsWindow(handle));
  EXPECT_FALSE(window.finalInsideHandler);
  EXPECT_EQ(1, window.finals);
  EXPECT_EQ(nullptr, window.m_hWnd);
}

}  // namespace
