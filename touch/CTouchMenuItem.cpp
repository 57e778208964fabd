/*
 * Draws menu rows through a picture cached per row and frees rows by their type. Draw renders
 * through the owner once and then copies, so whatever changes a row's look has to drop the cache,
 * as SetPressed and FreeCache do.
 */
#include "CTouchMenuItem.h"

#include "CTouchMenu.h"

void CTouchMenuItem::Draw(HDC dc, int x, int y, int width, int height, int index) {
  if (!cache) {
    cache = new MemoryDC;
    cache->Create(dc, width, height);
    if (owner && cache->hdc) owner->DrawItem(this, cache->hdc, 0, width, height, index, pressed);
  }
  if (cache->hdc) BitBlt(dc, x, y, width, height, cache->hdc, 0, 0, SRCCOPY);
}

void CTouchMenuItem::SetPressed(bool on) {
  if (pressed == on) return;
  pressed = on;
  if (cache) {
    cache->Release();
    delete cache;
    cache = nullptr;
  }
}

void CTouchMenuItem::FreeCache() {
  // Unlike SetPressed, this forgets the band as well, so the row counts as not laid out.
  top = -1;
  bottom = -1;
  if (cache) {
    cache->Release();
    delete cache;
    cache = nullptr;
  }
}

void FreeMenuItems(TouchMenuItemList& list) {
  for (CTouchMenuItem* item : list.items) {
    item->FreeCache();
    // The base destructor is protected and not virtual, so a row must be deleted as its concrete
    // type.
    if (item->GetType() == CTouchMenuItem::kBack) {
      delete static_cast<CTouchMenuBackItem*>(item);
    } else {
      auto* base = static_cast<CTouchMenuBaseItem*>(item);
      FreeImage(base->icon);
      FreeImage(base->checkImage);
      delete base;
    }
  }
  list.items.clear();
}

void AppendMenuItem(TouchMenuItemList& list, CTouchMenuItem* item) {
  if (list.items.empty() && !list.rootFlag && list.parent) {
    auto* back = new CTouchMenuBackItem;
    back->rowText.Assign(u"Back");
    AppendMenuItem(list, back);
  }
  list.items.push_back(item);
}
