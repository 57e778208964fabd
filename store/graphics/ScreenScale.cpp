/*
 * Turns design lengths into pixels with a resolution read once from the screen DC and kept in two
 * globals. Until InitDpiScale has run they are 0, so a length scales to 0 unless keepBelow136
 * passes it through.
 */
#include "ScreenScale.h"

#include <atomic>
#include <mutex>

namespace {

int g_dpiX = 0;
int g_dpiY = 0;
std::atomic<bool> g_initialised{false};
std::mutex g_initLock;

int Scale(int v, int keepBelow136, int dpi) {
  if (keepBelow136 && dpi < 136) return v;
  int magnitude = v < 0 ? -v : v;
  // 48 is half of 96, so the division rounds: 4 at 131 gives 572 / 96 = 5.
  int scaled = (magnitude * dpi + 48) / 96;
  return v < 0 ? -scaled : scaled;
}

}  // namespace

void InitDpiScale() {
  if (g_initialised.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> guard(g_initLock);
  if (g_initialised.load(std::memory_order_relaxed)) return;
  HDC screen = GetDC(nullptr);
  g_dpiX = GetDeviceCaps(screen, LOGPIXELSX);
  g_dpiY = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  g_initialised.store(true, std::memory_order_release);
}

int ScaleX(int v, int keepBelow136) { return Scale(v, keepBelow136, g_dpiX); }

int ScaleY(int v, int keepBelow136) { return Scale(v, keepBelow136, g_dpiY); }
