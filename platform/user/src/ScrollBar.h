// Window scroll bars inside the window system.
#pragma once

#include "GdiObjects.h"
#include "UserState.h"

namespace user {

// A bar's parts in screen coordinates, from the window's client rectangle on the screen.
struct ScrollBarLayout {
  bool shown = false;
  bool active = false;  // there is room to scroll: the thumb shows and presses act
  RECT bar{}, first{}, second{}, thumb{};
  int trackStart = 0, trackLength = 0, thumbLength = 0;
};
ScrollBarLayout LayoutScrollBar(HWND window, int bar, const RECT& client, DWORD style);
// HTVSCROLL, HTHSCROLL or HTNOWHERE for a screen point; with the window system's lock held.
int ScrollBarHitLocked(const Window* w, POINT p);
// Draws the window's bars (device coordinates = screen coordinates); with the DC's lock held.
void DrawScrollBars(HWND window, DcObject& dc, const RECT& client, DWORD style);
// Follows the pen pressed on a bar until its release, sending WM_VSCROLL / WM_HSCROLL.
void TrackScrollBar(HWND window, int bar, POINT press);
void ForgetScrollBars(HWND window);

}  // namespace user
