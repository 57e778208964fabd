// What a finger-scrolled control gives its scroller: drawing at an offset and the press and tap events, plus the
// owner's input routing.
#pragma once

#include <windows.h>

class ITouchScrollbarClient {
public:
  // Draws the content at the vertical offset into the DC; returns the content height.
  virtual int Draw(HWND owner, int userValue, HDC dc, int offsetX, int offsetY, int width, int height) = 0;
  // Non-zero when the picture changed and must be redrawn.
  virtual int OnPress(HWND owner, int userValue, int x, int contentY) = 0;
  virtual int OnPressCancel(HWND owner, int userValue) = 0;
  virtual void OnTap(HWND owner, int userValue, int x, int contentY) = 0;
  virtual int OnLButtonDown(HWND owner, WPARAM wParam, LPARAM lParam) = 0;
  virtual int OnMouseMove(HWND owner, WPARAM wParam, LPARAM lParam) = 0;
  virtual int OnLButtonUp(HWND owner, WPARAM wParam, LPARAM lParam) = 0;
  virtual int OnTimer(HWND owner, UINT_PTR id) = 0;
};
