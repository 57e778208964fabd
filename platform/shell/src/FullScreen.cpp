/*
 * Sizes dialogs to the full-screen area and keeps them fitted. SHInitDialog records the windows it
 * sizes, and the setting-change handler, which activation also runs, refits only those. The record
 * is shared by all threads under a lock.
 */
#include <mutex>
#include <set>

#include "ShellState.h"
#include "WideString.h"

namespace shell {

namespace {

std::mutex g_lock;
std::set<HWND> g_fullScreen;  // windows SHInitDialog sized to the screen

bool IsFullScreenDialog(HWND window) {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_fullScreen.count(window) != 0;
}

// To the full-screen area, leaving room for a shown menu bar of the window.
void Fit(HWND window, UINT flags) {
  RECT area = FullScreenArea();
  area.bottom = RoomBottom(window);
  // The caller's flags are added: SHInitDialog suppresses redrawing, a later refit does not.
  SetWindowPos(window, nullptr, area.left, area.top, area.right - area.left, area.bottom - area.top,
               SWP_NOZORDER | SWP_NOACTIVATE | flags);
}

}  // namespace

}  // namespace shell

using namespace shell;

namespace {

// A soft-key device's shell has no Done button: its dialogs close by their soft keys.
bool IsTouchPlatform() {
  char16_t type[32] = {};
  // A platform type that cannot be read counts as touch.
  return !SystemParametersInfo(SPI_GETPLATFORMTYPE, sizeof type, type, 0) || _wcsicmp(type, u"pocketpc") == 0;
}

}  // namespace

BOOL SHInitDialog(PSHINITDLGINFO info) {
  if (!info || !(info->dwMask & SHIDIM_FLAGS) || !IsWindow(info->hDlg)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  EnsureTaskBar();
  HWND dialog = info->hDlg;
  if (info->dwFlags & (SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIZEDLG)) {
    {
      // The inner block frees the lock before Fit: resizing sends messages, and a handler that
      // calls SHHandleWMSettingChange would lock the same non-recursive mutex again.
      std::lock_guard<std::mutex> guard(g_lock);
      g_fullScreen.insert(dialog);
    }
    Fit(dialog, SWP_NOREDRAW);
  }
  SetDoneButton(dialog, (info->dwFlags & SHIDIF_DONEBUTTON) != 0 && IsTouchPlatform());
  if (info->dwFlags & SHIDIF_SIPDOWN) SipShowIM(SIPF_OFF);
  return TRUE;
}

BOOL SHFullScreen(HWND window, DWORD state) {
  if (!IsWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  EnsureTaskBar();
  HWND bar = TaskBar();
  if (bar && (state & SHFS_HIDETASKBAR)) ShowWindow(bar, SW_HIDE);
  // With both flags set, showing comes last and wins.
  if (bar && (state & SHFS_SHOWTASKBAR)) ShowWindow(bar, SW_SHOWNA);
  return TRUE;
}

BOOL SHHandleWMSettingChange(HWND window, WPARAM, LPARAM, PSHACTIVATEINFO) {
  if (!IsWindow(window)) return FALSE;
  if (IsFullScreenDialog(window)) {
    RECT now, want = FullScreenArea();
    want.bottom = RoomBottom(window);
    GetWindowRect(window, &now);
    // Moves the window only when its rectangle differs, which spares needless size messages.
    if (!EqualRect(&now, &want)) Fit(window, 0);
  }
  return TRUE;
}

BOOL SHHandleWMActivate(HWND window, WPARAM wParam, LPARAM lParam, PSHACTIVATEINFO info, DWORD) {
  if (!IsWindow(window)) return FALSE;
  // The caller states its structure's size; one shorter than three DWORDs is left untouched.
  if (info && info->cbSize >= sizeof(DWORD) * 3) {
    if (LOWORD(wParam) == WA_INACTIVE) {
      info->fActive = 0;
      // Notes whether the input panel was up when the window lost activation.
      info->fSipOnDeactivation = SipIsUp();
    } else {
      info->fActive = 1;
    }
  }
  RefreshTaskBar();
  return SHHandleWMSettingChange(window, wParam, lParam, info);
}
