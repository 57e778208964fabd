/*
 * Turns a binary menu template, from a resource or from memory, into a menu, and changes the
 * checked and enabled state of items. Both loaders go through Build, which skips the header and
 * has ReadLevel walk the items, recursing for each popup. All levels share one Reader, so a nested
 * level leaves it at its parent's next item.
 */
#include <cstring>
#include <string>

#include "PopupMenu.h"

namespace {

// A short read clears ok for good and yields 0, so a caller can make several reads and test ok
// once.
struct Reader {
  const unsigned char* at;
  const unsigned char* end;
  bool ok = true;
  WORD Word() {
    if (end - at < 2) {
      ok = false;
      return 0;
    }
    WORD v;
    std::memcpy(&v, at, 2);
    at += 2;
    return v;
  }
  std::u16string Text() {
    std::u16string s;
    while (ok) {
      WORD c = Word();
      if (!ok || !c) break;
      s.push_back(static_cast<char16_t>(c));
    }
    return s;
  }
};

constexpr WORD kEnd = 0x80;

// Reads the items of one level into the menu, up to the item marked as the level's end.
bool ReadLevel(Reader& r, HMENU menu) {
  for (;;) {
    WORD flags = r.Word();
    WORD id = (flags & MF_POPUP) ? 0 : r.Word();
    std::u16string text = r.Text();
    if (!r.ok) return false;
    UINT state = flags & (MF_GRAYED | MF_CHECKED);
    if (flags & MF_POPUP) {
      HMENU sub = CreatePopupMenu();
      // Until AppendMenu attaches sub, no menu owns it, so a failed read has to destroy it here.
      if (!ReadLevel(r, sub)) {
        DestroyMenu(sub);
        return false;
      }
      AppendMenu(menu, MF_POPUP | state, reinterpret_cast<UINT_PTR>(sub), text.c_str());
    } else if (flags & MF_SEPARATOR) {
      AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    } else {
      AppendMenu(menu, MF_STRING | state, id, text.c_str());
    }
    // Tested after the append, so the marked item is kept. Flags of 0x90 mark a popup that is also
    // the last item: its own level is read first, then this one ends.
    if (flags & kEnd) return true;
  }
}

HMENU Build(const void* data, size_t size) {
  Reader r{static_cast<const unsigned char*>(data), static_cast<const unsigned char*>(data) + size};
  r.Word();  // version
  WORD header = r.Word();
  r.at += header;
  if (!r.ok || r.at > r.end) return nullptr;
  HMENU menu = CreateMenu();
  // ReadLevel fails without at least one item, so a template that stops after its header is
  // answered here with an empty menu.
  if (r.at == r.end) return menu;
  if (!ReadLevel(r, menu)) {
    DestroyMenu(menu);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return menu;
}

}  // namespace

HMENU LoadMenu(HINSTANCE instance, LPCWSTR name) {
  HRSRC found = FindResource(instance, name, RT_MENU);
  if (!found) return nullptr;
  return Build(LockResource(LoadResource(instance, found)), SizeofResource(instance, found));
}

HMENU LoadMenuIndirect(const void* menuTemplate) {
  return menuTemplate ? Build(menuTemplate, 1u << 20) : nullptr;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags) {
  MENUITEMINFO info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_STATE;
  BOOL byPosition = (flags & MF_BYPOSITION) != 0;
  if (!GetMenuItemInfo(menu, item, byPosition, &info)) return static_cast<DWORD>(-1);
  DWORD previous = info.fState & MF_CHECKED;
  // Other state bits survive: unchecking a grayed, checked item leaves it grayed.
  info.fState = (info.fState & ~MFS_CHECKED) | ((flags & MF_CHECKED) ? MFS_CHECKED : 0);
  SetMenuItemInfo(menu, item, byPosition, &info);
  return previous;
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags) {
  MENUITEMINFO info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_STATE;
  BOOL byPosition = (flags & MF_BYPOSITION) != 0;
  if (!GetMenuItemInfo(menu, item, byPosition, &info)) return -1;
  BOOL previous = static_cast<BOOL>(info.fState & MFS_GRAYED);
  info.fState = (info.fState & ~MFS_GRAYED) | (flags & (MF_GRAYED | MF_DISABLED));
  SetMenuItemInfo(menu, item, byPosition, &info);
  return previous;
}
