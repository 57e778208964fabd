#include "UpdateSchedule.h"

#include <atomic>

#include "AppFolder.h"
#include "LibraryUtilities.h"
#include "RunLog.h"
#include "ScheduleServices.h"

const WCHAR kScheduleEventName[] = u"TarvelEvent";

namespace {

const int kSecondsPerDay = 86400;
const DWORD kLargestCount = 19;
const DWORD kPauseMs = 250;

std::atomic<int> g_lastDailyUpdate{0};

int SecondOfDay(const SYSTEMTIME& time) { return time.wHour * 3600 + time.wMinute * 60 + time.wSecond; }

SYSTEMTIME AddSeconds(const SYSTEMTIME& time, int seconds) {
  SYSTEMTIME out{};
  SecondsToSystemTime(SystemTimeToSeconds(time, nullptr) + seconds, out);
  return out;
}

// The scheduled time of day: today unless already past, or already fired today, else tomorrow.
SYSTEMTIME DailyDueTime(ScheduleServices& services) {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  int current = SecondOfDay(now);
  SYSTEMTIME due = now;
  due.wHour = static_cast<WORD>(services.ReadSetting(u"AutoUpdateScheduleHour", 12));
  due.wMinute = static_cast<WORD>(services.ReadSetting(u"AutoUpdateScheduleMinute", 0));
  due.wSecond = static_cast<WORD>(services.ReadSetting(u"AutoUpdateScheduleSecond", 0));
  if (SecondOfDay(due) < current) due = AddSeconds(due, kSecondsPerDay);
  // An update that fired at this very second must not fire again within it.
  int fired = g_lastDailyUpdate.load();
  if (fired && SystemTimeToSeconds(due, nullptr) <= fired) due = AddSeconds(due, kSecondsPerDay);
  return due;
}

SYSTEMTIME IntervalDueTime(int interval) {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return AddSeconds(now, interval);
}

// Stored where a stop sets it, read for a stop only once stored, forgotten before it is closed.
HANDLE OpenWaitEvent(ScheduleServices& services, bool& stopped) {
  HANDLE event = services.CreateScheduleEvent();
  if (!event) return nullptr;
  SetScheduleWaitEvent(event);
  stopped = IsScheduleStopRequested() != 0;
  return event;
}

void CloseWaitEvent(HANDLE event) {
  SetScheduleWaitEvent(nullptr);
  CloseHandle(event);
}

}  // namespace

int UpdateIntervalSeconds(DWORD count, DWORD unit) {
  int units = static_cast<int>(count > kLargestCount ? kLargestCount : count) + 1;
  if (unit == 0) return units * 60;
  if (unit == 1) return units * 3600;
  return units * kSecondsPerDay;
}

int LastDailyUpdate() { return g_lastDailyUpdate.load(); }
void ForgetDailyUpdate() { g_lastDailyUpdate = 0; }

int RunUpdateSchedule(HWND window, ScheduleServices& services) {
  // Cleared before anything is read, so a stop from here on ends this pass and a new one reads the settings anew.
  ClearScheduleStop();
  DWORD count = services.ReadSetting(u"AutoUpdateTimeNum", 19);
  int interval = UpdateIntervalSeconds(count, services.ReadSetting(u"AutoUpdateTimeUnit", 0));
  if (services.ReadSetting(u"AutoUpdateMode", 0) == 0) return 0;
  for (;;) {
    bool daily = services.ReadSetting(u"AutoUpdateMode", 0) == 3;
    SYSTEMTIME due = daily ? DailyDueTime(services) : IntervalDueTime(interval);
    bool signalled = false;
    bool stopped = false;
    HANDLE event = OpenWaitEvent(services, stopped);
    if (!event) {
      WriteRunLog(u"CreateEvent failed");
    } else if (!stopped) {
      HANDLE notification = services.SetNotification(due);
      if (!notification) {
        WriteRunLog(u"CeSetUserNotificationEx failed");
      } else {
        WriteRunLog(u"Waiting for Tarvel Event...");
        if (services.WaitScheduleEvent(event) == WAIT_OBJECT_0) {
          WriteRunLog(u"Tarvel Event signaled");
          signalled = true;
        } else {
          WriteRunLog(u"Unknown Event signaled\n");
        }
        // Also after a failed wait: a left entry would fire into the next cycle's event.
        services.ClearNotification(notification);
      }
    }
    if (event) CloseWaitEvent(event);
    if (signalled && !IsScheduleStopRequested()) {
      if (daily) g_lastDailyUpdate = SystemTimeToSeconds(due, nullptr);
      if (services.ReadSetting(u"AutoUpdateMode", 0) != 0 && window) services.SendDownloadStart(window);
    }
    services.Pause(kPauseMs);
    if (IsScheduleStopRequested()) return 0;
    if (services.ReadSetting(u"AutoUpdateMode", 0) == 0) return 0;
  }
}
