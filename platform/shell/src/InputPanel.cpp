/*
 * Keeps one process-wide flag for whether the input panel is up, set by direct calls or by edits
 * reporting focus to the SIP preference control.
 */
#include <atomic>

#include "Controls.h"
#include "ShellState.h"

namespace {

std::atomic<bool> g_up{false};

bool IsEdit(HWND window) {
  // Longer class names are cut to seven characters, which still cannot equal "Edit".
  char16_t name[8];
  return window && GetClassName(window, name, 8) && std::u16string(name) == u"Edit";
}

LRESULT CALLBACK SipPrefProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SIPPREF_EDITFOCUS) {
    HWND other = reinterpret_cast<HWND>(lParam);
    // Moving between edits with the same parent leaves the panel up, so it does not drop in
    // between.
    if (wParam) {
      SipShowIM(SIPF_ON);
    } else if (!(IsEdit(other) && GetParent(other) == GetParent(window))) {
      SipShowIM(SIPF_OFF);  // the focus left the dialog's edits
    }
    return 0;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

void RegisterSipPref() {
  WNDCLASS wc{};
  // Makes repeated calls harmless.
  if (GetClassInfo(nullptr, WC_SIPPREF, &wc)) return;
  wc.lpfnWndProc = SipPrefProc;
  wc.lpszClassName = WC_SIPPREF;
  RegisterClass(&wc);
}

}  // namespace

BOOL SipShowIM(DWORD flags) {
  g_up = (flags & SIPF_ON) != 0;
  return TRUE;
}

bool SipIsUp() { return g_up; }

BOOL SHSipPreference(HWND window, SIPSTATE state) {
  if (window && !IsWindow(window)) return FALSE;
  switch (state) {
    case SIP_UP: g_up = true; break;
    case SIP_DOWN:
    case SIP_FORCEDOWN: g_up = false; break;
    // Other states leave the flag as it was.
    default: break;
  }
  return TRUE;
}

BOOL SHInitExtraControls() {
  RegisterSipPref();
  return TRUE;
}
