// A small off-screen drawing surface: a memory DC with a bitmap compatible with a reference DC.
#pragma once

#include <windows.h>

struct MemoryDC {
  HDC hdc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ oldBitmap = nullptr;
  HGDIOBJ oldFont = nullptr;

  // The bitmap has the reference DC's depth (the screen's for a window DC).
  MemoryDC& Create(HDC reference, int cx, int cy);
  // Selects the first font and bitmap back and deletes both objects; nothing when never created.
  void Release();
};
