/*
 * Gives drawing code direct access to pixels: Capture copies part of a DC into a DIB section, the
 * caller edits bytes through Pixel, and Draw copies the result back. There is no destructor, so
 * Free must end the use.
 */
#include "DibBuffer.h"

BOOL DibBuffer::Create(int w, int h) {
  Free();
  if (w <= 0 || h <= 0) return FALSE;
  // A width of 5 gives 8 pixels, or 24 bytes. A multiple of 4 pixels at 3 bytes each always fills
  // whole 32-bit units, so GDI adds no padding and Pixel's arithmetic holds.
  rowPixels = (w + 3) / 4 * 4;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = rowPixels;
  // Negative for top-down, which makes row 0 the top one.
  info.bmiHeader.biHeight = -h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  HDC screen = GetDC(nullptr);
  void* pixels = nullptr;
  bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
  ReleaseDC(nullptr, screen);
  if (!bitmap) return FALSE;
  bits = static_cast<BYTE*>(pixels);
  width = w;
  height = h;
  return TRUE;
}

BOOL DibBuffer::Capture(HDC dc, const RECT& rect) {
  if (!Create(rect.right - rect.left, rect.bottom - rect.top)) return FALSE;
  HDC temp = CreateCompatibleDC(dc);
  if (!temp) return FALSE;
  HGDIOBJ old = SelectObject(temp, bitmap);
  BitBlt(temp, 0, 0, width, height, dc, rect.left, rect.top, SRCCOPY);
  SelectObject(temp, old);
  DeleteDC(temp);
  return TRUE;
}

BOOL DibBuffer::Draw(HDC dc, int x, int y) {
  if (!bitmap) return FALSE;
  HDC temp = CreateCompatibleDC(dc);
  if (!temp) return FALSE;
  HGDIOBJ old = SelectObject(temp, bitmap);
  BOOL ok = BitBlt(dc, x, y, width, height, temp, 0, 0, SRCCOPY);
  SelectObject(temp, old);
  DeleteDC(temp);
  return ok;
}

void DibBuffer::Free() {
  if (bitmap) DeleteObject(bitmap);
  bitmap = nullptr;
  bits = nullptr;
  rowPixels = height = width = 0;
}
