// The pen of the full-screen touch menus over their bottom tool bar: a press in the band along the bottom presses
// the bar's buttons and stays the bar's until the release; the rest of the pen and the timers go to the menu.
#pragma once

#include <windows.h>

class ITouchScrollbarClient;
struct TouchToolBar;

struct TouchMenuPen {
  int pressed = 0;   // a press began in the bar
  int command = -1;  // the command under the pen while pressed

  // Routes WM_TIMER and the pen messages to the menu or the bar (a null bar: all to the menu); false for other
  // messages. A point is in the band when its client y is above bandTop; the bar is redrawn at client y barY with
  // height barHeight. *result is the message's result; a release that ends a bar press gives the command under the
  // pen in *released, -1 otherwise.
  bool Route(ITouchScrollbarClient* menu, TouchToolBar* bar, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
             int bandTop, int barY, int barHeight, LRESULT* result, int* released);
};
