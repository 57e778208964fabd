// Time of one inertia step of a 500-row channel list on the headless 480 x 640 screen, as a ratio to one
// full-screen BitBlt: cold (row pictures built as rows appear) and warm (every picture cached).
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "CTouchChannelCtrl.h"
#include "RgbaImage.h"
#include "ScreenDriver.h"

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

double Now() {
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now().time_since_epoch()).count();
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

int main() {
  setenv("TARVEL_FONT_FACE", "DejaVu Sans Mono", 0);
  ScreenDriver driver(480, 640, 192);
  StartImaging();
  WNDCLASS wc{};
  wc.lpfnWndProc = OwnerProc;
  wc.lpszClassName = u"BenchOwner";
  RegisterClass(&wc);
  HWND owner = CreateWindowEx(0, u"BenchOwner", u"", WS_VISIBLE | WS_POPUP, 0, 0, 480, 640, nullptr, nullptr,
                              nullptr, nullptr);

  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 480, 640);
  HGDIOBJ old = SelectObject(memory, bitmap);
  const int blits = 200;
  double start = Now();
  for (int i = 0; i < blits; ++i) BitBlt(screen, 0, 0, 480, 640, memory, 0, 0, SRCCOPY);
  double blit = (Now() - start) / blits;
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);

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
  double cold = StepMicros(list, owner, 300, false);
  double warm = StepMicros(list, owner, 400, true);
  // The step's parts, warm: drawing into the picture, and the paint that copies it to the screen.
  start = Now();
  for (int i = 0; i < 400; ++i) list.scroller.Redraw(FALSE);
  double draw = (Now() - start) / 400;
  start = Now();
  RECT view{0, 0, 480, 640};
  for (int i = 0; i < 400; ++i) {
    InvalidateRect(owner, &view, FALSE);
    UpdateWindow(owner);
  }
  double paint = (Now() - start) / 400;
  std::printf("full-screen BitBlt 480x640: %.1f us\n", blit);
  std::printf("  of a warm step: drawing %.1f us, painting %.1f us\n", draw, paint);
  std::printf("inertia step, cold: %.1f us (%.2f x BitBlt)\n", cold, cold / blit);
  std::printf("inertia step, warm: %.1f us (%.2f x BitBlt; target <= 2)\n", warm, warm / blit);
  g_list = nullptr;
  DestroyWindow(owner);
  return 0;
}
