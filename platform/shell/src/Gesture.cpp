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
  int forced = g_answer.load();
  if (forced >= 0) return static_cast<DWORD>(forced);
  if (!info || !info->hwndClient) return 0;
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
    // Waits as Sleep does, ending early when pen input comes. The pen messages seen so far are set aside meanwhile
    // (the wait then is an idle point where the next input can come) and put back in front, as they were.
    std::vector<MSG> aside = user::SetQueuedAside(WM_MOUSEFIRST, WM_MOUSELAST);
    DWORD before = GetTickCount();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, kHoldMs - elapsed, QS_MOUSE);
    bool nothingNew = user::QueuedMessages(WM_MOUSEFIRST, WM_MOUSELAST).empty();
    user::RestoreQueued(aside);
    // Other messages queued end such a wait at once: wait the time out then.
    if (nothingNew && GetTickCount() == before) Sleep(kHoldMs - elapsed);
  }
}
