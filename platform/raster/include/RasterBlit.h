// Block transfers with the ternary raster operations, stretching, constant-alpha blending, key-colour
// transparency, gradient fills, rectangles and lines. Every operation is clipped to the destination's bounds and
// the given clip rectangle (destination coordinates), and reads only pixels inside the source.
#pragma once

#include "RasterSurface.h"

namespace raster {

// A brush: a solid colour, or a bitmap tiled from the brush origin (destination coordinates).
struct Pattern {
  uint32_t solid = 0;            // RGB32
  const Surface* bitmap = nullptr;
  int originX = 0;
  int originY = 0;
  bool none = false;             // the hollow brush: nothing is painted
};

// Raster operation codes (the ternary code's index in the high word).
constexpr DWORD kSrcCopy = 0x00CC0020;
constexpr DWORD kSrcAnd = 0x008800C6;
constexpr DWORD kSrcPaint = 0x00EE0086;
constexpr DWORD kSrcInvert = 0x00660046;
constexpr DWORD kBlackness = 0x00000042;
constexpr DWORD kWhiteness = 0x00FF0062;
constexpr DWORD kPatCopy = 0x00F00021;
constexpr DWORD kDstInvert = 0x00550009;

// The ternary operation of index `rop3` over the pattern, source and destination bits.
uint32_t Rop3(uint8_t rop3, uint32_t p, uint32_t s, uint32_t d);

// Copies src (sx, sy) to dst (dx, dy), w x h, with the raster operation `rop`. `src` may be null for operations
// that do not read it. Source and destination may be the same surface.
void BitBlt(const Surface& dst, int dx, int dy, int w, int h, const Surface* src, int sx, int sy, DWORD rop,
            const MonoColours& mono, const Pattern& pattern, const RECT& clip);

enum class StretchMode { kAverage, kNearest };

// Stretches src's rectangle (sx, sy, sw, sh) onto dst's (dx, dy, dw, dh); a negative width or height on one side
// mirrors. kNearest takes the pixel under each target pixel's centre; kAverage averages the source pixels under a
// target pixel when colour pictures shrink (monochrome sides and enlargements take the nearest pixel).
void StretchBlt(const Surface& dst, int dx, int dy, int dw, int dh, const Surface& src, int sx, int sy, int sw,
                int sh, DWORD rop, StretchMode mode, const MonoColours& mono, const Pattern& pattern,
                const RECT& clip);

// Blends src's rectangle onto dst's (nearest-pixel stretch) with the constant alpha; with `sourceAlpha` the
// 32-bit source carries premultiplied per-pixel alpha as well.
void AlphaBlend(const Surface& dst, int dx, int dy, int dw, int dh, const Surface& src, int sx, int sy, int sw,
                int sh, uint8_t constantAlpha, bool sourceAlpha, const MonoColours& mono, const RECT& clip);

// Copies src's rectangle onto dst's (nearest-pixel stretch), leaving out every pixel of the key colour (RGB32).
void TransparentCopy(const Surface& dst, int dx, int dy, int dw, int dh, const Surface& src, int sx, int sy, int sw,
                    int sh, uint32_t key, const MonoColours& mono, const RECT& clip);

// A rectangle gradient from (x0, y0) in colour c0 to (x1, y1) in colour c1; colours have 16 bits a channel
// (0xRRRR, 0xGGGG, 0xBBBB). The ramp spans the whole rectangle even where the clip shows only part of it.
struct Colour16 {
  uint16_t red = 0, green = 0, blue = 0;
};
void GradientRect(const Surface& dst, int x0, int y0, Colour16 c0, int x1, int y1, Colour16 c1, bool vertical,
                  const RECT& clip);

// Paints the rectangle with the brush through the raster operation (PATCOPY by default); a monochrome pattern
// takes the destination's text and background colours from `mono`.
void FillRect(const Surface& dst, const RECT& rect, const Pattern& pattern, const RECT& clip, DWORD rop = kPatCopy,
              const MonoColours& mono = {});

// Binary raster operations of pens.
enum class Rop2 { kCopyPen = 13, kXorPen = 7, kNot = 6, kNop = 11, kBlack = 1, kWhite = 16 };

// A line from (x0, y0) to (x1, y1), the last point left out. `width` above 1 draws a square pen of that size;
// `dashed` draws 6 on, 2 off.
void DrawLine(const Surface& dst, int x0, int y0, int x1, int y1, uint32_t rgb, int width, bool dashed, Rop2 rop2,
              const RECT& clip);

// Inverts every other pixel of the rectangle's outline (the focus rectangle).
void DrawFocusRect(const Surface& dst, const RECT& rect, const RECT& clip);

}  // namespace raster
