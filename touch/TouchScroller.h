// The finger-scrolling engine of the touch lists and menus: an off-screen picture of a rectangle of its owner
// window, dragging, a delayed press highlight, taps, flicks with friction and a short bounce back into range.
#pragma once

#include <windows.h>

#include "ITouchScrollbarClient.h"
#include "MemoryDC.h"

#define IDT_TOUCH_INERTIA 1030
#define IDT_TOUCH_PRESS 1031
#define IDT_TOUCH_BOUNCE 1032

class TouchTopShadow;

// The velocity after one step of friction: the fastest glides brake hardest.
double DecayVelocity(double velocity);

struct TouchScroller {
  HWND owner = nullptr;
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  MemoryDC* buffer = nullptr;
  // The buffer is a ring: view row y is in buffer row (y + origin) mod height. A client that moves its picture on
  // a scroll changes origin; it stays 0 otherwise. generation counts the buffers made.
  int origin = 0;
  int generation = 0;
  // Shown over the view's first rows when set and ready (not owned).
  TouchTopShadow* shadow = nullptr;
  bool pressShown = false;
  bool swallowTap = false;
  bool releaseCapture = true;
  int lastY = 0;
  int pressX = 0;
  int offset = 0;
  int offsetX = 0;
  int contentHeight = 0;
  double velocity = 0;
  bool scrolling = false;
  bool tracking = false;
  int bounceCountdown = 0;
  DWORD newestTick = 0;
  DWORD middleTick = 0;
  int middleY = 0;
  DWORD oldestTick = 0;
  int oldestY = 0;
  ITouchScrollbarClient* client = nullptr;
  int userValue = 0;

  TouchScroller() = default;
  TouchScroller(const TouchScroller&) = delete;
  TouchScroller& operator=(const TouchScroller&) = delete;
  ~TouchScroller();

  void Init(int userValue, HWND owner, ITouchScrollbarClient* client, int x, int y, int width, int height);
  void SetSize(int width, int height);
  int Resize(int width, int height);
  void Redraw(BOOL update);
  void Blit(HDC dc);
  // View rows [from, to) onto the DC at (x, y).
  void CopyView(HDC dc, int x, int y, int from, int to) const;
  int SetOffset(int offset, BOOL redraw);
  void PressAt(int x, int y);
  void SetCaptureMode(BOOL on) { releaseCapture = on != 0; }
  void Release();

  int OnMouseDown(HWND window, WPARAM wParam, LPARAM lParam);
  int OnMouseMove(HWND window, WPARAM wParam, LPARAM lParam);
  int OnMouseUp(HWND window, WPARAM wParam, LPARAM lParam);
  int OnTimer(HWND window, UINT_PTR id);

  void OnPressTimer();
  void InertiaStep();
  int StartBounce(BOOL animate);
  void BounceStep();
  bool IsOverScrolled() const;
  bool IsMoving() const { return scrolling; }
};
