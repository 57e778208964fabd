// Pen and key input: hit testing, capture, double taps, key state and injection, cursors.
#include <atomic>
#include <cstdlib>

#include "Clock.h"
#include "Screen.h"
#include "ScrollBar.h"
#include "UserState.h"

using namespace user;

namespace user {
Window* WindowAtLocked(POINT p);
}

namespace {

// Per virtual key: 0x8000 while it is down, bit 0 is the toggle that flips with each new press.
// The entries are atomic because GetKeyState reads them without the lock.
std::atomic<SHORT> g_keys[256];
std::atomic<bool> g_keyboardEnabled{true};
std::atomic<int> g_keepAwake{0};
std::atomic<HCURSOR> g_cursor{nullptr};

// The last press, for double taps.
struct LastPress {
  HWND window = nullptr;
  DWORD time = 0;
  POINT point{0, 0};
  bool valid = false;
} g_lastPress;

const DWORD kDoubleTapMs = 500;

// Packs the point relative to the client area. The cast through SHORT keeps negative offsets,
// which a captured pen can produce: screen x 10 with the client at 13 gives -3, stored as 0xFFFD.
LPARAM PointParam(Window* w, POINT screen) {
  RECT c = ClientScreenRect(w);
  return MAKELONG(static_cast<WORD>(static_cast<SHORT>(screen.x - c.left)),
                  static_cast<WORD>(static_cast<SHORT>(screen.y - c.top)));
}

// A disabled ancestor disables everything inside it, so the whole parent chain is checked.
bool Enabled(const Window* w) {
  for (; w; w = w->parent)
    if (w->style & WS_DISABLED) return false;
  return true;
}

}  // namespace

namespace user {

// Chooses target and message under the lock and posts there. Changed() and SetForegroundWindow run
// after it is released; the latter takes the same lock itself.
void InjectPen(Pen action, int x, int y) {
  POINT p{x, y};
  HWND activate = nullptr;
  bool posted = false;
  {
    std::lock_guard<std::mutex> guard(Lock());
    State& s = S();
    s.cursor = p;
    // A capture wins over the position. If the captured handle no longer resolves, the window
    // under the pen is used.
    Window* target = s.capture ? FindLocked(s.capture) : nullptr;
    if (!target) {
      if (action != Pen::Down && !s.penDown) return;  // a pen has no hover
      target = WindowAtLocked(p);
    }
    if (action == Pen::Down) {
      s.penDown = true;
      // Successive presses flip the toggle: from 0 to 0x8001, release leaves 1, the next press
      // gives 0x8000.
      g_keys[VK_LBUTTON] = static_cast<SHORT>(0x8000 | ((g_keys[VK_LBUTTON] & 1) ^ 1));
    } else if (action == Pen::Up) {
      s.penDown = false;
      g_keys[VK_LBUTTON] = static_cast<SHORT>(g_keys[VK_LBUTTON] & 1);
    }
    if (!target) return;
    if (!s.capture && action == Pen::Down && Enabled(target)) {
      s.capture = target->handle;  // the press captures the pen until the release
      s.captureImplicit = true;
    }
    // A disabled window that holds the capture still gets the pen, so it can finish what it
    // started.
    if (!Enabled(target) && s.capture != target->handle) return;  // no input for a disabled window
    UINT message = WM_MOUSEMOVE;
    WPARAM keys = s.penDown ? MK_LBUTTON : 0;
    DWORD now = GetTickCount();
    if (action == Pen::Down) {
      message = WM_LBUTTONDOWN;
      // The second tap must hit the same window within 500 ms and 4 pixels on each axis: (100,100)
      // then (104,97) counts. The unsigned time difference stays right when the tick count wraps.
      if ((target->cls.style & CS_DBLCLKS) && g_lastPress.valid && g_lastPress.window == target->handle &&
          now - g_lastPress.time <= kDoubleTapMs && std::abs(g_lastPress.point.x - p.x) <= 4 &&
          std::abs(g_lastPress.point.y - p.y) <= 4) {
        message = WM_LBUTTONDBLCLK;
        // Forgetting the press makes a quick third tap a plain press again.
        g_lastPress.valid = false;
      } else {
        g_lastPress = LastPress{target->handle, now, p, true};
      }
      Window* root = target;
      while (root->parent) root = root->parent;
      // Tool windows (drop-down lists, menus, the bars) take the pen without taking the activation.
      if (s.active != root->handle && !(root->exStyle & WS_EX_TOOLWINDOW)) activate = root->handle;
    } else if (action == Pen::Up) {
      message = WM_LBUTTONUP;
      // A capture taken with SetCapture outlives the release; only the one made by the press ends
      // here.
      if (s.captureImplicit) {
        s.capture = nullptr;
        s.captureImplicit = false;
      }
    }
    // A window that took the capture itself gets the ordinary press even over its scroll bar. The
    // scroll bar message carries screen coordinates, the others client ones.
    int hit = (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) && s.captureImplicit ? ScrollBarHitLocked(target, p) : HTNOWHERE;
    if (hit != HTNOWHERE)  // the window system follows the pen on a scroll bar
      posted = PostLocked(target, WM_NCLBUTTONDOWN, static_cast<WPARAM>(hit), MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
    else
      posted = PostLocked(target, message, keys, PointParam(target, p));
  }
  if (posted) Changed();
  if (activate) SetForegroundWindow(activate);
}

void InjectChar(WCHAR character) {
  bool posted = false;
  {
    std::lock_guard<std::mutex> guard(Lock());
    State& s = S();
    Window* target = FindLocked(s.focus ? s.focus : s.active);
    if (target && Enabled(target)) posted = PostLocked(target, WM_CHAR, character, 1);
  }
  if (posted) Changed();
}

int KeepAwakeKeys() { return g_keepAwake; }

HCURSOR CurrentCursor() { return g_cursor; }

}  // namespace user

HWND SetCapture(HWND window) {
  HWND old;
  {
    std::lock_guard<std::mutex> guard(Lock());
    State& s = S();
    if (!FindLocked(window)) return nullptr;
    old = s.capture;
    s.capture = window;
    // Marks the capture as explicit, so the next pen release in InjectPen does not drop it.
    s.captureImplicit = false;
  }
  if (old && old != window) SendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window));
  return old;
}

BOOL ReleaseCapture() {
  HWND old;
  {
    std::lock_guard<std::mutex> guard(Lock());
    old = S().capture;
    S().capture = nullptr;
    S().captureImplicit = false;
  }
  if (old && IsWindow(old)) SendMessage(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture() {
  std::lock_guard<std::mutex> guard(Lock());
  return S().capture;
}

SHORT GetKeyState(int virtualKey) { return virtualKey >= 0 && virtualKey < 256 ? g_keys[virtualKey].load() : 0; }

SHORT GetAsyncKeyState(int virtualKey) {
  return virtualKey >= 0 && virtualKey < 256 ? static_cast<SHORT>(g_keys[virtualKey] & 0x8000) : 0;
}

BOOL EnableHardwareKeyboard(BOOL enable) {
  g_keyboardEnabled = enable != FALSE;
  return TRUE;
}

void keybd_event(BYTE vk, BYTE scan, DWORD flags, ULONG_PTR) {
  bool up = (flags & KEYEVENTF_KEYUP) != 0;
  if (vk == VK_F16) {
    ++g_keepAwake;  // the keep-awake key reaches no window
    return;
  }
  SHORT state = g_keys[vk];
  // Auto-repeat must not flip the toggle: the first press turns 0 into 0x8001, repeats keep
  // 0x8001, and the release leaves 1.
  g_keys[vk] = up ? static_cast<SHORT>(state & 1) : static_cast<SHORT>(0x8000 | ((state & 1) ^ ((state & 0x8000) ? 0 : 1)));
  if (vk == VK_LSHIFT || vk == VK_RSHIFT) g_keys[VK_SHIFT] = g_keys[vk].load();
  if (vk == VK_LCONTROL || vk == VK_RCONTROL) g_keys[VK_CONTROL] = g_keys[vk].load();
  // With the keyboard disabled the key state above is still tracked, but no window gets a message.
  if (!g_keyboardEnabled) return;
  bool posted = false;
  {
    std::lock_guard<std::mutex> guard(Lock());
    State& s = S();
    Window* target = FindLocked(s.focus ? s.focus : s.active);
    if (target && Enabled(target)) {
      // Repeat count 1 in the low word, scan code from bit 16, extended flag in bit 24. Bit 30
      // tells that the key was already down, bit 31 that it is being released.
      LPARAM l = 1 | (static_cast<LPARAM>(scan) << 16) | ((flags & KEYEVENTF_EXTENDEDKEY) ? (1 << 24) : 0);
      if (up) l |= (1L << 30) | (1L << 31);
      else if (state & 0x8000) l |= 1L << 30;
      posted = PostLocked(target, up ? WM_KEYUP : WM_KEYDOWN, vk, l);
    }
  }
  if (posted) Changed();
}

namespace {

// The address of a table entry serves as the cursor handle, so equal ids give equal handles.
struct CursorObject {
  LPCWSTR id;
};
CursorObject g_systemCursors[] = {{IDC_ARROW}, {IDC_IBEAM}, {IDC_WAIT}, {IDC_CROSS}, {IDC_UPARROW},
                                  {IDC_SIZEALL}, {IDC_NO}, {IDC_APPSTARTING}, {IDC_HELP}};

}  // namespace

HCURSOR LoadCursor(HINSTANCE instance, LPCWSTR name) {
  // Only system cursors exist; names are compared as pointer values, not as text.
  if (instance) return nullptr;
  for (auto& c : g_systemCursors)
    if (c.id == name) return reinterpret_cast<HCURSOR>(&c);
  return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor) {
  // The phone shows a cursor only while waiting.
  Screen::Get().SetCursorShape(cursor == LoadCursor(nullptr, IDC_WAIT) ? 1 : 0);
  return g_cursor.exchange(cursor);
}
HCURSOR GetCursor() { return g_cursor; }
int ShowCursor(BOOL show) { return show ? 0 : -1; }

BOOL GetCursorPos(LPPOINT point) {
  if (!point) return FALSE;
  std::lock_guard<std::mutex> guard(Lock());
  *point = S().cursor;
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  std::lock_guard<std::mutex> guard(Lock());
  S().cursor = POINT{x, y};
  return TRUE;
}
