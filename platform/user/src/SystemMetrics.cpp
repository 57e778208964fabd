/*
 * Answers system-wide queries, namely metrics scaled to the screen's dpi, colours,
 * SystemParametersInfo and the work area, and carries out rotating or reconfiguring the screen.
 * Colours sit in an atomic table that is read without a lock, while the work area is worked out
 * from the top-level windows under the window system's lock. A change is stored first and
 * announced afterwards, and both messages and desktop painting wait until that lock is released.
 */
#include <algorithm>
#include <atomic>
#include <cstring>

#include "GdiObjects.h"
#include "Screen.h"
#include "UserState.h"

namespace {

// An entry's position is its colour index, so the order must not change.
std::atomic<COLORREF> g_colors[COLOR_COUNT] = {
    RGB(200, 200, 200),  // scroll bar
    RGB(0, 0, 0),        // background (desktop)
    RGB(0, 0, 128),      // active caption
    RGB(128, 128, 128),  // inactive caption
    RGB(255, 255, 255),  // menu
    RGB(255, 255, 255),  // window
    RGB(0, 0, 0),        // window frame
    RGB(0, 0, 0),        // menu text
    RGB(0, 0, 0),        // window text
    RGB(255, 255, 255),  // caption text
    RGB(192, 192, 192),  // active border
    RGB(192, 192, 192),  // inactive border
    RGB(128, 128, 128),  // app workspace
    RGB(0, 0, 128),      // highlight
    RGB(255, 255, 255),  // highlight text
    RGB(192, 192, 192),  // button face
    RGB(128, 128, 128),  // button shadow
    RGB(128, 128, 128),  // grey text
    RGB(0, 0, 0),        // button text
    RGB(192, 192, 192),  // inactive caption text
    RGB(255, 255, 255),  // button highlight
    RGB(0, 0, 0),        // 3-D dark shadow
    RGB(224, 224, 224),  // 3-D light
    RGB(0, 0, 0),        // info text
    RGB(255, 255, 225),  // info background
    RGB(192, 192, 192),  // static
    RGB(0, 0, 0),        // static text
    RGB(0, 0, 128),      // gradient active caption
    RGB(128, 128, 128),  // gradient inactive caption
};

COLORREF SysColorForGdi(int index) { return GetSysColor(index); }

// Exists for its constructor, which hands GDI the colour lookup while static objects are
// initialised.
struct GdiSource {
  GdiSource() { gdi::SetSysColorSource(&SysColorForGdi); }
};
GdiSource g_gdiSource;

// Converts a size meant for 96 dpi to the screen's dpi. Adding 48, half the divisor, rounds to the
// nearest pixel: 13 at 144 dpi gives (1872 + 48) / 96 = 20, where plain division gives 19.
int Scaled(int size96) {
  int dpi = Screen::Get().Dpi();
  return (size96 * dpi + 48) / 96;
}

// Walks a copied list of handles with the lock free, so the procedures it calls may take the lock
// or change the window list.
void ToTopLevel(UINT message, WPARAM wParam, LPARAM lParam) {
  for (HWND h : user::TopLevelWindows()) SendMessage(h, message, wParam, lParam);
}

}  // namespace

int GetSystemMetrics(int index) {
  Screen& screen = Screen::Get();
  switch (index) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN: return screen.Width();
    case SM_CYSCREEN:
    case SM_CYFULLSCREEN: return screen.Height();
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB: return Scaled(13);
    case SM_CYCAPTION: return Scaled(24);
    case SM_CXBORDER:
    // At a very low dpi the scaled size reaches zero, for example (40 + 48) / 96 at 40 dpi, so the
    // border is held at one pixel.
    case SM_CYBORDER: return std::max(1, Scaled(1));
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return std::max(1, Scaled(1));
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return Scaled(32);
    case SM_CYMENU: return Scaled(26);
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return Scaled(4);
    case SM_CXEDGE:
    case SM_CYEDGE: return Scaled(2);
    case SM_CXSMICON:
    case SM_CYSMICON: return Scaled(16);
    default: return 0;
  }
}

DWORD GetSysColor(int index) { return index >= 0 && index < COLOR_COUNT ? g_colors[index].load() : 0; }

// The brush is the index plus one cast to a handle, not an allocated object; the plus one keeps
// index 0 from looking like null.
HBRUSH GetSysColorBrush(int index) {
  return index >= 0 && index < COLOR_COUNT ? reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(index + 1)) : nullptr;
}

BOOL SetSysColors(int count, const int* indexes, const COLORREF* colors) {
  if (count < 0 || (count > 0 && (!indexes || !colors))) return FALSE;
  // All colours are stored before the broadcast, so handlers read the complete new set. An index
  // out of range is passed over and the call still succeeds.
  for (int i = 0; i < count; ++i) user::SetSysColor(indexes[i], colors[i]);
  ToTopLevel(WM_SYSCOLORCHANGE, 0, 0);
  InvalidateRect(nullptr, nullptr, TRUE);
  return TRUE;
}

BOOL SystemParametersInfo(UINT action, UINT size, PVOID param, UINT) {
  auto copyText = [&](const std::u16string& text) {
    // The size counts bytes and must include the terminator: three characters need (3 + 1) * 2 =
    // 8.
    if (!param || size < (text.size() + 1) * sizeof(WCHAR)) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    auto* out = static_cast<WCHAR*>(param);
    std::copy(text.begin(), text.end(), out);
    out[text.size()] = 0;
    return TRUE;
  };
  switch (action) {
    case SPI_GETPLATFORMTYPE: return copyText(Screen::Get().PlatformType());
    case SPI_GETOEMINFO: return copyText(u"Tarvel platform");
    case SPI_GETWORKAREA: {
      if (!param) return FALSE;
      *static_cast<RECT*>(param) = user::WorkArea();
      return TRUE;
    }
    default: SetLastError(ERROR_INVALID_PARAMETER); return FALSE;
  }
}

namespace user {

// Takes the lock itself, so callers must not hold it. A bar counts when it reaches the bottom edge
// and starts below the top: on a screen 320 high, one from 294 to 320 moves the bottom to 294.
RECT WorkArea() {
  std::lock_guard<std::mutex> guard(Lock());
  Screen& screen = Screen::Get();
  RECT area{0, 0, screen.Width(), screen.Height()};
  // The shell's menu bar along the screen's bottom is no part of it.
  for (const Window* w : S().topLevel)
    if (w->className == u"MenuBar" && IsShown(w) && w->rect.bottom >= area.bottom && w->rect.top > area.top)
      area.bottom = std::min<LONG>(area.bottom, w->rect.top);
  return area;
}

void SetSysColor(int index, COLORREF color) {
  if (index >= 0 && index < COLOR_COUNT) g_colors[index] = color & 0xFFFFFFu;
}

// Marks the whole screen for repainting under the lock, but wakes the waits and paints the desktop
// after releasing it.
static void RepaintAll() {
  std::vector<RECT> desktop;
  {
    std::lock_guard<std::mutex> guard(Lock());
    Screen& screen = Screen::Get();
    ExposeLocked(Region(RECT{0, 0, screen.Width(), screen.Height()}), &desktop);
  }
  Changed();
  PaintDesktop(desktop);
}

void RotateScreen() {
  Screen::Get().Rotate();
  RepaintAll();
  // The screen already has its new shape here, so handlers that ask for metrics get the new size.
  ToTopLevel(WM_SETTINGCHANGE, SETTINGCHANGE_RESET, 0);
}

static std::atomic<ScreenConfiguredHook> g_screenConfigured{nullptr};

void SetScreenConfiguredHook(ScreenConfiguredHook hook) { g_screenConfigured = hook; }

void ConfigureScreen(int width, int height, int dpi) {
  Screen::Get().Configure(width, height, dpi);
  // The hook runs with the new size in force and before anything is marked for repainting.
  if (ScreenConfiguredHook hook = g_screenConfigured.load()) hook();
  RepaintAll();
}

}  // namespace user
