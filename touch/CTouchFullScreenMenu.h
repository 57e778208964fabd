// A touch menu filling a screen's body: rows shaded from dark at the top to lighter further down, white text,
// icons at the left and check marks at the right.
#pragma once

#include "CTouchMenu.h"

class CTouchFullScreenMenu : public CTouchMenu {
public:
  explicit CTouchFullScreenMenu(bool bold);
  ~CTouchFullScreenMenu() override;

  int Draw(HWND owner, int userValue, HDC dc, int offsetX, int offsetY, int width, int height) override;
  int OnPress(HWND owner, int userValue, int x, int contentY) override;
  int OnPressCancel(HWND owner, int userValue) override;
  void OnTap(HWND owner, int userValue, int x, int contentY) override;
  int DrawItem(CTouchMenuItem* item, HDC dc, int y, int width, int height, int index, bool pressed) override;

  // The row height R.
  int RowPitch() const;

  HFONT font = nullptr;
};
