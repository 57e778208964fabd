/*
 * Keeps the rows of a touch menu, moves the selection among them and reports the chosen row to the
 * owner. AddItem fills rootList, while selection and hit testing work on currentList, which is
 * null before Init or Create and again after RemoveAllItems. Row bands stay at -1 until drawing
 * lays them out, so hit testing finds nothing before that. Mouse and timer messages pass unchanged
 * to the scroller.
 */
#include "CTouchMenu.h"

#include <algorithm>

#include "ScreenScale.h"
#include "TouchDrawing.h"
#include "TouchEdition.h"

CTouchMenu::CTouchMenu(bool isBold) : bold(isBold) {
  // AppendMenuItem tests this flag, so the first row goes into the root list without a back row
  // ahead of it.
  rootList.rootFlag = 1;
  InitDpiScale();
}

// Clearing the shared flag first lets a RunCallback still on the stack learn that the menu is
// gone.
CTouchMenu::~CTouchMenu() {
  *alive = false;
  FreeMenuItems(rootList);
  scroller.Release();
}

HFONT CTouchMenu::CreateMenuFont() const {
  LOGFONT font{};
  HDC screen = GetDC(nullptr);
  int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  // Multiplied before the integer division: 13 gives 13 at 96 dpi and 26 at 192.
  font.lfHeight = dpi * (g_bTouchEdition && IsCjkSystem() ? 14 : 13) / 96;
  font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  font.lfPitchAndFamily = DEFAULT_PITCH;
  const char16_t face[] = u"Tahoma";
  std::copy(face, face + sizeof face / sizeof face[0], font.lfFaceName);
  return CreateFontIndirect(&font);
}

void CTouchMenu::Init(int userValue, HWND owner, int x, int y, int width, int height) {
  currentList = &rootList;
  scroller.Init(userValue, owner, this, x, y, width, height);
}

void CTouchMenu::Create(int userValue, HWND owner, int x, int y, int width, int height, TouchMenuCallback cb) {
  callback = cb;
  selected = nullptr;
  Init(userValue, owner, x, y, width, height);
}

void CTouchMenu::AddItem(LPCWSTR text, HINSTANCE instance, int iconId, int checkImageId, int commandId) {
  auto* item = new CTouchMenuBaseItem;
  item->rowText.Assign(text ? text : u"");
  item->commandId = commandId;
  item->owner = this;
  if (iconId != -1) LoadImageResource(item->icon, instance, iconId);
  if (checkImageId != -1) LoadImageResource(item->checkImage, instance, checkImageId);
  AppendMenuItem(rootList, item);
}

int CTouchMenu::Resize(int width, int height) {
  if (width == scroller.width && height == scroller.height) return 0;
  // Cached pictures have the old size; FreeCache also resets the bands to -1, so the rows need a
  // new layout.
  if (currentList)
    for (CTouchMenuItem* item : currentList->items) item->FreeCache();
  return scroller.Resize(width, height);
}

// Only compares pointers, so a selection that is not in the list is not dereferenced here.
CTouchMenuItem* CTouchMenu::ValidSelected() const {
  if (!selected || !currentList) return nullptr;
  auto& items = currentList->items;
  return std::find(items.begin(), items.end(), selected) != items.end() ? selected : nullptr;
}

void CTouchMenu::SelectNext() {
  if (!currentList || currentList->items.empty()) return;
  auto& items = currentList->items;
  CTouchMenuItem* current = ValidSelected();
  // Kept when nothing valid is selected or when the last row is, so the selection wraps to the
  // top.
  CTouchMenuItem* next = items.front();
  if (current) {
    auto it = std::next(std::find(items.begin(), items.end(), current));
    if (it != items.end()) next = *it;
  }
  MovePress(selected, next);
  EnsureSelectionVisible();
}

void CTouchMenu::SelectPrevious() {
  if (!currentList || currentList->items.empty()) return;
  auto& items = currentList->items;
  CTouchMenuItem* current = ValidSelected();
  CTouchMenuItem* previous = items.back();
  if (current) {
    auto it = std::find(items.begin(), items.end(), current);
    if (it != items.begin()) previous = *std::prev(it);
  }
  MovePress(selected, previous);
  EnsureSelectionVisible();
}

void CTouchMenu::SelectById(int commandId, bool scroll) {
  if (!currentList) return;
  for (CTouchMenuItem* item : currentList->items) {
    if (item->commandId != commandId) continue;
    MovePress(selected, item);
    if (scroll) EnsureSelectionVisible();
    return;
  }
}

void CTouchMenu::EnsureSelectionVisible() {
  CTouchMenuItem* item = ValidSelected();
  if (!item) return;
  if (item->top < 0) {
    // Not laid out yet: a layout pass gives every row its band first.
    scroller.Redraw(FALSE);
    if (item->top < 0) return;
  }
  // A row at content y is seen at offset + y. With V 200 and offset 0, a row from 210 to 253 moves
  // the offset to -53, its bottom on the lower edge; with offset -100, a row top at 43 moves it to
  // -43.
  int o = scroller.offset;
  int V = scroller.height;
  if (o + item->top < 0) {
    scroller.SetOffset(-item->top, TRUE);
  } else if (V - o >= item->bottom) {
    scroller.Redraw(TRUE);
  } else {
    scroller.SetOffset(V - item->bottom, TRUE);
  }
}

CTouchMenuItem* CTouchMenu::RowAt(int y) const {
  if (!currentList) return nullptr;
  // The band is half open: with bands 0 to 43 and 43 to 86, y 43 finds the second row.
  for (CTouchMenuItem* item : currentList->items)
    if (item->top <= y && y < item->bottom) return item;
  return nullptr;
}

void CTouchMenu::MovePress(CTouchMenuItem*& row, CTouchMenuItem* next) {
  if (row) row->SetPressed(false);
  row = next;
  if (row) row->SetPressed(true);
}

bool CTouchMenu::RunCallback(CTouchMenuItem* item) {
  // The copy keeps the flag alive when the callback deletes the menu; after the call only token
  // may be touched.
  std::shared_ptr<bool> token = alive;
  callback(scroller.owner, scroller.userValue, item->commandId, item);
  return *token;
}

void CTouchMenu::InvokeCallback(HWND) {
  CTouchMenuItem* item = ValidSelected();
  if (callback && item) RunCallback(item);
}

void CTouchMenu::RemoveAllItems() {
  FreeMenuItems(rootList);
  selected = nullptr;
  currentList = nullptr;
}

int CTouchMenu::OnLButtonDown(HWND owner, WPARAM w, LPARAM l) { return scroller.OnMouseDown(owner, w, l); }
int CTouchMenu::OnMouseMove(HWND owner, WPARAM w, LPARAM l) { return scroller.OnMouseMove(owner, w, l); }
int CTouchMenu::OnLButtonUp(HWND owner, WPARAM w, LPARAM l) { return scroller.OnMouseUp(owner, w, l); }
int CTouchMenu::OnTimer(HWND owner, UINT_PTR id) { return scroller.OnTimer(owner, id); }
