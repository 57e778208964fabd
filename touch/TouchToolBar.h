// The bar of up to five icon buttons along the bottom of the touch screens: drawn from the screen's paint
// handler, asked which command the finger is on. No window, no messages.
#pragma once

#include <windows.h>

#include "RgbaImage.h"

struct TouchToolButton {
  RECT iconRect{0, 0, 0, 0};  // relative to the bar; empty until drawn
  int commandId = -1;
  RgbaImage icon;
  bool pressed = false;
};

struct TouchToolBar {
  RgbaImage pressedImage;
  int lastX = 0, lastY = 0, lastWidth = 0, lastHeight = 0;
  TouchToolButton buttons[5];
  HBRUSH background = nullptr;
  int backgroundWidth = 0;

  TouchToolBar();
  TouchToolBar(const TouchToolBar&) = delete;
  TouchToolBar& operator=(const TouchToolBar&) = delete;
  ~TouchToolBar();

  void SetButton(int index, HINSTANCE instance, int iconId, int commandId);
  void EnsureImage(HINSTANCE instance, int imageId);
  void Draw(HDC dc, int x, int y, int width, int height);
  int PressAt(int x, int y);
  int ReleaseAt(int x, int y);
  void ResetBackground(int on = 1);

private:
  void RenderBackground(HDC reference, int width, int height);
  int HitTest(int x, int y, bool press);
};

void ConstructTouchToolBar(TouchToolBar* bar);
void DestroyTouchToolBar(TouchToolBar* bar);
