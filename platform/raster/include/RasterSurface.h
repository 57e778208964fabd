// A pixel buffer of 1, 4, 8, 16 (5-5-5), 24 or 32 bits per pixel, addressed row by row from the top.
// Colours inside the rasteriser are 0x00RRGGBB ("RGB32", the byte order of a 32-bit pixel in memory: B, G, R, X).
#pragma once

#include <cstddef>
#include <cstdint>

#include "WinTypes.h"

namespace raster {

struct Surface {
  uint8_t* bits = nullptr;  // the top row
  int width = 0;
  int height = 0;
  ptrdiff_t stride = 0;  // bytes from a row to the one below it (negative for bottom-up memory)
  int bpp = 32;
  // Colour table (RGB32) of a 1-8 bit surface; null for a device-dependent monochrome bitmap, whose
  // bits take the colours of the DC it is drawn into.
  const uint32_t* palette = nullptr;
  int paletteSize = 0;

  uint8_t* Row(int y) const { return bits + y * stride; }
  bool Empty() const { return !bits || width <= 0 || height <= 0; }
};

inline uint32_t FromColorRef(COLORREF c) {
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
inline COLORREF ToColorRef(uint32_t rgb) {
  return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

// Bytes of a row of `width` pixels, rounded up to a multiple of `align` bytes.
inline int RowBytes(int width, int bpp, int align) {
  int64_t bytes = (static_cast<int64_t>(width) * bpp + 7) / 8;
  return static_cast<int>((bytes + align - 1) / align * align);
}

// The pixel's stored value: an index for 1-8 bits, the colour for 16-32 bits.
uint32_t ReadNative(const Surface& s, int x, int y);
void WriteNative(const Surface& s, int x, int y, uint32_t value);

// The colours that a colour-to-monochrome or monochrome-to-colour conversion uses.
struct MonoColours {
  uint32_t srcBack = 0xFFFFFF;  // source DC's background: becomes 1 (white) in a monochrome bitmap
  uint32_t dstText = 0x000000;  // destination DC's text colour: what 0 bits of a monochrome bitmap become
  uint32_t dstBack = 0xFFFFFF;  // destination DC's background: what 1 bits become
};

// Colour of a stored value. A monochrome bitmap without a colour table gives the destination's text colour for 0
// and its background for 1.
uint32_t NativeToColour(const Surface& s, uint32_t value, const MonoColours& mono);
// Stored value for a colour: a monochrome bitmap without a colour table gives 1 exactly for the source's
// background colour; a colour table gives its nearest entry.
uint32_t ColourToNative(const Surface& s, uint32_t rgb, const MonoColours& mono);
// Nearest entry of a colour table (an exact match first).
int NearestIndex(const uint32_t* palette, int size, uint32_t rgb);
// Stored value of a brush, pen or text colour: as ColourToNative, except that a table-less monochrome bitmap
// takes white for light colours and black for dark ones.
uint32_t SolidToNative(const Surface& s, uint32_t rgb);

uint32_t GetColour(const Surface& s, int x, int y, const MonoColours& mono = {});
void SetColour(const Surface& s, int x, int y, uint32_t rgb, const MonoColours& mono = {});

// Intersection of two rectangles; false when it is empty.
bool IntersectRects(RECT& out, const RECT& a, const RECT& b);
// The surface's bounds intersected with a clip rectangle.
RECT ClipToSurface(const Surface& s, const RECT& clip);

}  // namespace raster
