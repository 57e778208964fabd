/*
 * Paints a bar of five equal cells into a memory picture, copies it to the target in one go, and
 * turns finger positions into command ids. Draw records where the bar and its icons landed, and
 * the hit test relies on that, so no button can be hit before the first Draw. A press only sets
 * flags; the highlight appears when the owner draws the bar again.
 */
#include "TouchToolBar.h"

#include <new>

#include "ColourEffects.h"
#include "MemoryDC.h"
#include "ScreenScale.h"
#include "TouchDrawing.h"

TouchToolBar::TouchToolBar() { InitDpiScale(); }

TouchToolBar::~TouchToolBar() {
  if (background) DeleteObject(background);
  for (TouchToolButton& button : buttons) FreeImage(button.icon);
  FreeImage(pressedImage);
}

// Builds the bar in storage the caller provides and keeps; DestroyTouchToolBar runs the destructor
// without freeing that storage.
void ConstructTouchToolBar(TouchToolBar* bar) { new (bar) TouchToolBar; }
void DestroyTouchToolBar(TouchToolBar* bar) { bar->~TouchToolBar(); }

void TouchToolBar::SetButton(int index, HINSTANCE instance, int iconId, int commandId) {
  if (index < 0 || index > 4) return;
  TouchToolButton& button = buttons[index];
  button.commandId = commandId;
  // An id of -1 empties the slot. Without an icon the button is neither drawn nor hit, whatever
  // its commandId.
  if (iconId == -1) {
    FreeImage(button.icon);
    SetRectEmpty(&button.iconRect);
    return;
  }
  FreeImage(button.icon);
  LoadImageResource(button.icon, instance, iconId);
}

void TouchToolBar::EnsureImage(HINSTANCE instance, int imageId) {
  // The first image that loads stays; later calls with another id change nothing.
  if (!IsImageLoaded(pressedImage)) LoadImageResource(pressedImage, instance, imageId);
}

void TouchToolBar::ResetBackground(int on) {
  if (on && background) {
    DeleteObject(background);
    background = nullptr;
  }
}

void TouchToolBar::RenderBackground(HDC reference, int W, int H) {
  if (background) DeleteObject(background);
  background = nullptr;
  COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
  COLORREF dark = MixColor(highlight, RGB(0, 0, 0), 100);
  MemoryDC picture;
  if (!picture.Create(reference, W, H).hdc) return;
  HDC dc = picture.hdc;
  FillGradient(dc, 0, 0, highlight, W, H / 3, dark, GRADIENT_FILL_RECT_V);
  // This gradient runs past the bottom edge, so the bar ends before the full highlight colour: at
  // H = 90 it spans rows 30 to 120 and is cut about two thirds of the way.
  FillGradient(dc, 0, H / 3, dark, W, H / 3 + H, highlight, GRADIENT_FILL_RECT_V);
  RECT all{0, 0, W, H};
  SpotlightRect(dc, all, W / 2, ScaleY(11, 0), RGB(255, 255, 255));
  int line = ScaleY(1, 0);
  COLORREF light = MixColor(highlight, RGB(255, 255, 255), 192);
  FillGradient(dc, 0, line, light, W / 2, 2 * line, highlight, GRADIENT_FILL_RECT_H);
  FillGradient(dc, W / 2, line, highlight, W, 2 * line, light, GRADIENT_FILL_RECT_H);
  HBRUSH top = CreateSolidBrush(MixColor(RGB(0, 0, 0), highlight, 164));
  RECT topLine{0, 0, W, line};
  FillRect(dc, &topLine, top);
  DeleteObject(top);
  // The brush keeps its own copy of the pattern.
  background = CreatePatternBrush(picture.bitmap);
  backgroundWidth = W;
  picture.Release();
}

void TouchToolBar::Draw(HDC target, int x, int y, int W, int H) {
  if (!background || backgroundWidth != W) RenderBackground(target, W, H);
  MemoryDC picture;
  if (!picture.Create(target, W, H).hdc) return;
  HDC dc = picture.hdc;
  if (background) {
    POINT old;
    // Lines the pattern's first pixel up with the picture's corner, so the brush lays down one
    // whole background and not a shifted tile.
    SetBrushOrgEx(dc, 0, 0, &old);
    RECT all{0, 0, W, H};
    FillRect(dc, &all, background);
    SetBrushOrgEx(dc, old.x, old.y, nullptr);
  }
  int cy = ScaleY(2, 0) + (H - ScaleY(2, 0)) / 2;
  for (int i = 0; i < 5; ++i) {
    TouchToolButton& button = buttons[i];
    // Centres of five equal cells: a width of 480 gives 48, 144, 240, 336 and 432.
    int cx = W / 10 + i * (W / 5);
    if (button.pressed && IsImageLoaded(pressedImage))
      DrawImage(pressedImage, dc, cx - pressedImage.width / 2, cy - pressedImage.height / 2, -1, -1);
    if (IsImageLoaded(button.icon)) {
      int left = cx - button.icon.width / 2, top = cy - button.icon.height / 2;
      DrawImage(button.icon, dc, left, top, -1, -1);
      button.iconRect = RECT{left, top, left + button.icon.width, top + button.icon.height};
    }
  }
  BitBlt(target, x, y, W, H, dc, 0, 0, SRCCOPY);
  picture.Release();
  lastX = x;
  lastY = y;
  lastWidth = W;
  lastHeight = H;
}

// Only the icon's rectangle counts, not the whole cell, and -1 means no hit. A press goes through
// all buttons, so it also clears the highlight of one pressed before.
int TouchToolBar::HitTest(int x, int y, bool press) {
  POINT point{x - lastX, y - lastY};
  int command = -1;
  for (TouchToolButton& button : buttons) {
    bool active = IsImageLoaded(button.icon);
    bool hit = active && PtInRect(&button.iconRect, point);
    if (press) button.pressed = hit;
    if (hit) command = button.commandId;
  }
  // A release clears every highlight, even when the finger was lifted away from the buttons.
  if (!press)
    for (TouchToolButton& button : buttons) button.pressed = false;
  return command;
}

int TouchToolBar::PressAt(int x, int y) { return HitTest(x, y, true); }
int TouchToolBar::ReleaseAt(int x, int y) { return HitTest(x, y, false); }
