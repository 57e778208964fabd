/*
 * Draws lines, rectangles and focus frames, and manages the pens, pattern brushes, regions and
 * clips used for them. A drawing call locks the DC, converts logical points to device units and
 * runs the raster routine once for each rectangle of the clip region. Clipping has two layers: a
 * base clip, recorded before the first change made here, and the current clip, which SetUserClip
 * rebuilds from that base. KeepBaseClip must therefore run before m_clip is altered.
 */
#include <algorithm>

#include "GdiObjects.h"
#include "RasterBlit.h"

namespace {

// Expects the caller to hold the DC's lock. A missing pen or a PS_NULL pen draws nothing and is
// not an error.
void DrawPenLine(DcObject& dc, POINT from, POINT to) {
  auto pen = std::dynamic_pointer_cast<PenObject>(dc.m_pen);
  if (!pen || pen->m_style == PS_NULL) return;
  raster::Surface target = dc.Pixels();
  POINT a = dc.ToDevice(from.x, from.y), b = dc.ToDevice(to.x, to.y);
  Region clipRegion = dc.Clip();
  // Each pass gets the full endpoints and only the clip rectangle differs, so the pieces belong to
  // one and the same line. A pen width of 0 is drawn as 1.
  for (const RECT& r : clipRegion.Rects())
    raster::DrawLine(target, a.x, a.y, b.x, b.y, raster::FromColorRef(pen->m_color), std::max(1, pen->m_width),
                     pen->m_style == PS_DASH, raster::Rop2::kCopyPen, r);
}

// Goes by the number of stored rectangles, so an L shape held as two of them is complex.
int RegionKind(const Region& r) {
  return r.IsEmpty() ? NULLREGION : r.Rects().size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// The clip region with the rectangle (logical units) intersected or taken out; its kind, ERROR without a DC.
int ChangeClipRect(HDC dc, const RECT& rect, bool exclude) {
  auto object = gdi::FindAs<DcObject>(dc);
  if (!object) return ERROR;
  std::lock_guard<std::mutex> guard(object->m_lock);
  // Has to come before m_clip is overwritten, or SetUserClip could not get back to the clip the DC
  // started with.
  gdi::KeepBaseClip(*object);
  // Without a clip this is the whole surface, which gives the exclusion something to be cut from.
  Region clip = object->Clip();
  POINT a = object->ToDevice(rect.left, rect.top), b = object->ToDevice(rect.right, rect.bottom);
  if (exclude)
    clip.Subtract(RECT{a.x, a.y, b.x, b.y});
  else
    clip.Intersect(RECT{a.x, a.y, b.x, b.y});
  // Needed for a DC that had no clip so far, because Clip() ignores m_clip while this flag is
  // false.
  object->m_clipped = true;
  object->m_clip = clip;
  return RegionKind(clip);
}

}  // namespace

namespace gdi {

// Only the first call records anything. Recording again later would turn an already narrowed clip
// into the base. SaveDC and RestoreDC carry the flag along with the base.
void KeepBaseClip(DcObject& dc) {
  if (!dc.m_hasBaseClip) {
    dc.m_hasBaseClip = true;
    dc.m_baseClipped = dc.m_clipped;
    dc.m_baseClip = dc.m_clip;
  }
}

// Replaces the user clip instead of narrowing it: the base is put back first, which discards
// earlier IntersectClipRect and ExcludeClipRect results. A null region stops there. The region is
// in device units, and the caller holds the DC's lock.
void SetUserClip(DcObject& dc, const Region* device) {
  KeepBaseClip(dc);
  dc.m_clipped = dc.m_baseClipped;
  dc.m_clip = dc.m_baseClip;
  if (!device) return;
  // Reads the base clip just put back, so the new region cannot reach beyond it.
  Region clip = dc.Clip();
  clip.Intersect(*device);
  dc.m_clipped = true;
  dc.m_clip = clip;
}

}  // namespace gdi

HPEN CreatePen(int style, int width, COLORREF color) {
  // Styles other than these three are drawn solid instead of failing.
  if (style != PS_SOLID && style != PS_DASH && style != PS_NULL) style = PS_SOLID;
  return static_cast<HPEN>(gdi::Add(std::make_shared<PenObject>(style, std::max(0, width), color & 0xFFFFFFu)));
}

HPEN CreatePenIndirect(const LOGPEN* pen) {
  if (!pen) return nullptr;
  // Only the x part of the width counts; y is ignored.
  return CreatePen(static_cast<int>(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor);
}

BOOL MoveToEx(HDC dc, int x, int y, POINT* previous) {
  auto object = gdi::FindAs<DcObject>(dc);
  if (!object) return FALSE;
  std::lock_guard<std::mutex> guard(object->m_lock);
  if (previous) *previous = object->m_position;
  // Kept in logical units and converted when a line is drawn.
  object->m_position = POINT{x, y};
  return TRUE;
}

BOOL LineTo(HDC dc, int x, int y) {
  auto object = gdi::FindAs<DcObject>(dc);
  if (!object) return FALSE;
  std::lock_guard<std::mutex> guard(object->m_lock);
  DrawPenLine(*object, object->m_position, POINT{x, y});
  // The position moves on even when the pen draws nothing, so a chain of LineTo calls keeps its
  // shape.
  object->m_position = POINT{x, y};
  return TRUE;
}

// Neither uses nor moves the current position, unlike LineTo.
BOOL Polyline(HDC dc, const POINT* points, int count) {
  auto object = gdi::FindAs<DcObject>(dc);
  if (!object || !points || count < 2) return FALSE;
  std::lock_guard<std::mutex> guard(object->m_lock);
  for (int i = 1; i < count; ++i) DrawPenLine(*object, points[i - 1], points[i]);
  return TRUE;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
  auto object = gdi::FindAs<DcObject>(dc);
  if (!object) return FALSE;
  // After the swaps left and top are the smaller edges, which the one-pixel insets below rely on.
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  std::lock_guard<std::mutex> guard(object->m_lock);
  auto brush = std::dynamic_pointer_cast<BrushObject>(object->m_brush);
  if (brush && !brush->m_hollow) {
    raster::Pattern p;
    p.solid = raster::FromColorRef(brush->m_color);
    // Declared outside the branch because p.bitmap keeps its address until the fill loop has
    // finished.
    raster::Surface tile;
    if (brush->m_pattern) {
      tile = brush->m_pattern->Pixels();
      p.bitmap = &tile;
    }
    p.originX = object->m_brushOrigin.x;
    p.originY = object->m_brushOrigin.y;
    // The fill leaves a one-pixel edge for the outline. For 10,10,20,20 it covers 11,11,19,19, and
    // the outline below runs along 10 and 19, as right and bottom are exclusive.
    POINT a = object->ToDevice(left + 1, top + 1), b = object->ToDevice(right - 1, bottom - 1);
    raster::Surface target = object->Pixels();
    Region clipRegion = object->Clip();
    for (const RECT& r : clipRegion.Rects()) raster::FillRect(target, RECT{a.x, a.y, b.x, b.y}, p, r);
  }
  // The first corner is repeated to close the outline with four lines.
  POINT corners[5] = {{left, top}, {right - 1, top}, {right - 1, bottom - 1}, {left, bottom - 1}, {left, top}};
  for (int i = 1; i < 5; ++i) DrawPenLine(*object, corners[i - 1], corners[i]);
  return TRUE;
}

// Uses neither the selected pen nor the brush, and passes the edges on in the order given.
BOOL DrawFocusRect(HDC dc, const RECT* rect) {
  auto object = gdi::FindAs<DcObject>(dc);
  if (!object || !rect) return FALSE;
  std::lock_guard<std::mutex> guard(object->m_lock);
  POINT a = object->ToDevice(rect->left, rect->top), b = object->ToDevice(rect->right, rect->bottom);
  raster::Surface target = object->Pixels();
  Region clipRegion = object->Clip();
  for (const RECT& r : clipRegion.Rects()) raster::DrawFocusRect(target, RECT{a.x, a.y, b.x, b.y}, r);
  return TRUE;
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  auto source = gdi::FindAs<BitmapObject>(bitmap);
  if (!source) return nullptr;
  auto brush = std::make_shared<BrushObject>(RGB(0, 0, 0));
  // The brush gets a bitmap object of its own, so it does not depend on the source handle staying
  // in the table.
  brush->m_pattern = std::make_shared<BitmapObject>(*source);
  return static_cast<HBRUSH>(gdi::Add(brush));
}

BOOL SetBrushOrgEx(HDC dc, int x, int y, POINT* previous) {
  auto object = gdi::FindAs<DcObject>(dc);
  if (!object) return FALSE;
  std::lock_guard<std::mutex> guard(object->m_lock);
  if (previous) *previous = object->m_brushOrigin;
  object->m_brushOrigin = POINT{x, y};
  return TRUE;
}

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  auto region = std::make_shared<RegionObject>();
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  // A rectangle without area still gives a valid handle, to an empty region.
  if (right > left && bottom > top) region->m_region.Add(RECT{left, top, right, bottom});
  return static_cast<HRGN>(gdi::Add(region));
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
  if (!rect) return nullptr;
  return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

int CombineRgn(HRGN target, HRGN a, HRGN b, int mode) {
  auto t = gdi::FindAs<RegionObject>(target);
  auto ra = gdi::FindAs<RegionObject>(a);
  // RGN_COPY ignores b. Standing in a for it lets the null check below pass.
  auto rb = mode == RGN_COPY ? ra : gdi::FindAs<RegionObject>(b);
  if (!t || !ra || !rb) return ERROR;
  // Worked out in a local copy, so the target may be the same region as a or b, and an unknown
  // mode leaves it untouched.
  Region result = ra->m_region;
  switch (mode) {
    case RGN_AND: result.Intersect(rb->m_region); break;
    case RGN_OR: result.Add(rb->m_region); break;
    case RGN_DIFF: result.Subtract(rb->m_region); break;
    // The union minus the overlap: spans 0 to 10 and 5 to 15 leave 0 to 5 and 10 to 15. The
    // overlap is taken from a itself, since result changes on the way.
    case RGN_XOR: {
      Region both = ra->m_region;
      both.Intersect(rb->m_region);
      result.Add(rb->m_region);
      result.Subtract(both);
      break;
    }
    case RGN_COPY: break;
    default: return ERROR;
  }
  t->m_region = result;
  return RegionKind(result);
}

int SelectClipRgn(HDC dc, HRGN region) {
  auto object = gdi::FindAs<DcObject>(dc);
  if (!object) return ERROR;
  if (!region) {
    std::lock_guard<std::mutex> guard(object->m_lock);
    gdi::SetUserClip(*object, nullptr);
    return RegionKind(object->Clip());
  }
  // Without this check the handle of a pen or brush would be selected into the DC by the call
  // below.
  if (!gdi::FindAs<RegionObject>(region)) return ERROR;
  // For a region SelectObject returns the region kind in place of a handle, hence the cast.
  return static_cast<int>(reinterpret_cast<intptr_t>(SelectObject(dc, region)));
}

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
  return ChangeClipRect(dc, RECT{left, top, right, bottom}, false);
}

int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom) {
  return ChangeClipRect(dc, RECT{left, top, right, bottom}, true);
}

int GetClipBox(HDC dc, RECT* box) {
  auto object = gdi::FindAs<DcObject>(dc);
  if (!object || !box) return ERROR;
  std::lock_guard<std::mutex> guard(object->m_lock);
  Region clip = object->Clip();
  RECT b = clip.IsEmpty() ? RECT{0, 0, 0, 0} : clip.Bounds();
  *box = RECT{b.left - object->m_origin.x, b.top - object->m_origin.y, b.right - object->m_origin.x,
              b.bottom - object->m_origin.y};
  return RegionKind(clip);
}
