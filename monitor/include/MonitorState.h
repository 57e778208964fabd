// Process-wide state of the monitor, shared by its main thread (the scheduling loop) and its window thread.
#pragma once

#include <windows.h>

// The hidden window, set and cleared by the window thread under the window lock.
HWND GetMonitorWindow();
void SetMonitorWindow(HWND window);
// The window lock also guards the cradle notification handle.
void LockMonitorWindow();
void UnlockMonitorWindow();

int IsMonitorQuitting();
DWORD GetCradled();
void SetCradled(DWORD cradled);

// The unnamed auto-reset event the loop waits on while automatic update is off: created once before the loop, so a
// signal that comes before a wait is kept for it and used up by it.
HANDLE CreateIdleEvent();
void CloseIdleEvent();
HANDLE GetIdleEvent();

// "Tarvel.Uninstall": the quit flag, then the pass and the idle wait woken.
void RequestMonitorQuit();
// WM_AUTOUPDATE_CHANGED: the pass and the idle wait woken, so the loop starts over with the values as they are.
void RequestReschedule();

// Back to the state at start (tests).
void ResetMonitorState();
