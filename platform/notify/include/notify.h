// The notification database: time notifications that signal a named event. The target is written
// "\\.\Notifications\NamedEvents\NAME"; only CNT_TIME with such a target is accepted. Times are local. An entry
// outlives the program that made it and fires for whichever program waits on the event, once that program's clock
// reaches the time (EventSchedule.h); a time already past fires at the next wait. Fired or cleared, it is gone.
#pragma once

#include "WinTypes.h"

#define CNT_EVENT 1
#define CNT_TIME 2
#define CNT_PERIOD 3
#define CNT_CLASSICTIME 4

#define NOTIFICATION_EVENT_NONE 0
#define NOTIFICATION_EVENT_TIME_CHANGE 1
#define NOTIFICATION_EVENT_SYNC_END 2
#define NOTIFICATION_EVENT_ON_AC_POWER 3
#define NOTIFICATION_EVENT_OFF_AC_POWER 4
#define NOTIFICATION_EVENT_NET_CONNECT 5
#define NOTIFICATION_EVENT_NET_DISCONNECT 6

#define NAMED_EVENT_PREFIX_TEXT u"\\\\.\\Notifications\\NamedEvents\\"

struct CE_NOTIFICATION_TRIGGER {
  DWORD dwSize;
  DWORD dwType;
  DWORD dwEvent;
  LPWSTR lpszApplication;
  LPWSTR lpszArguments;
  SYSTEMTIME stStartTime;
  SYSTEMTIME stEndTime;
};
typedef CE_NOTIFICATION_TRIGGER* PCE_NOTIFICATION_TRIGGER;

struct CE_USER_NOTIFICATION {
  DWORD ActionFlags;
  LPWSTR pwszDialogTitle;
  LPWSTR pwszDialogText;
  LPWSTR pwszSound;
  DWORD nMaxSound;
  DWORD dwReserved;
};
typedef CE_USER_NOTIFICATION* PCE_USER_NOTIFICATION;

// A new entry (an existing one given is replaced); null with ERROR_INVALID_PARAMETER for anything but a time
// notification of a named event.
HANDLE CeSetUserNotificationEx(HANDLE notification, CE_NOTIFICATION_TRIGGER* trigger,
                               CE_USER_NOTIFICATION* userNotification);
// FALSE when the entry has fired or was cleared already.
BOOL CeClearUserNotification(HANDLE notification);
