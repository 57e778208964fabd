// The monitor's window thread: a hidden window that receives the programs' messages and the cradle changes.
#pragma once

#include <windows.h>
#include <WinUser.h>

// The window's procedure, as a dialog procedure: nonzero when handled in full.
int MonitorWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Creates the hidden window and the cradle notification, sets readyEvent (an event handle; the window handle is
// then set or stays null), runs the message loop until WM_QUIT and takes the window down. Returns 1.
UINT MonitorWindowThread(LPVOID readyEvent);
