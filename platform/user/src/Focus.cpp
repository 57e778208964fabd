// Activation of top-level windows and the keyboard focus.
#include <atomic>

#include "UserState.h"
#include "WindowSystem.h"

using namespace user;

namespace {

// Null until SetActivationHook is called. It is atomic because it is read and replaced without
// holding Lock().
std::atomic<ActivationHook> g_activationHook{nullptr};

void Activated(HWND window) {
  // One load serves both the null test and the call, so a hook removed in between cannot turn into
  // a null call.
  if (ActivationHook hook = g_activationHook.load()) hook(window);
}

HWND RootOf(HWND window) {
  std::lock_guard<std::mutex> guard(Lock());
  Window* w = FindLocked(window);
  if (!w) return nullptr;
  while (w->parent) w = w->parent;
  return w->handle;
}

// Whether window is inside (or is) ancestor.
bool Within(HWND window, HWND ancestor) {
  std::lock_guard<std::mutex> guard(Lock());
  for (Window* w = FindLocked(window); w; w = w->parent)
    if (w->handle == ancestor) return true;
  return false;
}

}  // namespace

namespace user {

// Switches S().active under the lock, then sends the messages with the lock released, since
// handlers may call back into functions here that take it. A null window is accepted and leaves
// nothing active.
void ActivateWindow(HWND window, int how) {
  HWND old;
  {
    std::lock_guard<std::mutex> guard(Lock());
    if (window && !FindLocked(window)) return;
    old = S().active;
    // Activating the active window again sends no messages and does not reach the hook.
    if (old == window) return;
    S().active = window;
  }
  if (old && IsWindow(old)) SendMessage(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(window));
  if (window) SendMessage(window, WM_ACTIVATE, how, reinterpret_cast<LPARAM>(old));
  // The focus is the active window or within it: a window whose WM_ACTIVATE took no focus leaves none, and keys
  // then go to the active window, not to the window that was active before.
  if (window && IsWindow(window) && GetActiveWindow() == window) {
    HWND focus = GetFocus();
    if (focus && !Within(focus, window)) SetFocus(nullptr);
  }
  Activated(window);
}

void SetActivationHook(ActivationHook hook) { g_activationHook = hook; }

// Moves focus, capture and activation off a window that is going away. Within() walks the parent
// links up from the focus, so the window must still be registered and linked at this point.
void WindowLeaving(HWND window, bool destroyed) {
  HWND focus = GetFocus();
  if (focus && Within(focus, window)) {
    HWND parent = nullptr;
    {
      std::lock_guard<std::mutex> guard(Lock());
      Window* w = FindLocked(window);
      // SetFocus refuses a window being destroyed and would leave the focus where it is, so such a
      // parent is replaced by null.
      if (w && w->parent && !w->parent->destroying) parent = w->parent->handle;
    }
    SetFocus(parent);
  }
  HWND capture = GetCapture();
  if (capture && Within(capture, window)) ReleaseCapture();
  HWND next = nullptr;
  {
    std::lock_guard<std::mutex> guard(Lock());
    State& s = S();
    if (s.active != window) return;
    Window* w = FindLocked(window);
    // A shown owner comes before other windows; without one, the first suitable entry of topLevel
    // is taken.
    if (w && w->owner && IsShown(w->owner) && !w->owner->destroying) next = w->owner->handle;
    for (Window* t : s.topLevel) {
      if (next) break;
      // Tool windows (the task bar, menu bars) never take the activation over.
      if (t != w && IsShown(t) && !t->destroying && !(t->exStyle & WS_EX_TOOLWINDOW)) next = t->handle;
    }
    // With a successor, active is left alone here: ActivateWindow needs the old value to send
    // WA_INACTIVE.
    if (!next) s.active = nullptr;
  }
  if (next) {
    ActivateWindow(next, WA_ACTIVE);
    return;
  }
  if (destroyed) {
    std::lock_guard<std::mutex> guard(Lock());
    if (S().active == window) S().active = nullptr;
  }
  Activated(nullptr);
}

}  // namespace user

HWND SetFocus(HWND window) {
  HWND old;
  if (window) {
    std::lock_guard<std::mutex> guard(Lock());
    Window* w = FindLocked(window);
    if (!w || w->destroying) return nullptr;
    old = S().focus;
  } else {
    std::lock_guard<std::mutex> guard(Lock());
    old = S().focus;
  }
  if (old == window) return old;
  if (window) {
    HWND root = RootOf(window);
    if (root != GetActiveWindow()) ActivateWindow(root, WA_ACTIVE);
  }
  {
    std::lock_guard<std::mutex> guard(Lock());
    // The activation above may have run handlers that moved the focus, so it is read again before
    // the change.
    old = S().focus;
    if (old == window) return old;
    S().focus = window;
  }
  if (old && IsWindow(old)) SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
  if (window && IsWindow(window)) SendMessage(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

HWND GetFocus() {
  std::lock_guard<std::mutex> guard(Lock());
  return S().focus;
}

HWND SetActiveWindow(HWND window) {
  HWND old = GetActiveWindow();
  HWND root = RootOf(window);
  if (!root) return nullptr;
  ActivateWindow(root, WA_ACTIVE);
  return old;
}

HWND GetActiveWindow() {
  std::lock_guard<std::mutex> guard(Lock());
  return S().active;
}

HWND GetForegroundWindow() { return GetActiveWindow(); }

BOOL SetForegroundWindow(HWND window) {
  // The lookup ignores the lowest bit of the handle: 0x1001 and 0x1000 name the same window.
  window = reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(window) & ~static_cast<uintptr_t>(1));
  ForeignWindows* foreign;
  bool own;
  {
    std::lock_guard<std::mutex> guard(Lock());
    own = FindLocked(window) != nullptr;
    foreign = S().foreign;
  }
  if (!own) return foreign && foreign->IsForeign(window) ? foreign->SetForeground(window) : FALSE;
  HWND root = RootOf(window);
  if (IsIconic(root)) ShowWindow(root, SW_RESTORE);
  // Only the z-order changes here; SWP_NOACTIVATE leaves the activation to ActivateWindow.
  SetWindowPos(root, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ActivateWindow(root, WA_ACTIVE);
  return TRUE;
}
