/*
 * Runs the strip along the screen's top, which shows the foreground window's caption and, for
 * dialogs that asked for it, an "OK" button. A static object installs hooks at load, through which
 * the window system creates the bar, refits it and repaints it when activation changes. Painting
 * and taps read the foreground window and the g_doneButton set afresh each time, so a change only
 * needs RefreshTaskBar. The bar hands activation back, so that the window it describes stays in
 * front.
 */
#include <atomic>
#include <mutex>
#include <set>

#include "BarPaint.h"
#include "GdiDrawing.h"
#include "GdiText.h"
#include "ShellState.h"
#include "WindowSystem.h"

namespace shell {

namespace {

std::atomic<HWND> g_taskBar{nullptr};  // read by activation changes on any thread
// Guards g_doneButton only; the bar's handle is atomic.
std::mutex g_lock;
std::set<HWND> g_doneButton;  // dialogs that asked for the "OK" button

const char16_t kClass[] = u"HHTaskBar";

// Twice as wide as the bar is high, at the right end: on a bar of 240 by 26 it runs from 188 to
// 240. Painting and the tap test both use it, so the drawn button and the tapped area agree.
RECT DoneRect(HWND bar) {
  RECT r;
  GetClientRect(bar, &r);
  int width = r.bottom * 2;
  return RECT{r.right - width, 0, r.right, r.bottom};
}

// Across the screen's top, as high as a menu bar.
void FitTaskBar(HWND bar) {
  SetWindowPos(bar, nullptr, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYMENU),
               SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK TaskBarProc(HWND bar, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(bar, &ps);
      RECT r;
      GetClientRect(bar, &r);
      FillBarGround(dc, r);
      HFONT font = CreateBarFont(r.bottom);
      HGDIOBJ old = SelectObject(dc, font);
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, RGB(255, 255, 255));
      HWND front = GetForegroundWindow();
      char16_t caption[128] = {};
      // If the bar itself is in front, the caption stays empty.
      if (front && front != bar) GetWindowText(front, caption, 128);
      // Ends where DoneRect begins, so a long caption gets an ellipsis before it reaches "OK".
      RECT text{r.bottom / 3, 0, r.right - r.bottom * 2, r.bottom};
      DrawText(dc, caption, -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
      if (front && HasDoneButton(front)) {
        RECT done = DoneRect(bar);
        DrawText(dc, u"OK", 2, &done, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      }
      SelectObject(dc, old);
      DeleteObject(font);
      EndPaint(bar, &ps);
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_SETTINGCHANGE:  // the screen turned
      FitTaskBar(bar);
      return 0;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_ACTIVATE: {
      HWND previous = reinterpret_cast<HWND>(lParam);
      // For an activated window lParam is the one losing activation, which gets it back at once.
      // Without this a tap would find the bar itself in front and miss the dialog.
      if (LOWORD(wParam) != WA_INACTIVE && previous && previous != bar && IsWindow(previous)) SetActiveWindow(previous);
      return 0;
    }
    case WM_LBUTTONUP: {
      HWND front = GetForegroundWindow();
      RECT done = DoneRect(bar);
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // Posted, not sent, so the bar doesn't wait for the dialog to close.
      if (front && HasDoneButton(front) && PtInRect(&done, p)) PostMessage(front, WM_COMMAND, IDOK, 0);
      return 0;
    }
    case WM_DESTROY:
      // Clears the handle only if it is still this bar's.
      if (g_taskBar == bar) g_taskBar = nullptr;
      return 0;
    default: return DefWindowProc(bar, message, wParam, lParam);
  }
}

// Can be called repeatedly: it returns at once while the bar exists and makes a new one after it
// was destroyed.
void MakeTaskBar() {
  if (g_taskBar && IsWindow(g_taskBar)) return;
  WNDCLASS wc{};
  if (!GetClassInfo(nullptr, kClass, &wc)) {
    wc.lpfnWndProc = TaskBarProc;
    wc.lpszClassName = kClass;
    RegisterClass(&wc);
  }
  int height = GetSystemMetrics(SM_CYMENU);
  g_taskBar = CreateWindowEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kClass, u"", WS_POPUP, 0, 0,
                             GetSystemMetrics(SM_CXSCREEN), height, nullptr, nullptr, nullptr, nullptr);
  ShowWindow(g_taskBar, SW_SHOWNA);
}

// Its constructor runs when the module is loaded, before any window needs the hooks.
struct AtLoad {
  AtLoad() {
    user::SetFirstShownHook(&MakeTaskBar);
    user::SetSoftKeyHook(&PressSoftKey);
    user::SetActivationHook([](HWND) { RefreshTaskBar(); });  // the caption follows the active window
    user::SetScreenConfiguredHook([] {
      if (HWND bar = TaskBar()) FitTaskBar(bar);
    });
  }
} g_atLoad;

}  // namespace

// Null also when the stored handle no longer names a window, so callers need only one test.
HWND TaskBar() {
  HWND bar = g_taskBar;
  return bar && IsWindow(bar) ? bar : nullptr;
}

void EnsureTaskBar() { MakeTaskBar(); }

void RefreshTaskBar() {
  if (HWND bar = TaskBar()) InvalidateRect(bar, nullptr, TRUE);
}

bool HasDoneButton(HWND window) {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_doneButton.count(window) != 0;
}

void SetDoneButton(HWND window, bool on) {
  {
    std::lock_guard<std::mutex> guard(g_lock);
    if (on) g_doneButton.insert(window);
    else g_doneButton.erase(window);
  }
  // Called after the lock is released. The repaint then asks HasDoneButton, which takes the lock
  // itself.
  RefreshTaskBar();
}

// With a visible bar 26 high on a 240 by 320 screen the area is 0, 26, 240, 320. The menu bar is
// not taken off here; RoomBottom accounts for that.
RECT FullScreenArea() {
  RECT r{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  HWND bar = TaskBar();
  if (bar && IsWindowVisible(bar)) {
    RECT b;
    GetWindowRect(bar, &b);
    r.top = b.bottom;
  }
  return r;
}

}  // namespace shell
