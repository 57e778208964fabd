// A memory DC with a bitmap of a given depth, for the drawing tests.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include "GdiObjects.h"
#include "Resource.h"

// Holds a DC with its bitmap selected for the object's whole life, so tests can draw at once and
// read pixels back.
struct MemoryCanvas {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  void* bits = nullptr;

  // bpp 32 or 24 (sections when `section`), or a DDB of any depth.
  MemoryCanvas(int width, int height, int bpp = 32, bool section = false, const RGBQUAD* table = nullptr,
               int tableSize = 0) {
    dc = CreateCompatibleDC(nullptr);
    if (section) {
      // Room for the header and 256 colours, which is the most `tableSize` may be. The zero fill
      // leaves biCompression at BI_RGB.
      std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
      auto* h = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
      h->biSize = sizeof(BITMAPINFOHEADER);
      h->biWidth = width;
      h->biHeight = height;
      h->biPlanes = 1;
      h->biBitCount = static_cast<WORD>(bpp);
      h->biClrUsed = static_cast<DWORD>(tableSize);
      if (table) std::copy(table, table + tableSize, reinterpret_cast<RGBQUAD*>(info.data() + sizeof(*h)));
      bitmap = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS, &bits, nullptr, 0);
    } else {
      bitmap = CreateBitmap(width, height, 1, static_cast<UINT>(bpp), nullptr);
    }
    old = SelectObject(dc, bitmap);
  }
  ~MemoryCanvas() {
    // The first bitmap goes back before the delete, as GDI requires that a bitmap not be selected
    // in a DC when it is deleted.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  void Fill(COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    // Larger than the test bitmaps; drawing stops at the bitmap's edges.
    RECT r{0, 0, 10000, 10000};
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
  COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }
};

class GdiTest : public ::testing::Test {
protected:
  GdiTest() { setenv("TARVEL_FONT_FACE", "DejaVu Sans Mono", 1); }
  // Runs before each test, so a test that changes the screen's size or dpi does not affect the
  // next.
  void SetUp() override { Screen::Get().Configure(240, 320, 96); }
};
