// Where things are: the program folder, the data root, the settings key, and the scheduled-update stop signal.
#pragma once

#include <afx.h>

// Paths are at most MAX_PATH wide characters with the terminator; output buffers hold MAX_PATH characters.
void GetAppFolder(WCHAR* out);
void ResetPathCache();
CString GetProgramFilesFolder();
void GetStorageRoot(WCHAR* out);
// An empty keyPath reads the settings key of the current user, any other a key under the local machine.
CString ReadRegistryString(CString valueName, CString keyPath);
int FileExists(const WCHAR* path);
// A number of section "Settings" as the program's profile reads it (the default when it is not set or not a
// number). False, with the default, when the settings cannot be read at all: a caller that would delete on the
// value must not act on it.
bool ReadSettingDword(const WCHAR* name, DWORD defaultValue, DWORD& value);

// The settings key, as the direct reads open it and as the profile reaches it.
extern const WCHAR kSettingsKeyPath[];
extern const WCHAR kRegistryCompany[];
extern const WCHAR kRegistryProduct[];

// Scheduled-update wait of the monitor program: it opens the event, the stop signal wakes it. The event is
// stored and forgotten (null) under the lock that the stop takes to set it: close it only once forgotten. A
// stop raises the flag in that lock too, so a flag read after storing the event misses no stop.
void SetScheduleWaitEvent(HANDLE event);
HANDLE GetScheduleWaitEvent();
int IsScheduleStopRequested();
void ClearScheduleStop();
int StopUpdateSchedule();
