// A modal context menu: the screen below the task bar dimmed, a dark glowing box in the middle holding the
// scrollable rows; returns the tapped row's command, or -1 when dismissed by a tap outside or by turning the screen.
#pragma once

#include "CTouchMenu.h"
#include "aygshell.h"

class CTouchPopupMenu : public CTouchMenu {
public:
  CTouchPopupMenu();
  ~CTouchPopupMenu() override;

  int TrackPopup(HINSTANCE instance, int userValue, HWND parent);
  // The box for a screen of that size, in screen coordinates.
  static RECT BoxFor(int screenWidth, int screenHeight);

  int Draw(HWND owner, int userValue, HDC dc, int offsetX, int offsetY, int width, int height) override;
  int OnPress(HWND owner, int userValue, int x, int contentY) override;
  int OnPressCancel(HWND owner, int userValue) override;
  void OnTap(HWND owner, int userValue, int x, int contentY) override;
  int OnLButtonDown(HWND owner, WPARAM wParam, LPARAM lParam) override;
  int OnMouseMove(HWND owner, WPARAM wParam, LPARAM lParam) override;
  int OnLButtonUp(HWND owner, WPARAM wParam, LPARAM lParam) override;
  int DrawItem(CTouchMenuItem* item, HDC dc, int y, int width, int height, int index, bool pressed) override;

  void Close(HWND window, int result);
  INT_PTR HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  HDC screenDC = nullptr;
  int seenScreenWidth = 0;
  int seenScreenHeight = 0;
  HFONT font = nullptr;
  int userValue = 0;
  HWND taskBar = nullptr;
  SHACTIVATEINFO activateInfo{};
  RECT screenRect{0, 0, 0, 0};
  RECT box{0, 0, 0, 0};
  bool pressOutside = false;
  int taskBarHeight = 0;
  MemoryDC* dimmedScreen = nullptr;
  MemoryDC* savedScreen = nullptr;
  MemoryDC* content = nullptr;
  CTouchMenuItem* pressedRow = nullptr;

private:
  void Capture();
  void Paint(HWND window);
  void SizeCheck(HWND window);
  void FreeCaptures();
  bool Inside(POINT screenPoint) const;
  POINT ToScreen(HWND window, LPARAM lParam) const;
};
