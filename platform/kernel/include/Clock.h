// The one clock behind the time functions, GetTickCount, Sleep and the time-outs of the waits.
//
// Normally it is the real clock. Tests fix it and move it by hand:
//   PlatformClock::SetFixed(fileTime)  the clock stands at that UTC time until advanced;
//   PlatformClock::Advance(ms)         moves a fixed clock forward (GetTickCount too) and wakes every wait and Sleep
//                                      whose time-out has now passed (no effect on the real clock);
//   PlatformClock::UseReal()           back to the real clock.
// While the clock is fixed, Sleep and timed waits return only when the clock is advanced past their end (or the
// object is signalled). The time zone is the C library's (TZ).
#pragma once

#include "WinTypes.h"

struct TIME_ZONE_INFORMATION {
  LONG Bias;  // minutes, UTC = local + Bias
  WCHAR StandardName[32];
  SYSTEMTIME StandardDate;
  LONG StandardBias;
  WCHAR DaylightName[32];
  SYSTEMTIME DaylightDate;
  LONG DaylightBias;
};
typedef TIME_ZONE_INFORMATION* LPTIME_ZONE_INFORMATION;

#define TIME_ZONE_ID_UNKNOWN 0
#define TIME_ZONE_ID_STANDARD 1
#define TIME_ZONE_ID_DAYLIGHT 2
#define TIME_ZONE_ID_INVALID 0xFFFFFFFFu

void GetSystemTime(LPSYSTEMTIME time);
void GetLocalTime(LPSYSTEMTIME time);
BOOL SetSystemTime(const SYSTEMTIME* time);  // fixes the clock at that UTC time (PlatformClock::SetFixed)
void GetSystemTimeAsFileTime(LPFILETIME time);
DWORD GetTickCount();
void Sleep(DWORD milliseconds);
BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime);
BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime);
BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime);
BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, LPFILETIME fileTime);
BOOL SystemTimeToTzSpecificLocalTime(const TIME_ZONE_INFORMATION* zone, const SYSTEMTIME* universal,
                                     LPSYSTEMTIME local);
DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION zone);
LONG CompareFileTime(const FILETIME* a, const FILETIME* b);

class PlatformClock {
public:
  static void SetFixed(const FILETIME& utc);
  static void Advance(DWORD milliseconds);
  static void UseReal();
  static bool IsFixed();

  // The calling thread's hook for its own Sleep and timed waits on a fixed clock (a screen test driver's virtual
  // time): called without locks when such a wait would block, with its deadline in ticks and whether it is a Sleep.
  // A timed wait on objects first waits on the real clock up to kHookGraceMs for them; the hook may then advance
  // the clock. Null removes it.
  typedef void (*WaitHook)(ULONGLONG deadline, bool sleep);
  static void SetThreadWaitHook(WaitHook hook);
  static const DWORD kHookGraceMs = 2000;

  // How many timed waits and Sleeps are blocked until the fixed clock moves. A test that advances the clock for a
  // wait of another thread first waits until that wait is in place, so its deadline counts from the time before.
  static int BlockedTimedWaits();
  // Waits on the real clock until at least that many are (tests, before they advance the clock for them).
  static void WaitUntilBlocked(int waits);

  // Current UTC time in 100 ns units since 1601, and the tick count in ms (monotonic while real).
  static ULONGLONG Now();
  static ULONGLONG Ticks();
};
