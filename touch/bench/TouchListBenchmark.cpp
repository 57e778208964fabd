// Time of one inertia step of a 500-row channel list on the headless 480 x 640 screen, as a ratio to one
// full-screen BitBlt: cold (row pictures built as rows appear) and warm (every picture cached).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "BenchTiming.h"
#include "CTouchChannelCtrl.h"
#include "ColourEffects.h"
#include "MemoryDC.h"
#include "RgbaImage.h"
#include "ScreenDriver.h"
#include "TouchTopShadow.h"

namespace {

CTouchChannelCtrl* g_list = nullptr;

LRESULT CALLBACK OwnerProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (g_list && m == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    g_list->Blit(dc);
    EndPaint(h, &ps);
    return 0;
  }
  if (m == WM_ERASEBKGND) return 1;
  return DefWindowProc(h, m, w, l);
}

// Steps of about 38 pixels a step, in the direction given.
double StepMicros(CTouchChannelCtrl& list, HWND owner, int steps, bool alternate) {
  double start = Now();
  for (int i = 0; i < steps; ++i) {
    list.scroller.velocity = alternate && i % 2 ? 43 : -43;
    list.scroller.scrolling = true;
    list.OnTimer(owner, IDT_TOUCH_INERTIA);
  }
  return (Now() - start) / steps;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("TARVEL_FONT_FACE", "DejaVu Sans Mono", 0);
  ScreenDriver driver(480, 640, 192);
  StartImaging();
  WNDCLASS wc{};
  wc.lpfnWndProc = OwnerProc;
  wc.lpszClassName = u"BenchOwner";
  RegisterClass(&wc);
  HWND owner = CreateWindowEx(0, u"BenchOwner", u"", WS_VISIBLE | WS_POPUP, 0, 0, 480, 640, nullptr, nullptr,
                              nullptr, nullptr);

  CTouchChannelCtrl list;
  g_list = &list;
  list.Create(0, owner, 0, 0, 480, 640, nullptr);
  for (int i = 0; i < 500; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "Channel %03d", i);
    std::u16string text(name, name + std::char_traits<char>::length(name));
    list.InsertChannel(i, text.c_str(), u"2026-01-01 08:00:00", u"http://example.org/feed", u"News", 20, i % 5);
  }
  list.loaded = 1;
  list.Redraw(TRUE);
  // Cold: 300 steps of 38 px run down through 11400 px of fresh rows.
  double coldBlit = BlitMicros();
  double cold = StepMicros(list, owner, 300, false);
  std::printf("inertia step, cold: %.1f us (%.2f x BitBlt of %.1f us)\n", cold, cold / coldBlit, coldBlit);
  // Warm, in rounds that each measure their own BitBlt (before and after), the least of a few batches of each: the
  // machine's load changes between rounds.
  int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  std::vector<double> ratios;
  std::printf("warm rounds (us): BitBlt, step, ratio; the step's parts: drawing (of it the top shadow), "
              "painting\n");
  for (int r = 0; r < rounds; ++r) {
    double blit = BlitMicros();
    double warm = 1e9;
    for (int batch = 0; batch < 4; ++batch) warm = std::min(warm, StepMicros(list, owner, 100, true));
    double after = BlitMicros();
    blit = std::min(blit, after);
    // Drawing alone: the same moves as the steps, without painting.
    double start = Now();
    for (int i = 0; i < 400; ++i) {
      list.scroller.offset += i % 2 ? 38 : -38;
      list.scroller.Redraw(FALSE);
    }
    double draw = (Now() - start) / 400;
    TouchTopShadow shadow;
    start = Now();
    for (int i = 0; i < 400; ++i) shadow.Update(list.scroller, 192 / 96);
    double shadows = (Now() - start) / 400;
    start = Now();
    RECT view{0, 0, 480, 640};
    for (int i = 0; i < 400; ++i) {
      InvalidateRect(owner, &view, FALSE);
      UpdateWindow(owner);
    }
    double paint = (Now() - start) / 400;
    ratios.push_back(warm / blit);
    std::printf("  %5.1f %6.1f %5.2f x   %6.1f (%5.1f) %6.1f\n", blit, warm, warm / blit, draw, shadows, paint);
  }
  std::sort(ratios.begin(), ratios.end());
  std::printf("inertia step, warm: %.2f x BitBlt median, spread %.2f-%.2f over %d rounds (target <= 2)\n",
              ratios[ratios.size() / 2], ratios.front(), ratios.back(), rounds);
  g_list = nullptr;
  DestroyWindow(owner);
  return 0;
}
