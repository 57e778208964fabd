/*
 * Keeps the soft-key bars that windows own and answers toolbar messages sent to them.
 * SHCreateMenuBar reads the buttons from a resource into a Bar, creates a popup window at the
 * screen's bottom and files the Bar under that window's handle in g_bars. From then on BarProc
 * finds the Bar by handle: toolbar messages edit its buttons, painting draws a copy of them, and a
 * tap or PressSoftKey ends in Activate, which drops a popup menu or sends WM_COMMAND. g_lock
 * guards the map and is let go before calls that can run the owner's code. The Bar and its menu go
 * at WM_NCDESTROY.
 */
#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "BarPaint.h"
#include "GdiDrawing.h"
#include "GdiText.h"
#include "ShellState.h"

namespace shell {

namespace {

// One key of a bar. The popup index is a position in the bar's menu, not in the button list, so
// deleting another button leaves it valid.
struct Button {
  int command = 0;
  int popup = -1;  // index of the menu's popup it drops
  BYTE state = TBSTATE_ENABLED;
  BYTE style = TBSTYLE_BUTTON;
  std::u16string text;
};

// State of one bar window. The owner here is the window the bar was asked for, which may be a
// child; the window system's owner is that child's top-level window.
struct Bar {
  HWND owner = nullptr;
  HMENU menu = nullptr;  // owned
  std::vector<Button> buttons;
  // Texts added with TB_ADDSTRING. TB_ADDBUTTONS looks them up by index and copies the text into
  // the button.
  std::vector<std::u16string> strings;
  // Index of the button the stylus went down on, -1 when there is none.
  int pressed = -1;
  bool shrunk = false;  // the owner was made to end at the bar's top
};

// Not recursive: a thread that holds it must not call Find's locking users such as MenuBarOf, nor
// send a message that comes back to a bar.
std::mutex g_lock;
std::map<HWND, Bar> g_bars;
std::atomic<bool> g_fail{false};
const char16_t kClass[] = u"MenuBar";

// The caller must hold g_lock, and the pointer may be used only while it is held, because
// WM_NCDESTROY erases the entry.
Bar* Find(HWND bar) {
  auto it = g_bars.find(bar);
  return it == g_bars.end() ? nullptr : &it->second;
}

// With duplicate command ids the first button wins; -1 means that no button has the id.
int IndexOf(const Bar& b, int command) {
  for (size_t i = 0; i < b.buttons.size(); ++i)
    if (b.buttons[i].command == command) return static_cast<int>(i);
  return -1;
}

// Divides the bar's width evenly, and the last slot also takes the pixels lost in the division.
// With 320 pixels and 3 buttons the width is 106, so the slots are 0-106, 106-212 and 212-320.
// Hidden buttons count too, so hiding one leaves a gap and does not move the others.
RECT Slot(HWND bar, size_t count, size_t index) {
  RECT r;
  GetClientRect(bar, &r);
  if (count == 0) return RECT{0, 0, 0, 0};
  int width = r.right / static_cast<int>(count);
  return RECT{width * static_cast<int>(index), 0, index + 1 == count ? r.right : width * static_cast<int>(index + 1),
              r.bottom};
}

int BarHeight() { return GetSystemMetrics(SM_CYMENU); }

// The owner ends at the bar's top while the bar shows, and at the screen's bottom again when it goes.
void ShrinkOwner(HWND bar, bool shrink) {
  // Both values are copied out under the lock, because SetWindowPos below sends size messages to
  // the owner, whose handler may ask for its bar and need the lock.
  HWND owner;
  bool shrunk;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    Bar* b = Find(bar);
    if (!b) return;
    owner = b->owner;
    shrunk = b->shrunk;
  }
  // A child window is left at its size: its rectangle is laid out by its parent, not by the
  // screen.
  if (!owner || !IsWindow(owner) || (GetWindowLong(owner, GWL_STYLE) & WS_CHILD)) return;
  int screenBottom = GetSystemMetrics(SM_CYSCREEN);
  int barTop = screenBottom - BarHeight();
  RECT r;
  GetWindowRect(owner, &r);
  // Only an owner that reaches the screen's bottom is cut. On a screen 320 high with a bar of 26,
  // barTop is 294, so an owner from 0 to 320 becomes 294 high, while one ending at 300 is left as
  // it is. The test on r.top keeps the new height above zero.
  if (shrink && !shrunk && r.bottom >= screenBottom && r.top < barTop) {
    SetWindowPos(owner, nullptr, 0, 0, r.right - r.left, barTop - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    shrunk = true;
  } else if (!shrink && shrunk) {
    // The owner grows back only if it still ends where the bar began; if it was resized in the
    // meantime, its new size stands.
    if (r.bottom == barTop)
      SetWindowPos(owner, nullptr, 0, 0, r.right - r.left, screenBottom - r.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    shrunk = false;
  }
  std::lock_guard<std::mutex> guard(g_lock);
  // Looked up anew, since the bar may have been destroyed while the lock was free.
  if (Bar* b = Find(bar)) b->shrunk = shrunk;
}

// Carries out a key press. It copies what it needs under the lock and acts after releasing it,
// because both the popup menu and WM_COMMAND run the owner's code, which may send toolbar messages
// to this same bar. An index out of range, or a disabled or hidden button, does nothing.
void Activate(HWND bar, int index) {
  HWND owner;
  Button button;
  HMENU popup = nullptr;
  size_t count;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    Bar* b = Find(bar);
    if (!b || index < 0 || static_cast<size_t>(index) >= b->buttons.size()) return;
    button = b->buttons[static_cast<size_t>(index)];
    owner = b->owner;
    count = b->buttons.size();
    if (button.popup >= 0 && b->menu) popup = GetSubMenu(b->menu, button.popup);
  }
  if (!(button.state & TBSTATE_ENABLED) || (button.state & TBSTATE_HIDDEN)) return;
  if (popup) {
    RECT slot = Slot(bar, count, static_cast<size_t>(index));
    // The popup's bottom edge sits on the bar's top. The first key's menu grows rightwards from
    // the slot's left edge; the others end at their slot's right edge, which keeps the last key's
    // menu on the screen.
    POINT corner{index == 0 ? slot.left : slot.right, 0};
    ClientToScreen(bar, &corner);
    TrackPopupMenu(popup, TPM_BOTTOMALIGN | (index == 0 ? TPM_LEFTALIGN : TPM_RIGHTALIGN), corner.x, corner.y, 0,
                   owner, nullptr);
    return;
  }
  SendMessage(owner, WM_COMMAND, MAKEWPARAM(button.command, 0), 0);
}

void Paint(HWND bar) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(bar, &ps);
  RECT r;
  GetClientRect(bar, &r);
  FillBarGround(dc, r);
  // Drawing works on a copy, so the lock is not held during the GDI calls.
  std::vector<Button> buttons;
  int pressed;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    Bar* b = Find(bar);
    if (b) buttons = b->buttons;
    pressed = b ? b->pressed : -1;
  }
  HFONT font = CreateBarFont(r.bottom);
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  for (size_t i = 0; i < buttons.size(); ++i) {
    const Button& button = buttons[i];
    if (button.state & TBSTATE_HIDDEN) continue;
    RECT slot = Slot(bar, buttons.size(), i);
    // The index counts hidden buttons as well, which matches the hit test in BarProc.
    if (static_cast<int>(i) == pressed) {
      HBRUSH hot = CreateSolidBrush(RGB(80, 110, 180));
      FillRect(dc, &slot, hot);
      DeleteObject(hot);
    }
    SetTextColor(dc, (button.state & TBSTATE_ENABLED) ? RGB(255, 255, 255) : RGB(140, 150, 170));
    DrawText(dc, button.text.c_str(), static_cast<int>(button.text.size()), &slot,
             DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
  }
  // The font must be out of the device context before it is deleted.
  SelectObject(dc, old);
  DeleteObject(font);
  EndPaint(bar, &ps);
}

// Reads iString as an index into the bar's strings first and as a pointer to text only above
// 0xFFFF. With 2 strings, 1 gives the second one, while 5 or -1 gives an empty text.
std::u16string TextOf(const Bar& b, INT_PTR string) {
  if (string >= 0 && static_cast<size_t>(string) < b.strings.size()) return b.strings[static_cast<size_t>(string)];
  if (string > 0xFFFF) return reinterpret_cast<const char16_t*>(string);
  return u"";
}

// Answers the toolbar messages with g_lock held throughout, so nothing in here may send a message
// to a bar or call a function that locks. For a window without an entry the answer is 0.
LRESULT Toolbar(HWND bar, UINT message, WPARAM wParam, LPARAM lParam) {
  std::lock_guard<std::mutex> guard(g_lock);
  Bar* b = Find(bar);
  if (!b) return 0;
  // InvalidateRect only marks the bar for a later WM_PAINT, so it can be called under the lock
  // that Paint takes.
  auto changed = [bar] { InvalidateRect(bar, nullptr, TRUE); };
  switch (message) {
    case TB_BUTTONCOUNT: return static_cast<LRESULT>(b->buttons.size());
    case TB_SETBUTTONINFO:
    case TB_GETBUTTONINFO: {
      auto* info = reinterpret_cast<TBBUTTONINFO*>(lParam);
      if (!info) return message == TB_GETBUTTONINFO ? -1 : FALSE;
      // wParam is a position with TBIF_BYINDEX and a command id without it. Both end as an index,
      // which the next test checks against the list.
      int index = (info->dwMask & TBIF_BYINDEX) ? static_cast<int>(wParam) : IndexOf(*b, static_cast<int>(wParam));
      if (index < 0 || static_cast<size_t>(index) >= b->buttons.size())
        return message == TB_GETBUTTONINFO ? -1 : FALSE;
      Button& button = b->buttons[static_cast<size_t>(index)];
      if (message == TB_GETBUTTONINFO) {
        if (info->dwMask & TBIF_COMMAND) info->idCommand = button.command;
        if (info->dwMask & TBIF_STATE) info->fsState = button.state;
        if (info->dwMask & TBIF_STYLE) info->fsStyle = button.style;
        if ((info->dwMask & TBIF_TEXT) && info->pszText && info->cchText > 0) {
          // Cuts the text to leave room for the terminator: a buffer of 4 receives "Men" from
          // "Menu".
          size_t n = std::min(button.text.size(), static_cast<size_t>(info->cchText - 1));
          std::copy(button.text.begin(), button.text.begin() + n, info->pszText);
          info->pszText[n] = 0;
        }
        return index;
      }
      if ((info->dwMask & TBIF_TEXT) && info->pszText) button.text = info->pszText;
      if (info->dwMask & TBIF_STATE) button.state = info->fsState;
      if (info->dwMask & TBIF_STYLE) button.style = info->fsStyle;
      if (info->dwMask & TBIF_COMMAND) button.command = info->idCommand;
      changed();
      return TRUE;
    }
    case TB_HIDEBUTTON:
    case TB_ENABLEBUTTON: {
      int index = IndexOf(*b, static_cast<int>(wParam));
      if (index < 0) return FALSE;
      Button& button = b->buttons[static_cast<size_t>(index)];
      BYTE flag = message == TB_HIDEBUTTON ? TBSTATE_HIDDEN : TBSTATE_ENABLED;
      // The low word of lParam switches the flag on or off, so TB_HIDEBUTTON with FALSE shows the
      // button again. The other state bits stay.
      if (LOWORD(lParam)) button.state |= flag;
      else button.state &= static_cast<BYTE>(~flag);
      changed();
      return TRUE;
    }
    case TB_ISBUTTONHIDDEN: {
      int index = IndexOf(*b, static_cast<int>(wParam));
      return index >= 0 && (b->buttons[static_cast<size_t>(index)].state & TBSTATE_HIDDEN);
    }
    case SHCMBM_GETSUBMENU: {
      // Here the command id comes in lParam, unlike in the button messages above.
      int index = IndexOf(*b, static_cast<int>(lParam));
      if (index < 0 || !b->menu) return 0;
      int popup = b->buttons[static_cast<size_t>(index)].popup;
      // The submenu still belongs to the bar's menu and is destroyed with it.
      return popup >= 0 ? reinterpret_cast<LRESULT>(GetSubMenu(b->menu, popup)) : 0;
    }
    case TB_SETCMDID:
      if (wParam >= b->buttons.size()) return FALSE;
      // The id is not drawn, so no repaint is needed.
      b->buttons[wParam].command = static_cast<int>(lParam);
      return TRUE;
    case TB_DELETEBUTTON:
      if (wParam >= b->buttons.size()) return FALSE;
      b->buttons.erase(b->buttons.begin() + static_cast<std::ptrdiff_t>(wParam));
      changed();
      return TRUE;
    case TB_GETBUTTON: {
      auto* out = reinterpret_cast<TBBUTTON*>(lParam);
      if (!out || wParam >= b->buttons.size()) return FALSE;
      const Button& button = b->buttons[wParam];
      *out = TBBUTTON{};
      out->iBitmap = I_IMAGENONE;
      out->idCommand = button.command;
      out->fsState = button.state;
      out->fsStyle = button.style;
      return TRUE;
    }
    case TB_ADDSTRING: {
      if (!lParam) return -1;
      int first = static_cast<int>(b->strings.size());
      if (wParam) {  // a string resource of that module
        LPWSTR text = nullptr;
        // With a buffer size of 0, LoadString stores a pointer to the resource's own text and
        // returns its length. That text need not end with a terminator, so the length bounds the
        // copy.
        int length = LoadString(reinterpret_cast<HINSTANCE>(wParam), static_cast<UINT>(lParam),
                                reinterpret_cast<LPWSTR>(&text), 0);
        if (length <= 0) return -1;
        b->strings.emplace_back(text, static_cast<size_t>(length));
        // The result is the index of the first new string, which the caller puts into iString.
        // With 3 strings present, adding two returns 3, and the second has index 4.
        return first;
      }
      // Texts one after another, each with its terminator, the list ending with an empty one.
      for (const char16_t* p = reinterpret_cast<const char16_t*>(lParam); *p; p += std::char_traits<char16_t>::length(p) + 1)
        b->strings.emplace_back(p);
      return first;
    }
    case TB_ADDBUTTONS: {
      const auto* add = reinterpret_cast<const TBBUTTON*>(lParam);
      if (!add) return FALSE;
      for (WPARAM i = 0; i < wParam; ++i) {
        Button button;
        button.command = add[i].idCommand;
        button.state = add[i].fsState;
        button.style = add[i].fsStyle;
        // The strings an index refers to must be there already, because the text is fixed now;
        // strings added later do not reach this button.
        button.text = TextOf(*b, add[i].iString);
        b->buttons.push_back(button);
      }
      changed();
      return TRUE;
    }
    default: return 0;
  }
}

LRESULT CALLBACK BarProc(HWND bar, UINT message, WPARAM wParam, LPARAM lParam) {
  // Toolbar messages are taken as a range, so those that Toolbar has no case for get 0 instead of
  // going to DefWindowProc.
  if ((message >= TB_ENABLEBUTTON && message <= TB_ADDSTRING) || message == SHCMBM_GETSUBMENU)
    return Toolbar(bar, message, wParam, lParam);
  switch (message) {
    case WM_PAINT: Paint(bar); return 0;
    // Paint fills the whole client area, so erasing first would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_ACTIVATE: {
      // A tap on the bar leaves the owner active, so that the keys still reach it.
      HWND owner = GetWindow(bar, GW_OWNER);
      if (LOWORD(wParam) != WA_INACTIVE && owner && IsWindow(owner)) SetActiveWindow(owner);
      return 0;
    }
    // A key fires on release, and only if the press began on the same button. Down on button 0 and
    // up on button 1 gives pressed 0 and index 1, so index becomes -1 and nothing is activated.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: {
      int index = -1;
      {
        std::lock_guard<std::mutex> guard(g_lock);
        Bar* b = Find(bar);
        if (!b) return 0;
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        for (size_t i = 0; i < b->buttons.size(); ++i) {
          RECT slot = Slot(bar, b->buttons.size(), i);
          if (PtInRect(&slot, p)) index = static_cast<int>(i);
        }
        int pressed = b->pressed;
        b->pressed = message == WM_LBUTTONDOWN ? index : -1;
        if (message == WM_LBUTTONUP && pressed != index) index = -1;
      }
      InvalidateRect(bar, nullptr, FALSE);
      // Runs after the lock's block has ended, since Activate takes the lock itself.
      if (message == WM_LBUTTONUP && index >= 0) Activate(bar, index);
      return 0;
    }
    case WM_SETTINGCHANGE: {  // the screen turned
      int height = BarHeight();
      SetWindowPos(bar, nullptr, 0, GetSystemMetrics(SM_CYSCREEN) - height, GetSystemMetrics(SM_CXSCREEN), height,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    // Comes from ShowWindow, so the Bar must be in g_bars before the bar is first shown; otherwise
    // the owner would not be cut.
    case WM_SHOWWINDOW: ShrinkOwner(bar, wParam != 0); return 0;
    // The owner gets its space back here, while the entry still exists; WM_NCDESTROY erases it
    // afterwards.
    case WM_DESTROY: ShrinkOwner(bar, false); return 0;
    case WM_NCDESTROY: {
      HMENU menu = nullptr;
      {
        std::lock_guard<std::mutex> guard(g_lock);
        if (Bar* b = Find(bar)) menu = b->menu;
        g_bars.erase(bar);
      }
      // The menu was never attached to a window, so it has to be destroyed by hand. This takes its
      // submenus along.
      if (menu) DestroyMenu(menu);
      return DefWindowProc(bar, message, wParam, lParam);
    }
    default: return DefWindowProc(bar, message, wParam, lParam);
  }
}

// Buttons of a menu bar resource; false when it is missing or short.
bool ReadMenuBar(HINSTANCE instance, UINT id, Bar* b) {
  HRSRC found = FindResource(instance, MAKEINTRESOURCE(id), u"SHMENUBAR");
  if (!found) return false;
  const auto* data = static_cast<const unsigned char*>(LockResource(LoadResource(instance, found)));
  size_t size = SizeofResource(instance, found), at = 0;
  bool ok = true;
  // Reads the next 16-bit word, by memcpy because the data may be unaligned. Past the end it
  // clears ok and returns 0, which also ends the text loop below.
  auto word = [&]() -> WORD {
    if (at + 2 > size) {
      ok = false;
      return 0;
    }
    WORD v;
    std::memcpy(&v, data + at, 2);
    at += 2;
    return v;
  };
  // The resource is a row of words: menu id, button count, then for each button its command, popup
  // position (0xFFFF for none), state and text up to a zero word.
  WORD menu = word();
  WORD count = word();
  for (WORD i = 0; i < count && ok; ++i) {
    Button button;
    button.command = word();
    WORD popup = word();
    button.popup = popup == 0xFFFF ? -1 : popup;
    button.state = static_cast<BYTE>(word());
    for (WORD c = word(); ok && c; c = word()) button.text.push_back(static_cast<char16_t>(c));
    if (button.popup >= 0) button.style = TBSTYLE_DROPDOWN;
    b->buttons.push_back(button);
  }
  if (!ok) return false;
  // A menu id of 0 means that the bar has no menu. It is loaded last, so data cut short leaves no
  // menu to free.
  if (menu) {
    b->menu = LoadMenu(instance, MAKEINTRESOURCE(menu));
    if (!b->menu) return false;
  }
  return true;
}

// With SHCMBF_HMENU: the menu's top items are the keys; a popup item drops its popup.
bool ReadMenu(HINSTANCE instance, UINT id, Bar* b) {
  b->menu = LoadMenu(instance, MAKEINTRESOURCE(id));
  if (!b->menu) return false;
  int count = GetMenuItemCount(b->menu);
  for (int i = 0; i < count; ++i) {
    MENUITEMINFO info{};
    char16_t text[128] = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_ID | MIIM_STATE | MIIM_SUBMENU | MIIM_TYPE;
    info.dwTypeData = text;
    info.cch = 128;
    GetMenuItemInfo(b->menu, static_cast<UINT>(i), TRUE, &info);
    // Separators make no key, so button numbers and menu positions can differ. With a command, a
    // separator and a popup, the popup is button 1 but keeps position 2, which GetSubMenu needs.
    if (info.fType & MFT_SEPARATOR) continue;
    Button button;
    button.command = static_cast<int>(info.wID);
    button.text = text;
    button.state = (info.fState & MFS_GRAYED) ? 0 : TBSTATE_ENABLED;
    if (info.hSubMenu) button.popup = i, button.style = TBSTYLE_DROPDOWN;
    b->buttons.push_back(button);
  }
  return true;
}

}  // namespace

// Compares with the window given to SHCreateMenuBar. A bar made for a child is therefore found
// through that child, not through its top-level window.
HWND MenuBarOf(HWND owner) {
  std::lock_guard<std::mutex> guard(g_lock);
  for (auto& [bar, b] : g_bars)
    if (b.owner == owner && IsWindow(bar)) return bar;
  return nullptr;
}

// On a screen 320 high with a bar of 26 this is 294 while the bar shows, and 320 when it is hidden
// or there is none.
int RoomBottom(HWND owner) {
  int bottom = GetSystemMetrics(SM_CYSCREEN);
  HWND bar = MenuBarOf(owner);
  if (bar && IsWindowVisible(bar)) bottom -= BarHeight();
  return bottom;
}

// Climbs from the window to the first one with a visible bar. There 0 takes the first button and
// any other value the last, so a single button answers both keys. True means that a bar was found,
// even if its button is disabled; a bar without buttons ends the search with false.
bool PressSoftKey(HWND window, int which) {
  for (HWND w = window; w; w = GetParent(w)) {
    HWND bar = MenuBarOf(w);
    if (!bar || !IsWindowVisible(bar)) continue;
    int index;
    {
      std::lock_guard<std::mutex> guard(g_lock);
      Bar* b = Find(bar);
      if (!b || b->buttons.empty()) return false;
      index = which == 0 ? 0 : static_cast<int>(b->buttons.size()) - 1;
    }
    Activate(bar, index);
    return true;
  }
  return false;
}

// While set, SHCreateMenuBar fails as it does for bad parameters.
void SetMenuBarFailure(bool fail) { g_fail = fail; }

}  // namespace shell

using namespace shell;

BOOL SHCreateMenuBar(PSHMENUBARINFO info) {
  if (!info || info->cbSize < SHMENUBARINFO_SIZE || !IsWindow(info->hwndParent) || g_fail) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Built locally and moved into the map only once the window exists, so a failure before that
  // leaves no entry behind.
  Bar b;
  b.owner = info->hwndParent;
  if (!(info->dwFlags & SHCMBF_EMPTYBAR)) {
    bool read = (info->dwFlags & SHCMBF_HMENU) ? ReadMenu(info->hInstRes, info->nToolBarId, &b)
                                                : ReadMenuBar(info->hInstRes, info->nToolBarId, &b);
    if (!read) {
      if (b.menu) DestroyMenu(b.menu);
      SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
      return FALSE;
    }
  }
  EnsureTaskBar();
  WNDCLASS wc{};
  // The class is registered by the first bar and reused by later ones.
  if (!GetClassInfo(nullptr, kClass, &wc)) {
    wc.lpfnWndProc = BarProc;
    wc.lpszClassName = kClass;
    RegisterClass(&wc);
  }
  // A bar of a child window belongs to the child's top-level window.
  HWND top = GetAncestor(info->hwndParent, GA_ROOT);
  int height = BarHeight();
  HWND bar = CreateWindowEx(WS_EX_TOOLWINDOW, kClass, u"", WS_POPUP, 0, GetSystemMetrics(SM_CYSCREEN) - height,
                            GetSystemMetrics(SM_CXSCREEN), height, top ? top : info->hwndParent, nullptr, nullptr,
                            nullptr);
  if (!bar) {
    if (b.menu) DestroyMenu(b.menu);
    return FALSE;
  }
  {
    std::lock_guard<std::mutex> guard(g_lock);
    // From here the map's entry owns the menu. Messages sent during CreateWindowEx came before it,
    // and the handlers ignore a bar they can't find.
    g_bars[bar] = std::move(b);
  }
  info->hwndMB = bar;
  if (!(info->dwFlags & SHCMBF_HIDDEN)) ShowWindow(bar, SW_SHOWNA);
  return TRUE;
}

HWND SHFindMenuBar(HWND window) { return MenuBarOf(window); }
