// PanelHost end to end in real processes: it writes its entry, starts the target, finds it again on a tap, and
// closes it when it ends.
#include "DrumlinTestSupport.h"

#include <filesystem>

using namespace drumlin_test;

namespace {

std::u16string ReadValue(const std::u16string& key, const char16_t* name) {
  HKEY handle;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return u"(none)";
  WCHAR text[300] = {0};
  DWORD size = sizeof(text) - 2, type = 0;
  LONG status = RegQueryValueEx(handle, name, nullptr, &type, reinterpret_cast<LPBYTE>(text), &size);
  RegCloseKey(handle);
  return status == ERROR_SUCCESS && type == REG_SZ ? std::u16string(text) : u"(none)";
}

template <class F>
bool Eventually(F condition, int seconds = 30) {
  for (int i = 0; i < seconds * 50; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

TEST(PanelHost, StartsFindsAgainAndClosesTheTarget) {
  PlatformClock::UseReal();
  TempFolder temp("drumlin-host");
  std::string root = temp.Path();
  setenv("TARVEL_CONFIG_HOME", root.c_str(), 1);
  // The program folder: the host, the plug-in, and the test's target program as Tarvel.
  namespace fs = std::filesystem;
  fs::create_directory(root + "/bin");
  fs::copy_file(std::string(TARVEL_PROGRAM_DIR) + "/PanelHost", root + "/bin/PanelHost");
  fs::copy_file(LibraryFile(), root + "/bin/libDrumlin.so");
  fs::copy_file(PhonePathToLinux(TargetProgram().c_str()), root + "/bin/Tarvel");
  std::string log = root + "/target.log";
  TargetProcess::WriteTargetSettings(log, "WCE_TarvelMainWnd", "normal");

  std::u16string folder = LinuxPathToPhone(root + "/bin");
  std::u16string line;
  PROCESS_INFORMATION host{};
  ASSERT_TRUE(CreateProcess((folder + u"\\PanelHost").c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                            nullptr, nullptr, &host));
  CloseHandle(host.hThread);

  // The target starts, its caption emptied.
  HWND target = WaitForWindow(u"WCE_TarvelMainWnd", 0);
  ASSERT_NE(nullptr, target);
  DWORD targetId = 0;
  GetWindowThreadProcessId(target, &targetId);
  HANDLE targetProcess = OpenProcess(PROCESS_ALL_ACCESS, FALSE, targetId);
  ASSERT_NE(nullptr, targetProcess);
  EXPECT_TRUE(Eventually([&] { return Count(ReadLines(log), "caption") == 1; }));

  std::u16string entry = u"Software\\Varnholt\\PanelManager\\Panels\\Tarvel";
  EXPECT_EQ(u"Tarvel", ReadValue(entry, u"Name"));
  EXPECT_EQ(folder + u"\\Tarvel.exe", ReadValue(entry, u"Path"));
  EXPECT_EQ(u"WCE_TarvelMainWnd", ReadValue(entry, u"Class"));
  EXPECT_EQ(folder + u"\\Tarvel", ReadValue(entry, u"Process"));

  // A tap gives the panel the focus: the running target is found again and comes forward.
  HWND home = WaitForWindow(u"PanelHostHome", host.dwProcessId);
  ASSERT_NE(nullptr, home);
  PostMessage(home, WM_LBUTTONDOWN, 0, 0);
  EXPECT_TRUE(Eventually([&] { return Count(ReadLines(log), "copydata Drumlin nul 16") == 1; }));
  EXPECT_EQ(1, Count(ReadLines(log), "start"));

  // The host's keys: F1 shows the panel again (the target is activated once more), F2 passes a message on.
  PostMessage(home, WM_KEYDOWN, VK_F1, 0);
  EXPECT_TRUE(Eventually([&] { return Count(ReadLines(log), "copydata Drumlin nul 16") == 2; }));
  PostMessage(home, WM_KEYDOWN, VK_F2, 0);
  EXPECT_TRUE(Eventually([&] { return Count(ReadLines(log), "message 6025 0 0") == 1; }));
  EXPECT_EQ(1, Count(ReadLines(log), "start"));

  // The host ends: the panel goes and closes the target.
  PostMessage(home, WM_CLOSE, 0, 0);
  EXPECT_TRUE(Ended(host.hProcess));
  EXPECT_TRUE(Ended(targetProcess));
  EXPECT_EQ(1, Count(ReadLines(log), "close"));
  DWORD code = 1;
  GetExitCodeProcess(host.hProcess, &code);
  EXPECT_EQ(0u, code);
  CloseHandle(targetProcess);
  CloseHandle(host.hProcess);
  fs::remove_all(root);
}

}  // namespace
