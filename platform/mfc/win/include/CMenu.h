// CMenu: a menu handle owned by the object (destroyed with it unless detached).
#pragma once

#include "CObject.h"
#include "PopupMenu.h"

// Wraps a menu handle and forwards the item calls to the global menu functions with it. CreateMenu
// and CreatePopupMenu pass the new handle to Attach, whose result is what the caller sees. The
// item calls need a handle to be present first. Destruction goes through DestroyMenu, so a handle
// that must outlive the object has to be taken out with Detach before that.
class CWnd;

class CMenu : public CObject {
public:
  CMenu() = default;
  ~CMenu() override { DestroyMenu(); }

  HMENU m_hMenu = nullptr;
  operator HMENU() const { return m_hMenu; }
  HMENU GetSafeHmenu() const { return m_hMenu; }
  // A wrapper of a handle it does not own (lives as long as the thread).
  static CMenu* FromHandle(HMENU menu);

  BOOL Attach(HMENU menu);
  HMENU Detach();
  BOOL CreateMenu() { return Attach(::CreateMenu()); }
  BOOL CreatePopupMenu() { return Attach(::CreatePopupMenu()); }
  BOOL LoadMenu(UINT id);
  BOOL LoadMenu(LPCWSTR name);
  BOOL DestroyMenu();

  BOOL AppendMenu(UINT flags, UINT_PTR id = 0, LPCWSTR text = nullptr) { return ::AppendMenu(m_hMenu, flags, id, text); }
  // The flags decide what position means: with MF_BYPOSITION it is a zero-based index, otherwise
  // the id of the item to insert before.
  BOOL InsertMenu(UINT position, UINT flags, UINT_PTR id = 0, LPCWSTR text = nullptr) {
    return ::InsertMenu(m_hMenu, position, flags, id, text);
  }
  BOOL ModifyMenu(UINT position, UINT flags, UINT_PTR id = 0, LPCWSTR text = nullptr) {
    return ::ModifyMenu(m_hMenu, position, flags, id, text);
  }
  UINT CheckMenuItem(UINT id, UINT check) { return ::CheckMenuItem(m_hMenu, id, check); }
  UINT EnableMenuItem(UINT id, UINT enable) { return ::EnableMenuItem(m_hMenu, id, enable); }
  int GetMenuItemCount() const { return ::GetMenuItemCount(m_hMenu); }
  UINT GetMenuItemID(int position) const { return ::GetMenuItemID(m_hMenu, position); }
  int GetMenuString(UINT id, LPWSTR buffer, int maxCount, UINT flags) const {
    return ::GetMenuString(m_hMenu, id, buffer, maxCount, flags);
  }
  // The result comes from FromHandle, so the caller must not delete it.
  CMenu* GetSubMenu(int position) const { return FromHandle(::GetSubMenu(m_hMenu, position)); }
  BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT rect = nullptr);

private:
  // True for an ordinary object; a wrapper from FromHandle stands for a handle that it does not
  // own.
  bool m_owned = true;
  friend struct CMenuAccess;
};
