#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>

namespace {

FILETIME FromValue(ULONGLONG v) { return FILETIME{DWORD(v & 0xFFFFFFFFu), DWORD(v >> 32)}; }
ULONGLONG Value(const FILETIME& ft) { return (ULONGLONG(ft.dwHighDateTime) << 32) | ft.dwLowDateTime; }

const ULONGLONG k2024_02_29 = 133536836967890000ULL;  // 2024-02-29 12:34:56.789 UTC

class FixedClock : public ::testing::Test {
protected:
  void SetUp() override { PlatformClock::SetFixed(FromValue(k2024_02_29)); }
  void TearDown() override { PlatformClock::UseReal(); }
};

// True when the flag stays unset for a while of real time.
bool StaysUnset(const std::atomic<bool>& flag) {
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  return !flag.load();
}

bool BecomesSet(const std::atomic<bool>& flag) {
  for (int i = 0; i < 500 && !flag.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return flag.load();
}

}  // namespace

TEST_F(FixedClock, TimeFunctionsReadTheFixedClock) {
  SYSTEMTIME st;
  GetSystemTime(&st);
  EXPECT_EQ(st.wYear, 2024);
  EXPECT_EQ(st.wMonth, 2);
  EXPECT_EQ(st.wDay, 29);
  EXPECT_EQ(st.wDayOfWeek, 4);  // Thursday
  EXPECT_EQ(st.wHour, 12);
  EXPECT_EQ(st.wMinute, 34);
  EXPECT_EQ(st.wSecond, 56);
  EXPECT_EQ(st.wMilliseconds, 789);
  FILETIME ft;
  ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
  EXPECT_EQ(Value(ft), k2024_02_29);

  DWORD ticks = GetTickCount();
  PlatformClock::Advance(86400000);  // one day
  EXPECT_EQ(GetTickCount() - ticks, 86400000u);
  GetSystemTime(&st);
  EXPECT_EQ(st.wMonth, 3);
  EXPECT_EQ(st.wDay, 1);
  EXPECT_EQ(st.wDayOfWeek, 5);

  SYSTEMTIME bad = st;
  bad.wDay = 30;
  bad.wMonth = 2;
  EXPECT_FALSE(SystemTimeToFileTime(&bad, &ft));
}

TEST_F(FixedClock, TimedWaitEndsWhenTheClockIsAdvanced) {
  HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  std::atomic<bool> done{false};
  DWORD result = 0;
  std::thread waiter([&] {
    result = WaitForSingleObject(event, 5000);
    done = true;
  });
  PlatformClock::WaitUntilBlocked(1);
  EXPECT_TRUE(StaysUnset(done));
  PlatformClock::Advance(4999);
  EXPECT_TRUE(StaysUnset(done));
  PlatformClock::Advance(1);
  EXPECT_TRUE(BecomesSet(done));
  waiter.join();
  EXPECT_EQ(result, WAIT_TIMEOUT);

  // Signalled before the time-out: the object, not the clock, ends it.
  done = false;
  std::thread second([&] {
    result = WaitForSingleObject(event, 5000);
    done = true;
  });
  EXPECT_TRUE(StaysUnset(done));
  SetEvent(event);
  EXPECT_TRUE(BecomesSet(done));
  second.join();
  EXPECT_EQ(result, WAIT_OBJECT_0);
  CloseHandle(event);
}

std::atomic<int> g_hookCalls{0};
HANDLE g_setAtFirstCall = nullptr;

// The first call sets an event (as a driver's step might) and leaves the clock; later ones move it to the deadline.
void SetThenAdvance(ULONGLONG deadline, bool) {
  if (++g_hookCalls == 1) {
    SetEvent(g_setAtFirstCall);
    return;
  }
  ULONGLONG now = PlatformClock::Ticks();
  if (deadline > now) PlatformClock::Advance(static_cast<DWORD>(deadline - now));
}

// With a wait hook, every timed wait first waits on the real clock for its objects, also one whose deadline is
// the same as the wait before it (the clock did not move in between), after that wait's grace was used up.
TEST_F(FixedClock, EveryTimedWaitGetsTheRealClockGraceFirst) {
  HANDLE first = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  HANDLE second = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  g_hookCalls = 0;
  g_setAtFirstCall = first;
  std::atomic<int> done{0};
  DWORD results[2] = {WAIT_FAILED, WAIT_FAILED};
  std::thread waiter([&] {
    PlatformClock::SetThreadWaitHook(&SetThenAdvance);
    results[0] = WaitForSingleObject(first, 1000);  // its grace runs out, then the hook sets the event
    ++done;
    results[1] = WaitForSingleObject(second, 1000);
    ++done;
    PlatformClock::SetThreadWaitHook(nullptr);
  });
  while (done == 0) std::this_thread::yield();
  // In the second wait (or past it, when the hook ended it at once).
  while (GetWaitCounters().waiting == 0 && done == 1) std::this_thread::yield();
  SetEvent(second);
  waiter.join();
  EXPECT_EQ(results[0], WAIT_OBJECT_0);
  EXPECT_EQ(results[1], WAIT_OBJECT_0) << "the second wait timed out without its grace";
  EXPECT_EQ(g_hookCalls.load(), 1);
  CloseHandle(second);
  CloseHandle(first);
}

TEST_F(FixedClock, SleepFollowsTheClock) {
  std::atomic<bool> done{false};
  std::thread sleeper([&] {
    Sleep(1000);
    done = true;
  });
  PlatformClock::WaitUntilBlocked(1);
  EXPECT_TRUE(StaysUnset(done));
  PlatformClock::Advance(999);
  EXPECT_TRUE(StaysUnset(done));
  PlatformClock::Advance(1);
  EXPECT_TRUE(BecomesSet(done));
  sleeper.join();
}

TEST(Clock, RealClockTicksAndTimeOuts) {
  DWORD start = GetTickCount();
  HANDLE event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  EXPECT_EQ(WaitForSingleObject(event, 30), WAIT_TIMEOUT);
  EXPECT_GE(GetTickCount() - start, 30u);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  CloseHandle(event);
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  ULONGLONG unix100ns = Value(now) - 116444736000000000ULL;
  EXPECT_LE(std::llabs(static_cast<long long>(unix100ns / 10000000) - static_cast<long long>(time(nullptr))), 2);
}

TEST(Clock, LocalTimeFollowsTheTimeZone) {
  const char* old = getenv("TZ");
  std::string saved = old ? old : "";
  setenv("TZ", "Europe/Berlin", 1);
  tzset();
  struct Case {
    WORD month;
    int offsetHours;
  } cases[] = {{1, 1}, {7, 2}};
  for (const auto& c : cases) {
    SYSTEMTIME utc{2024, c.month, 0, 15, 10, 0, 0, 0}, local;
    FILETIME ft, lft, back;
    ASSERT_TRUE(SystemTimeToFileTime(&utc, &ft));
    ASSERT_TRUE(FileTimeToLocalFileTime(&ft, &lft));
    ASSERT_TRUE(FileTimeToSystemTime(&lft, &local));
    EXPECT_EQ(local.wHour, 10 + c.offsetHours);
    ASSERT_TRUE(LocalFileTimeToFileTime(&lft, &back));
    EXPECT_EQ(Value(back), Value(ft));
  }
  PlatformClock::SetFixed(FromValue(k2024_02_29));
  SYSTEMTIME local;
  GetLocalTime(&local);
  EXPECT_EQ(local.wHour, 13);
  TIME_ZONE_INFORMATION zone;
  EXPECT_NE(GetTimeZoneInformation(&zone), TIME_ZONE_ID_INVALID);
  EXPECT_EQ(zone.Bias, -60);
  EXPECT_EQ(zone.DaylightBias, -60);
  PlatformClock::UseReal();
  if (old) setenv("TZ", saved.c_str(), 1);
  else unsetenv("TZ");
  tzset();
}
