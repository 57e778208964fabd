/*
 * Keeps the menus in one process-wide table from handle number to a list of items, guarded by a
 * single mutex. An exported function works on the table under that lock, taken by itself or by the
 * function it forwards to; the helpers that touch the table expect it to be held already, except
 * NewMenu, which takes it itself. ItemFromFlags and ApplyInfo turn the two calling styles into the
 * same MenuItem. Submenus are linked by handle, not by pointer, so each step down is a fresh
 * lookup.
 */
#include "Menu.h"

#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// A non-null subMenu is what makes an item a popup; the type field does not record it.
struct MenuItem {
  UINT type = MFT_STRING;
  UINT state = 0;
  UINT id = 0;
  HMENU subMenu = nullptr;
  std::u16string text;
  ULONG_PTR data = 0;
};

struct MenuObject {
  bool popup = false;
  std::vector<MenuItem> items;
};

// Not recursive: code that holds it must not call an exported function that locks, or the thread
// blocks on itself.
std::mutex g_lock;
std::unordered_map<uintptr_t, MenuObject> g_menus;
uintptr_t g_nextHandle = 0x10000;

// Call with g_lock held. The pointer survives the creation of other menus, because unordered_map
// does not move its elements, but not the erasing of this one.
MenuObject* Lookup(HMENU menu) {
  auto it = g_menus.find(reinterpret_cast<uintptr_t>(menu));
  return it == g_menus.end() ? nullptr : &it->second;
}

HMENU NewMenu(bool popup) {
  std::lock_guard<std::mutex> lock(g_lock);
  uintptr_t handle = g_nextHandle;
  // Handles run 0x10000, 0x10004 and so on. After a wrap the count can meet menus that still
  // exist, so the loop below steps over numbers in use.
  g_nextHandle += 4;
  if (g_nextHandle >= 0x7FFFFFF0u) g_nextHandle = 0x10000;  // wraps after two hundred million menus
  while (g_menus.count(handle)) handle += 4;
  g_menus[handle].popup = popup;
  return reinterpret_cast<HMENU>(handle);
}

// The identifier a popup item carries: its submenu's handle number, always positive.
UINT PopupId(HMENU subMenu) { return static_cast<UINT>(reinterpret_cast<uintptr_t>(subMenu) & 0x7FFFFFFFu); }

std::u16string TextOf(LPCWSTR text) {
  // Null text is stored as an empty string, so callers may pass null for items without a caption.
  if (!text) return {};
  std::u16string out;
  while (*text) out += *text++;
  return out;
}

// The item's menu and index by position, or by command identifier searched through the submenus too.
bool Locate(HMENU menu, UINT item, bool byPosition, MenuObject*& owner, size_t& index, int depth = 0) {
  MenuObject* object = Lookup(menu);
  // The depth limit ends the search when submenu handles form a loop. A submenu handle that is no
  // longer in the table also just ends its branch.
  if (!object || depth > 64) return false;
  if (byPosition) {
    if (item >= object->items.size()) return false;
    owner = object;
    index = item;
    return true;
  }
  // The whole level is searched before any submenu, so a direct item wins over a deeper one with
  // the same identifier, even if the submenu comes first.
  for (size_t i = 0; i < object->items.size(); ++i) {
    const MenuItem& entry = object->items[i];
    // Popups and separators cannot be found by identifier: command 0 does not hit a separator that
    // was added with identifier 0.
    if (!entry.subMenu && entry.id == item && !(entry.type & MFT_SEPARATOR)) {
      owner = object;
      index = i;
      return true;
    }
  }
  for (const MenuItem& entry : object->items)
    if (entry.subMenu && Locate(entry.subMenu, item, false, owner, index, depth + 1)) return true;
  return false;
}

// The item by position or by command identifier (see Locate), or null.
MenuItem* FindItem(HMENU menu, UINT item, bool byPosition) {
  // The result points into the owner's vector, so it must not be kept across an insertion there or
  // the destruction of that menu.
  MenuObject* owner = nullptr;
  size_t index = 0;
  return Locate(menu, item, byPosition, owner, index) ? &owner->items[index] : nullptr;
}

// Returns FALSE so that callers can set the error and leave in one statement.
BOOL NoSuchItem() {
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

// Inserts the entry before the item at the position or of the command identifier (searched through the submenus
// too); at the end when there is none. False, with ERROR_INVALID_HANDLE, for no such menu.
bool InsertEntry(HMENU menu, UINT item, bool byPosition, const MenuItem& entry) {
  MenuObject* owner = Lookup(menu);
  if (!owner) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  size_t index = owner->items.size();
  if (byPosition) {
    // An index at or past the size leaves the end as the target. With three items, position 1 goes
    // before the second and position 3 appends.
    if (item < owner->items.size()) index = item;
  } else if (!Locate(menu, item, false, owner, index)) {
    owner = Lookup(menu);
    index = owner->items.size();
  }
  owner->items.insert(owner->items.begin() + static_cast<std::ptrdiff_t>(index), entry);
  return true;
}

MenuItem ItemFromFlags(UINT flags, UINT_PTR item, LPCWSTR text) {
  MenuItem entry;
  // Only the state bits are kept; MF_BYPOSITION, MF_POPUP and MF_SEPARATOR steer the call and must
  // not leak into the stored state.
  entry.state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
  // Tested before MF_POPUP, so with both flags the item becomes a separator without text or
  // submenu.
  if (flags & MF_SEPARATOR) {
    entry.type = MFT_SEPARATOR;
    entry.id = static_cast<UINT>(item);
  } else if (flags & MF_POPUP) {
    entry.subMenu = reinterpret_cast<HMENU>(item);
    // The submenu with handle 0x10000 gives its item the identifier 65536.
    entry.id = PopupId(entry.subMenu);
    entry.text = TextOf(text);
  } else {
    entry.id = static_cast<UINT>(item);
    entry.text = TextOf(text);
  }
  return entry;
}

void DestroyLocked(HMENU menu) {
  auto it = g_menus.find(reinterpret_cast<uintptr_t>(menu));
  if (it == g_menus.end()) return;
  // The items are moved out and the menu erased before the recursion. A submenu that leads back
  // here then finds nothing and returns, so loops and submenus used twice end cleanly.
  std::vector<MenuItem> items = std::move(it->second.items);
  g_menus.erase(it);
  for (const MenuItem& entry : items)
    if (entry.subMenu) DestroyLocked(entry.subMenu);
}

// On entry count is the buffer's capacity including the terminator; on return it is the characters
// copied, or the full length when there is no buffer. "Mark All As Read" with count 5 copies
// "Mark" and returns 4.
void CopyText(const std::u16string& text, LPWSTR buffer, UINT& count) {
  if (!buffer || count == 0) {
    count = static_cast<UINT>(text.size());
    return;
  }
  size_t n = text.size() < count - 1 ? text.size() : count - 1;
  for (size_t i = 0; i < n; ++i) buffer[i] = text[i];
  buffer[n] = 0;
  count = static_cast<UINT>(n);
}

// Changes just the fields named in fMask and leaves the others alone.
void ApplyInfo(MenuItem& entry, LPCMENUITEMINFO info) {
  if (info->fMask & (MIIM_TYPE | MIIM_FTYPE)) entry.type = info->fType;
  // MIIM_TYPE covers type and text together, MIIM_FTYPE the type alone and MIIM_STRING the text
  // alone.
  if ((info->fMask & MIIM_TYPE) && !(info->fType & MFT_SEPARATOR)) entry.text = TextOf(info->dwTypeData);
  if (info->fMask & MIIM_STRING) entry.text = TextOf(info->dwTypeData);
  if (info->fMask & MIIM_ID) entry.id = info->wID;
  if (info->fMask & MIIM_SUBMENU) entry.subMenu = info->hSubMenu;
  if (info->fMask & MIIM_STATE) entry.state = info->fState;
  if (info->fMask & MIIM_DATA) entry.data = info->dwItemData;
}

}  // namespace

HMENU CreateMenu() { return NewMenu(false); }
HMENU CreatePopupMenu() { return NewMenu(true); }

BOOL DestroyMenu(HMENU menu) {
  std::lock_guard<std::mutex> lock(g_lock);
  if (!Lookup(menu)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Destroying a menu does not remove an item in another menu that refers to it; that item keeps
  // the old handle.
  DestroyLocked(menu);
  return TRUE;
}

BOOL IsMenu(HMENU menu) {
  std::lock_guard<std::mutex> lock(g_lock);
  return Lookup(menu) ? TRUE : FALSE;
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR item, LPCWSTR text) {
  // -1 as an unsigned position is past any real index, so InsertMenu appends. No lock is taken
  // here because InsertMenu takes it.
  return InsertMenu(menu, static_cast<UINT>(-1), flags | MF_BYPOSITION, item, text);
}

BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR item, LPCWSTR text) {
  std::lock_guard<std::mutex> lock(g_lock);
  return InsertEntry(menu, position, (flags & MF_BYPOSITION) != 0, ItemFromFlags(flags, item, text)) ? TRUE : FALSE;
}

BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR item, LPCWSTR text) {
  std::lock_guard<std::mutex> lock(g_lock);
  MenuItem* entry = FindItem(menu, position, (flags & MF_BYPOSITION) != 0);
  if (!entry) return NoSuchItem();
  // The item is rebuilt whole, so its item data goes back to 0 and flags not passed again are
  // lost.
  MenuItem replacement = ItemFromFlags(flags, item, text);
  // Read before the item is overwritten, since it is needed afterwards to destroy the old submenu.
  // Passing the same submenu again keeps it alive.
  HMENU old = entry->subMenu;
  *entry = replacement;
  // A replaced submenu goes with its item.
  if (old && old != replacement.subMenu) DestroyLocked(old);
  return TRUE;
}

int GetMenuItemCount(HMENU menu) {
  std::lock_guard<std::mutex> lock(g_lock);
  MenuObject* object = Lookup(menu);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return -1;
  }
  return static_cast<int>(object->items.size());
}

UINT GetMenuItemID(HMENU menu, int position) {
  std::lock_guard<std::mutex> lock(g_lock);
  MenuObject* object = Lookup(menu);
  if (!object || position < 0 || static_cast<size_t>(position) >= object->items.size()) return static_cast<UINT>(-1);
  const MenuItem& entry = object->items[static_cast<size_t>(position)];
  // A popup does have a stored identifier, but it is reported only through GetMenuItemInfo.
  return entry.subMenu ? static_cast<UINT>(-1) : entry.id;
}

HMENU GetSubMenu(HMENU menu, int position) {
  std::lock_guard<std::mutex> lock(g_lock);
  MenuObject* object = Lookup(menu);
  if (!object || position < 0 || static_cast<size_t>(position) >= object->items.size()) return nullptr;
  return object->items[static_cast<size_t>(position)].subMenu;
}

BOOL GetMenuItemInfo(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFO info) {
  if (!info) return FALSE;
  std::lock_guard<std::mutex> lock(g_lock);
  const MenuItem* found = FindItem(menu, item, byPosition != FALSE);
  if (!found) return NoSuchItem();
  const MenuItem& entry = *found;
  if (info->fMask & (MIIM_TYPE | MIIM_FTYPE)) info->fType = entry.type;
  if (info->fMask & MIIM_ID) info->wID = entry.id;
  if (info->fMask & MIIM_SUBMENU) info->hSubMenu = entry.subMenu;
  if (info->fMask & MIIM_STATE) info->fState = entry.state;
  if (info->fMask & MIIM_DATA) info->dwItemData = entry.data;
  // cch is both input and output here: callers set it to the buffer size before each call, because
  // the previous call left a length in it.
  if (info->fMask & (MIIM_TYPE | MIIM_STRING)) {
    if (entry.type & MFT_SEPARATOR) {
      info->cch = 0;
    } else {
      CopyText(entry.text, info->dwTypeData, info->cch);
    }
  }
  return TRUE;
}

BOOL SetMenuItemInfo(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFO info) {
  if (!info) return FALSE;
  std::lock_guard<std::mutex> lock(g_lock);
  MenuItem* entry = FindItem(menu, item, byPosition != FALSE);
  if (!entry) return NoSuchItem();
  ApplyInfo(*entry, info);
  return TRUE;
}

BOOL InsertMenuItem(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFO info) {
  if (!info) return FALSE;
  std::lock_guard<std::mutex> lock(g_lock);
  // Fields missing from the mask keep their defaults. Unlike MF_POPUP, a submenu given here does
  // not supply an identifier, which stays 0 without MIIM_ID.
  MenuItem entry;
  ApplyInfo(entry, info);
  return InsertEntry(menu, item, byPosition != FALSE, entry) ? TRUE : FALSE;
}

int GetMenuString(HMENU menu, UINT item, LPWSTR buffer, int maxCount, UINT flags) {
  std::lock_guard<std::mutex> lock(g_lock);
  const MenuItem* found = FindItem(menu, item, (flags & MF_BYPOSITION) != 0);
  if (!found) {
    // The buffer is terminated even on failure, so a caller that ignores the result reads an empty
    // string.
    if (buffer && maxCount > 0) buffer[0] = 0;
    return 0;
  }
  const MenuItem& entry = *found;
  // Zero or negative sizes become 0, which makes CopyText report the length instead of copying.
  UINT count = maxCount > 0 ? static_cast<UINT>(maxCount) : 0;
  if (entry.type & MFT_SEPARATOR) {
    if (buffer && count) buffer[0] = 0;
    return 0;
  }
  CopyText(entry.text, buffer, count);
  return static_cast<int>(count);
}
