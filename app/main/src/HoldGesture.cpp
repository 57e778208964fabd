/*
 * Asks the shell whether the pen is being held at a point; SHRG_RETURNCMD delivers the answer as
 * the return value instead of a notification.
 */
#include "HoldGesture.h"

#include <aygshell.h>

bool IsHoldGesture(HWND window, POINT point) {
  SHRGINFO info{};
  info.cbSize = sizeof info;
  info.hwndClient = window;
  info.ptDown = point;
  info.dwFlags = SHRG_RETURNCMD;
  return SHRecognizeGesture(&info) == GN_CONTEXTMENU;
}
