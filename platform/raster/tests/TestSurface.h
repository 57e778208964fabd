// A surface that owns its pixels, for the tests.
#pragma once

#include <cstring>
#include <vector>

#include "RasterSurface.h"

// The surface points into the two vectors, so they must not be resized while it is in use, and a
// copy's surface would still point at the original's pixels.
struct TestSurface {
  std::vector<uint8_t> bytes;
  std::vector<uint32_t> colours;
  raster::Surface s;

  TestSurface(int w, int h, int bpp, std::vector<uint32_t> table = {}) : colours(std::move(table)) {
    s.width = w;
    s.height = h;
    s.bpp = bpp;
    s.stride = raster::RowBytes(w, bpp, 4);
    bytes.assign(static_cast<size_t>(s.stride) * h, 0);
    s.bits = bytes.data();
    if (!colours.empty()) {
      s.palette = colours.data();
      s.paletteSize = static_cast<int>(colours.size());
    }
  }
  // Goes through the surface's own bits and stride, so it also fills correctly after a test has
  // turned the surface bottom-up.
  void Fill(uint32_t rgb) {
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x) raster::SetColour(s, x, y, rgb);
  }
  uint32_t At(int x, int y, const raster::MonoColours& mono = {}) const { return raster::GetColour(s, x, y, mono); }
  uint32_t Native(int x, int y) const { return raster::ReadNative(s, x, y); }
};

inline RECT NoClip() { return RECT{-100000, -100000, 100000, 100000}; }
