// Measures cross-thread SendMessage round trips and a full-screen fill presented, against a plain memcpy.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "GdiObjects.h"
#include "Screen.h"
#include "Threads.h"
#include "WinUser.h"
#include "WindowSystem.h"

namespace {

// Runs two timings one after the other, both on the steady clock so that changes to the system
// time do not disturb them. First a second thread sends numbers to a window owned by the main
// thread, whose message loop must run to answer; the sender ends that loop with WM_QUIT. Then the
// main thread fills and presents frames, and copies the same pixels as often for comparison.
double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

LRESULT CALLBACK Echo(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_USER) return static_cast<LRESULT>(w + 1);
  return DefWindowProc(h, m, w, l);
}

// Main fills in target and count, the sender writes seconds and ok. Main reads them only after
// waiting for the thread, so no lock is needed, and that wait also keeps this stack object alive
// long enough.
struct SendRun {
  HWND target;
  int count;
  double seconds;
  bool ok;
};

DWORD WINAPI Sender(LPVOID p) {
  auto* run = static_cast<SendRun*>(p);
  auto start = std::chrono::steady_clock::now();
  run->ok = true;
  for (int i = 0; i < run->count; ++i)
    if (SendMessage(run->target, WM_USER, static_cast<WPARAM>(i), 0) != i + 1) run->ok = false;
  run->seconds = Seconds(start);
  // Posted after the time is taken, so ending the loop is not measured.
  PostMessage(run->target, WM_QUIT, 0, 0);
  return 0;
}

}  // namespace

int main() {
  Screen::Get().Configure(480, 640, 192);
  WNDCLASS wc{};
  wc.lpfnWndProc = Echo;
  wc.lpszClassName = u"Echo";
  RegisterClass(&wc);
  HWND target = CreateWindowEx(0, u"Echo", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);

  SendRun run{target, 100000, 0, false};
  HANDLE sender = CreateThread(nullptr, 0, Sender, &run, 0, nullptr);
  MSG m;
  while (GetMessage(&m, nullptr, 0, 0)) DispatchMessage(&m);
  WaitForSingleObject(sender, INFINITE);
  CloseHandle(sender);
  std::printf("cross-thread SendMessage: %d round trips in %.3f s = %.0f per second%s\n", run.count, run.seconds,
              run.count / run.seconds, run.ok ? "" : " (WRONG ANSWERS)");

  const int frames = 500;
  HDC screen = GetDC(nullptr);
  // Two colours alternate by the lowest bit of i, so every frame changes the pixels.
  HBRUSH brushes[2] = {CreateSolidBrush(RGB(10, 20, 30)), CreateSolidBrush(RGB(200, 100, 50))};
  RECT all{0, 0, 480, 640};
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) {
    FillRect(screen, &all, brushes[i & 1]);
    Screen::Get().Present(all);
  }
  double fill = Seconds(start);
  ReleaseDC(nullptr, screen);

  Surface pixels = Screen::Get().Pixels();
  // At 480x640 this is 307,200 pixels of 4 bytes, 1,228,800 bytes a copy.
  std::vector<uint32_t> copy(static_cast<size_t>(pixels.width) * pixels.height);
  start = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) {
    // Flips one bit of a further pixel each pass, so successive copies differ in their source.
    pixels.bits[i % copy.size()] ^= 1u;
    std::memcpy(copy.data(), pixels.bits, copy.size() * sizeof(uint32_t));
  }
  double plain = Seconds(start);
  // Both loops run 500 frames, so the ratio of totals is also the ratio per frame; 1 s in total
  // prints 2 ms.
  std::printf("full-screen FillRect + present (480x640, %s): %.3f ms a frame; memcpy of the frame buffer: %.3f ms "
              "(%.1fx)\n",
              Screen::Get().BackendName(), fill * 1000 / frames, plain * 1000 / frames, fill / plain);
  DeleteObject(brushes[0]);
  DeleteObject(brushes[1]);
  DestroyWindow(target);
  return run.ok ? 0 : 1;
}
