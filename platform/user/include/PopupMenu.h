// Menus from resources, item checks and greying, and the popup menu that tracks the pen.
#pragma once

#include "Menu.h"
#include "Resource.h"
#include "WinUser.h"

#define TPM_LEFTBUTTON 0x0000u
#define TPM_RIGHTBUTTON 0x0002u
#define TPM_LEFTALIGN 0x0000u
#define TPM_CENTERALIGN 0x0004u
#define TPM_RIGHTALIGN 0x0008u
#define TPM_TOPALIGN 0x0000u
#define TPM_VCENTERALIGN 0x0010u
#define TPM_BOTTOMALIGN 0x0020u
#define TPM_NONOTIFY 0x0080u
#define TPM_RETURNCMD 0x0100u

#define MF_HILITE 0x00000080u
#define MF_UNHILITE 0x00000000u

// Builds a menu (with its popups) from an RT_MENU resource; null when there is none.
HMENU LoadMenu(HINSTANCE instance, LPCWSTR name);
HMENU LoadMenuIndirect(const void* menuTemplate);
// The previous state (MF_CHECKED / MF_GRAYED bits), -1 when the item is missing.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags);
BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags);

// Sends WM_INITMENUPOPUP to the owner, shows the menu at (x, y) and runs until an item is chosen or the menu is
// dismissed (a tap outside, Escape). A release whose press began before the menu opened chooses nothing. The
// choice is posted to the owner as WM_COMMAND, or with TPM_RETURNCMD returned (0: none).
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect);
struct TPMPARAMS {
  UINT cbSize;
  RECT rcExclude;
};
BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, TPMPARAMS* params);
// The popup menu showing now (tests), null when none.
HWND ActivePopupMenu();

#define LoadMenuW LoadMenu
#define LoadMenuIndirectW LoadMenuIndirect
