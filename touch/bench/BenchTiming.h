// Timing of the touch benchmarks on the headless 480 x 640 screen.
#pragma once

#include <algorithm>
#include <chrono>

#include <windows.h>

// Microseconds of the steady clock.
inline double Now() {
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// One full-screen BitBlt from a memory picture to the screen, the least of a few batches.
inline double BlitMicros() {
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 480, 640);
  HGDIOBJ old = SelectObject(memory, bitmap);
  double best = 1e9;
  for (int batch = 0; batch < 4; ++batch) {
    double start = Now();
    for (int i = 0; i < 50; ++i) BitBlt(screen, 0, 0, 480, 640, memory, 0, 0, SRCCOPY);
    best = std::min(best, (Now() - start) / 50);
  }
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return best;
}
