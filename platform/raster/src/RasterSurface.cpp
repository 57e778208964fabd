/*
 * Converts between a surface's stored pixel values and 0xRRGGBB colours for 32, 24, 16, 8, 4 and 1
 * bits per pixel. Reading a colour goes from ReadNative through NativeToColour, and setting one
 * goes from ColourToNative through WriteNative. The native value in the middle is a packed colour
 * at 16 bits and above, otherwise a palette index, grey level or mono bit. No pixel function
 * checks coordinates, so callers first limit their loops with ClipToSurface.
 */
#include "RasterSurface.h"

#include <algorithm>
#include <cstdlib>

namespace raster {

uint32_t ReadNative(const Surface& s, int x, int y) {
  const uint8_t* row = s.Row(y);
  switch (s.bpp) {
    case 32: {
      const uint8_t* p = row + 4 * x;
      return p[0] | (p[1] << 8) | (p[2] << 16);
    }
    case 24: {
      const uint8_t* p = row + 3 * x;
      return p[0] | (p[1] << 8) | (p[2] << 16);
    }
    case 16: return row[2 * x] | (row[2 * x + 1] << 8);
    case 8: return row[x];
    // Two pixels share a byte with the even x in the high nibble, so x = 5 reads the low nibble of
    // byte 2.
    case 4: return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F;
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    default: return 0;
  }
}

void WriteNative(const Surface& s, int x, int y, uint32_t v) {
  uint8_t* row = s.Row(y);
  switch (s.bpp) {
    case 32: {
      uint8_t* p = row + 4 * x;
      p[0] = v & 0xFF;
      p[1] = (v >> 8) & 0xFF;
      p[2] = (v >> 16) & 0xFF;
      p[3] = 0;
      break;
    }
    case 24: {
      uint8_t* p = row + 3 * x;
      p[0] = v & 0xFF;
      p[1] = (v >> 8) & 0xFF;
      p[2] = (v >> 16) & 0xFF;
      break;
    }
    case 16:
      row[2 * x] = v & 0xFF;
      // Masking with 0x7F keeps the top bit zero, since a 16-bit pixel holds only 15 colour bits,
      // five per channel.
      row[2 * x + 1] = (v >> 8) & 0x7F;
      break;
    case 8: row[x] = static_cast<uint8_t>(v); break;
    case 4: {
      int shift = (x & 1) ? 0 : 4;
      row[x >> 1] = static_cast<uint8_t>((row[x >> 1] & ~(0x0F << shift)) | ((v & 0x0F) << shift));
      break;
    }
    case 1: {
      int bit = 7 - (x & 7);
      row[x >> 3] = static_cast<uint8_t>((row[x >> 3] & ~(1 << bit)) | ((v & 1) << bit));
      break;
    }
    default: break;
  }
}

// Compares squared RGB distance. On a tie the lower index wins, and a size of zero yields 0.
int NearestIndex(const uint32_t* palette, int size, uint32_t rgb) {
  int best = 0;
  int bestDistance = 1 << 30;
  for (int i = 0; i < size; ++i) {
    uint32_t e = palette[i];
    int dr = static_cast<int>((e >> 16) & 0xFF) - static_cast<int>((rgb >> 16) & 0xFF);
    int dg = static_cast<int>((e >> 8) & 0xFF) - static_cast<int>((rgb >> 8) & 0xFF);
    int db = static_cast<int>(e & 0xFF) - static_cast<int>(rgb & 0xFF);
    int d = dr * dr + dg * dg + db * db;
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
      if (d == 0) break;
    }
  }
  return best;
}

uint32_t NativeToColour(const Surface& s, uint32_t v, const MonoColours& mono) {
  switch (s.bpp) {
    case 32:
    case 24: return v & 0xFFFFFF;
    case 16: {
      uint32_t r = (v >> 10) & 0x1F, g = (v >> 5) & 0x1F, b = v & 0x1F;
      // Copying the top bits into the low ones stretches 5 bits over the full 8-bit range: 31
      // becomes 255 and 16 becomes 132.
      return (((r << 3) | (r >> 2)) << 16) | (((g << 3) | (g >> 2)) << 8) | ((b << 3) | (b >> 2));
    }
    default:
      // An index beyond the palette falls through: 1-bit pixels then take the mono colours, 4 and
      // 8-bit ones turn black.
      if (s.palette && static_cast<int>(v) < s.paletteSize) return s.palette[v] & 0xFFFFFF;
      if (s.bpp == 1) return v ? mono.dstBack : mono.dstText;
      if (s.palette) return 0;
      // A table-less 4 or 8-bit surface reads as grey levels.
      {
        uint32_t g = s.bpp == 8 ? v : v * 17;
        return (g << 16) | (g << 8) | g;
      }
  }
}

uint32_t ColourToNative(const Surface& s, uint32_t rgb, const MonoColours& mono) {
  rgb &= 0xFFFFFF;
  switch (s.bpp) {
    case 32:
    case 24: return rgb;
    case 16: return (((rgb >> 19) & 0x1F) << 10) | (((rgb >> 11) & 0x1F) << 5) | ((rgb >> 3) & 0x1F);
    default:
      // Only an exact match with the source background sets the bit; other colours become 0,
      // however close.
      if (s.bpp == 1 && !s.palette) return rgb == (mono.srcBack & 0xFFFFFF) ? 1 : 0;
      if (s.palette && s.paletteSize > 0) return static_cast<uint32_t>(NearestIndex(s.palette, s.paletteSize, rgb));
      {
        // The weights add up to 256, so the shift by 8 maps white to exactly 255.
        uint32_t grey = (((rgb >> 16) & 0xFF) * 77 + ((rgb >> 8) & 0xFF) * 150 + (rgb & 0xFF) * 29) >> 8;
        return s.bpp == 8 ? grey : grey >> 4;
      }
  }
}

// Fills and text have no source background to match, so a mono surface without a palette splits on
// brightness at 128 instead.
uint32_t SolidToNative(const Surface& s, uint32_t rgb) {
  if (s.bpp == 1 && !s.palette) {
    uint32_t luma = (((rgb >> 16) & 0xFF) * 77 + ((rgb >> 8) & 0xFF) * 150 + (rgb & 0xFF) * 29) >> 8;
    return luma >= 128 ? 1 : 0;
  }
  return ColourToNative(s, rgb, MonoColours{});
}

uint32_t GetColour(const Surface& s, int x, int y, const MonoColours& mono) {
  return NativeToColour(s, ReadNative(s, x, y), mono);
}

void SetColour(const Surface& s, int x, int y, uint32_t rgb, const MonoColours& mono) {
  WriteNative(s, x, y, ColourToNative(s, rgb, mono));
}

// Right and bottom are exclusive, so rectangles that merely touch do not intersect. An empty
// result is zeroed, which makes loops over it run no times.
bool IntersectRects(RECT& out, const RECT& a, const RECT& b) {
  out.left = std::max(a.left, b.left);
  out.top = std::max(a.top, b.top);
  out.right = std::min(a.right, b.right);
  out.bottom = std::min(a.bottom, b.bottom);
  if (out.left >= out.right || out.top >= out.bottom) {
    out = RECT{0, 0, 0, 0};
    return false;
  }
  return true;
}

RECT ClipToSurface(const Surface& s, const RECT& clip) {
  RECT bounds{0, 0, s.width, s.height};
  RECT out;
  IntersectRects(out, bounds, clip);
  return out;
}

}  // namespace raster
