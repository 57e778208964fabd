/*
 * Runs the monitor loop on the test's own thread and checks how idle waits, schedule passes and a
 * quit follow one another. Callbacks called from inside the scripted services play the part of
 * other threads, changing a setting or asking for a reschedule at a known point. The monitor state
 * is shared between tests, so the fixture resets it before and after each one.
 */
#include "MonitorLoop.h"

#include "MonitorState.h"
#include "ScheduleTestServices.h"

namespace {

class MonitorLoopTest : public ScheduleTest {
protected:
  void SetUp() override {
    ScheduleTest::SetUp();
    ResetMonitorState();
    SetMonitorWindow(window_);
    CreateIdleEvent();
    SetLocalNow(2026, 3, 10, 8, 0, 0);
  }
  void TearDown() override {
    ResetMonitorState();
    ScheduleTest::TearDown();
  }
};

TEST_F(MonitorLoopTest, EachRescheduleWakesTheIdleWaitOnce) {
  ScheduleTestServices services;
  services.onIdleWait = [](int turn) {
    if (turn == 1) {
      // Two broadcasts before the wait wake it once.
      RequestReschedule();
      RequestReschedule();
    }
    if (turn == 3) RequestMonitorQuit();
  };
  RunMonitorLoop(services);
  // The second wait is not woken again: it lasts its hour.
  EXPECT_EQ(services.idleResults, (std::vector<DWORD>{WAIT_OBJECT_0, WAIT_TIMEOUT, WAIT_OBJECT_0}));
  // Simulated time moves here only when an idle wait times out or the loop pauses, so the 150 ms
  // past the hour are pauses.
  EXPECT_EQ(NowMs(), Ms(2026, 3, 10, 9, 0, 0, 150));
  EXPECT_TRUE(services.registered.empty());
}

TEST_F(MonitorLoopTest, ModeSwitchedOnWhileIdleStartsAPass) {
  ScheduleTestServices services;
  services.onIdleWait = [&](int turn) {
    if (turn == 1) {
      services.settings[u"AutoUpdateMode"] = 2;
      RequestReschedule();
    }
  };
  services.script = {CycleAction::Fire};
  services.onSend = [] { RequestMonitorQuit(); };
  RunMonitorLoop(services);
  EXPECT_EQ(services.idleResults, std::vector<DWORD>{WAIT_OBJECT_0});
  // With no number or unit stored the interval comes out as 20 minutes, so idling at 8:00 leads to
  // a send at 8:20:00.
  EXPECT_EQ(services.sends, std::vector<LONGLONG>{Ms(2026, 3, 10, 8, 20, 0)});
}

TEST_F(MonitorLoopTest, QuitDuringAPassEndsTheLoop) {
  ScheduleTestServices services;
  services.settings = {{u"AutoUpdateMode", 2}};
  services.onRead = [](const std::u16string& name, int read) {
    if (name == u"AutoUpdateMode" && read == 2) RequestMonitorQuit();
  };
  RunMonitorLoop(services);
  EXPECT_TRUE(services.registered.empty());
  EXPECT_TRUE(services.sends.empty());
  EXPECT_TRUE(services.idleResults.empty());
}

}  // namespace
