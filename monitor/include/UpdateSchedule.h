// One scheduling pass of the monitor: the next automatic update registered as a notification that signals
// "TarvelEvent", the wait on it, and WM_CHANNELS_DOWNLOAD_START to the monitor's window when it fires. Cycles
// repeat while automatic update stays on; StopUpdateSchedule ends the pass.
#pragma once

#include <windows.h>

class ScheduleServices;

extern const WCHAR kScheduleEventName[];

// Always 0. Returns at once in mode 0, else after the cycle in which a stop came or after which the mode reads 0.
int RunUpdateSchedule(HWND window, ScheduleServices& services);

// Seconds between interval updates: (count + 1) minutes, hours (unit 1) or days (any other unit); a count above
// 19, the largest the Auto Update page offers, counts as 19.
int UpdateIntervalSeconds(DWORD count, DWORD unit);

// The daily update most recently fired, in local seconds since 1970 (0: none yet); kept across passes.
int LastDailyUpdate();
void ForgetDailyUpdate();
