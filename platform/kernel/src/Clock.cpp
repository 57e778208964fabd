/*
 * Supplies the time of day, the tick count and the blocking step under every timed wait, from
 * either the system clocks or a fixed clock that moves only when told to. Changing the clock wakes
 * all waits, which then compare their deadlines with the new ticks. Two locks are involved:
 * g_clockLock guards the clock's state, and wait_core::Lock() guards the waiters and wake counts.
 * A wait takes the clock lock while holding the wait lock, so the clock lock must be released
 * before anyone is notified. The remaining functions convert between FILETIME, calendar fields and
 * local time.
 */
#include "Clock.h"

#include <chrono>
#include <algorithm>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>

#include "WaitCore.h"

namespace {

const ULONGLONG kUnixEpoch = 116444736000000000ULL;  // 1970-01-01 in 100 ns units since 1601
const ULONGLONG kPerMs = 10000;
const ULONGLONG kPerSecond = 10000000;

std::mutex g_clockLock;
bool g_fixed = false;
ULONGLONG g_fixedNow = 0;
ULONGLONG g_fixedTicks = 0;
// Added to the monotonic clock so that ticks carry on from the fixed value when the real clock
// returns.
LONGLONG g_tickOffset = 0;

ULONGLONG RealNow() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return kUnixEpoch + static_cast<ULONGLONG>(ts.tv_sec) * kPerSecond + static_cast<ULONGLONG>(ts.tv_nsec) / 100;
}

ULONGLONG MonotonicMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<ULONGLONG>(ts.tv_sec) * 1000 + static_cast<ULONGLONG>(ts.tv_nsec) / 1000000;
}

// The caller holds g_clockLock. A negative offset works because the unsigned addition wraps round
// to the right result.
ULONGLONG TicksLocked() { return g_fixed ? g_fixedTicks : MonotonicMs() + g_tickOffset; }

bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : days[month - 1];
}

// Days since 1970-01-01 of a civil date.
LONGLONG DaysFromCivil(LONGLONG y, unsigned m, unsigned d) {
  // Years are counted from March, which puts the leap day last; January and February belong to the
  // year before.
  y -= m <= 2;
  const LONGLONG era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // March is month 0 and February month 11. For 1970-01-01 the year is 1969, era 4, yoe 369, doy
  // 306 and doe 135080; 4 * 146097 + 135080 - 719468 gives 0.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<LONGLONG>(doe) - 719468;
}

// The inverse of DaysFromCivil. Day 0 gives doe 135080, yoe 369, doy 306 and mp 10, which is
// January 1; the last line then moves the year from 1969 to 1970.
void CivilFromDays(LONGLONG z, int& year, int& month, int& day) {
  z += 719468;
  const LONGLONG era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const LONGLONG y = static_cast<LONGLONG>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(y + (month <= 2));
}

ULONGLONG ToValue(const FILETIME& ft) {
  return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

FILETIME FromValue(ULONGLONG v) {
  return FILETIME{static_cast<DWORD>(v & 0xFFFFFFFFu), static_cast<DWORD>(v >> 32)};
}

void ToSystemTime(ULONGLONG v, SYSTEMTIME& st) {
  ULONGLONG seconds = v / kPerSecond;
  LONGLONG days = static_cast<LONGLONG>(seconds / 86400) - 134774;  // 1601 to 1970
  ULONGLONG rest = seconds % 86400;
  int y, m, d;
  CivilFromDays(days, y, m, d);
  st.wYear = static_cast<WORD>(y);
  st.wMonth = static_cast<WORD>(m);
  st.wDay = static_cast<WORD>(d);
  // Adding 11 keeps the sum positive for days before 1970: day 0 gives 4 (Thursday), day -1 gives
  // 10 % 7 = 3 (Wednesday).
  st.wDayOfWeek = static_cast<WORD>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  st.wHour = static_cast<WORD>(rest / 3600);
  st.wMinute = static_cast<WORD>(rest / 60 % 60);
  st.wSecond = static_cast<WORD>(rest % 60);
  st.wMilliseconds = static_cast<WORD>(v / kPerMs % 1000);
}

// Offset of local time from UTC in seconds at the given UTC second (the C library's zone).
LONGLONG LocalOffsetAtUtc(LONGLONG unixSeconds) {
  time_t t = static_cast<time_t>(unixSeconds);
  tm local;
  // A time the C library cannot convert is treated as UTC.
  if (!localtime_r(&t, &local)) return 0;
  return local.tm_gmtoff;
}

// Offset at a local wall time (the zone's offset in force then; the earlier one when ambiguous).
LONGLONG LocalOffsetAtLocal(LONGLONG localSeconds) {
  // The first lookup reads the wall time as if it were UTC and may land beyond a clock change; the
  // second uses the corrected instant. Where summer time moves the offset from one hour to two at
  // 01:00 UTC, local 01:30 that day first gives two hours, then 23:30 UTC gives the right one
  // hour.
  LONGLONG guess = LocalOffsetAtUtc(localSeconds);
  LONGLONG second = LocalOffsetAtUtc(localSeconds - guess);
  return second;
}

thread_local PlatformClock::WaitHook t_waitHook = nullptr;
thread_local bool t_inSleep = false;

// Each term is cut to seconds before the signed subtraction, so times before 1970 round down: 100
// ns before the epoch gives -1.
LONGLONG UnixSeconds(ULONGLONG v) { return static_cast<LONGLONG>(v / kPerSecond) - static_cast<LONGLONG>(kUnixEpoch / kPerSecond); }

}  // namespace

ULONGLONG PlatformClock::Now() {
  std::lock_guard<std::mutex> guard(g_clockLock);
  return g_fixed ? g_fixedNow : RealNow();
}

ULONGLONG PlatformClock::Ticks() {
  std::lock_guard<std::mutex> guard(g_clockLock);
  return TicksLocked();
}

bool PlatformClock::IsFixed() {
  std::lock_guard<std::mutex> guard(g_clockLock);
  return g_fixed;
}

void PlatformClock::SetFixed(const FILETIME& utc) {
  {
    std::lock_guard<std::mutex> guard(g_clockLock);
    // Ticks freeze at their current value on the first call only; setting another time while fixed
    // moves the time of day and leaves the ticks alone.
    if (!g_fixed) g_fixedTicks = TicksLocked();
    g_fixed = true;
    g_fixedNow = ToValue(utc);
  }
  // Called after g_clockLock is released: it takes the wait lock, and Step takes the two in the
  // opposite order, so nesting them here could deadlock.
  wait_core::NotifyAll();
}

void PlatformClock::Advance(DWORD milliseconds) {
  {
    std::lock_guard<std::mutex> guard(g_clockLock);
    // The real clock cannot be advanced; the call then does nothing.
    if (!g_fixed) return;
    g_fixedNow += static_cast<ULONGLONG>(milliseconds) * kPerMs;
    g_fixedTicks += milliseconds;
  }
  wait_core::NotifyAll();
}

void PlatformClock::SetThreadWaitHook(WaitHook hook) { t_waitHook = hook; }

void PlatformClock::UseReal() {
  {
    std::lock_guard<std::mutex> guard(g_clockLock);
    if (!g_fixed) return;
    // Keeps ticks continuous: with fixed ticks at 5000 and the monotonic clock at 8000 the offset
    // is -3000, so the next reading is again 5000.
    g_tickOffset = static_cast<LONGLONG>(g_fixedTicks) - static_cast<LONGLONG>(MonotonicMs());
    g_fixed = false;
  }
  wait_core::NotifyAll();
}

namespace wait_core {

// Never destroyed: detached threads may still wait while the process exits.
std::mutex& Lock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

namespace {

// Timed waits and Sleeps now blocked until a fixed clock moves (guarded by Lock()).
int g_blockedOnFixedClock = 0;
// Every wait in progress, and the wakes delivered so far (guarded by Lock()).
std::vector<Waiter*>& Waiting() {
  static auto* waiting = new std::vector<Waiter*>;
  return *waiting;
}
ULONGLONG g_wakes = 0;
thread_local Waiter* t_waiter = nullptr;

void Wake(Waiter* w) {
  // The flag stays set until the waiter has run, so several changes before that count as one wake.
  // The caller holds Lock().
  if (w->woken) return;
  w->woken = true;
  ++g_wakes;
  w->cv.notify_one();
}

void Unlist(std::vector<Waiter*>& list, Waiter* w) {
  auto it = std::find(list.begin(), list.end(), w);
  // The last entry fills the gap, so removal does not shift the list but does not keep its order
  // either. One occurrence is removed per call.
  if (it == list.end()) return;
  *it = list.back();
  list.pop_back();
}

// Sleeps until woken, or for at most ms when given.
void Doze(Waiter& self, std::unique_lock<std::mutex>& lock, const ULONGLONG* ms) {
  if (ms)
    self.cv.wait_for(lock, std::chrono::milliseconds(*ms), [&] { return self.woken; });
  else
    self.cv.wait(lock, [&] { return self.woken; });
  // Cleared on leaving, not on entering: a wake that arrives while the waiter is not asleep, such
  // as during a hook, makes the next Doze return at once instead of being lost.
  self.woken = false;
}

}  // namespace

void NotifyAll() {
  std::lock_guard<std::mutex> guard(Lock());
  for (Waiter* w : Waiting()) Wake(w);
}

void NotifyConditions() {
  std::lock_guard<std::mutex> guard(Lock());
  for (Waiter* w : Waiting())
    if (w->condition) Wake(w);
}

// Takes no lock itself; the caller must already hold Lock(), which is not recursive.
void NotifyLocked(KernelObject& object) {
  for (Waiter* w : object.m_waiters) Wake(w);
}

// Lists the waiter with each object and in the list of all waits, and makes it the thread's
// current one for Step. Create and destroy it with Lock() held. Only the pointer to the object
// array is kept, so the array must outlive the scope.
Scope::Scope(KernelObject* const* objects, size_t count, bool condition)
    : m_outer(t_waiter), m_objects(objects), m_count(count) {
  m_waiter.condition = condition;
  Waiting().push_back(&m_waiter);
  for (size_t i = 0; i < count; ++i) objects[i]->m_waiters.push_back(&m_waiter);
  t_waiter = &m_waiter;
}

Scope::~Scope() {
  for (size_t i = 0; i < m_count; ++i) Unlist(m_objects[i]->m_waiters, &m_waiter);
  Unlist(Waiting(), &m_waiter);
  // Waits can nest when a hook itself waits, so the outer waiter becomes current again.
  t_waiter = m_outer;
}

ULONGLONG Ticks() { return PlatformClock::Ticks(); }

int WaitingLocked() { return static_cast<int>(Waiting().size()); }
ULONGLONG WakesLocked() { return g_wakes; }

// One round of a wait, with Lock() held and a Scope alive on this thread. False means the deadline
// has passed; true means only that something may have changed, so the caller tests its condition
// and calls again.
bool Step(std::unique_lock<std::mutex>& lock, ULONGLONG deadline, bool infinite) {
  Waiter& self = *t_waiter;
  ULONGLONG now;
  bool fixed;
  {
    // Ticks and mode are read under one lock so that they belong together.
    std::lock_guard<std::mutex> guard(g_clockLock);
    now = TicksLocked();
    fixed = g_fixed;
  }
  if (!infinite && now >= deadline) return false;
  if (fixed && !infinite && t_waitHook) {
    // Each timed wait first gets its grace on the real clock, once.
    if (!t_inSleep) {
      if (!self.graceStarted) {
        self.graceStarted = true;
        // The grace is never longer than the time still to wait: 5 ms before the deadline it is at
        // most 5 real ms. A Sleep skips it and goes straight to the hook.
        self.graceEnd = MonotonicMs() + std::min<ULONGLONG>(deadline - now, PlatformClock::kHookGraceMs);
      }
      ULONGLONG real = MonotonicMs();
      if (real < self.graceEnd) {
        ULONGLONG left = self.graceEnd - real;
        Doze(self, lock, &left);
        return true;
      }
    }
    PlatformClock::WaitHook hook = t_waitHook;
    bool sleep = t_inSleep;
    // The hook runs unlocked because it may advance the clock, which takes this same lock to wake
    // the waits.
    lock.unlock();
    hook(deadline, sleep);
    lock.lock();
    return true;
  }
  if (fixed && !infinite) {
    // Counted under Lock(), which is given up only by going to sleep. Whoever reads the new count
    // can therefore advance the clock without the wake being missed.
    ++g_blockedOnFixedClock;
    Doze(self, lock, nullptr);
    --g_blockedOnFixedClock;
  } else if (infinite) {
    Doze(self, lock, nullptr);
  } else {
    ULONGLONG left = deadline - now;
    // Only on the real clock do ticks left equal real milliseconds, so only here is the sleep
    // itself timed.
    Doze(self, lock, &left);
  }
  return true;
}

}  // namespace wait_core

int PlatformClock::BlockedTimedWaits() {
  std::lock_guard<std::mutex> guard(wait_core::Lock());
  return wait_core::g_blockedOnFixedClock;
}

// Spins without a time-out, so the count must be reachable. Infinite waits and waits handed to a
// hook are not counted.
void PlatformClock::WaitUntilBlocked(int waits) {
  while (BlockedTimedWaits() < waits) std::this_thread::yield();
}

void GetSystemTimeAsFileTime(LPFILETIME time) {
  if (time) *time = FromValue(PlatformClock::Now());
}

void GetSystemTime(LPSYSTEMTIME time) {
  if (time) ToSystemTime(PlatformClock::Now(), *time);
}

void GetLocalTime(LPSYSTEMTIME time) {
  if (!time) return;
  FILETIME utc = FromValue(PlatformClock::Now()), local;
  FileTimeToLocalFileTime(&utc, &local);
  ToSystemTime(ToValue(local), *time);
}

// Fixes the platform clock at this time and leaves the system's alone; time then stands still
// until it is advanced or the real clock is restored.
BOOL SetSystemTime(const SYSTEMTIME* time) {
  FILETIME ft;
  if (!SystemTimeToFileTime(time, &ft)) return FALSE;
  PlatformClock::SetFixed(ft);
  return TRUE;
}

// The cut to 32 bits makes the count wrap after about 49.7 days, so compare tick counts by
// unsigned difference.
DWORD GetTickCount() { return static_cast<DWORD>(PlatformClock::Ticks()); }

void Sleep(DWORD milliseconds) {
  if (milliseconds == 0) {
    std::this_thread::yield();
    return;
  }
  std::unique_lock<std::mutex> lock(wait_core::Lock());
  // Declared after the lock so that it is destroyed first, while the lists are still guarded.
  wait_core::Scope scope(nullptr, 0, false);
  t_inSleep = true;
  // The condition never holds, so only the deadline ends the sleep.
  wait_core::WaitUntil(lock, milliseconds, [] { return false; });
  t_inSleep = false;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME ft) {
  // The month is checked before DaysInMonth uses it as a table index. wDayOfWeek is ignored, and
  // on failure the output is left untouched.
  if (!st || !ft || st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 || st->wMonth > 12 || st->wDay < 1 ||
      st->wDay > DaysInMonth(st->wYear, st->wMonth) || st->wHour > 23 || st->wMinute > 59 || st->wSecond > 59 ||
      st->wMilliseconds > 999) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  LONGLONG days = DaysFromCivil(st->wYear, st->wMonth, st->wDay) + 134774;
  ULONGLONG seconds = static_cast<ULONGLONG>(days) * 86400 + st->wHour * 3600u + st->wMinute * 60u + st->wSecond;
  *ft = FromValue(seconds * kPerSecond + st->wMilliseconds * kPerMs);
  return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* ft, LPSYSTEMTIME st) {
  // Values with the top bit set are refused, as negative ones when signed.
  if (!ft || !st || (ft->dwHighDateTime & 0x80000000u)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ToSystemTime(ToValue(*ft), *st);
  return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* ft, LPFILETIME local) {
  if (!ft || !local) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ULONGLONG v = ToValue(*ft);
  LONGLONG offset = LocalOffsetAtUtc(UnixSeconds(v));
  *local = FromValue(static_cast<ULONGLONG>(static_cast<LONGLONG>(v) + offset * static_cast<LONGLONG>(kPerSecond)));
  return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* local, LPFILETIME ft) {
  if (!ft || !local) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ULONGLONG v = ToValue(*local);
  // The input is wall time, so the offset is looked up by wall time and then subtracted.
  LONGLONG offset = LocalOffsetAtLocal(UnixSeconds(v));
  *ft = FromValue(static_cast<ULONGLONG>(static_cast<LONGLONG>(v) - offset * static_cast<LONGLONG>(kPerSecond)));
  return TRUE;
}

BOOL SystemTimeToTzSpecificLocalTime(const TIME_ZONE_INFORMATION* zone, const SYSTEMTIME* universal,
                                     LPSYSTEMTIME local) {
  FILETIME ft, lft;
  if (!universal || !local || !SystemTimeToFileTime(universal, &ft)) return FALSE;
  if (zone) {
    // A given zone applies its standard bias only.
    LONGLONG bias = static_cast<LONGLONG>(zone->Bias) + zone->StandardBias;
    // Bias is in minutes and is what local time lacks to UTC: a Bias of -60 turns 12:00 into
    // 13:00.
    lft = FromValue(static_cast<ULONGLONG>(static_cast<LONGLONG>(ToValue(ft)) - bias * 60 * static_cast<LONGLONG>(kPerSecond)));
  } else {
    FileTimeToLocalFileTime(&ft, &lft);
  }
  // A shift to before 1601 wraps into the top bit and is refused here.
  return FileTimeToSystemTime(&lft, local);
}

DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION zone) {
  if (!zone) return TIME_ZONE_ID_INVALID;
  // Zeroing also terminates the names copied below and leaves the change-over dates empty.
  std::memset(zone, 0, sizeof *zone);
  LONGLONG now = UnixSeconds(PlatformClock::Now());
  time_t t = static_cast<time_t>(now);
  tm local;
  if (!localtime_r(&t, &local)) return TIME_ZONE_ID_UNKNOWN;
  // localtime_r need not set tzname, which is read below.
  tzset();
  // Standard offset: the smaller of January's and July's (the zone's winter time).
  LONGLONG year = local.tm_year + 1900;
  LONGLONG jan = LocalOffsetAtUtc((DaysFromCivil(year, 1, 1)) * 86400);
  LONGLONG jul = LocalOffsetAtUtc((DaysFromCivil(year, 7, 1)) * 86400);
  LONGLONG standard = jan < jul ? jan : jul;
  LONGLONG daylight = jan < jul ? jul : jan;
  // The sign turns round: an offset of 3600 s gives Bias -60, and 7200 s in summer gives a
  // DaylightBias of another -60.
  zone->Bias = static_cast<LONG>(-standard / 60);
  zone->StandardBias = 0;
  zone->DaylightBias = static_cast<LONG>(-(daylight - standard) / 60);
  auto copyName = [](WCHAR* out, const char* name) {
    for (int i = 0; name && name[i] && i < 31; ++i) out[i] = static_cast<unsigned char>(name[i]);
  };
  copyName(zone->StandardName, tzname[0]);
  copyName(zone->DaylightName, tzname[1]);
  // Equal offsets in January and July are taken as a zone without summer time.
  if (jan == jul) return TIME_ZONE_ID_UNKNOWN;
  return local.tm_isdst > 0 ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD;
}

// Compares the joined 64-bit values unsigned; neither pointer may be null.
LONG CompareFileTime(const FILETIME* a, const FILETIME* b) {
  ULONGLONG x = ToValue(*a), y = ToValue(*b);
  return x < y ? -1 : (x > y ? 1 : 0);
}
