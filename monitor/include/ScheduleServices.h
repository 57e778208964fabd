// What a scheduling pass calls on: the settings, the named event, the notification database, the window and the
// pause between cycles.
#pragma once

#include <windows.h>

class ScheduleServices {
public:
  virtual ~ScheduleServices() = default;

  // A value of the "Settings" section, or the default when it can't be read.
  virtual DWORD ReadSetting(const WCHAR* name, DWORD defaultValue) = 0;
  // The named event "TarvelEvent", auto-reset, not signalled; null on failure.
  virtual HANDLE CreateScheduleEvent() = 0;
  virtual DWORD WaitScheduleEvent(HANDLE event) = 0;
  // A time notification that signals "TarvelEvent" at the local due time; null on failure.
  virtual HANDLE SetNotification(const SYSTEMTIME& due) = 0;
  virtual BOOL ClearNotification(HANDLE notification) = 0;
  // WM_CHANNELS_DOWNLOAD_START sent to the window, returning once it is handled.
  virtual void SendDownloadStart(HWND window) = 0;
  virtual void Pause(DWORD milliseconds) = 0;
};
