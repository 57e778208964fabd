/*
 * Checks when scheduled notifications signal a named event, using a clock that the tests move by
 * hand. Register builds a trigger relative to the current local time, the tests advance the clock,
 * and a wait with a zero timeout shows whether the event was signalled. The last test registers
 * from a separate process instead.
 */
#include <gtest/gtest.h>

#include "Clock.h"
#include "ProcessTestSupport.h"
#include "notify.h"

namespace {

class Notifications : public ::testing::Test {
protected:
  void SetUp() override {
    // With a fixed clock, time passes only through Advance, so the tests need no sleeping.
    PlatformClock::SetFixed(FILETIME{0, 0x01DB0000});
    // Auto-reset and initially unsignalled: a successful wait consumes the signal, so a second
    // wait shows whether the event fired again.
    m_event = CreateEvent(nullptr, FALSE, FALSE, u"TarvelEvent");
  }
  void TearDown() override {
    CloseHandle(m_event);
    PlatformClock::UseReal();
  }

  // The local time this many seconds from now on this program's clock.
  static SYSTEMTIME LocalIn(LONGLONG seconds) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    FILETIME ft;
    SystemTimeToFileTime(&now, &ft);
    // FILETIME counts units of 100 ns, so 60 seconds add 600,000,000. A negative offset wraps in
    // the unsigned cast, and the addition then subtracts: -5 takes off 50,000,000.
    ULONGLONG value = ((static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime) +
                      static_cast<ULONGLONG>(seconds * 10000000LL);
    ft = FILETIME{static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)};
    SYSTEMTIME local;
    FileTimeToSystemTime(&ft, &local);
    return local;
  }

  static HANDLE Register(LONGLONG seconds, const char16_t* target = NAMED_EVENT_PREFIX_TEXT u"TarvelEvent",
                         DWORD type = CNT_TIME) {
    // lpszApplication points to writable text, so the literal is copied; the copy lives until the
    // call has returned.
    std::u16string application = target;
    CE_NOTIFICATION_TRIGGER trigger{};
    trigger.dwSize = sizeof(trigger);
    trigger.dwType = type;
    trigger.dwEvent = 6;
    trigger.lpszApplication = application.data();
    trigger.stStartTime = trigger.stEndTime = LocalIn(seconds);
    return CeSetUserNotificationEx(nullptr, &trigger, nullptr);
  }

  // As a fixture member it is constructed before SetUp and destroyed after TearDown, so it spans
  // the event's whole life.
  TempRuntime m_runtime;
  HANDLE m_event = nullptr;
};

TEST_F(Notifications, FiresWhenThisProgramsClockReachesTheTimeThenIsGone) {
  HANDLE notification = Register(60);
  ASSERT_NE(notification, nullptr);
  EXPECT_EQ(WaitForSingleObject(m_event, 0), WAIT_TIMEOUT);
  // 59 of the 60 seconds: still too early. The further 1000 ms reach the time exactly.
  PlatformClock::Advance(59000);
  EXPECT_EQ(WaitForSingleObject(m_event, 0), WAIT_TIMEOUT);
  PlatformClock::Advance(1000);
  EXPECT_EQ(WaitForSingleObject(m_event, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(m_event, 0), WAIT_TIMEOUT);  // fired once
  EXPECT_FALSE(CeClearUserNotification(notification));
}

TEST_F(Notifications, PastTimeFiresAtOnceAndClearedOnesNever) {
  // The time is already 5 seconds past, so the first wait succeeds without moving the clock.
  ASSERT_NE(Register(-5), nullptr);
  EXPECT_EQ(WaitForSingleObject(m_event, 0), WAIT_OBJECT_0);

  HANDLE cleared = Register(10);
  ASSERT_NE(cleared, nullptr);
  EXPECT_TRUE(CeClearUserNotification(cleared));
  PlatformClock::Advance(20000);
  EXPECT_EQ(WaitForSingleObject(m_event, 0), WAIT_TIMEOUT);
}

TEST_F(Notifications, OnlyTimeNotificationsOfNamedEvents) {
  // Three refusals: a target without the prefix, a prefix without a name, and the wrong type.
  EXPECT_EQ(Register(10, u"\\Windows\\Tarvel.exe"), nullptr);
  EXPECT_EQ(Register(10, NAMED_EVENT_PREFIX_TEXT), nullptr);
  EXPECT_EQ(Register(10, NAMED_EVENT_PREFIX_TEXT u"TarvelEvent", CNT_EVENT), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(Notifications, EntryOutlivesTheProgramThatMadeIt) {
  // The registrant runs on the real clock and is gone before this program's fixed clock reaches the time.
  PlatformClock::UseReal();
  // Freezing this clock at the real time puts it on the same base as the peer's, so its 3600
  // seconds can be measured here.
  SYSTEMTIME now;
  GetSystemTime(&now);
  FILETIME real;
  SystemTimeToFileTime(&now, &real);
  PlatformClock::SetFixed(real);
  PROCESS_INFORMATION info = StartPeer(u"TarvelEvent 3600", ProgramBeside("notify_peer"));
  ASSERT_EQ(Finish(info), 0u);
  // 3500 seconds fall short of 3600 and the next 200 pass it. The 100 seconds of margin on each
  // side absorb the delay between reading the time here and in the peer.
  PlatformClock::Advance(3500 * 1000);
  EXPECT_EQ(WaitForSingleObject(m_event, 0), WAIT_TIMEOUT);
  PlatformClock::Advance(200 * 1000);
  EXPECT_EQ(WaitForSingleObject(m_event, 0), WAIT_OBJECT_0);
}

}  // namespace
