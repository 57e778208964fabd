// Geometry queries, moving, z-order, showing and enabling windows.
#include <algorithm>

#include "Screen.h"
#include "Threads.h"
#include "UserState.h"

using namespace user;

namespace {

// Sibling lists run from front to back, so index 0 is the frontmost window. The window is taken
// out first and then put back at one place, so it is never listed twice, and positions are looked
// up only after the removal because erasing shifts them. PlaceNow calls this with the lock held.
void PlaceInZOrder(Window* w, HWND after, bool ownerZOrder) {
  auto& list = w->parent ? w->parent->children : S().topLevel;
  list.erase(std::remove(list.begin(), list.end(), w), list.end());
  // Finds where a group of the list begins. Topmost windows lead the list, so an ordinary window
  // goes in behind the leading topmost ones: in [T1, T2, A, B] the ordinary group starts at index
  // 2 and the topmost group at index 0.
  auto frontOfGroup = [&](bool topmost) {
    auto at = list.begin();
    if (!topmost)
      while (at != list.end() && ((*at)->exStyle & WS_EX_TOPMOST)) ++at;
    return at;
  };
  if (after == HWND_TOPMOST) {
    w->exStyle |= WS_EX_TOPMOST;
    list.insert(list.begin(), w);
  } else if (after == HWND_NOTOPMOST) {
    w->exStyle &= ~WS_EX_TOPMOST;
    list.insert(frontOfGroup(false), w);
  } else if (after == HWND_TOP) {
    list.insert(frontOfGroup(w->exStyle & WS_EX_TOPMOST), w);
  } else if (after == HWND_BOTTOM) {
    list.push_back(w);
  } else {
    Window* a = FindLocked(after);
    // A handle that is unknown, or that belongs to a window with another parent, gives no position
    // here, and the window then goes to the back.
    auto it = a ? std::find(list.begin(), list.end(), a) : list.end();
    list.insert(it == list.end() ? list.end() : it + 1, w);
  }
  // Owned windows stay in front of their owner.
  if (!w->parent && ownerZOrder) {
    // The owned windows are gathered before the list changes, since erasing during the walk would
    // upset it, and they keep their relative order. With W owning O1 and O2, [O1, X, W, O2]
    // becomes [X, O1, O2, W].
    std::vector<Window*> owned;
    for (Window* t : list)
      if (t->owner == w) owned.push_back(t);
    for (Window* o : owned) list.erase(std::remove(list.begin(), list.end(), o), list.end());
    auto at = std::find(list.begin(), list.end(), w);
    list.insert(at, owned.begin(), owned.end());
  }
}

// Takes the lock itself, and std::mutex is not recursive, so call it only where the lock is not
// held.
bool IsTopLevel(HWND window) {
  std::lock_guard<std::mutex> guard(Lock());
  Window* w = FindLocked(window);
  return w && !w->parent;
}

// Runs on the window's owner thread through SetWindowPos. All state changes happen in one locked
// block; painting, activation and the message follow after the lock is released, because they
// reach functions that take it again.
LRESULT PlaceNow(HWND window, HWND after, int x, int y, int cx, int cy, UINT flags) {
  std::vector<RECT> desktop;
  WINDOWPOS pos{window, after, x, y, cx, cy, flags};
  bool hidden = false, shown = false;
  {
    std::lock_guard<std::mutex> guard(Lock());
    Window* w = FindLocked(window);
    if (!w) return FALSE;
    // What the window covers before the change is joined further down with what it covers
    // afterwards, so both the place it left and the place it reached get repainted.
    Region area = VisibleRegion(w, false, false);
    RECT old = w->rect;
    RECT next = old;
    if (!(flags & SWP_NOMOVE)) {
      // A move keeps the size, which is taken from the old rectangle: for 10..110 moved to x = 30,
      // right becomes 30 + 100 = 130.
      next.right = x + (old.right - old.left);
      next.bottom = y + (old.bottom - old.top);
      next.left = x;
      next.top = y;
    }
    if (!(flags & SWP_NOSIZE)) {
      // Measured from next.left and next.top, so a move and a resize in one call combine. Negative
      // sizes become 0, which gives an empty rectangle rather than an inverted one.
      next.right = next.left + std::max(cx, 0);
      next.bottom = next.top + std::max(cy, 0);
    }
    bool moved = next.left != old.left || next.top != old.top;
    bool sized = (next.right - next.left) != (old.right - old.left) || (next.bottom - old.top) != (old.bottom - old.top);
    sized = (next.right - next.left) != (old.right - old.left) || (next.bottom - next.top) != (old.bottom - old.top);
    w->rect = next;
    bool reordered = false;
    if (!(flags & SWP_NOZORDER)) {
      const auto& siblings = w->parent ? w->parent->children : S().topLevel;
      // A real copy is needed, because siblings refers to the live list that PlaceInZOrder
      // rearranges. The extended style is compared too: the topmost bit can change while the order
      // stays the same.
      std::vector<Window*> before = siblings;
      DWORD exStyle = w->exStyle;
      PlaceInZOrder(w, after, !(flags & SWP_NOOWNERZORDER));
      reordered = before != siblings || exStyle != w->exStyle;
    }
    // shown and hidden record actual changes only, so showing a window that is already visible
    // causes no repaint by itself.
    if ((flags & SWP_SHOWWINDOW) && !(w->style & WS_VISIBLE)) {
      w->style |= WS_VISIBLE;
      shown = true;
    }
    if ((flags & SWP_HIDEWINDOW) && (w->style & WS_VISIBLE)) {
      w->style &= ~WS_VISIBLE;
      hidden = true;
    }
    area.Add(VisibleRegion(w, false, false));
    if (flags & SWP_FRAMECHANGED) w->frame = true;
    // Only a change repaints: the screen DC's drawing over the windows stays until then.
    if (moved || sized || reordered || shown || hidden) ExposeLocked(area, &desktop);
    // The message reports what really happened: a move to the same position reads as SWP_NOMOVE,
    // and the coordinates are the final ones even where the caller's were ignored.
    if (!moved) pos.flags |= SWP_NOMOVE;
    if (!sized) pos.flags |= SWP_NOSIZE;
    pos.x = next.left;
    pos.y = next.top;
    pos.cx = next.right - next.left;
    pos.cy = next.bottom - next.top;
  }
  Changed();
  PaintDesktop(desktop);
  if (hidden) WindowLeaving(window, false);
  if (!(flags & SWP_NOACTIVATE) && IsTopLevel(window) && IsWindowVisible(window) && !hidden) ActivateWindow(window, WA_ACTIVE);
  // pos lives in this stack frame, so a window procedure must not keep the pointer after it
  // returns.
  CallProc(window, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
  if (shown) NoteTopLevelShown();
  return TRUE;
}

// Returns whether the window was visible before, not whether the call worked. The state is read in
// one locked block and changed in a second, with WM_SHOWWINDOW sent between them while the lock is
// free.
LRESULT ShowNow(HWND window, int command) {
  bool wasVisible, wasMinimised, visible, minimised, activate;
  {
    std::lock_guard<std::mutex> guard(Lock());
    Window* w = FindLocked(window);
    if (!w) return FALSE;
    wasVisible = (w->style & WS_VISIBLE) != 0;
    wasMinimised = (w->style & WS_MINIMIZE) != 0;
  }
  visible = command != SW_HIDE;
  minimised = wasMinimised;
  activate = false;
  // SW_SHOW and SW_SHOWNA leave minimised as it was found, so a minimised window shown with them
  // stays minimised and is not activated below. An unknown command changes nothing.
  switch (command) {
    case SW_HIDE: break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE: minimised = true; break;
    case SW_SHOWNORMAL:
    case SW_SHOWMAXIMIZED:
    case SW_RESTORE:
    case SW_SHOWDEFAULT: minimised = false; activate = true; break;
    case SW_SHOWNOACTIVATE: minimised = false; break;
    case SW_SHOW: activate = true; break;
    case SW_SHOWNA: break;
    default: return wasVisible;
  }
  if (visible != wasVisible) CallProc(window, WM_SHOWWINDOW, visible, 0);
  std::vector<RECT> desktop;
  {
    std::lock_guard<std::mutex> guard(Lock());
    // Looked up again, because the window's procedure may have destroyed it while handling
    // WM_SHOWWINDOW.
    Window* w = FindLocked(window);
    if (!w) return wasVisible;
    Region area = VisibleRegion(w, false, false);
    DWORD before = w->style;
    // Both bits are cleared and then set from the outcome, which leaves every other style bit
    // alone.
    w->style = (w->style & ~(WS_VISIBLE | WS_MINIMIZE)) | (visible ? WS_VISIBLE : 0) | (minimised ? WS_MINIMIZE : 0);
    area.Add(VisibleRegion(w, false, false));
    if (w->style != before) ExposeLocked(area, &desktop);
  }
  Changed();
  PaintDesktop(desktop);
  if (!visible || minimised) WindowLeaving(window, false);
  if (minimised != wasMinimised) {
    RECT client{};
    GetClientRect(window, &client);
    CallProc(window, WM_SIZE, minimised ? SIZE_MINIMIZED : SIZE_RESTORED, MAKELONG(client.right, client.bottom));
  }
  if (visible && !minimised && activate && IsTopLevel(window)) {
    // SWP_NOACTIVATE keeps this call to raising the window, so that activation happens once, in
    // the next line.
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ActivateWindow(window, WA_ACTIVE);
  }
  if (visible) NoteTopLevelShown();
  return wasVisible;
}

}  // namespace

BOOL GetClientRect(HWND window, LPRECT rect) {
  std::lock_guard<std::mutex> guard(Lock());
  Window* w = FindLocked(window);
  if (!w || !rect) return FALSE;
  *rect = ClientRectOf(w);
  return TRUE;
}

BOOL GetWindowRect(HWND window, LPRECT rect) {
  std::lock_guard<std::mutex> guard(Lock());
  Window* w = FindLocked(window);
  if (!w || !rect) return FALSE;
  *rect = ScreenRect(w);
  return TRUE;
}

BOOL ClientToScreen(HWND window, LPPOINT point) {
  std::lock_guard<std::mutex> guard(Lock());
  Window* w = FindLocked(window);
  if (!w || !point) return FALSE;
  RECT c = ClientScreenRect(w);
  point->x += c.left;
  point->y += c.top;
  return TRUE;
}

BOOL ScreenToClient(HWND window, LPPOINT point) {
  std::lock_guard<std::mutex> guard(Lock());
  Window* w = FindLocked(window);
  if (!w || !point) return FALSE;
  RECT c = ClientScreenRect(w);
  point->x -= c.left;
  point->y -= c.top;
  return TRUE;
}

// A null or unknown handle leaves its origin at (0, 0), which means screen coordinates. With
// client origins (100, 50) and (30, 20) the offset is (70, 30), so the point (5, 5) becomes (75,
// 35). The offset is returned even when points is null, cut to 16 bits for each axis.
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
  POINT a{0, 0}, b{0, 0};
  if (from) ClientToScreen(from, &a);
  if (to) ClientToScreen(to, &b);
  LONG dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; points && i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

namespace user {

// The deepest shown window under a screen point, with the lock held.
Window* WindowAtLocked(POINT p) {
  // Right and bottom are exclusive, so windows that share an edge never both claim a point: 10..20
  // holds 19 but not 20.
  auto inside = [&](const RECT& r) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; };
  Window* found = nullptr;
  for (Window* w : S().topLevel)
    if (IsShown(w) && inside(ScreenRect(w))) {
      found = w;
      break;
    }
  while (found) {
    // A point on the frame but outside the client area belongs to the window itself, so the
    // descent stops here. Otherwise each turn goes one level deeper, to the frontmost child under
    // the point.
    if (!inside(ClientScreenRect(found))) break;
    Window* next = nullptr;
    for (Window* c : found->children)
      if (IsShown(c) && inside(ScreenRect(c))) {
        next = c;
        break;
      }
    if (!next) break;
    found = next;
  }
  return found;
}

}  // namespace user

HWND WindowFromPoint(POINT point) {
  std::lock_guard<std::mutex> guard(Lock());
  Window* w = WindowAtLocked(point);
  return w ? w->handle : nullptr;
}

// Takes the point in the parent's client coordinates, looks one level deep and counts hidden
// children too. The parent itself is the answer when no child is hit, and null when the point lies
// outside its client area.
HWND ChildWindowFromPoint(HWND parent, POINT point) {
  std::lock_guard<std::mutex> guard(Lock());
  Window* w = FindLocked(parent);
  if (!w) return nullptr;
  RECT client = ClientRectOf(w);
  if (point.x < client.left || point.x >= client.right || point.y < client.top || point.y >= client.bottom)
    return nullptr;
  for (Window* c : w->children) {
    const RECT& r = c->rect;
    if (point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom) return c->handle;
  }
  return parent;
}

// The handle is checked here for the error code and again in PlaceNow, since the window may be
// gone by the time its owner thread runs the call.
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
  if (!IsWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return static_cast<BOOL>(
      RunOnOwner(window, [=] { return PlaceNow(window, insertAfter, x, y, width, height, flags); }));
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(window, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL BringWindowToTop(HWND window) { return SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

// FALSE has two meanings: the handle is invalid, or the window was hidden before.
BOOL ShowWindow(HWND window, int command) {
  if (!IsWindow(window)) return FALSE;
  return static_cast<BOOL>(RunOnOwner(window, [=] { return ShowNow(window, command); }));
}

BOOL IsWindowVisible(HWND window) {
  std::lock_guard<std::mutex> guard(Lock());
  Window* w = FindLocked(window);
  for (; w; w = w->parent)
    if (!(w->style & WS_VISIBLE)) return FALSE;
  // The walk ends with w null both when every ancestor is visible and when the handle was unknown
  // from the start; the second lookup tells them apart.
  return FindLocked(window) ? TRUE : FALSE;
}

BOOL IsIconic(HWND window) {
  std::lock_guard<std::mutex> guard(Lock());
  Window* w = FindLocked(window);
  return w && (w->style & WS_MINIMIZE) ? TRUE : FALSE;
}

BOOL IsZoomed(HWND window) {
  std::lock_guard<std::mutex> guard(Lock());
  Window* w = FindLocked(window);
  return w && (w->style & WS_MAXIMIZE) ? TRUE : FALSE;
}

// Returns whether the window was disabled before, not whether the call succeeded.
BOOL EnableWindow(HWND window, BOOL enable) {
  bool wasDisabled;
  {
    std::lock_guard<std::mutex> guard(Lock());
    Window* w = FindLocked(window);
    if (!w) return FALSE;
    wasDisabled = (w->style & WS_DISABLED) != 0;
    if (enable) w->style &= ~WS_DISABLED;
    else w->style |= WS_DISABLED;
  }
  // Nothing changed, so no message is sent: disabling a disabled window compares true with !0,
  // which is true.
  if (wasDisabled == !enable) return wasDisabled;
  if (!enable) {
    // Capture and focus are given up before WM_ENABLE goes out. The focus is also dropped when it
    // sits in a descendant of the disabled window.
    if (GetCapture() == window) ReleaseCapture();
    HWND focus = GetFocus();
    if (focus == window || IsChild(window, focus)) SetFocus(nullptr);
  }
  SendMessage(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND window) {
  std::lock_guard<std::mutex> guard(Lock());
  Window* w = FindLocked(window);
  return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}
