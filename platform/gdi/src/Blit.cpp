/*
 * Copies, stretches, blends and fills rectangles of pixels between DCs. The calls resolve their
 * handles and check arguments, then the two-sided ones build a Transfer, which locks both DCs and
 * collects surfaces, device coordinates, monochrome colours and the clip. The rasteriser then runs
 * once for each rectangle of the target's clip region. As those rectangles are disjoint, no target
 * pixel is written twice, which matters for operations that combine with the destination. PatBlt
 * goes through BitBlt, and GradientFill, with only one DC, locks it directly.
 */
#include <algorithm>
#include <mutex>

#include "GdiObjects.h"
#include "RasterBlit.h"

namespace {

// The DC's brush as the rasteriser takes it; `tile` holds a pattern's pixels.
raster::Pattern BrushPattern(DcObject& dc, raster::Surface& tile) {
  raster::Pattern p;
  auto brush = std::dynamic_pointer_cast<BrushObject>(dc.m_brush);
  // With no brush selected the default Pattern is returned as it is.
  if (!brush) return p;
  p.none = brush->m_hollow;
  p.solid = raster::FromColorRef(brush->m_color);
  if (brush->m_pattern) {
    tile = brush->m_pattern->Pixels();
    // The pattern keeps a pointer to the caller's tile, which therefore must live as long as the
    // pattern. That is why tile is passed in and not made here.
    p.bitmap = &tile;
  }
  p.originX = dc.m_brushOrigin.x;
  p.originY = dc.m_brushOrigin.y;
  return p;
}

// Both DCs locked for one transfer (one lock when they are the same).
class TwoLocks {
 public:
  TwoLocks(DcObject& a, DcObject& b) {
    // Locking one std::mutex twice from the same thread is undefined, so a DC copied onto itself
    // is locked once.
    if (&a == &b) {
      a.m_lock.lock();
      first_ = &a.m_lock;
    } else {
      // std::lock takes both without deadlock, even if another thread copies between the same two
      // DCs in the other direction.
      std::lock(a.m_lock, b.m_lock);
      first_ = &a.m_lock;
      second_ = &b.m_lock;
    }
  }
  ~TwoLocks() {
    first_->unlock();
    if (second_) second_->unlock();
  }

 private:
  std::mutex* first_ = nullptr;
  std::mutex* second_ = nullptr;
};

// One transfer from source to target: both DCs locked while it lives, their pixels, the two points in device
// coordinates, the colours a monochrome side takes and the target's clip.
struct Transfer {
  Transfer(DcObject& target, DcObject& source, int x, int y, int srcX, int srcY)
      : locks(target, source),
        to(target.Pixels()),
        from(source.Pixels()),
        d(target.ToDevice(x, y)),
        s(source.ToDevice(srcX, srcY)),
        mono(gdi::TransferColours(source, target)),
        clip(target.Clip()) {}

  // Must stay the first member: members are initialised in declaration order and destroyed in
  // reverse, so the DCs are locked before their pixels are read and until the rest is gone.
  TwoLocks locks;
  raster::Surface to;
  raster::Surface from;
  POINT d;
  POINT s;
  raster::MonoColours mono;
  Region clip;
};

// The third byte of a raster operation is its truth table, indexed by pattern * 4 + source * 2 +
// destination. Bits two places apart differ only in the source, so the source matters if any such
// pair differs. SRCCOPY has 0xCC: 0xCC ^ 0x33 = 0xFF, masked 0x33, true. PATCOPY has 0xF0: 0xF0 ^
// 0x3C = 0xCC, masked 0, false.
bool UsesSource(DWORD rop) {
  uint8_t r = static_cast<uint8_t>(rop >> 16);
  return ((r ^ (r >> 2)) & 0x33) != 0;
}

// A bitmap as the source of a transfer: selected into a DC of its own for the call.
struct BitmapSource {
  std::shared_ptr<DcObject> dc;
  explicit BitmapSource(std::shared_ptr<BitmapObject> bitmap) {
    // This DC never gets a handle and skips SelectDefaults, so a palette-based device bitmap is
    // read with the default palette.
    dc = std::make_shared<DcObject>();
    dc->m_memory = true;
    dc->m_bitmap = std::move(bitmap);
  }
};

}  // namespace

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop) {
  auto target = gdi::FindAs<DcObject>(dst);
  if (!target) return FALSE;
  bool needSource = UsesSource(rop);
  // If the operation ignores the source, src may be null; the target takes its place so that
  // Transfer still has two sides, under one lock.
  auto source = needSource ? gdi::FindAs<DcObject>(src) : target;
  if (!source) return FALSE;
  Transfer t(*target, *source, x, y, srcX, srcY);
  raster::Surface tile;
  raster::Pattern pattern = BrushPattern(*target, tile);
  for (const RECT& r : t.clip.Rects())
    raster::BitBlt(t.to, t.d.x, t.d.y, width, height, needSource ? &t.from : nullptr, t.s.x, t.s.y, rop, t.mono,
                   pattern, r);
  return TRUE;
}

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
  // There is no source DC to read, so operations that need one are refused.
  if (UsesSource(rop)) return FALSE;
  return BitBlt(dc, x, y, width, height, nullptr, 0, 0, rop);
}

int SetStretchBltMode(HDC dc, int mode) {
  auto object = gdi::FindAs<DcObject>(dc);
  // 0 is the failure value, for a bad handle as well as for a mode out of range.
  if (!object || mode < BLACKONWHITE || mode > HALFTONE) return 0;
  std::lock_guard<std::mutex> guard(object->m_lock);
  int previous = object->m_stretchMode;
  object->m_stretchMode = mode;
  return previous;
}

int GetStretchBltMode(HDC dc) {
  auto object = gdi::FindAs<DcObject>(dc);
  if (!object) return 0;
  std::lock_guard<std::mutex> guard(object->m_lock);
  return object->m_stretchMode;
}

BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
                int srcHeight, DWORD rop) {
  // Without a source there is nothing to scale, so src and its rectangle are not looked at.
  if (!UsesSource(rop)) return PatBlt(dst, x, y, width, height, rop);
  auto target = gdi::FindAs<DcObject>(dst);
  auto source = gdi::FindAs<DcObject>(src);
  if (!target || !source) return FALSE;
  Transfer t(*target, *source, x, y, srcX, srcY);
  raster::Surface tile;
  raster::Pattern pattern = BrushPattern(*target, tile);
  // Only COLORONCOLOR picks single pixels; the other three modes, the two black and white ones
  // included, all average. The mode is read after Transfer has locked the target.
  raster::StretchMode mode =
      target->m_stretchMode == COLORONCOLOR ? raster::StretchMode::kNearest : raster::StretchMode::kAverage;
  for (const RECT& r : t.clip.Rects())
    raster::StretchBlt(t.to, t.d.x, t.d.y, width, height, t.from, t.s.x, t.s.y, srcWidth, srcHeight, rop, mode,
                       t.mono, pattern, r);
  return TRUE;
}

BOOL AlphaBlend(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
                int srcHeight, BLENDFUNCTION blend) {
  auto target = gdi::FindAs<DcObject>(dst);
  auto source = gdi::FindAs<DcObject>(src);
  if (!target || !source || blend.BlendOp != AC_SRC_OVER) return FALSE;
  if (width < 0 || height < 0 || srcWidth < 0 || srcHeight < 0) return FALSE;
  Transfer t(*target, *source, x, y, srcX, srcY);
  // The source rectangle must lie wholly inside the source, measured after the move to device
  // coordinates. In a source 16 wide, x 8 with width 8 passes and width 9 fails.
  if (t.s.x < 0 || t.s.y < 0 || t.s.x + srcWidth > t.from.width || t.s.y + srcHeight > t.from.height) return FALSE;
  for (const RECT& r : t.clip.Rects())
    raster::AlphaBlend(t.to, t.d.x, t.d.y, width, height, t.from, t.s.x, t.s.y, srcWidth, srcHeight,
                       blend.SourceConstantAlpha, (blend.AlphaFormat & AC_SRC_ALPHA) != 0, t.mono, r);
  return TRUE;
}

BOOL TransparentImage(HDC dst, int x, int y, int width, int height, HANDLE src, int srcX, int srcY, int srcWidth,
                      int srcHeight, COLORREF transparent) {
  auto target = gdi::FindAs<DcObject>(dst);
  if (!target) return FALSE;
  // src may be a DC or a bitmap. The DC is tried first, and a bitmap is wrapped in a temporary one
  // so that both share the path below.
  std::shared_ptr<DcObject> source = gdi::FindAs<DcObject>(src);
  std::unique_ptr<BitmapSource> bitmapSource;
  if (!source) {
    auto bitmap = gdi::FindAs<BitmapObject>(src);
    if (!bitmap) return FALSE;
    bitmapSource = std::make_unique<BitmapSource>(bitmap);
    source = bitmapSource->dc;
  }
  Transfer t(*target, *source, x, y, srcX, srcY);
  if (bitmapSource) t.s = POINT{srcX, srcY};  // a bitmap's own pixels, without the DC's origin
  for (const RECT& r : t.clip.Rects())
    raster::TransparentCopy(t.to, t.d.x, t.d.y, width, height, t.from, t.s.x, t.s.y, srcWidth, srcHeight,
                            raster::FromColorRef(transparent), t.mono, r);
  return TRUE;
}

BOOL GradientFill(HDC dc, TRIVERTEX* vertices, ULONG vertexCount, void* mesh, ULONG meshCount, ULONG mode) {
  auto target = gdi::FindAs<DcObject>(dc);
  if (!target || !vertices || !mesh) return FALSE;
  // Triangle meshes are not supported; mesh is read as GRADIENT_RECT pairs of vertex indexes.
  if (mode != GRADIENT_FILL_RECT_H && mode != GRADIENT_FILL_RECT_V) return FALSE;
  std::lock_guard<std::mutex> guard(target->m_lock);
  raster::Surface to = target->Pixels();
  Region clip = target->Clip();
  const auto* rects = static_cast<const GRADIENT_RECT*>(mesh);
  for (ULONG i = 0; i < meshCount; ++i) {
    // Checked for each rectangle just before use, so when a bad index returns FALSE the earlier
    // rectangles are already drawn.
    if (rects[i].UpperLeft >= vertexCount || rects[i].LowerRight >= vertexCount) return FALSE;
    const TRIVERTEX& a = vertices[rects[i].UpperLeft];
    const TRIVERTEX& b = vertices[rects[i].LowerRight];
    POINT p0 = target->ToDevice(a.x, a.y), p1 = target->ToDevice(b.x, b.y);
    raster::Colour16 c0{a.Red, a.Green, a.Blue}, c1{b.Red, b.Green, b.Blue};
    for (const RECT& r : clip.Rects())
      raster::GradientRect(to, p0.x, p0.y, c0, p1.x, p1.y, c1, mode == GRADIENT_FILL_RECT_V, r);
  }
  return TRUE;
}
