// The shared model of the touch menus: rows built from texts and resource images, a cache per drawn row, the
// keyboard selection, the owner's callback, and the scroller that does the scrolling.
#pragma once

#include <windows.h>

#include <memory>

#include "CTouchMenuItem.h"
#include "TouchScroller.h"

typedef void (*TouchMenuCallback)(HWND owner, int userValue, int commandId, CTouchMenuItem* item);

class CTouchMenu : public ITouchScrollbarClient {
public:
  explicit CTouchMenu(bool bold);
  virtual ~CTouchMenu();
  CTouchMenu(const CTouchMenu&) = delete;
  CTouchMenu& operator=(const CTouchMenu&) = delete;

  int OnPress(HWND owner, int userValue, int x, int contentY) override { return 0; }
  int OnPressCancel(HWND owner, int userValue) override { return 0; }
  void OnTap(HWND owner, int userValue, int x, int contentY) override {}
  int OnLButtonDown(HWND owner, WPARAM wParam, LPARAM lParam) override;
  int OnMouseMove(HWND owner, WPARAM wParam, LPARAM lParam) override;
  int OnLButtonUp(HWND owner, WPARAM wParam, LPARAM lParam) override;
  int OnTimer(HWND owner, UINT_PTR id) override;
  // Renders one row into the DC at y; returns the height used.
  virtual int DrawItem(CTouchMenuItem* item, HDC dc, int y, int width, int height, int index, bool pressed) = 0;

  HFONT CreateMenuFont() const;
  void Init(int userValue, HWND owner, int x, int y, int width, int height);
  void Create(int userValue, HWND owner, int x, int y, int width, int height, TouchMenuCallback callback);
  void AddItem(LPCWSTR text, HINSTANCE instance, int iconId, int checkImageId, int commandId);
  void SetCheckAtRight(bool on) { checkAtRight = on; }
  int Resize(int width, int height);
  void SelectNext();
  void SelectPrevious();
  void SelectById(int commandId, bool scroll);
  void EnsureSelectionVisible();
  void InvokeCallback(HWND window = nullptr);
  void RemoveAllItems();
  // The selection when it is a row of the current list, else null.
  CTouchMenuItem* ValidSelected() const;

  TouchScroller scroller;
  TouchMenuItemList rootList;
  TouchMenuItemList* currentList = nullptr;
  int contentHeight = 0;
  bool bold;
  TouchMenuCallback callback = nullptr;
  CTouchMenuItem* selected = nullptr;
  bool checkAtRight = false;

protected:
  // Runs the owner's callback; false when the menu was deleted in it.
  bool RunCallback(CTouchMenuItem* item);
  // The current list's row whose band holds the content y, or null.
  CTouchMenuItem* RowAt(int contentY) const;
  // Takes the pressed look from row and gives it to next (either may be null); row becomes next.
  static void MovePress(CTouchMenuItem*& row, CTouchMenuItem* next);

private:
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};
