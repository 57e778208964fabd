// Starting, finding, activating and closing the panel's target program. Every call is serialised across threads
// and programs by one named mutex; sends to the target end after kSendTimeoutMs.
#pragma once

#include <windows.h>

#include "WinUser.h"

class PanelWindow;

extern const WCHAR kPanelMutexName[];
const DWORD kMutexWaitMs = 60000;
const UINT kSendTimeoutMs = 5000;
const DWORD kStartupWaitMs = 30000;
const DWORD kStartupStepMs = 50;
const DWORD kCloseStepMs = 1700;
const int kCloseRounds = 3;

// Makes the target run and come forward; the panel's target window is then set (or empty).
void LaunchOrActivateTarget(PanelWindow* panel);
// Brings the known target window forward.
void ActivateTarget(PanelWindow* panel);
// EnumWindows callback: a window of the target's class owned by the target's program becomes the target window.
BOOL CALLBACK FindTargetWindowProc(HWND window, LPARAM panel);
// Closes the target: only a window whose class and program both match.
void CloseTarget(PanelWindow* panel);
// WM_CLOSE, then WM_QUIT, each given 3 x 1700 ms, then the process is ended; never a window of this process.
// 1 when the window is gone.
int CloseOrKillWindowProcess(HWND window, BOOL graceful);

// A send that gives up after kSendTimeoutMs: false then.
bool SendToTarget(HWND target, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

// The library's module handle.
extern HINSTANCE g_module;
