/*
 * Makes and releases screen DCs, saves and restores DC state as a stack, and reads or writes
 * single pixels and device rectangles. Each public call resolves its handle through the object
 * table, and those that touch drawing state then take the DC's own lock. Pixel access is limited
 * by Clip(), which cuts the clip region down to the size of the bitmap or target. FillDeviceRect
 * takes device units and no lock, while GetPixel and SetPixel convert from logical units first.
 */
#include <algorithm>

#include "GdiObjects.h"

// The result is in device units and is a fresh copy, so callers may cut it further. For an
// off-screen DC the size comes straight from the selected bitmap. While m_clipped is false, m_clip
// is ignored and the whole area is returned. With a 100 x 50 bitmap, a clip of 80,0,200,50 comes
// out as 80,0,100,50.
Region DcObject::Clip() const {
  RECT all{0, 0, 0, 0};
  if (!m_onScreen && m_bitmap && m_bitmap->Type() == OBJ_BITMAP) {
    auto* b = static_cast<const BitmapObject*>(m_bitmap.get());
    all = RECT{0, 0, b->m_width, b->m_height};
  } else {
    Surface target = Target();
    all = RECT{0, 0, target.width, target.height};
  }
  if (!m_clipped) return Region(all);
  Region clip = m_clip;
  clip.Intersect(all);
  return clip;
}

namespace gdi {

HDC CreateScreenDc(HWND window, POINT origin, const Region* clip) {
  auto dc = std::make_shared<DcObject>();
  dc->m_onScreen = true;
  dc->m_window = window;
  dc->m_origin = origin;
  if (clip) {
    dc->m_clipped = true;
    dc->m_clip = *clip;
  }
  SelectDefaults(*dc);
  return static_cast<HDC>(Add(dc));
}

// Refuses DCs that are not on screen, as DeleteDC refuses those that are, so each kind has one way
// out. Remove drops the table's reference; a call still holding the shared pointer can finish.
bool ReleaseScreenDc(HDC dc) {
  auto object = FindAs<DcObject>(dc);
  if (!object || !object->m_onScreen) return false;
  return Remove(dc);
}

void FillDeviceRect(DcObject& dc, RECT device, uint32_t pixel) {
  raster::Surface target = dc.Pixels();
  Region clip = dc.Clip();
  clip.Intersect(device);
  // At 32 bits the pixel is stored whole, top byte included. Other depths drop that byte and
  // convert the colour once, ahead of the loops.
  if (target.bpp == 32) {
    for (const RECT& r : clip.Rects())
      for (LONG y = r.top; y < r.bottom; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(target.Row(y));
        std::fill(row + r.left, row + r.right, pixel);
      }
    return;
  }
  uint32_t value = raster::SolidToNative(target, pixel & 0xFFFFFFu);
  for (const RECT& r : clip.Rects())
    for (LONG y = r.top; y < r.bottom; ++y)
      for (LONG x = r.left; x < r.right; ++x) raster::WriteNative(target, x, y, value);
}

}  // namespace gdi

int SaveDC(HDC dc) {
  auto object = gdi::FindAs<DcObject>(dc);
  if (!object) return 0;
  std::lock_guard<std::mutex> guard(object->m_lock);
  DcObject& d = *object;
  // The values are matched to the State fields by position, so the order here must follow their
  // declaration. The copied shared pointers keep the selected objects alive even if their handles
  // are removed before the restore.
  d.m_saved.push_back(DcObject::State{d.m_brushHandle, d.m_penHandle, d.m_fontHandle, d.m_bitmapHandle,
                                      d.m_paletteHandle, d.m_brush, d.m_pen, d.m_font, d.m_bitmap, d.m_palette,
                                      d.m_textColor, d.m_bkColor, d.m_bkMode, d.m_brushOrigin, d.m_stretchMode,
                                      d.m_clipped, d.m_clip, d.m_hasBaseClip, d.m_baseClipped, d.m_baseClip,
                                      d.m_position});
  // The level is the depth after the push: the first save gives 1, which leaves 0 free to mean
  // failure.
  return static_cast<int>(d.m_saved.size());
}

BOOL RestoreDC(HDC dc, int savedLevel) {
  auto object = gdi::FindAs<DcObject>(dc);
  if (!object) return FALSE;
  std::lock_guard<std::mutex> guard(object->m_lock);
  DcObject& d = *object;
  int count = static_cast<int>(d.m_saved.size());
  // Negative levels count back from the newest save. With 3 saves, -1 becomes 3 and -3 becomes 1,
  // while 4 or -4 falls outside 1 to 3 and fails with the DC unchanged.
  int level = savedLevel < 0 ? count + savedLevel + 1 : savedLevel;
  if (savedLevel == 0 || level < 1 || level > count) return FALSE;
  // Taken out before the resize, which destroys this entry along with the newer ones. Restoring
  // level 1 of 3 therefore leaves the stack empty.
  DcObject::State s = std::move(d.m_saved[level - 1]);
  d.m_saved.resize(level - 1);
  d.m_brushHandle = s.brushHandle;
  d.m_brush = s.brush;
  d.m_penHandle = s.penHandle;
  d.m_pen = s.pen;
  d.m_fontHandle = s.fontHandle;
  d.m_font = s.font;
  d.m_bitmapHandle = s.bitmapHandle;
  d.m_bitmap = s.bitmap;
  d.m_paletteHandle = s.paletteHandle;
  d.m_palette = s.palette;
  d.m_textColor = s.textColor;
  d.m_bkColor = s.bkColor;
  d.m_bkMode = s.bkMode;
  d.m_brushOrigin = s.brushOrigin;
  d.m_stretchMode = s.stretchMode;
  d.m_clipped = s.clipped;
  d.m_clip = s.clip;
  d.m_hasBaseClip = s.hasBaseClip;
  d.m_baseClipped = s.baseClipped;
  d.m_baseClip = s.baseClip;
  d.m_position = s.position;
  return TRUE;
}

// The DC is only checked for existence. The answers describe the screen or are fixed, so no DC
// state is read and no lock is needed.
int GetDeviceCaps(HDC dc, int index) {
  auto object = gdi::FindAs<DcObject>(dc);
  if (!object) return 0;
  Screen& screen = Screen::Get();
  int dpi = screen.Dpi();
  switch (index) {
    case DRIVERVERSION: return 0x0500;
    case TECHNOLOGY: return DT_RASDISPLAY;
    case HORZRES: return screen.Width();
    case VERTRES: return screen.Height();
    // Millimetres at 25.4 to the inch, scaled by ten to stay in integers: 1920 pixels at 96 dpi
    // give 1920 * 254 / 960 = 508.
    case HORZSIZE: return screen.Width() * 254 / (dpi * 10);
    case VERTSIZE: return screen.Height() * 254 / (dpi * 10);
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case NUMBRUSHES:
    case NUMPENS:
    case NUMCOLORS: return -1;
    case NUMFONTS: return 0;
    case RASTERCAPS: return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
    case LOGPIXELSX:
    case LOGPIXELSY: return dpi;
    case SIZEPALETTE:
    case NUMRESERVED: return 0;
    case COLORRES: return 24;
    case SHADEBLENDCAPS: return SB_CONST_ALPHA | SB_PIXEL_ALPHA;
    default: return 0;
  }
}

COLORREF GetPixel(HDC dc, int x, int y) {
  auto object = gdi::FindAs<DcObject>(dc);
  if (!object) return CLR_INVALID;
  std::lock_guard<std::mutex> guard(object->m_lock);
  POINT p = object->ToDevice(x, y);
  // Clip() never reaches past the surface, so this test also rejects points outside the bitmap.
  if (!object->Clip().Contains(p.x, p.y)) return CLR_INVALID;
  raster::MonoColours mono;  // a monochrome bitmap reads as black and white
  return raster::ToColorRef(raster::GetColour(object->Pixels(), p.x, p.y, mono));
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) {
  auto object = gdi::FindAs<DcObject>(dc);
  if (!object) return CLR_INVALID;
  std::lock_guard<std::mutex> guard(object->m_lock);
  POINT p = object->ToDevice(x, y);
  if (!object->Clip().Contains(p.x, p.y)) return CLR_INVALID;
  raster::Surface target = object->Pixels();
  raster::WriteNative(target, p.x, p.y, raster::SolidToNative(target, raster::FromColorRef(color & 0xFFFFFFu)));
  raster::MonoColours mono;  // a monochrome bitmap reads as black and white
  // Reads the pixel back instead of returning the argument, so the caller sees the colour the
  // surface could actually hold.
  return raster::ToColorRef(raster::GetColour(target, p.x, p.y, mono));
}

BOOL DeleteDC(HDC dc) {
  auto object = gdi::FindAs<DcObject>(dc);
  if (!object || object->m_onScreen) return FALSE;
  return gdi::Remove(dc) ? TRUE : FALSE;
}
