/*
 * Shows popup menus as windows of their own and runs each in a modal loop until a row is chosen or
 * the menu is dismissed. Run copies the items into a Track on its stack, sizes and places a
 * window, ties the two together through GWL_USERDATA and loops; PopupProc turns paint, mouse and
 * key messages into changes of the Track, whose done flag ends the loop. Choosing a row with a
 * submenu calls Run again from inside the outer menu's procedure, so the globals naming the
 * innermost menu are saved and restored around each loop. The chosen id is either returned or
 * posted to the owner as WM_COMMAND, depending on the flags.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "GdiDrawing.h"
#include "GdiText.h"
#include "PopupMenu.h"
#include "UserState.h"
#include "WindowSystem.h"

namespace {

// A copy of one menu item taken when the menu opens; later changes to the menu do not reach a
// window that is already up.
struct Row {
  std::u16string text;
  UINT id = 0;
  UINT state = 0;
  HMENU sub = nullptr;
  bool separator = false;
  bool Choosable() const { return !separator && !(state & MFS_GRAYED); }
};

// Lives on the stack of the Run call that shows the menu, and its window holds a bare pointer to
// it, so the window must be destroyed before that call returns.
struct Track {
  HMENU menu = nullptr;
  HWND owner = nullptr;
  UINT flags = 0;
  std::vector<Row> rows;
  int rowHeight = 0, separatorHeight = 0;
  // The index of the row under the pen or reached by key, -1 for none. It may name a greyed row or
  // a separator; Choosable is checked before such a row is highlighted or chosen.
  int hot = -1;
  size_t first = 0;  // the first row shown: a menu taller than the room scrolls
  int height = 0;    // of the window
  bool pressedInside = false;  // a press that began while the menu was open
  bool done = false;
  UINT chosen = 0;
  HFONT font = nullptr;
};

Track* g_track = nullptr;  // the innermost menu being tracked
HWND g_window = nullptr;

int RowHeight(const Track& t, size_t index) { return t.rows[index].separator ? t.separatorHeight : t.rowHeight; }

// In the window's client coordinates, from the first row shown.
int RowTop(const Track& t, size_t index) {
  // Starts at 1 to leave room for the border. With rows of 26 and separators of 8, rows 0, 1 (a
  // separator) and 2 start at 1, 27 and 35. Passing rows.size() gives the bottom of the last row,
  // which Run uses for the height.
  int y = 1;
  for (size_t i = t.first; i < index; ++i) y += RowHeight(t, i);
  return y;
}

// Counts a row only when it fits whole above the bottom border line, so a partly cut row is
// neither painted nor hit.
bool RowShown(const Track& t, size_t index) {
  return index >= t.first && RowTop(t, index) + RowHeight(t, index) <= t.height - 1;
}

// Gives -1 on the border and in any space left under the last whole row. Only y is tested; the
// callers check x with PtInRect first.
int RowAt(const Track& t, int y) {
  for (size_t i = t.first; i < t.rows.size() && RowShown(t, i); ++i) {
    int top = RowTop(t, i);
    if (y >= top && y < top + RowHeight(t, i)) return static_cast<int>(i);
  }
  return -1;
}

// Scrolls so that the row is shown whole.
void ShowRow(Track& t, int index) {
  if (index < 0) return;
  size_t i = static_cast<size_t>(index);
  // Scrolling up puts the row first; scrolling down drops rows from the top one at a time until it
  // fits. That stops at the row itself, so a row taller than the window cannot loop without end.
  if (i < t.first) t.first = i;
  while (t.first < i && !RowShown(t, i)) ++t.first;
}

int FirstChoosable(const Track& t) {
  for (size_t i = 0; i < t.rows.size(); ++i)
    if (t.rows[i].Choosable()) return static_cast<int>(i);
  return -1;
}

void Paint(HWND window, Track& t) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  RECT client;
  GetClientRect(window, &client);
  // The whole client area is filled here, because WM_ERASEBKGND is answered without drawing
  // anything.
  FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
  HGDIOBJ oldFont = SelectObject(dc, t.font);
  SetBkMode(dc, TRANSPARENT);
  int pad = t.rowHeight / 2;
  for (size_t i = t.first; i < t.rows.size() && RowShown(t, i); ++i) {
    const Row& row = t.rows[i];
    int top = RowTop(t, i);
    if (row.separator) {
      RECT line{pad / 2, top + t.separatorHeight / 2, client.right - pad / 2, top + t.separatorHeight / 2 + 1};
      FillRect(dc, &line, GetSysColorBrush(COLOR_GRAYTEXT));
      continue;
    }
    RECT r{0, top, client.right, top + t.rowHeight};
    bool hot = static_cast<int>(i) == t.hot && row.Choosable();
    if (hot) FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(dc, (row.state & MFS_GRAYED) ? GetSysColor(COLOR_GRAYTEXT)
                     : hot                    ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                              : GetSysColor(COLOR_WINDOWTEXT));
    if (row.state & MFS_CHECKED) {
      // For a row height of 26 the mark is 6 wide, from x = 9 to 15 and from top + 10 to top + 16.
      // The text starts at 13 + 8 = 21, clear of it.
      int size = t.rowHeight / 4;
      RECT mark{pad / 2 + size / 2, top + (t.rowHeight - size) / 2, pad / 2 + size / 2 + size,
                top + (t.rowHeight + size) / 2};
      FillRect(dc, &mark, hot ? GetSysColorBrush(COLOR_HIGHLIGHTTEXT) : GetSysColorBrush(COLOR_WINDOWTEXT));
    }
    RECT text{pad + t.rowHeight / 3, top, client.right - pad, top + t.rowHeight};
    DrawText(dc, row.text.c_str(), static_cast<int>(row.text.size()), &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    if (row.sub) {
      RECT arrow{client.right - pad, top, client.right - pad / 4, top + t.rowHeight};
      DrawText(dc, u">", 1, &arrow, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
  }
  // The border goes on last, over the row fills, and the null brush keeps Rectangle from painting
  // over the rows.
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWTEXT));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, client.left, client.top, client.right, client.bottom);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
  SelectObject(dc, oldFont);
  EndPaint(window, &ps);
}

// parent: the window of the menu a submenu opens from, null for the outermost menu.
BOOL Run(HMENU menu, UINT flags, int x, int y, HWND owner, HWND parent, bool byKey);

// Index -1, separators and greyed rows do nothing, so the menu stays open. For a row with a
// submenu this call does not return until the submenu has closed.
void Choose(HWND window, Track& t, int index, bool byKey) {
  if (index < 0 || !t.rows[static_cast<size_t>(index)].Choosable()) return;
  const Row& row = t.rows[static_cast<size_t>(index)];
  if (row.sub) {
    RECT r;
    GetWindowRect(window, &r);
    // The position passed is already the submenu's top left corner, so the alignment flags are
    // removed. TPM_RETURNCMD makes the nested menu hand its id back here instead of posting it,
    // and an id of 0 leaves this menu open.
    UINT id = static_cast<UINT>(Run(row.sub, (t.flags & ~(TPM_RIGHTALIGN | TPM_CENTERALIGN | TPM_BOTTOMALIGN |
                                                           TPM_VCENTERALIGN)) | TPM_RETURNCMD,
                                    r.right, r.top + RowTop(t, static_cast<size_t>(index)), t.owner, window, byKey));
    if (id) {
      t.chosen = id;
      t.done = true;
    }
    return;
  }
  t.chosen = row.id;
  t.done = true;
}

LRESULT CALLBACK PopupProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null until Run stores the pointer, so messages sent during creation take the default path.
  Track* t = reinterpret_cast<Track*>(GetWindowLong(window, GWL_USERDATA));
  if (!t) return DefWindowProc(window, message, wParam, lParam);
  switch (message) {
    case WM_PAINT: Paint(window, *t); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      RECT client;
      GetClientRect(window, &client);
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // The menu holds the mouse capture, so presses elsewhere arrive here too, with coordinates
      // outside the client area and possibly negative.
      if (!PtInRect(&client, p)) {
        t->done = true;  // a tap outside dismisses
        return 0;
      }
      t->pressedInside = true;
      t->hot = RowAt(*t, p.y);
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    }
    case WM_MOUSEMOVE: {
      RECT client;
      GetClientRect(window, &client);
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      int hot = PtInRect(&client, p) ? RowAt(*t, p.y) : -1;
      if (hot != t->hot) {
        t->hot = hot;
        InvalidateRect(window, nullptr, FALSE);
      }
      return 0;
    }
    case WM_LBUTTONUP: {
      if (!t->pressedInside) return 0;  // the press began before the menu opened
      // Cleared before Choose, which may run a whole submenu before it returns.
      t->pressedInside = false;
      RECT client;
      GetClientRect(window, &client);
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (PtInRect(&client, p)) Choose(window, *t, RowAt(*t, p.y), false);
      return 0;
    }
    case WM_KEYDOWN: {
      int count = static_cast<int>(t->rows.size());
      // Closes this menu only: chosen stays 0, so an outer menu goes on.
      if (wParam == VK_ESCAPE || wParam == VK_LEFT) {
        t->done = true;
      } else if (wParam == VK_RETURN || wParam == VK_RIGHT) {
        Choose(window, *t, t->hot, true);
      } else if ((wParam == VK_DOWN || wParam == VK_UP) && count) {
        int step = wParam == VK_DOWN ? 1 : -1;
        int i = t->hot;
        for (int n = 0; n < count; ++n) {
          // Wraps at both ends. With 3 rows and none hot, down gives (-1 + 1 + 3) % 3 = 0 and up
          // gives (3 - 1 + 3) % 3 = 2. At most count steps are tried, so a menu without a
          // choosable row ends the loop too.
          i = ((i < 0 ? (step > 0 ? -1 : count) : i) + step + count) % count;
          if (t->rows[static_cast<size_t>(i)].Choosable()) break;
        }
        t->hot = i;
        ShowRow(*t, i);
        InvalidateRect(window, nullptr, FALSE);
      }
      return 0;
    }
    case WM_CANCELMODE: t->done = true; return 0;
    default: return DefWindowProc(window, message, wParam, lParam);
  }
}

const char16_t* PopupClass() {
  // The static initialiser registers the class once, when the first popup opens.
  static bool registered = [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = PopupProc;
    wc.lpszClassName = u"PopupMenu";
    return RegisterClass(&wc) != 0;
  }();
  (void)registered;
  return u"PopupMenu";
}

BOOL Run(HMENU menu, UINT flags, int x, int y, HWND owner, HWND parent, bool byKey) {
  bool nested = parent != nullptr;
  int count = GetMenuItemCount(menu);
  if (count < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Sent before the items are read, so that the owner can still fill in or grey them.
  if (!(flags & TPM_NONOTIFY) && owner) SendMessage(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
  Track t;
  t.menu = menu;
  t.owner = owner;
  t.flags = flags;
  count = GetMenuItemCount(menu);  // the owner may have changed it
  for (int i = 0; i < count; ++i) {
    MENUITEMINFO info{};
    char16_t text[256] = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_TYPE;
    info.dwTypeData = text;
    info.cch = 256;
    if (!GetMenuItemInfo(menu, static_cast<UINT>(i), TRUE, &info)) continue;
    Row row;
    row.separator = (info.fType & MFT_SEPARATOR) != 0;
    row.text = text;
    row.id = info.wID;
    row.state = info.fState;
    row.sub = info.hSubMenu;
    t.rows.push_back(row);
  }
  int unit = GetSystemMetrics(SM_CYMENU);
  t.rowHeight = unit;
  t.separatorHeight = std::max(3, unit / 3);
  LOGFONT lf{};
  // A negative height asks for the character height rather than the cell height; a unit of 26
  // gives -12.
  lf.lfHeight = -(unit * 12 / 26);
  lf.lfWeight = FW_NORMAL;
  t.font = CreateFontIndirect(&lf);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, t.font);
  int width = unit * 3;
  for (const Row& row : t.rows) {
    SIZE size{};
    if (!row.text.empty()) GetTextExtentPoint32(dc, row.text.c_str(), static_cast<int>(row.text.size()), &size);
    width = std::max<int>(width, size.cx + unit * 2);
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  // Within the work area (never over the menu bar); a menu taller than that scrolls.
  RECT area = user::WorkArea();
  // The added 1 is the bottom border line.
  int height = std::min<int>(RowTop(t, t.rows.size()) + 1, area.bottom - area.top);
  t.height = height;
  width = std::min<int>(width, area.right - area.left);
  if (flags & TPM_RIGHTALIGN) x -= width;
  else if (flags & TPM_CENTERALIGN) x -= width / 2;
  if (flags & TPM_BOTTOMALIGN) y -= height;
  else if (flags & TPM_VCENTERALIGN) y -= height / 2;
  if (parent && x + width > area.right) {  // no room at the parent's right: at its left
    RECT p;
    GetWindowRect(parent, &p);
    // With the parent at 200..300, a width of 120 and the area ending at 400, x = 300 would reach
    // 420, so the submenu opens at 200 - 120 = 80.
    x = p.left - width;
  }
  // The left and top limits are applied last, so they win if both ends cannot fit.
  x = std::max<int>(area.left, std::min<int>(x, area.right - width));
  y = std::max<int>(area.top, std::min<int>(y, area.bottom - height));
  // Opened by a key, the menu starts on its first row that can be chosen; by the pen, on none.
  if (byKey) t.hot = FirstChoosable(t);
  HWND window = CreateWindowEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, PopupClass(), u"", WS_POPUP, x, y, width, height,
                               nullptr, nullptr, nullptr, nullptr);
  if (!window) {
    DeleteObject(t.font);
    return FALSE;
  }
  // Must come before ShowWindow, or the first paint would find no Track.
  SetWindowLong(window, GWL_USERDATA, reinterpret_cast<LONG_PTR>(&t));
  Track* outerTrack = g_track;
  HWND outerWindow = g_window;
  g_track = &t;
  g_window = window;
  HWND focus = GetFocus();
  ShowWindow(window, SW_SHOW);
  SetCapture(window);
  // Keys go to the menu while it is open.
  int quitCode = 0;
  // The loop also ends when the owner is destroyed, as nobody is left to take the command.
  bool quit = !user::RunKeyModalLoop(window, [&] { return t.done || (owner && !IsWindow(owner)); }, quitCode);
  if (GetCapture() == window) ReleaseCapture();
  g_track = outerTrack;
  g_window = outerWindow;
  // The outer menu needs the capture back to notice presses outside itself.
  if (outerWindow && IsWindow(outerWindow)) SetCapture(outerWindow);
  DestroyWindow(window);
  DeleteObject(t.font);
  // Only the outermost menu returns the focus; a submenu closes into a menu that is still open.
  if (focus && IsWindow(focus) && !nested) SetFocus(focus);
  if (quit) user::PassQuitOn(quitCode);
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(t.chosen);
  // Posted rather than sent, so the command is handled after this call has cleaned up and
  // returned.
  if (t.chosen && owner) PostMessage(owner, WM_COMMAND, MAKEWPARAM(t.chosen, 0), 0);
  return t.chosen != 0;
}

// Judges by the message being handled at the moment of the call, which decides whether the first
// row starts highlighted.
bool OpenedByKey() {
  UINT message = user::CurrentMessage();
  return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_CHAR;
}

}  // namespace

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  return Run(menu, flags, x, y, owner, nullptr, OpenedByKey());
}

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, TPMPARAMS*) {
  return Run(menu, flags, x, y, owner, nullptr, OpenedByKey());
}

// Names the innermost open menu, or null while none is open.
HWND ActivePopupMenu() { return g_window; }
