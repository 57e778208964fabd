/*
 * Drives single schedule passes through scripted services and checks when entries are registered,
 * when updates are sent and what is left behind. Each cycle computes a due time, creates the
 * event, registers an entry, waits, and may send an update; a 250 ms pause follows. The script
 * picks the outcome of each cycle, and once it runs out a stop ends the pass. Simulated time moves
 * only by firing, pausing or an explicit advance, so the tests compare exact clock values.
 */
#include "UpdateSchedule.h"

#include "ScheduleTestServices.h"

namespace {

const LONGLONG kMinute = 60 * 1000;
const LONGLONG kHour = 60 * kMinute;
const LONGLONG kDay = 24 * kHour;

TEST_F(ScheduleTest, DailyDueTimes) {
  struct Case {
    int hour, minute, second, ms;
    // Only the mode is set, so these rows also pin the default time of 12:00:00. The whole second
    // of noon still counts as due, so 12:00:00.700 is due at once, while 12:00:01 moves to the
    // next day.
    LONGLONG due;
  } cases[] = {
      {11, 59, 0, 0, Ms(2026, 3, 10, 12, 0, 0)},
      {12, 0, 0, 0, Ms(2026, 3, 10, 12, 0, 0)},  // due at once
      {12, 0, 0, 700, Ms(2026, 3, 10, 12, 0, 0, 700)},
      {12, 0, 1, 0, Ms(2026, 3, 11, 12, 0, 0)},
      {23, 59, 59, 0, Ms(2026, 3, 11, 12, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hour << ":" << c.minute << ":" << c.second << "." << c.ms);
    // The fixture forgets the last daily update only once per test, so the loop does it for each
    // row.
    ForgetDailyUpdate();
    SetLocalNow(2026, 3, 10, c.hour, c.minute, c.second, c.ms);
    ScheduleTestServices services;
    services.settings = {{u"AutoUpdateMode", 3}};
    services.script = {CycleAction::Stop};
    EXPECT_EQ(RunUpdateSchedule(window_, services), 0);
    ASSERT_EQ(services.registered.size(), 1u);
    EXPECT_EQ(services.registered[0], c.due);
    EXPECT_TRUE(services.sends.empty());
    // A stopped pass has to take its entry back out of the database, or it could fire later with
    // no cycle waiting for it.
    EXPECT_TRUE(services.pending.empty());
  }
}

TEST_F(ScheduleTest, DailyUpdateFiresOnceAtItsSecond) {
  SetLocalNow(2026, 3, 10, 11, 59, 0);
  ScheduleTestServices services;
  services.settings = {{u"AutoUpdateMode", 3}, {u"AutoUpdateScheduleHour", 12}};
  services.script = {CycleAction::Fire, CycleAction::Stop};
  RunUpdateSchedule(window_, services);
  ASSERT_EQ(services.registered.size(), 2u);
  EXPECT_EQ(services.registered[0], Ms(2026, 3, 10, 12, 0, 0));
  // The next cycle starts within the fired second: due the next day.
  EXPECT_EQ(services.registered[1], Ms(2026, 3, 11, 12, 0, 0));
  EXPECT_EQ(services.sends, std::vector<LONGLONG>{Ms(2026, 3, 10, 12, 0, 0)});

  // A new pass in the same second, after a reschedule, remembers the fire.
  ScheduleTestServices next;
  next.settings = services.settings;
  next.script = {CycleAction::Stop};
  RunUpdateSchedule(window_, next);
  ASSERT_EQ(next.registered.size(), 1u);
  EXPECT_EQ(next.registered[0], Ms(2026, 3, 11, 12, 0, 0));

  // A later time of the same day is still due today.
  ScheduleTestServices later;
  later.settings = {{u"AutoUpdateMode", 3}, {u"AutoUpdateScheduleHour", 12}, {u"AutoUpdateScheduleMinute", 30}};
  later.script = {CycleAction::Stop};
  // Three cycles have ended since noon, two in the first pass and one in the second, each with a
  // 250 ms pause. The clock therefore reads 12:00:00.750, which is where the 750 ms below come
  // from.
  RunUpdateSchedule(window_, later);
  ASSERT_EQ(later.registered.size(), 1u);
  EXPECT_EQ(later.registered[0], Ms(2026, 3, 10, 12, 30, 0, 750));  // milliseconds kept today
}

TEST_F(ScheduleTest, IntervalDueTimes) {
  struct Count {
    DWORD stored;
    // The stored number is one less than the interval, and the interval is capped at 20: 0 gives
    // 1, 19 gives 20, and 20 stays at 20. For 0xFFFFFFFF, adding one before the cap would wrap to
    // 0, so the row guards the order of those steps.
    LONGLONG units;
  } counts[] = {{0, 1}, {19, 20}, {0xFFFFFFFF, 20}, {20, 20}};
  struct Unit {
    DWORD stored;
    LONGLONG ms;
  } units[] = {{0, kMinute}, {1, kHour}, {7, kDay}};
  // Mode 5 is expected to behave as an interval mode just like 1 and 2.
  for (DWORD mode : {1u, 2u, 5u}) {
    for (const Count& count : counts) {
      for (const Unit& unit : units) {
        SCOPED_TRACE(testing::Message() << "mode " << mode << " count " << count.stored << " unit " << unit.stored);
        SetLocalNow(2026, 3, 10, 8, 15, 30);
        ScheduleTestServices services;
        services.settings = {{u"AutoUpdateMode", mode},
                             {u"AutoUpdateTimeNum", count.stored},
                             {u"AutoUpdateTimeUnit", unit.stored}};
        services.script = {CycleAction::Stop};
        RunUpdateSchedule(window_, services);
        ASSERT_EQ(services.registered.size(), 1u);
        EXPECT_EQ(services.registered[0], Ms(2026, 3, 10, 8, 15, 30) + count.units * unit.ms);
      }
    }
  }
}

TEST_F(ScheduleTest, NextIntervalCountsFromTheEndOfTheCycle) {
  SetLocalNow(2026, 3, 10, 8, 0, 0);
  ScheduleTestServices services;
  services.settings = {{u"AutoUpdateMode", 2}, {u"AutoUpdateTimeNum", 0}, {u"AutoUpdateTimeUnit", 1}};
  services.script = {CycleAction::Fire, CycleAction::Fire, CycleAction::Stop};
  // Handling the update message takes 5 s.
  services.onSend = [] { PlatformClock::Advance(5000); };
  RunUpdateSchedule(window_, services);
  ASSERT_EQ(services.registered.size(), 3u);
  EXPECT_EQ(services.registered[0], Ms(2026, 3, 10, 9, 0, 0));
  // Fired at 9:00:00, handled until 9:00:05, paused 250 ms (dropped with the conversion to seconds).
  EXPECT_EQ(services.registered[1], Ms(2026, 3, 10, 10, 0, 5));
  EXPECT_EQ(services.sends, (std::vector<LONGLONG>{Ms(2026, 3, 10, 9, 0, 0), Ms(2026, 3, 10, 10, 0, 5)}));
  EXPECT_TRUE(services.pending.empty());
}

TEST_F(ScheduleTest, ModeZeroRunsNoCycle) {
  SetLocalNow(2026, 3, 10, 8, 0, 0);
  ScheduleTestServices services;
  // No setting is stored, so the default mode applies. The pass returns before its first cycle,
  // which is why even the pause is absent.
  EXPECT_EQ(RunUpdateSchedule(window_, services), 0);
  EXPECT_TRUE(services.registered.empty());
  EXPECT_EQ(services.pauses, 0);
}

TEST_F(ScheduleTest, ModeSetToZeroWithoutBroadcastEndsThePassAtTheDueTime) {
  SetLocalNow(2026, 3, 10, 8, 0, 0);
  ScheduleTestServices services;
  services.settings = {{u"AutoUpdateMode", 2}, {u"AutoUpdateTimeNum", 9}};
  services.script = {CycleAction::Fire};
  services.onRead = [&](const std::u16string& name, int read) {
    // The callback runs before the value is looked up, so this second read already returns 0. An
    // entry for 8:10 is registered all the same; the zero takes effect after it fires, when the
    // update is not sent.
    if (name == u"AutoUpdateMode" && read == 2) services.settings[u"AutoUpdateMode"] = 0;
  };
  RunUpdateSchedule(window_, services);
  EXPECT_EQ(services.registered, std::vector<LONGLONG>{Ms(2026, 3, 10, 8, 10, 0)});
  EXPECT_TRUE(services.sends.empty());
  EXPECT_TRUE(services.pending.empty());
  EXPECT_EQ(NowMs(), Ms(2026, 3, 10, 8, 10, 0, 250));
}

// Where a stop from the window thread arrives, and what the pass then does.
TEST_F(ScheduleTest, StopCases) {
  struct Case {
    const char* when;
    std::u16string readName;  // the stop comes as this setting is read the given time
    // Reads count from 1, so the rows with 0 here set no stop through a setting.
    int read;
    std::vector<CycleAction> script;
    bool sendStops;
    size_t registered, sends;
    int waits;
    LONGLONG end;
  } cases[] = {
      // Before the pass: the pass reads the settings anew and runs.
      {"before the pass", u"", 0, {CycleAction::Fire}, false, 2, 1, 2, Ms(2026, 3, 10, 8, 1, 0, 500)},
      // Once the flag is cleared, a stop is seen when the event is stored: no entry, no wait.
      {"while the interval is read", u"AutoUpdateTimeUnit", 1, {CycleAction::Fire}, false, 0, 0, 0,
       Ms(2026, 3, 10, 8, 0, 0, 250)},
      {"before the event", u"AutoUpdateMode", 2, {CycleAction::Fire}, false, 0, 0, 0, Ms(2026, 3, 10, 8, 0, 0, 250)},
      {"during the wait", u"", 0, {CycleAction::Stop}, false, 1, 0, 1, Ms(2026, 3, 10, 8, 0, 0, 250)},
      {"between cycles", u"", 0, {CycleAction::Fire, CycleAction::Fire}, true, 1, 1, 1, Ms(2026, 3, 10, 8, 1, 0, 250)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when);
    SetLocalNow(2026, 3, 10, 8, 0, 0);
    ScheduleTestServices services;
    services.settings = {{u"AutoUpdateMode", 2}, {u"AutoUpdateTimeNum", 0}};
    services.script = c.script;
    services.onRead = [&](const std::u16string& name, int read) {
      if (name == c.readName && read == c.read) StopUpdateSchedule();
    };
    if (c.sendStops) services.onSend = [] { StopUpdateSchedule(); };
    if (std::string(c.when) == "before the pass") StopUpdateSchedule();
    EXPECT_EQ(RunUpdateSchedule(window_, services), 0);
    EXPECT_EQ(services.registered.size(), c.registered);
    EXPECT_EQ(services.sends.size(), c.sends);
    EXPECT_EQ(services.waits, c.waits);
    EXPECT_TRUE(services.pending.empty());
    // The stored event must be cleared at the end of a pass, so that a later stop does not reach a
    // handle the pass no longer uses.
    EXPECT_EQ(GetScheduleWaitEvent(), nullptr);
    EXPECT_EQ(NowMs(), c.end);
  }
}

TEST_F(ScheduleTest, FailedCycleSendsNothingAndTheNextFollowsThePause) {
  for (CycleAction failure : {CycleAction::FailWait, CycleAction::FailNotify, CycleAction::FailEvent}) {
    SCOPED_TRACE(static_cast<int>(failure));
    SetLocalNow(2026, 3, 10, 8, 0, 0);
    ScheduleTestServices services;
    services.settings = {{u"AutoUpdateMode", 2}, {u"AutoUpdateTimeNum", 0}};
    services.script = {failure, CycleAction::Fire};
    RunUpdateSchedule(window_, services);
    // No entry is left to fire into the next cycle's event.
    EXPECT_TRUE(services.pending.empty());
    // The second cycle starts at 8:00:00.250 after the pause. Adding one minute and dropping the
    // milliseconds gives 8:01:00.
    EXPECT_EQ(services.sends, std::vector<LONGLONG>{Ms(2026, 3, 10, 8, 1, 0)});
    // A refused entry is still recorded by the services, but without an event the failed cycle
    // does not get as far as registering. The second cycle is then at index 0 instead of 1.
    size_t next = failure == CycleAction::FailEvent ? 0 : 1;
    ASSERT_GT(services.registeredAt.size(), next);
    EXPECT_EQ(services.registeredAt[next], Ms(2026, 3, 10, 8, 0, 0, 250));
  }
}

TEST_F(ScheduleTest, IntervalIsReadOncePerPass) {
  SetLocalNow(2026, 3, 10, 8, 0, 0);
  ScheduleTestServices services;
  services.settings = {{u"AutoUpdateMode", 2}, {u"AutoUpdateTimeNum", 0}};
  services.script = {CycleAction::Fire, CycleAction::Stop};
  services.onSend = [&] { services.settings[u"AutoUpdateTimeNum"] = 4; };
  RunUpdateSchedule(window_, services);
  ASSERT_EQ(services.registered.size(), 2u);
  // The number changed to 4 during the first send, but this pass keeps its one-minute interval:
  // 8:02:00 and not 8:06:00.
  EXPECT_EQ(services.registered[1], Ms(2026, 3, 10, 8, 2, 0));
}

}  // namespace
