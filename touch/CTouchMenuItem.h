// A row of a touch menu: its text, band in content coordinates, cached picture, command, and the images of a plain
// row. Lists free rows by their type.
#pragma once

#include <windows.h>

#include <list>

#include "CeString.h"
#include "MemoryDC.h"
#include "RgbaImage.h"

class CTouchMenu;
class CTouchMenuItem;

struct TouchMenuItemList {
  int rootFlag = 0;
  TouchMenuItemList* parent = nullptr;
  std::list<CTouchMenuItem*> items;
  int savedOffset = 0;
};

class CTouchMenuItem {
public:
  enum { kBase = 0, kNested = 1, kBack = 2 };

  virtual int GetType() const = 0;

  void Draw(HDC dc, int x, int y, int width, int height, int index);
  void SetPressed(bool on);
  void FreeCache();

  CeString rowText;
  int top = -1;
  int bottom = -1;
  MemoryDC* cache = nullptr;
  int commandId = 0;
  CTouchMenu* owner = nullptr;
  bool pressed = false;
  bool checked = false;

protected:
  ~CTouchMenuItem() = default;
};

class CTouchMenuBaseItem final : public CTouchMenuItem {
public:
  int GetType() const override { return kBase; }
  RgbaImage icon;
  RgbaImage checkImage;
};

class CTouchMenuBackItem final : public CTouchMenuItem {
public:
  int GetType() const override { return kBack; }
  CTouchMenuItem* nestedOwner = nullptr;
};

// Frees every row of the list by its type and empties it.
void FreeMenuItems(TouchMenuItemList& list);
// Appends a row; a nested list's first row is the way back to its parent.
void AppendMenuItem(TouchMenuItemList& list, CTouchMenuItem* item);
