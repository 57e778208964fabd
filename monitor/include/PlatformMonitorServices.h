// The monitor's services over the platform: the settings key, the named event, the notification database, the
// hidden window's messages and the clock.
#pragma once

#include "MonitorLoop.h"

class PlatformMonitorServices : public MonitorServices {
public:
  DWORD ReadSetting(const WCHAR* name, DWORD defaultValue) override;
  HANDLE CreateScheduleEvent() override;
  DWORD WaitScheduleEvent(HANDLE event) override;
  HANDLE SetNotification(const SYSTEMTIME& due) override;
  BOOL ClearNotification(HANDLE notification) override;
  void SendDownloadStart(HWND window) override;
  void Pause(DWORD milliseconds) override;
  DWORD WaitIdle(HANDLE event, DWORD milliseconds) override;
};
