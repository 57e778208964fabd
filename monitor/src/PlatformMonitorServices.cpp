/*
 * Connects the scheduling loop to the system, mostly one call per method. Within a pass the
 * schedule event is created first, a notification is set to signal it, the wait follows, and the
 * notification is cleared afterwards.
 */
#include "PlatformMonitorServices.h"

#include <notify.h>
#include <WinUser.h>

#include "MonitorMessages.h"
#include "SettingReaders.h"
#include "UpdateSchedule.h"

namespace {

// The prefix makes the notification signal a named event instead of starting a program. The rest
// must equal kScheduleEventName, or the wait would never see the due time.
WCHAR g_eventTarget[] = NAMED_EVENT_PREFIX_TEXT u"TarvelEvent";

}  // namespace

DWORD PlatformMonitorServices::ReadSetting(const WCHAR* name, DWORD defaultValue) {
  return ReadSettingDword(name, defaultValue, u"");
}

HANDLE PlatformMonitorServices::CreateScheduleEvent() { return CreateEvent(nullptr, FALSE, FALSE, kScheduleEventName); }

// Without a time limit: it relies on the notification or a stop to signal the event.
DWORD PlatformMonitorServices::WaitScheduleEvent(HANDLE event) { return WaitForSingleObject(event, INFINITE); }

HANDLE PlatformMonitorServices::SetNotification(const SYSTEMTIME& due) {
  CE_NOTIFICATION_TRIGGER trigger{};
  trigger.dwSize = sizeof(trigger);
  trigger.dwType = CNT_TIME;
  trigger.dwEvent = 6;  // unused by a time notification
  trigger.lpszApplication = g_eventTarget;
  trigger.lpszArguments = nullptr;
  trigger.stStartTime = due;
  trigger.stEndTime = due;
  return CeSetUserNotificationEx(nullptr, &trigger, nullptr);
}

BOOL PlatformMonitorServices::ClearNotification(HANDLE notification) { return CeClearUserNotification(notification); }

// SendMessage returns only after the window thread has run its handler, so the next cycle can't
// begin while StartUpdate is still at work.
void PlatformMonitorServices::SendDownloadStart(HWND window) { SendMessage(window, WM_CHANNELS_DOWNLOAD_START, 0, 0); }

void PlatformMonitorServices::Pause(DWORD milliseconds) { Sleep(milliseconds); }

DWORD PlatformMonitorServices::WaitIdle(HANDLE event, DWORD milliseconds) {
  return WaitForSingleObject(event, milliseconds);
}
