/*
 * Pairs a memory DC with its own bitmap; Release must come before another Create, and selects the
 * first objects back because GDI keeps a bitmap that is still selected.
 */
#include "MemoryDC.h"

MemoryDC& MemoryDC::Create(HDC reference, int cx, int cy) {
  hdc = nullptr;
  bitmap = nullptr;
  hdc = CreateCompatibleDC(reference);
  bitmap = CreateCompatibleBitmap(reference, cx, cy);
  oldBitmap = SelectObject(hdc, bitmap);
  oldFont = GetCurrentObject(hdc, OBJ_FONT);
  return *this;
}

void MemoryDC::Release() {
  if (!hdc) return;
  SelectObject(hdc, oldFont);
  SelectObject(hdc, oldBitmap);
  if (bitmap) {
    DeleteObject(bitmap);
    bitmap = nullptr;
  }
  DeleteDC(hdc);
  hdc = nullptr;
}
