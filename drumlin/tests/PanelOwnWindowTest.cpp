// A target window of the host's own program: it is activated, a handler's exception is swallowed by the panel,
// and the window is never closed.
#include <atomic>
#include <stdexcept>

#include "DrumlinTestSupport.h"

using namespace drumlin_test;

namespace {

std::atomic<int> g_copies{0};
std::atomic<int> g_closes{0};
std::u16string g_greeting;
DWORD g_greetingBytes = 0;

LRESULT CALLBACK OwnTargetProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COPYDATA: {
      auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
      g_greetingBytes = data->cbData;
      g_greeting.assign(static_cast<const char16_t*>(data->lpData), data->cbData / 2);
      ++g_copies;
      return TRUE;
    }
    case WM_CLOSE:
      ++g_closes;
      DestroyWindow(window);
      return 0;
    case 0x1789:
      throw std::runtime_error("target failed");
  }
  return DefWindowProc(window, message, wParam, lParam);
}

TEST_F(PanelTest, OwnProgramsWindowIsActivatedButNeverClosed) {
  std::u16string cls = Class();
  auto made = m_host->Start([cls] {
    WNDCLASS wc{};
    wc.lpfnWndProc = OwnTargetProc;
    wc.lpszClassName = cls.c_str();
    RegisterClass(&wc);
    return CreateWindowEx(0, cls.c_str(), u"Own", WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  });
  HWND own = made.get();
  ASSERT_NE(nullptr, own);
  WritePanelEntry(u"Own", u"Own", TargetProgram() + u".exe", cls, OwnProgram());

  // The activation's sends reach the host's own thread while it waits in WM_CREATE.
  HWND panel = CreatePanel(u"Own");
  ASSERT_NE(nullptr, panel);
  EXPECT_EQ(1, g_copies.load());
  EXPECT_EQ(16u, g_greetingBytes);
  EXPECT_EQ(std::u16string(u"Drumlin", 8), g_greeting);
  WCHAR caption[16];
  EXPECT_EQ(0, GetWindowText(own, caption, 16));
  EXPECT_TRUE(GetWindowLong(own, GWL_STYLE) & 0x00010000);

  // The forwarded message throws inside the target; the panel counts it handled and goes on.
  auto forwarded = m_host->Start([panel] {
    LRESULT thrown = SendMessage(panel, 0x1789, 1, 2);
    LRESULT erased = SendMessage(panel, WM_ERASEBKGND, 0, 0);
    return std::make_pair(thrown, erased);
  });
  auto [thrown, erased] = forwarded.get();
  EXPECT_EQ(0, thrown);
  EXPECT_EQ(1, erased);

  DestroyPanel();
  EXPECT_FALSE(IsWindow(panel));
  EXPECT_TRUE(IsWindow(own));
  EXPECT_EQ(0, g_closes.load());
  m_host->Start([own] { DestroyWindow(own); }).get();
}

}  // namespace
