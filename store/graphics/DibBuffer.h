// A temporary 24-bit top-down working surface of one drawing call: rows of rowPixels (the width rounded up to a
// multiple of 4) pixels of blue, green, red, without padding.
#pragma once

#include <windows.h>

struct DibBuffer {
  BYTE* bits = nullptr;
  HBITMAP bitmap = nullptr;
  int rowPixels = 0;
  int height = 0;
  int width = 0;

  BOOL Create(int width, int height);
  // Creates the surface at the rectangle's size and copies the rectangle of the DC into it.
  BOOL Capture(HDC dc, const RECT& rect);
  // Copies the surface to the DC at (x, y); 0 when no temporary DC can be made.
  BOOL Draw(HDC dc, int x, int y);
  void Free();

  BYTE* Pixel(int col, int row) { return bits + 3 * (static_cast<size_t>(row) * rowPixels + col); }
};
