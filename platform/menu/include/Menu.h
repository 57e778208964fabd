// Menus as data: menu objects with their items (text, command identifier, state, submenu), without drawing.
// Handles are numbers that stay unique for the process; a destroyed or unknown handle is refused.
#pragma once

#include "WinTypes.h"

// AppendMenu / InsertMenu / ModifyMenu flags
#define MF_STRING 0x00000000u
#define MF_ENABLED 0x00000000u
#define MF_UNCHECKED 0x00000000u
#define MF_BYCOMMAND 0x00000000u
#define MF_GRAYED 0x00000001u
#define MF_DISABLED 0x00000002u
#define MF_CHECKED 0x00000008u
#define MF_POPUP 0x00000010u
#define MF_BYPOSITION 0x00000400u
#define MF_SEPARATOR 0x00000800u

// MENUITEMINFO masks, types and states
#define MIIM_STATE 0x00000001u
#define MIIM_ID 0x00000002u
#define MIIM_SUBMENU 0x00000004u
#define MIIM_CHECKMARKS 0x00000008u
#define MIIM_TYPE 0x00000010u
#define MIIM_DATA 0x00000020u
#define MIIM_STRING 0x00000040u
#define MIIM_FTYPE 0x00000100u

#define MFT_STRING 0x00000000u
#define MFT_SEPARATOR 0x00000800u
#define MFS_ENABLED 0x00000000u
#define MFS_UNCHECKED 0x00000000u
#define MFS_GRAYED 0x00000003u
#define MFS_DISABLED 0x00000003u
#define MFS_CHECKED 0x00000008u

struct MENUITEMINFO {
  UINT cbSize;
  UINT fMask;
  UINT fType;
  UINT fState;
  UINT wID;
  HMENU hSubMenu;
  HBITMAP hbmpChecked;
  HBITMAP hbmpUnchecked;
  ULONG_PTR dwItemData;
  LPWSTR dwTypeData;
  UINT cch;
};
typedef MENUITEMINFO* LPMENUITEMINFO;
typedef const MENUITEMINFO* LPCMENUITEMINFO;
typedef MENUITEMINFO MENUITEMINFOW;
typedef LPMENUITEMINFO LPMENUITEMINFOW;

HMENU CreateMenu();
HMENU CreatePopupMenu();
// Destroys the menu and, recursively, its submenus.
BOOL DestroyMenu(HMENU menu);
// With MF_POPUP, item is the submenu's handle; the item's identifier is then a positive number taken from it.
BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR item, LPCWSTR text);
// position is a command identifier or, with MF_BYPOSITION, an index (-1 or past the end appends).
BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR item, LPCWSTR text);
BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR item, LPCWSTR text);
int GetMenuItemCount(HMENU menu);  // -1 for an invalid handle
UINT GetMenuItemID(HMENU menu, int position);  // -1 for a popup or a missing item
HMENU GetSubMenu(HMENU menu, int position);
BOOL GetMenuItemInfo(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFO info);
BOOL SetMenuItemInfo(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFO info);
BOOL InsertMenuItem(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFO info);
// Characters copied (without the terminator); with a null buffer or maxCount 0 the text's length. 0 when missing.
int GetMenuString(HMENU menu, UINT item, LPWSTR buffer, int maxCount, UINT flags);
BOOL IsMenu(HMENU menu);

#define AppendMenuW AppendMenu
#define InsertMenuW InsertMenu
#define ModifyMenuW ModifyMenu
#define GetMenuItemInfoW GetMenuItemInfo
#define SetMenuItemInfoW SetMenuItemInfo
#define InsertMenuItemW InsertMenuItem
#define GetMenuStringW GetMenuString
