/*
 * Implements block transfers, blends, gradients and lines on the stored pixel values of surfaces.
 * The transfers clip their target first, then describe the source as one column and one row number
 * per target pixel and leave the work to MappedBlit, which converts source and brush values to the
 * destination's format before combining them. BitBlt copies true-colour pixels directly where it
 * can, and StretchBlt averages into a temporary picture that it sends through BitBlt. Both copy
 * the source first when it shares its bits with the destination. Blending, key colour, gradients
 * and lines write their pixels themselves.
 */
#include "RasterBlit.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace raster {

namespace {

// The bits of a stored value that count. Inverting operations set the bits above them, so results
// are masked before they are written. 24 and 32 bits share a mask because both store 0x00RRGGBB.
uint32_t ValueMask(int bpp) {
  switch (bpp) {
    case 32:
    case 24: return 0xFFFFFF;
    case 16: return 0x7FFF;
    case 8: return 0xFF;
    case 4: return 0x0F;
    default: return 1;
  }
}

// Bit i of the index is the result for pattern = i & 4, source = i & 2, destination = i & 1. An
// operand matters when two results that differ only in its bit are unequal; for the source these
// lie two apart. 0xCC ^ 0x33 is 0xFF, and & 0x33 leaves a nonzero value, so it reads the source;
// 0xF0 ^ 0x3C is 0xCC, and & 0x33 leaves 0, so it does not.
bool UsesSource(uint8_t rop3) { return ((rop3 ^ (rop3 >> 2)) & 0x33) != 0; }
bool UsesPattern(uint8_t rop3) { return ((rop3 ^ (rop3 >> 4)) & 0x0F) != 0; }
bool UsesDestination(uint8_t rop3) { return ((rop3 ^ (rop3 >> 1)) & 0x55) != 0; }

// Two null tables count as equal, and so do separate tables with the same contents. One null table
// against a real one does not.
bool SamePalette(const Surface& a, const Surface& b) {
  if (a.palette == b.palette) return true;
  if (!a.palette || !b.palette || a.paletteSize != b.paletteSize) return false;
  return std::memcmp(a.palette, b.palette, sizeof(uint32_t) * a.paletteSize) == 0;
}

// Stored values of one surface as another surface stores them.
class Converter {
 public:
  // Keeps references to both surfaces, so they must outlive it. Values pass unchanged when the
  // depths agree and either store the colour itself (above 8 bits) or index the same table.
  Converter(const Surface& from, const Surface& to, const MonoColours& mono) : from_(from), to_(to), mono_(mono) {
    raw_ = from.bpp == to.bpp && (from.bpp > 8 || SamePalette(from, to));
  }
  bool Raw() const { return raw_; }
  uint32_t operator()(uint32_t v) {
    if (raw_) return v;
    // Remembers the last conversion, as neighbouring pixels often repeat and a table lookup
    // searches for the nearest entry.
    if (v == lastIn_) return lastOut_;
    lastIn_ = v;
    lastOut_ = ColourToNative(to_, NativeToColour(from_, v, mono_), mono_);
    return lastOut_;
  }

 private:
  const Surface& from_;
  const Surface& to_;
  MonoColours mono_;
  bool raw_ = false;
  // Above the largest value mask, 0xFFFFFF, so the first masked value is not mistaken for a
  // remembered one.
  uint32_t lastIn_ = 0xFFFFFFFFu;
  uint32_t lastOut_ = 0;
};

// Remainder in [0, b) for positive b. C++ gives -1 % 8 = -1, which becomes 7 here, so tiles also
// repeat correctly left of and above the brush origin.
int Mod(int a, int b) {
  int m = a % b;
  return m < 0 ? m + b : m;
}

// The brush's stored value at a destination pixel.
class PatternReader {
 public:
  // The solid value is worked out once. A missing or empty bitmap falls back to it; without a
  // bitmap the converter is bound to dst on both sides and not called.
  PatternReader(const Surface& dst, const Pattern& p, const MonoColours& mono)
      : dst_(dst), pattern_(p), convert_(p.bitmap ? *p.bitmap : dst, dst, mono) {
    solid_ = SolidToNative(dst, p.solid);
    tiled_ = p.bitmap && !p.bitmap->Empty();
  }
  uint32_t At(int x, int y) {
    if (!tiled_) return solid_;
    const Surface& b = *pattern_.bitmap;
    return convert_(ReadNative(b, Mod(x - pattern_.originX, b.width), Mod(y - pattern_.originY, b.height)));
  }
  bool Solid() const { return !tiled_; }
  uint32_t SolidValue() const { return solid_; }

 private:
  const Surface& dst_;
  const Pattern& pattern_;
  Converter convert_;
  uint32_t solid_ = 0;
  bool tiled_ = false;
};

// A copy of a rectangle of a surface, in the same format, for transfers within one surface.
struct SurfaceCopy {
  std::vector<uint8_t> bytes;
  Surface surface;
  // Rows are packed from the top with a positive stride, even when the original is stored
  // bottom-up. The surface points into this object's own bytes and shares the original's palette,
  // so both must last as long as it is read.
  SurfaceCopy(const Surface& s) {
    surface = s;
    ptrdiff_t rowBytes = RowBytes(s.width, s.bpp, 4);
    bytes.resize(static_cast<size_t>(rowBytes) * s.height);
    // Copies only the bytes that hold pixels, since the original's rows need not be padded to 4
    // bytes: 3 pixels of 24 bits copy 9 bytes into a 12-byte row.
    for (int y = 0; y < s.height; ++y)
      std::memcpy(bytes.data() + rowBytes * y, s.Row(y), static_cast<size_t>(RowBytes(s.width, s.bpp, 1)));
    surface.bits = bytes.data();
    surface.stride = rowBytes;
  }
};

bool TrueColour(const Surface& s) { return s.bpp == 24 || s.bpp == 32; }

// 24 and 32-bit pixels store the same colour value: a row copied from one to the other moves the blue, green and
// red bytes and writes the fourth byte of a 32-bit pixel 0, as WriteNative does.
void CopyTrueColourRow(uint8_t* to, const uint8_t* from, int fromBpp, int n) {
  int i = 0;
  // The shifts below expect blue in the lowest byte of a loaded word; on other byte orders the
  // plain loops at the end do the whole row.
  if constexpr (std::endian::native == std::endian::little) {
    // Four pixels at a time: four 32-bit words against three words of packed bytes.
    uint32_t a[4], b[3];
    if (fromBpp == 32) {
      for (; i + 4 <= n; i += 4, to += 12, from += 16) {
        std::memcpy(a, from, 16);
        // The first word takes pixel 0 and the blue of pixel 1, the second the rest of pixel 1 and
        // the blue and green of pixel 2, the third the red of pixel 2 and pixel 3. The unused
        // fourth bytes drop out.
        b[0] = (a[0] & 0xFFFFFF) | (a[1] << 24);
        b[1] = ((a[1] >> 8) & 0xFFFF) | (a[2] << 16);
        b[2] = ((a[2] >> 16) & 0xFF) | (a[3] << 8);
        std::memcpy(to, b, 12);
      }
    } else {
      for (; i + 4 <= n; i += 4, to += 16, from += 12) {
        std::memcpy(b, from, 12);
        // The reverse split; the masks and shifts leave the top byte of each word 0.
        a[0] = b[0] & 0xFFFFFF;
        a[1] = (b[0] >> 24) | ((b[1] & 0xFFFF) << 8);
        a[2] = (b[1] >> 16) | ((b[2] & 0xFF) << 16);
        a[3] = b[2] >> 8;
        std::memcpy(to, a, 16);
      }
    }
  }
  // Finishes the pixels that do not fill a group of four, with the counter and pointers where the
  // group loop left them: of 7 pixels, the last 3.
  if (fromBpp == 32) {
    for (; i < n; ++i, to += 3, from += 4) {
      to[0] = from[0];
      to[1] = from[1];
      to[2] = from[2];
    }
    return;
  }
  for (; i < n; ++i, to += 4, from += 3) {
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
    to[3] = 0;
  }
}

// Copies src from (sx, sy) onto dst's `area` (clipped to both), 24 or 32-bit pixels on each side.
void CopyTrueColour(const Surface& dst, const RECT& area, const Surface& src, int sx, int sy) {
  // Expects a non-empty area that the source covers completely. The memcpy calls need separate
  // memory, and BitBlt comes here only when the two bits pointers differ.
  int w = area.right - area.left, h = area.bottom - area.top;
  int toBytes = dst.bpp / 8, fromBytes = src.bpp / 8;
  uint8_t* to = dst.Row(area.top) + static_cast<ptrdiff_t>(area.left) * toBytes;
  const uint8_t* from = src.Row(sy) + static_cast<ptrdiff_t>(sx) * fromBytes;
  ptrdiff_t rowBytes = static_cast<ptrdiff_t>(w) * toBytes;
  // Equal strides that match the row length mean no gap between rows. Padded rows and the negative
  // stride of bottom-up memory take the row loop instead.
  if (src.bpp == dst.bpp && dst.stride == rowBytes && src.stride == rowBytes) {
    // Whole rows of both sides, one block.
    std::memcpy(to, from, static_cast<size_t>(rowBytes) * h);
    return;
  }
  for (int j = 0; j < h; ++j, to += dst.stride, from += src.stride) {
    if (src.bpp == dst.bpp) std::memcpy(to, from, static_cast<size_t>(rowBytes));
    else CopyTrueColourRow(to, from, src.bpp, w);
  }
}

// Applies the operation to every pixel of `area` (already clipped); xs and ys give the source column and row for
// each destination column and row, counted from `area`'s top-left corner.
void MappedBlit(const Surface& dst, const RECT& area, const Surface* src, const int* xs, const int* ys, DWORD rop,
                const MonoColours& mono, const Pattern& pattern) {
  // The operation's index is in the high word: 0x00CC0020 gives 0xCC.
  uint8_t rop3 = static_cast<uint8_t>(rop >> 16);
  bool needSource = UsesSource(rop3) && src;
  bool needPattern = UsesPattern(rop3);
  bool needDest = UsesDestination(rop3);
  if (needPattern && pattern.none && rop3 == 0xF0) return;
  uint32_t mask = ValueMask(dst.bpp);
  // Without a source the converter is bound to dst on both sides, only to have valid references;
  // it is not called then.
  Converter convert(needSource ? *src : dst, dst, mono);
  PatternReader pat(dst, pattern, mono);
  int w = area.right - area.left;
  // True when the source columns rise by exactly one, so a row is a single run of bytes. That also
  // rules out -1 entries; stretched or mirrored columns such as 3, 2, 1 go through the pixel loop.
  bool contiguous = needSource && xs[0] >= 0;
  for (int i = 1; i < w && contiguous; ++i) contiguous = xs[i] == xs[0] + i;
  for (int j = 0; j < area.bottom - area.top; ++j) {
    int y = area.top + j;
    int sy = needSource ? ys[j] : 0;
    // -1 marks a row outside the source; its destination pixels stay as they are.
    if (needSource && sy < 0) continue;
    // Plain row copy.
    if (rop3 == 0xCC && convert.Raw() && dst.bpp >= 8) {
      int bytes = dst.bpp / 8;
      if (contiguous) {
        std::memmove(dst.Row(y) + static_cast<ptrdiff_t>(area.left) * bytes,
                     src->Row(sy) + static_cast<ptrdiff_t>(xs[0]) * bytes, static_cast<size_t>(w) * bytes);
        continue;
      }
    }
    // 24 and 32-bit sides are not raw to the converter because their depths differ, but their
    // colour values agree, so whole rows can still be repacked.
    if (rop3 == 0xCC && contiguous && TrueColour(*src) && TrueColour(dst) && src->bpp != dst.bpp) {
      CopyTrueColourRow(dst.Row(y) + static_cast<ptrdiff_t>(area.left) * (dst.bpp / 8),
                        src->Row(sy) + static_cast<ptrdiff_t>(xs[0]) * (src->bpp / 8), src->bpp, w);
      continue;
    }
    if (rop3 == 0xF0 && pat.Solid() && dst.bpp == 32) {
      uint32_t v = pat.SolidValue();
      auto* row = reinterpret_cast<uint32_t*>(dst.Row(y)) + area.left;
      std::fill(row, row + w, v);
      continue;
    }
    for (int i = 0; i < w; ++i) {
      int x = area.left + i;
      uint32_t s = 0;
      if (needSource) {
        if (xs[i] < 0) continue;
        // Converted before the operation, so source, pattern and destination are combined as
        // values of the destination's format. On a palette surface the operation therefore works
        // on indices.
        s = convert(ReadNative(*src, xs[i], sy));
      }
      uint32_t p = needPattern ? pat.At(x, y) : 0;
      uint32_t d = needDest ? ReadNative(dst, x, y) : 0;
      uint32_t r;
      // The common operations are done directly; the rest go through the general bit formula.
      switch (rop3) {
        case 0xCC: r = s; break;
        case 0x88: r = s & d; break;
        case 0xEE: r = s | d; break;
        case 0x66: r = s ^ d; break;
        case 0xF0: r = p; break;
        case 0x00: r = 0; break;
        case 0xFF: r = mask; break;
        default: r = Rop3(rop3, p, s, d); break;
      }
      // Inversion sets the high bits as well: on a 4-bit surface ~3 is cut to 12.
      WriteNative(dst, x, y, r & mask);
    }
  }
}

// Source coordinate of each of n target pixels over a source span of m pixels from `first` (nearest, centre
// sampled); -1 where it falls outside the source's [0, limit).
std::vector<int> NearestMap(int n, int first, int m, bool mirror, int limit) {
  std::vector<int> map(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    // Samples at the target pixel's centre. For 4 pixels over 8 this gives 1, 3, 5, 7; for 4 over
    // 2 it gives 0, 0, 1, 1. The product is taken in 64 bits.
    int64_t si = (static_cast<int64_t>(2 * i + 1) * m) / (2 * static_cast<int64_t>(n));
    // Counts from the far end of the span, so 0, 0, 1, 1 becomes 1, 1, 0, 0.
    if (mirror) si = m - 1 - si;
    int64_t v = first + si;
    map[static_cast<size_t>(i)] = (v < 0 || v >= limit) ? -1 : static_cast<int>(v);
  }
  return map;
}

// One side of a rectangle, normalised to run forwards, with its original direction kept for
// mirroring.
struct Span {
  int first;   // smallest coordinate
  int length;  // positive
  bool negative;
};

// A negative extent runs backwards and includes the origin: origin 9 with extent -4 covers 6 to 9,
// so first is 6 and length 4.
Span MakeSpan(int origin, int extent) {
  if (extent < 0) return Span{origin + extent + 1, -extent, true};
  return Span{origin, extent, false};
}

}  // namespace

// For each set bit i, adds the places where pattern, source and destination equal the bits of i,
// on all 32 bits at once. 0x5A has bits 1, 3, 4 and 6, which together give p ^ d. Bits above the
// pixel's depth may come out set, so the caller masks the result.
uint32_t Rop3(uint8_t rop3, uint32_t p, uint32_t s, uint32_t d) {
  uint32_t r = 0;
  for (int i = 0; i < 8; ++i) {
    if (!((rop3 >> i) & 1)) continue;
    r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  }
  return r;
}

void BitBlt(const Surface& dst, int dx, int dy, int w, int h, const Surface* src, int sx, int sy, DWORD rop,
            const MonoColours& mono, const Pattern& pattern, const RECT& clip) {
  if (dst.Empty() || w <= 0 || h <= 0) return;
  // The operation decides whether a source is required; a null or empty one ends the call only
  // when it would be read.
  uint8_t rop3 = static_cast<uint8_t>(rop >> 16);
  bool needSource = UsesSource(rop3);
  if (needSource && (!src || src->Empty())) return;
  RECT area;
  RECT target{dx, dy, dx + w, dy + h};
  if (!IntersectRects(area, ClipToSurface(dst, clip), target)) return;
  if (needSource) {
    // The source's bounds moved into destination coordinates. With dx = 10 and sx = -3 they start
    // at 13, so target columns 10 to 12 have no source pixel and stay untouched.
    RECT fromSource{dx - sx, dy - sy, dx - sx + src->width, dy - sy + src->height};
    if (!IntersectRects(area, area, fromSource)) return;
  }
  int aw = area.right - area.left, ah = area.bottom - area.top;
  if (rop3 == 0xCC && TrueColour(*src) && TrueColour(dst) && src->bits != dst.bits) {
    CopyTrueColour(dst, area, *src, area.left - dx + sx, area.top - dy + sy);
    return;
  }
  // One-to-one maps. Where a source is read, the clipping above keeps each entry inside it, so no
  // -1 is needed.
  std::vector<int> xs(static_cast<size_t>(aw)), ys(static_cast<size_t>(ah));
  for (int i = 0; i < aw; ++i) xs[static_cast<size_t>(i)] = area.left - dx + sx + i;
  for (int j = 0; j < ah; ++j) ys[static_cast<size_t>(j)] = area.top - dy + sy + j;
  // Writing would change source pixels that are still to be read, for instance when a picture
  // moves down by one row, so the transfer reads from a copy.
  if (needSource && src->bits == dst.bits) {
    SurfaceCopy copy(*src);
    MappedBlit(dst, area, &copy.surface, xs.data(), ys.data(), rop, mono, pattern);
    return;
  }
  MappedBlit(dst, area, needSource ? src : nullptr, xs.data(), ys.data(), rop, mono, pattern);
}

void StretchBlt(const Surface& dst, int dx, int dy, int dw, int dh, const Surface& src, int sx, int sy, int sw,
                int sh, DWORD rop, StretchMode mode, const MonoColours& mono, const Pattern& pattern,
                const RECT& clip) {
  if (dst.Empty() || src.Empty() || dw == 0 || dh == 0 || sw == 0 || sh == 0) return;
  Span tx = MakeSpan(dx, dw), ty = MakeSpan(dy, dh), fx = MakeSpan(sx, sw), fy = MakeSpan(sy, sh);
  RECT area;
  RECT target{tx.first, ty.first, tx.first + tx.length, ty.first + ty.length};
  if (!IntersectRects(area, ClipToSurface(dst, clip), target)) return;
  // Only opposite directions mirror; negative extents on both sides cancel out.
  bool mirrorX = tx.negative != fx.negative, mirrorY = ty.negative != fy.negative;
  bool shrink = fx.length > tx.length || fy.length > ty.length;
  bool colour = src.bpp > 1 && dst.bpp > 1;
  if (mode == StretchMode::kAverage && shrink && colour) {
    // Average into a 32-bit picture of the target size, then transfer it with the operation.
    std::vector<uint32_t> pixels(static_cast<size_t>(tx.length) * ty.length);
    Surface tmp;
    tmp.bits = reinterpret_cast<uint8_t*>(pixels.data());
    tmp.width = tx.length;
    tmp.height = ty.length;
    tmp.stride = static_cast<ptrdiff_t>(tx.length) * 4;
    tmp.bpp = 32;
    // Gives the source pixels [a, b) under target pixel i on one axis. Shrinking 5 to 2 yields [0,
    // 2) and [2, 5), so neighbouring ranges meet without gap or overlap. The axes are independent:
    // one may shrink while the other enlarges.
    auto range = [](int i, int n, int m, int& a, int& b) {
      if (m <= n) {  // enlarging on this axis: the nearest pixel
        a = static_cast<int>((static_cast<int64_t>(2 * i + 1) * m) / (2 * static_cast<int64_t>(n)));
        b = a + 1;
        return;
      }
      a = static_cast<int>(static_cast<int64_t>(i) * m / n);
      b = std::max(a + 1, static_cast<int>(static_cast<int64_t>(i + 1) * m / n));
    };
    for (int j = 0; j < ty.length; ++j) {
      // Mirrors by reading the range of the opposite target pixel.
      int jj = mirrorY ? ty.length - 1 - j : j;
      int y0, y1;
      range(jj, ty.length, fy.length, y0, y1);
      for (int i = 0; i < tx.length; ++i) {
        int ii = mirrorX ? tx.length - 1 - i : i;
        int x0, x1;
        range(ii, tx.length, fx.length, x0, x1);
        uint32_t r = 0, g = 0, b = 0, n = 0;
        for (int y = y0; y < y1; ++y) {
          int yy = fy.first + y;
          // Pixels outside the source are not counted, so the average is taken over those that
          // exist.
          if (yy < 0 || yy >= src.height) continue;
          for (int x = x0; x < x1; ++x) {
            int xx = fx.first + x;
            if (xx < 0 || xx >= src.width) continue;
            uint32_t c = GetColour(src, xx, yy, mono);
            r += (c >> 16) & 0xFF;
            g += (c >> 8) & 0xFF;
            b += c & 0xFF;
            ++n;
          }
        }
        // Adding n / 2 rounds to the nearest value: 10 and 13 sum to 23, and (23 + 1) / 2 is 12.
        // With no source pixel at all the result is 0.
        uint32_t c = n ? (((r + n / 2) / n) << 16) | (((g + n / 2) / n) << 8) | ((b + n / 2) / n) : 0;
        pixels[static_cast<size_t>(j) * tx.length + i] = c;
      }
    }
    // The picture has its own memory, so this works even when source and destination are one
    // surface. BitBlt converts it to the destination's depth and applies the operation.
    BitBlt(dst, tx.first, ty.first, tx.length, ty.length, &tmp, 0, 0, rop, mono, pattern, clip);
    return;
  }
  std::vector<int> xsAll = NearestMap(tx.length, fx.first, fx.length, mirrorX, src.width);
  std::vector<int> ysAll = NearestMap(ty.length, fy.first, fy.length, mirrorY, src.height);
  // The maps span the full target and are entered at the clipped corner, so clipping does not
  // change which source pixel a target pixel takes.
  const int* xs = xsAll.data() + (area.left - tx.first);
  const int* ys = ysAll.data() + (area.top - ty.first);
  if (src.bits == dst.bits) {
    SurfaceCopy copy(src);
    MappedBlit(dst, area, &copy.surface, xs, ys, rop, mono, pattern);
    return;
  }
  MappedBlit(dst, area, &src, xs, ys, rop, mono, pattern);
}

void AlphaBlend(const Surface& dst, int dx, int dy, int dw, int dh, const Surface& src, int sx, int sy, int sw,
                int sh, uint8_t ca, bool sourceAlpha, const MonoColours& mono, const RECT& clip) {
  // Zero and negative extents are refused, so there is no mirroring here, unlike in StretchBlt.
  if (dst.Empty() || src.Empty() || dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
  RECT area;
  if (!IntersectRects(area, ClipToSurface(dst, clip), RECT{dx, dy, dx + dw, dy + dh})) return;
  std::vector<int> xs = NearestMap(dw, sx, sw, false, src.width);
  std::vector<int> ys = NearestMap(dh, sy, sh, false, src.height);
  // Other depths have no alpha byte, so they use the constant alpha alone.
  bool perPixel = sourceAlpha && src.bpp == 32;
  for (int y = area.top; y < area.bottom; ++y) {
    int syy = ys[static_cast<size_t>(y - dy)];
    if (syy < 0) continue;
    for (int x = area.left; x < area.right; ++x) {
      int sxx = xs[static_cast<size_t>(x - dx)];
      if (sxx < 0) continue;
      uint32_t s = GetColour(src, sxx, syy, mono);
      uint32_t d = GetColour(dst, x, y, mono);
      uint32_t out = 0;
      if (perPixel) {
        // Read from the pixel's fourth byte directly, because GetColour delivers 0x00RRGGBB
        // without it.
        uint32_t sa = src.Row(syy)[4 * sxx + 3];
        uint32_t a = (sa * ca + 127) / 255;
        for (int shift = 0; shift <= 16; shift += 8) {
          // The source colour is already multiplied by its own alpha, so only the constant is
          // applied; the destination is weighted with 255 minus the combined alpha.
          uint32_t sc = (((s >> shift) & 0xFF) * ca + 127) / 255;
          uint32_t dc = ((d >> shift) & 0xFF) * (255 - a);
          // Rounding, or a colour larger than its alpha, can push the sum past 255, which would
          // spill into the next channel.
          uint32_t v = std::min<uint32_t>(255, sc + (dc + 127) / 255);
          out |= v << shift;
        }
      } else {
        for (int shift = 0; shift <= 16; shift += 8) {
          // Weighted mean of both colours: s = 200, d = 100 and ca = 128 give (25600 + 12700 +
          // 127) / 255 = 150. ca = 255 yields exactly s and ca = 0 exactly d.
          uint32_t v = (((s >> shift) & 0xFF) * ca + ((d >> shift) & 0xFF) * (255 - ca) + 127) / 255;
          out |= v << shift;
        }
      }
      WriteNative(dst, x, y, ColourToNative(dst, out, mono));
    }
  }
}

void TransparentCopy(const Surface& dst, int dx, int dy, int dw, int dh, const Surface& src, int sx, int sy, int sw,
                    int sh, uint32_t key, const MonoColours& mono, const RECT& clip) {
  if (dst.Empty() || src.Empty() || dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
  RECT area;
  if (!IntersectRects(area, ClipToSurface(dst, clip), RECT{dx, dy, dx + dw, dy + dh})) return;
  std::vector<int> xs = NearestMap(dw, sx, sw, false, src.width);
  std::vector<int> ys = NearestMap(dh, sy, sh, false, src.height);
  Converter convert(src, dst, mono);
  // Drops the top byte, which an RGB32 colour leaves 0, so that the comparison below can match.
  key &= 0xFFFFFF;
  for (int y = area.top; y < area.bottom; ++y) {
    int syy = ys[static_cast<size_t>(y - dy)];
    if (syy < 0) continue;
    for (int x = area.left; x < area.right; ++x) {
      int sxx = xs[static_cast<size_t>(x - dx)];
      if (sxx < 0) continue;
      uint32_t v = ReadNative(src, sxx, syy);
      // Compares colours and not stored values, so each palette entry with the key's colour is
      // left out, whatever its index.
      if (NativeToColour(src, v, mono) == key) continue;
      WriteNative(dst, x, y, convert(v));
    }
  }
}

void GradientRect(const Surface& dst, int x0, int y0, Colour16 c0, int x1, int y1, Colour16 c1, bool vertical,
                  const RECT& clip) {
  if (dst.Empty()) return;
  // Puts the corners in order. The colours swap only along the gradient's own axis, so each end
  // keeps its colour.
  if (x0 > x1) {
    std::swap(x0, x1);
    if (!vertical) std::swap(c0, c1);
  }
  if (y0 > y1) {
    std::swap(y0, y1);
    if (vertical) std::swap(c0, c1);
  }
  RECT area;
  if (!IntersectRects(area, ClipToSurface(dst, clip), RECT{x0, y0, x1, y1})) return;
  // Not zero: the intersection above is non-empty only if x1 > x0 and y1 > y0.
  int span = vertical ? y1 - y0 : x1 - x0;
  auto channel = [span](int a, int b, int pos) {
    // Interpolates in 16 bits and keeps the upper 8: from 0 to 0xFF00 over 100 pixels, position 50
    // gives 32640, and >> 8 makes 127. Positions end at span - 1, so the end colour is approached
    // but belongs to the excluded edge.
    int64_t v = a + (static_cast<int64_t>(b - a) * pos) / span;
    return static_cast<uint32_t>(v >> 8);
  };
  auto colourAt = [&](int pos) {
    return (channel(c0.red, c1.red, pos) << 16) | (channel(c0.green, c1.green, pos) << 8) |
           channel(c0.blue, c1.blue, pos);
  };
  MonoColours mono;
  if (vertical) {
    for (int y = area.top; y < area.bottom; ++y) {
      // Measured from the rectangle's edge and not the clipped area, so redrawing a part matches
      // the whole.
      uint32_t v = SolidToNative(dst, colourAt(y - y0));
      for (int x = area.left; x < area.right; ++x) WriteNative(dst, x, y, v);
    }
  } else {
    // Each row is the same, so the colours are converted once for a row and then repeated.
    std::vector<uint32_t> row(static_cast<size_t>(area.right - area.left));
    for (int x = area.left; x < area.right; ++x)
      row[static_cast<size_t>(x - area.left)] = SolidToNative(dst, colourAt(x - x0));
    for (int y = area.top; y < area.bottom; ++y)
      for (int x = area.left; x < area.right; ++x) WriteNative(dst, x, y, row[static_cast<size_t>(x - area.left)]);
  }
}

void FillRect(const Surface& dst, const RECT& rect, const Pattern& pattern, const RECT& clip, DWORD rop,
              const MonoColours& mono) {
  if (pattern.none && (rop >> 16) == 0xF0) return;
  // Passes no source, so an operation that reads one paints nothing. Rectangles with no width or
  // height, or reversed ones, are dropped by BitBlt.
  BitBlt(dst, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, nullptr, 0, 0, rop, mono,
         pattern, clip);
}

namespace {

// Clips and combines a single pen pixel; an operation not listed here leaves the pixel alone. XOR
// with the same pen twice restores the old value.
void PlotPen(const Surface& dst, const RECT& area, int x, int y, uint32_t pen, Rop2 rop2) {
  if (x < area.left || x >= area.right || y < area.top || y >= area.bottom) return;
  uint32_t mask = ValueMask(dst.bpp);
  uint32_t d = ReadNative(dst, x, y);
  uint32_t r;
  switch (rop2) {
    case Rop2::kCopyPen: r = pen; break;
    case Rop2::kXorPen: r = pen ^ d; break;
    case Rop2::kNot: r = ~d; break;
    case Rop2::kBlack: r = 0; break;
    case Rop2::kWhite: r = mask; break;
    default: return;
  }
  WriteNative(dst, x, y, r & mask);
}

}  // namespace

void DrawLine(const Surface& dst, int x0, int y0, int x1, int y1, uint32_t rgb, int width, bool dashed, Rop2 rop2,
              const RECT& clip) {
  if (dst.Empty() || rop2 == Rop2::kNop) return;
  RECT area = ClipToSurface(dst, clip);
  if (area.right <= area.left) return;
  uint32_t pen = SolidToNative(dst, rgb);
  int adx = std::abs(x1 - x0), ady = std::abs(y1 - y0);
  int stepX = x0 < x1 ? 1 : -1, stepY = y0 < y1 ? 1 : -1;
  int err = adx - ady;
  int x = x0, y = y0;
  // One pixel per step along the longer axis, stopping before the end point; a line whose ends
  // coincide draws nothing.
  int steps = std::max(adx, ady);
  // Offset of the square pen's corner: width 3 covers x - 1 to x + 1, width 4 covers x - 1 to x +
  // 2.
  int half = width > 1 ? (width - 1) / 2 : 0;
  for (int n = 0; n < steps; ++n) {
    // Dashes count steps from the line's start, clipped pixels included, so the clip does not
    // shift them.
    if (!dashed || (n % 8) < 6) {
      if (width <= 1) {
        PlotPen(dst, area, x, y, pen, rop2);
      } else {
        for (int yy = y - half; yy < y - half + width; ++yy)
          for (int xx = x - half; xx < x - half + width; ++xx) PlotPen(dst, area, xx, yy, pen, rop2);
      }
    }
    // Both tests need the error from before this step, so it is saved first. From (0, 0) to (4, 2)
    // the pixels are (0, 0), (1, 0), (2, 1) and (3, 1).
    int e2 = 2 * err;
    if (e2 > -ady) {
      err -= ady;
      x += stepX;
    }
    if (e2 < adx) {
      err += adx;
      y += stepY;
    }
  }
}

void DrawFocusRect(const Surface& dst, const RECT& rect, const RECT& clip) {
  if (dst.Empty() || rect.right <= rect.left || rect.bottom <= rect.top) return;
  RECT area = ClipToSurface(dst, clip);
  uint32_t mask = ValueMask(dst.bpp);
  // Flips all bits of the stored value, so drawing the same rectangle again removes it.
  auto invert = [&](int x, int y) {
    if (x < area.left || x >= area.right || y < area.top || y >= area.bottom) return;
    WriteNative(dst, x, y, (ReadNative(dst, x, y) ^ mask) & mask);
  };
  for (int x = rect.left; x < rect.right; ++x) {
    // Counted from the rectangle and not the clip, so partial redraws hit the same pixels: a width
    // of 5 flips columns 0, 2 and 4.
    if (((x - rect.left) & 1) != 0) continue;
    invert(x, rect.top);
    // In a rectangle one pixel high both edges are the same row, and a second inversion would undo
    // the first. The side edges below have the same check for a width of one.
    if (rect.bottom - 1 > rect.top) invert(x, rect.bottom - 1);
  }
  // Leaves out the top and bottom rows, whose corner pixels the first loop has already handled.
  for (int y = rect.top + 1; y < rect.bottom - 1; ++y) {
    if (((y - rect.top) & 1) != 0) continue;
    invert(rect.left, y);
    if (rect.right - 1 > rect.left) invert(rect.right - 1, y);
  }
}

}  // namespace raster
