#include <atomic>
#include <cstdlib>

#include "Clock.h"
#include "QueuePeek.h"
#include "ShellState.h"

namespace {

std::atomic<int> g_answer{-1};

constexpr DWORD kHoldMs = 500;

}  // namespace

namespace shell {
void SetGestureAnswer(int answer) { g_answer = answer; }
}  // namespace shell

DWORD SHRecognizeGesture(PSHRGINFO info) {
  if (!info || !info->hwndClient) return 0;
  int forced = g_answer.load();
  if (forced >= 0) return static_cast<DWORD>(forced);
  DWORD pressed = GetMessageTime();
  POINT down = info->ptDown;
  ClientToScreen(info->hwndClient, &down);
  HDC dc = GetDC(nullptr);
  int slop = 12 * GetDeviceCaps(dc, LOGPIXELSY) / 96;
  ReleaseDC(nullptr, dc);
  for (;;) {
    std::vector<MSG> queued = user::QueuedMessages(WM_MOUSEFIRST, WM_MOUSELAST);
    for (const MSG& m : queued) {
      if (m.time - pressed > kHoldMs) return GN_CONTEXTMENU;  // held past the time before anything happened
      if (m.message == WM_LBUTTONUP) return 0;
      if (m.message == WM_MOUSEMOVE) {
        POINT p{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
        ClientToScreen(m.hwnd, &p);
        if (std::abs(p.x - down.x) > slop || std::abs(p.y - down.y) > slop) return 0;
      }
    }
    DWORD elapsed = GetTickCount() - pressed;
    if (elapsed >= kHoldMs) return GN_CONTEXTMENU;
    // Waits as Sleep does, ending early when the first pen input comes; the messages stay queued. With pen input
    // queued already that decides nothing, it waits out the time: the messages' stamps decide then.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, kHoldMs - elapsed, queued.empty() ? QS_MOUSE : 0);
  }
}
