// The end of a test that showed windows on the headless screen.
#pragma once

#include <afxwin.h>

#include "WindowSystem.h"
#include "aygshell.h"

// Destroys every top-level window and the task bar, drops a posted quit and empties the temporary window map.
inline void DestroyTestWindows() {
  for (HWND h : user::TopLevelWindows())
    if (IsWindow(h)) DestroyWindow(h);
  MSG left;
  while (PeekMessage(&left, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
  if (HWND bar = shell::TaskBar()) DestroyWindow(bar);
  CWnd::DeleteTempMap();
}
