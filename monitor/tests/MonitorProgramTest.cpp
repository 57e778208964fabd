// The built Monitor with the stand-in main program: codes and order only.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>
#include <WinUser.h>

#include "CodePage.h"
#include "MonitorMessages.h"
#include "Process.h"
#include "RuntimeFolder.h"
#include "TestEnvironment.h"

namespace {

const WCHAR kMutexName[] = u"Tarvel Monitor";

// The CreateProcess calls and the "Root" setting get backslashes, while the build's directory
// macros may hold forward slashes.
std::u16string PhonePath(const std::string& path) {
  std::u16string out = tarvel::Utf8ToWide(path);
  for (char16_t& c : out)
    if (c == u'/') c = u'\\';
  return out;
}

// Polls on the real clock; false after 20 s.
bool WaitUntil(const std::function<bool()>& condition) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

bool MutexHeld() {
  HANDLE mutex = OpenMutex(SYNCHRONIZE, FALSE, kMutexName);
  // The handle is closed at once because a named mutex exists as long as any handle to it is open;
  // a probe that kept one would make later checks true by itself.
  if (mutex) CloseHandle(mutex);
  return mutex != nullptr;
}

// Due times (local, 100 ns units since 1601) of the "TarvelEvent" entries in the notification database.
std::vector<ULONGLONG> PendingEntries() {
  // A database that does not exist yet reads as no entries, so callers can poll this before
  // Monitor has written anything.
  std::ifstream file(GetUserRuntimeFolder() + "/notifications");
  std::vector<ULONGLONG> due;
  std::string line;
  const std::string name = "54617276656c4576656e74";  // "TarvelEvent" in hex
  while (std::getline(file, line)) {
    std::istringstream fields(line);
    unsigned long id = 0;
    ULONGLONG time = 0;
    std::string hex;
    // The name must match the hex text exactly, and lines with fewer than three readable fields
    // are skipped.
    if (fields >> id >> time >> hex && hex == name) due.push_back(time);
  }
  return due;
}

// FILETIME counts 100 ns units, so a second is 10,000,000 of them: 3600 s adds 36,000,000,000 to
// the joined high and low halves.
ULONGLONG LocalNowIn(LONGLONG seconds) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  FILETIME file;
  SystemTimeToFileTime(&now, &file);
  return ((static_cast<ULONGLONG>(file.dwHighDateTime) << 32) | file.dwLowDateTime) +
         static_cast<ULONGLONG>(seconds * 10000000LL);
}

bool Near(ULONGLONG due, ULONGLONG expected) {
  // Ten seconds either way absorb the time between Monitor's clock reading and the test's. The
  // slack is added to both sides in turn, since subtracting unsigned values could wrap.
  ULONGLONG slack = 10ULL * 10000000ULL;
  return due + slack >= expected && due <= expected + slack;
}

class MonitorProgramTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The variables are set before a program is started, because a child process gets its copy of
    // the environment when it is created.
    setenv("TARVEL_CONFIG_HOME", config_.Path().c_str(), 1);
    record_ = config_.Path() + "/record.txt";
    setenv("TARVEL_STANDIN_RECORD", record_.c_str(), 1);
    cradle_ = config_.Path() + "/cradle";
    SetCradle(0);
    setenv("TARVEL_CRADLE_FILE", cradle_.c_str(), 1);
    SetString(HKEY_CURRENT_USER, u"\\Software\\Ketterby\\Tarvel Touch\\Settings", u"Root",
              PhonePath(MONITOR_STANDIN_DIR));
  }
  void TearDown() override {
    for (PROCESS_INFORMATION& process : started_) {
      // A wait of zero only asks whether the process has ended. Programs still running, for
      // instance after a failed assertion, are killed so that their window and mutex don't leak
      // into the next test.
      if (WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(process.hProcess, 9);
      CloseHandle(process.hThread);
      CloseHandle(process.hProcess);
    }
  }

  HANDLE Start(const std::u16string& program, const std::u16string& arguments) {
    // CreateProcess takes a writable command line, so the arguments are copied into a local string
    // first.
    std::u16string line = arguments;
    PROCESS_INFORMATION process{};
    EXPECT_TRUE(CreateProcess(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr,
                              &process));
    // The fixture owns both handles and closes them in TearDown; callers use the returned process
    // handle without closing it.
    started_.push_back(process);
    return process.hProcess;
  }
  HANDLE StartMonitor() { return Start(PhonePath(std::string(TARVEL_PROGRAM_DIR) + "/Monitor.exe"), u""); }
  HANDLE StartMainWindow() { return Start(PhonePath(std::string(MONITOR_STANDIN_DIR) + "/Tarvel.exe"), u"--window"); }

  // The exit code, or -2 when the program did not end within 20 s.
  static DWORD ExitCode(HANDLE process) {
    if (!WaitUntil([&] { return WaitForSingleObject(process, 0) == WAIT_OBJECT_0; })) return static_cast<DWORD>(-2);
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    return code;
  }

  static bool MonitorWindowUp() { return FindWindow(u"TarvelMonitor", nullptr) != nullptr; }

  void SetCradle(int state) { std::ofstream(cradle_) << state << "\n"; }

  // Counts whole lines equal to the text, so a longer line that merely contains it does not count.
  // A missing file gives 0.
  int Recorded(const std::string& text) {
    std::ifstream file(record_);
    std::string line;
    int count = 0;
    while (std::getline(file, line))
      if (line == text) ++count;
    return count;
  }

  // Posting returns before the message is handled, so tests have to wait for the effect
  // afterwards.
  static void Broadcast(UINT message) { PostMessage(HWND_BROADCAST, message, 0, 0); }
  static UINT Uninstall() { return RegisterWindowMessage(kUninstallMessageName); }

  static void SignalTarvelEvent() {
    // OpenEvent does not create the event, so this works only while Monitor has it open. A failed
    // assertion leaves just this helper, not the calling test.
    HANDLE event = OpenEvent(EVENT_ALL_ACCESS, FALSE, u"TarvelEvent");
    ASSERT_NE(event, nullptr);
    SetEvent(event);
    CloseHandle(event);
  }

  TestFolder config_;
  std::string record_, cradle_;
  std::vector<PROCESS_INFORMATION> started_;
};

TEST_F(MonitorProgramTest, SecondCopyEndsAtOnceAndAKilledMonitorFreesItsMutex) {
  HANDLE first = StartMonitor();
  ASSERT_TRUE(WaitUntil(MonitorWindowUp));
  EXPECT_TRUE(MutexHeld());
  // The first copy still holds the mutex here, and the second has to end normally with 0 instead
  // of waiting for it.
  EXPECT_EQ(ExitCode(StartMonitor()), 0u);

  TerminateProcess(first, 9);
  // Waiting for the exit code also ensures the killed process is gone before the mutex is probed.
  EXPECT_EQ(ExitCode(first), 9u);
  EXPECT_FALSE(MutexHeld());

  HANDLE next = StartMonitor();
  ASSERT_TRUE(WaitUntil([] { return MonitorWindowUp() && MutexHeld(); }));
  Broadcast(Uninstall());
  EXPECT_EQ(ExitCode(next), 0u);
  EXPECT_FALSE(MutexHeld());
}

TEST_F(MonitorProgramTest, ScheduledUpdatesReachTheMainProgram) {
  // Daily, an hour from now.
  SYSTEMTIME now;
  GetLocalTime(&now);
  SetSetting(u"AutoUpdateMode", 3);
  // The remainder wraps the hour past midnight: started at 23:15:10, the schedule is set to
  // 0:15:10, which is still an hour away.
  SetSetting(u"AutoUpdateScheduleHour", (now.wHour + 1) % 24);
  SetSetting(u"AutoUpdateScheduleMinute", now.wMinute);
  SetSetting(u"AutoUpdateScheduleSecond", now.wSecond);
  HANDLE monitor = StartMonitor();
  ASSERT_TRUE(WaitUntil([] { return PendingEntries().size() == 1; }));
  EXPECT_TRUE(Near(PendingEntries()[0], LocalNowIn(3600)));

  // Due without a main window: the main program starts in update mode; the fired entry gives way to the next day's.
  SignalTarvelEvent();
  ASSERT_TRUE(WaitUntil([&] { return Recorded("args /update") == 1; }));
  ASSERT_TRUE(WaitUntil([] {
    std::vector<ULONGLONG> due = PendingEntries();
    // The event was signalled by hand about an hour early, yet it counts as that day's update. The
    // new entry is therefore due after 3600 + 86400 = 90000 s, not in an hour again.
    return due.size() == 1 && Near(due[0], LocalNowIn(3600 + 86400));
  }));

  // With a main window it gets the update message instead.
  StartMainWindow();
  // The window must exist before the event is signalled, or Monitor would start the main program
  // in update mode again.
  ASSERT_TRUE(WaitUntil([&] { return Recorded("window") == 1; }));
  SignalTarvelEvent();
  ASSERT_TRUE(WaitUntil([&] { return Recorded("message 0x7e9") == 1; }));

  // A changed mode replaces the entry: every 20 minutes while cradled.
  SetSetting(u"AutoUpdateMode", 1);
  Broadcast(WM_AUTOUPDATE_CHANGED);
  ASSERT_TRUE(WaitUntil([] {
    std::vector<ULONGLONG> due = PendingEntries();
    return due.size() == 1 && Near(due[0], LocalNowIn(20 * 60));
  }));
  ULONGLONG pending = PendingEntries()[0];

  // Into the cradle: an update at once, the entry stays.
  SetCradle(1);
  ASSERT_TRUE(WaitUntil([&] { return Recorded("message 0x7e9") == 2; }));
  // An exact comparison, unlike the Near checks: the cradle update must leave the pending entry
  // untouched, not register a similar one.
  EXPECT_EQ(PendingEntries(), std::vector<ULONGLONG>{pending});
  EXPECT_EQ(Recorded("args /update"), 1);

  Broadcast(Uninstall());
  EXPECT_EQ(ExitCode(monitor), 0u);
  EXPECT_TRUE(PendingEntries().empty());
  EXPECT_FALSE(MutexHeld());
  // The broadcast is posted to all top-level windows, the main window included. That program may
  // write its line after Monitor has ended, hence the wait.
  EXPECT_TRUE(WaitUntil([&] { return Recorded("closed") == 1; }));
}

}  // namespace
