// The other program of the cross-program window tests. Without arguments it shows a top-level window "Peer" of
// class "PeerWindow", a hidden top-level window and a child, its own task bar, sets the event "ready" and runs its message loop
// until WM_QUIT (exit code 42). With "find CLASS" it ends with 1 when a static constructor found such a window;
// with "fixedclock" its clock is fixed and moves when the test asks.
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Clock.h"
#include "CodePage.h"
#include "ProgramLink.h"
#include "Screen.h"
#include "Sync.h"
#include "WinUser.h"

namespace {

std::vector<WPARAM> g_posted;
int g_pings[3];  // main, hidden, child
HWND g_windows[3];
UINT g_ping;

// Runs before main, as a program's static objects do.
struct FindAtStart {
  HWND found = nullptr;
  bool foreground = false;
  FindAtStart() {
    if (const char* name = getenv("TARVEL_PEER_FIND")) found = FindWindow(tarvel::Utf8ToWide(name).c_str(), nullptr);
    // A second start brings the first program forward from its application object's constructor.
    if (found && getenv("TARVEL_PEER_FOREGROUND")) foreground = SetForegroundWindow(found);
  }
} g_atStart;

LRESULT CALLBACK PeerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == g_ping && g_ping) {
    for (int i = 0; i < 3; ++i)
      if (g_windows[i] == window) ++g_pings[i];
    return 0;
  }
  switch (message) {
    case WM_APP + 1:
      return static_cast<LRESULT>(wParam) + lParam;
    case WM_COPYDATA: {
      auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
      bool drumlin = copy && copy->cbData == 16 && std::memcmp(copy->lpData, u"Drumlin", 16) == 0;
      return drumlin ? static_cast<LRESULT>(copy->cbData + copy->dwData) : 0;
    }
    case WM_APP + 2:
      g_posted.push_back(wParam);
      return 0;
    case WM_APP + 3:
      return wParam < g_posted.size() ? static_cast<LRESULT>(g_posted[wParam]) : -1;
    case WM_APP + 4: {
      HANDLE never = CreateEvent(nullptr, TRUE, FALSE, nullptr);
      SetEvent(CreateEvent(nullptr, TRUE, FALSE, u"TarvelPeer.Hanging"));
      WaitForSingleObject(never, INFINITE);  // hangs the user-interface thread
      return 0;
    }
    case WM_APP + 7:
      // Carries a pointer: refused from another program.
      if (InSendMessageEx(nullptr) & ISMEX_FOREIGN) return 0;
      return *reinterpret_cast<const int*>(lParam);
    case WM_APP + 8:
      // Sends back to the sender's window while the sender waits for this answer.
      return SendMessage(reinterpret_cast<HWND>(wParam), WM_APP + 1, 20, 1) + 1;
    case WM_APP + 9:
      return g_pings[0] * 100 + g_pings[1] * 10 + g_pings[2];
    case WM_APP + 10:
      return static_cast<LRESULT>(g_posted.size());
    case WM_APP + 11:
      return reinterpret_cast<LRESULT>(g_windows[2]);  // the child
  }
  return DefWindowProc(window, message, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && std::strcmp(argv[1], "find") == 0) return (g_atStart.found ? 1 : 0) + (g_atStart.foreground ? 2 : 0);
  if (argc > 1 && std::strcmp(argv[1], "fixedclock") == 0) {
    // A fixed clock that moves 6 s each time "TarvelPeer.Advance" is set; "TarvelPeer.Advanced" follows.
    PlatformClock::SetFixed(FILETIME{0, 30000000});
    std::thread([] {
      HANDLE advance = CreateEvent(nullptr, FALSE, FALSE, u"TarvelPeer.Advance");
      HANDLE advanced = CreateEvent(nullptr, FALSE, FALSE, u"TarvelPeer.Advanced");
      for (;;) {
        WaitForSingleObject(advance, INFINITE);
        PlatformClock::Advance(6000);
        SetEvent(advanced);
      }
    }).detach();
  }
  Screen::Get().Configure(240, 320, 96);
  g_ping = RegisterWindowMessage(u"TarvelPeer.Ping");
  WNDCLASS wc{};
  wc.lpfnWndProc = PeerProc;
  wc.lpszClassName = u"PeerWindow";
  RegisterClass(&wc);
  g_windows[0] = CreateWindowEx(0, u"PeerWindow", u"Peer", WS_VISIBLE | WS_CAPTION, 0, 0, 100, 100, nullptr, nullptr,
                                nullptr, nullptr);
  g_windows[1] = CreateWindowEx(0, u"PeerWindow", u"Hidden", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  WNDCLASS bar{};
  bar.lpfnWndProc = DefWindowProc;
  bar.lpszClassName = u"HHTaskBar";
  RegisterClass(&bar);
  CreateWindowEx(0, u"HHTaskBar", u"", WS_VISIBLE, 0, 0, 240, 26, nullptr, nullptr, nullptr, nullptr);
  g_windows[2] = CreateWindowEx(0, u"PeerWindow", u"Child", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, g_windows[0], nullptr,
                                nullptr, nullptr);
  HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, u"ready");
  SetEvent(ready);
  MSG m;
  while (GetMessage(&m, nullptr, 0, 0)) {
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  return 42;
}
