/*
 * Checks that a registry value backed by a state file follows that file, and that a window which
 * asked for notification gets a message for each change. The fixture points TARVEL_CRADLE_FILE at
 * a file of its own before the test body makes its first registry call. The test then rewrites the
 * file, and NextChange takes the resulting message from the queue.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ProcessTestSupport.h"
#include "WindowTestSupport.h"
#include "regext.h"

namespace {

using namespace testwin;

const UINT WM_CRADLE_CHANGED = 0x87E;

// Writes beside the target and renames over it, so a reader finds either the old state or the
// whole new one, not a half-written file.
void WriteState(const std::string& path, const char* state) {
  std::string temporary = path + ".new";
  FILE* f = fopen(temporary.c_str(), "w");
  fputs(state, f);
  fclose(f);
  rename(temporary.c_str(), path.c_str());
}

class RegistryNotifyTest : public WindowTest {
protected:
  void SetUp() override {
    WindowTest::SetUp();
    m_file = m_runtime.File("cradled");
    WriteState(m_file, "0\n");
    setenv("TARVEL_CRADLE_FILE", m_file.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("TARVEL_CRADLE_FILE");
    WindowTest::TearDown();
  }

  // Waits for the next WM_CRADLE_CHANGED of the window and gives its wParam.
  WPARAM NextChange(HWND window) {
    MSG m;
    // Blocks until the message comes. GetMessage gives 0 only for WM_QUIT, and the ~0 returned
    // then matches neither state.
    while (GetMessage(&m, window, WM_CRADLE_CHANGED, WM_CRADLE_CHANGED)) {
      EXPECT_EQ(m.lParam, 77);
      return m.wParam;
    }
    return ~WPARAM{0};
  }

  TempRuntime m_runtime;
  std::string m_file;
};

TEST_F(RegistryNotifyTest, CradledReadsTheCradleAndEachChangeReachesTheWindow) {
  DWORD cradled = 9;
  ASSERT_EQ(RegistryGetDWORD(HKEY_LOCAL_MACHINE, u"System\\State\\Hardware", u"Cradled", &cradled), S_OK);
  EXPECT_EQ(cradled, 0u);

  HWND window = Top(u"Monitor", RECT{0, 0, 10, 10}, 0);
  HREGNOTIFY notify = nullptr;
  ASSERT_EQ(RegistryNotifyWindow(HKEY_LOCAL_MACHINE, u"System\\State\\Hardware", u"Cradled", window,
                                 WM_CRADLE_CHANGED, 77, nullptr, &notify),
            S_OK);
  WriteState(m_file, "1\n");
  EXPECT_EQ(NextChange(window), 1u);
  // A leading backslash and another case of the name reach the same value.
  EXPECT_EQ(RegistryGetDWORD(HKEY_LOCAL_MACHINE, u"\\System\\State\\Hardware", u"cradled", &cradled), S_OK);
  EXPECT_EQ(cradled, 1u);
  WriteState(m_file, "0\n");
  EXPECT_EQ(NextChange(window), 0u);
  EXPECT_EQ(RegistryCloseNotification(notify), S_OK);
  EXPECT_EQ(RegistryCloseNotification(notify), E_INVALIDARG);

  EXPECT_EQ(RegistryNotifyWindow(HKEY_CURRENT_USER, u"Software", u"Other", window, WM_CRADLE_CHANGED, 0, nullptr,
                                 &notify),
            E_NOTIMPL);
}

}  // namespace
