// The plug-in with real target programs, the clock fixed and moved by the test: activation of a running target,
// the program check, the close rounds and the kill, bounded sends to a hung target, the mutex wait, the start-up
// wait across the tick counter's wrap.
#include "DrumlinTestSupport.h"

using namespace drumlin_test;

namespace {

// MutexHeldElsewhereEndsTheCallAfterSixtySeconds creates the mutex under this name; the wait it
// expects comes about only if the panel's code waits on the same name.
const char16_t kMutexName[] = u"13AE63DE-823C-4cef-BDE3-90DB2DADC8E3";

class PanelTargetTest : public PanelTest {
protected:
  // The entry's path ends in ".exe" while its process name does not. Its class is the fixture's,
  // so a target is found only when it was started with m_class too.
  void Register(const std::u16string& name) {
    WritePanelEntry(name, name, TargetProgram() + u".exe", Class(), TargetProgram());
  }
  // The whole line must match, so "caption " means an emptied caption and nothing else, whereas
  // Count is also given mere beginnings such as "start".
  bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
};

TEST_F(PanelTargetTest, RunningTargetIsActivatedWithoutASecondStart) {
  TargetProcess target(LogFile("target"), m_class, "normal");
  ASSERT_NE(nullptr, WaitForWindow(Class(), GetProcessId(target.Process())));
  Register(u"Target");
  HWND panel = CreatePanel(u"Target");
  ASSERT_NE(nullptr, panel);
  auto log = target.Log();
  EXPECT_EQ(1, Count(log, "start"));
  EXPECT_TRUE(Has(log, "copydata Drumlin nul 16"));
  EXPECT_TRUE(Has(log, "caption "));

  // Sent on the host's thread; get() returns only after the panel has handled the focus, so the
  // log read next already holds the second greeting.
  m_host->Start([panel] { SendMessage(panel, WM_SETFOCUS, 0, 0); }).get();
  log = target.Log();
  EXPECT_EQ(1, Count(log, "start"));
  // One greeting from the panel's creation and one from the focus.
  EXPECT_EQ(2, Count(log, "copydata Drumlin"));

  DestroyPanel();
  EXPECT_TRUE(Ended(target.Process()));
  EXPECT_TRUE(Has(target.Log(), "close"));
}

TEST_F(PanelTargetTest, AnotherProgramsWindowOfTheClassIsNeitherTakenNorClosed) {
  TargetProcess other(LogFile("other"), m_class, "normal", u"panel_other");
  ASSERT_NE(nullptr, WaitForWindow(Class(), GetProcessId(other.Process())));
  Register(u"Target");
  // The other program read its settings before its window appeared, so rewriting them here affects
  // only the program the panel starts. That one never shows a window, which lets the start-up wait
  // run out.
  TargetProcess::WriteTargetSettings(LogFile("started"), m_class, "nowindow");
  DWORD advanced = 0;
  HWND panel = CreatePanel(u"Target", 200, &advanced);
  ASSERT_NE(nullptr, panel);
  EXPECT_GE(advanced, 30000u);  // the start-up wait ran out
  EXPECT_EQ(1, Count(ReadLines(LogFile("started")), "start"));
  DestroyPanel();
  // The started program sleeps in a loop without a window or a message queue to close it by, so it
  // has to be ended through the process id in its "start" line.
  KillLogged(LogFile("started"));
  auto log = other.Log();
  EXPECT_EQ(0, Count(log, "caption"));
  EXPECT_EQ(0, Count(log, "copydata"));
  EXPECT_EQ(0, Count(log, "close"));
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(other.Process(), &code));
  // STILL_ACTIVE as the exit code shows that the other program is still running after the panel
  // has gone.
  EXPECT_EQ(static_cast<DWORD>(STILL_ACTIVE), code);
}

TEST_F(PanelTargetTest, TargetIgnoringCloseAndQuitIsKilledAfterTheRounds) {
  TargetProcess target(LogFile("target"), m_class, "stubborn");
  ASSERT_NE(nullptr, WaitForWindow(Class(), GetProcessId(target.Process())));
  Register(u"Target");
  ASSERT_NE(nullptr, CreatePanel(u"Target"));
  DWORD advanced = DestroyPanel(100);
  // Six times 1700 makes at least 10200 ms of moved clock before the kill.
  EXPECT_GE(advanced, 6u * 1700u);
  ASSERT_TRUE(Ended(target.Process()));
  DWORD code = 0;
  GetExitCodeProcess(target.Process(), &code);
  // The target's own main returns 0 or 1, so this code can only come from a termination from
  // outside.
  EXPECT_EQ(0xFFFFFFFFu, code);
  auto log = target.Log();
  EXPECT_TRUE(Has(log, "close"));
  EXPECT_TRUE(Has(log, "quit"));
}

TEST_F(PanelTargetTest, SendsToAHungTargetEndAfterFiveSeconds) {
  TargetProcess target(LogFile("target"), m_class, "hung");
  // A hung target creates its window before it stops answering, so it can still be found by class.
  ASSERT_NE(nullptr, WaitForWindow(Class(), GetProcessId(target.Process())));
  Register(u"Target");
  DWORD advanced = 0;
  HWND panel = CreatePanel(u"Target", 100, &advanced);
  ASSERT_NE(nullptr, panel);
  EXPECT_GE(advanced, 2u * 5000u);  // the greeting and the caption

  // Started without get(), because the send returns only once the clock moves: it must first be
  // seen blocked, then DriveClock carries it past its limit, and the panel answers 0 for a send
  // that timed out.
  auto forwarded = m_host->Start([panel] { return SendMessage(panel, 0x178B, 3, 4); });
  EXPECT_TRUE(StillBlocked(forwarded));
  EXPECT_GE(DriveClock(forwarded, 100), 5000u);
  EXPECT_EQ(0, forwarded.get());

  DestroyPanel(100);
  EXPECT_TRUE(Ended(target.Process()));
}

TEST_F(PanelTargetTest, MutexHeldElsewhereEndsTheCallAfterSixtySeconds) {
  TargetProcess target(LogFile("target"), m_class, "normal");
  ASSERT_NE(nullptr, WaitForWindow(Class(), GetProcessId(target.Process())));
  Register(u"Target");
  std::promise<void> held, release;
  // A mutex belongs to the thread that took it, and only that thread can release it. The holder
  // therefore creates, keeps and releases it itself, while the two promises tell when it is held
  // and when to let go.
  std::thread holder([&] {
    HANDLE mutex = CreateMutex(nullptr, TRUE, kMutexName);
    held.set_value();
    release.get_future().wait();
    ReleaseMutex(mutex);
    CloseHandle(mutex);
  });
  held.get_future().wait();
  DWORD advanced = 0;
  HWND panel = CreatePanel(u"Target", 500, &advanced);
  EXPECT_NE(nullptr, panel);
  EXPECT_GE(advanced, 60000u);
  EXPECT_EQ(0, Count(target.Log(), "copydata"));  // the call did nothing
  // Released and joined before the panel is destroyed, so that closing the target finds the mutex
  // free.
  release.set_value();
  holder.join();
  DestroyPanel();
  EXPECT_TRUE(Ended(target.Process()));
}

TEST_F(PanelTargetTest, SecondPanelClosesTheFirstTargetAndAnUnknownNameStartsNothing) {
  TargetProcess target(LogFile("target"), m_class, "normal");
  ASSERT_NE(nullptr, WaitForWindow(Class(), GetProcessId(target.Process())));
  Register(u"Target");
  // A program started from here on would write to the same log, so the single "start" counted
  // below shows that neither panel started another one.
  TargetProcess::WriteTargetSettings(LogFile("target"), m_class, "normal");
  HWND first = CreatePanel(u"Target");
  ASSERT_NE(nullptr, first);
  // No entry was written for this name; creating the panel still succeeds and takes the first one
  // down.
  HWND second = CreatePanel(u"Unknown", 100);
  ASSERT_NE(nullptr, second);
  EXPECT_FALSE(IsWindow(first));
  EXPECT_TRUE(Ended(target.Process()));
  auto log = target.Log();
  EXPECT_TRUE(Has(log, "close"));
  EXPECT_EQ(1, Count(log, "start"));
}

TEST_F(PanelTargetTest, StartupWaitAcrossTheTickWrapStillWaitsThirtySeconds) {
  Register(u"Target");
  TargetProcess::WriteTargetSettings(LogFile("started"), m_class, "nowindow");
  // Leaves the counter 2000 ms short of its largest value. A wait of 30000 ms begun there ends
  // near tick 28000, below its starting tick, so only elapsed time taken as an unsigned difference
  // measures it correctly.
  PlatformClock::Advance(0xFFFFFFFFu - GetTickCount() - 2000);
  DWORD advanced = 0;
  HWND panel = CreatePanel(u"Target", 200, &advanced);
  ASSERT_NE(nullptr, panel);
  EXPECT_LT(GetTickCount(), 100000u);  // the counter wrapped meanwhile
  EXPECT_GE(advanced, 30000u);
  KillLogged(LogFile("started"));
}

}  // namespace
