/*
 * Creates solid brushes and the stock objects, selects and deletes objects, and fills rectangles.
 * Stock objects are made together on first use and flagged with m_stock, which DeleteObject
 * respects. SelectObject stores both handle and shared pointer in the DC under its lock, and the
 * drawing calls later read that pointer. FillRect takes its brush as an argument instead and
 * ignores the selected one.
 */
#include "GdiObjects.h"
#include "RasterBlit.h"

namespace {

struct StockObjects {
  HGDIOBJ brushes[6];
  HGDIOBJ pens[3];
  HGDIOBJ systemFont;
  HGDIOBJ guiFont;
  HGDIOBJ palette;
  StockObjects() {
    const COLORREF colors[5] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128), RGB(64, 64, 64),
                                RGB(0, 0, 0)};
    // The colours stand in the order of WHITE_BRUSH (0) to BLACK_BRUSH (4), so GetStockObject can
    // use the constant itself as index.
    for (int i = 0; i < 5; ++i) brushes[i] = Make(std::make_shared<BrushObject>(colors[i]));
    brushes[NULL_BRUSH] = Make(std::make_shared<BrushObject>(RGB(0, 0, 0), true));
    // Same order as WHITE_PEN, BLACK_PEN and NULL_PEN, which start at 6: BLACK_PEN is 7 - 6 =
    // index 1.
    pens[0] = Make(std::make_shared<PenObject>(PS_SOLID, 1, RGB(255, 255, 255)));
    pens[1] = Make(std::make_shared<PenObject>(PS_SOLID, 1, RGB(0, 0, 0)));
    pens[2] = Make(std::make_shared<PenObject>(PS_NULL, 1, RGB(0, 0, 0)));
    auto font = std::make_shared<FontObject>();
    font->m_system = true;
    systemFont = Make(font);
    auto gui = std::make_shared<FontObject>();
    gui->m_system = true;
    guiFont = Make(gui);
    auto p = std::make_shared<PaletteObject>();
    for (uint32_t c : gdi::DefaultPaletteRgb())
      p->m_entries.push_back(PALETTEENTRY{static_cast<BYTE>(c >> 16), static_cast<BYTE>(c >> 8), static_cast<BYTE>(c), 0});
    palette = Make(p);
  }
  // The flag is set before the object gets its handle, so no caller can ever delete it in between.
  static HGDIOBJ Make(std::shared_ptr<GdiObject> object) {
    object->m_stock = true;
    return gdi::Add(std::move(object));
  }
};

// Built once, on the first call, and never freed, so the handles still work while static objects
// are being destroyed at exit.
StockObjects& Stock() {
  static StockObjects* stock = new StockObjects;
  return *stock;
}

// A system-colour brush is the colour's index + 1.
bool IsSysColorBrush(HBRUSH brush) {
  uintptr_t value = reinterpret_cast<uintptr_t>(brush);
  // Values 1 to 64 stand for colour indexes 0 to 63 and are not looked up as handles.
  return value >= 1 && value <= 64;
}

}  // namespace

HBRUSH CreateSolidBrush(COLORREF color) {
  // The mask keeps the three colour bytes and drops the flag byte of a COLORREF.
  return static_cast<HBRUSH>(gdi::Add(std::make_shared<BrushObject>(color & 0xFFFFFFu)));
}

HGDIOBJ GetStockObject(int object) {
  if (object >= WHITE_BRUSH && object <= NULL_BRUSH) return Stock().brushes[object];
  if (object >= WHITE_PEN && object <= NULL_PEN) return Stock().pens[object - WHITE_PEN];
  if (object == SYSTEM_FONT) return Stock().systemFont;
  if (object == DEFAULT_GUI_FONT) return Stock().guiFont;
  if (object == DEFAULT_PALETTE) return Stock().palette;
  return nullptr;
}

// The object's type decides which slot of the DC it goes into. The old handle is returned so that
// the caller can select it back; a region is the exception.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  auto context = gdi::FindAs<DcObject>(dc);
  auto selected = gdi::Find(object);
  if (!context || !selected) return nullptr;
  std::lock_guard<std::mutex> guard(context->m_lock);
  HGDIOBJ previous = nullptr;
  switch (selected->Type()) {
    case OBJ_BRUSH:
      previous = context->m_brushHandle;
      context->m_brushHandle = object;
      context->m_brush = selected;
      break;
    case OBJ_PEN:
      previous = context->m_penHandle;
      context->m_penHandle = object;
      context->m_pen = selected;
      break;
    case OBJ_FONT:
      previous = context->m_fontHandle;
      context->m_fontHandle = object;
      context->m_font = selected;
      break;
    case OBJ_BITMAP:
      // Only memory DCs draw on a bitmap; a window's DC has its own target.
      if (!context->m_memory) return nullptr;
      previous = context->m_bitmapHandle;
      context->m_bitmapHandle = object;
      context->m_bitmap = selected;
      break;
    case OBJ_REGION: {
      // The region is copied and moved by the DC's origin to device coordinates, so the caller may
      // change or delete its own afterwards. No handle is replaced, so the result is the kind of
      // the resulting clip, cast to a handle.
      Region device = std::static_pointer_cast<RegionObject>(selected)->m_region;
      device.Offset(context->m_origin.x, context->m_origin.y);
      gdi::SetUserClip(*context, &device);
      Region clip = context->Clip();
      return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(
          clip.IsEmpty() ? NULLREGION : clip.Rects().size() == 1 ? SIMPLEREGION : COMPLEXREGION));
    }
    default:
      return nullptr;
  }
  return previous;
}

BOOL DeleteObject(HGDIOBJ object) {
  auto found = gdi::Find(object);
  // DCs are refused here, as they go by DeleteDC or ReleaseDC.
  if (!found || found->Type() == OBJ_DC) return FALSE;
  // Deleting a stock object reports success and does nothing, so callers need not tell the two
  // kinds apart.
  if (found->m_stock) return TRUE;
  return gdi::Remove(object) ? TRUE : FALSE;
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  auto context = gdi::FindAs<DcObject>(dc);
  if (!context || !rect) return 0;
  COLORREF color;
  std::shared_ptr<BrushObject> object;
  // Tested before the handle lookup because such a value is a number and not an object: 6 means
  // system colour 5. object then stays null, which leads to the solid fill below.
  if (IsSysColorBrush(brush)) {
    color = gdi::SysColor(static_cast<int>(reinterpret_cast<uintptr_t>(brush)) - 1);
  } else {
    object = gdi::FindAs<BrushObject>(brush);
    if (!object) return 0;
    // A hollow brush paints nothing, yet this counts as success.
    if (object->m_hollow) return 1;
    color = object->m_color;
  }
  std::lock_guard<std::mutex> guard(context->m_lock);
  POINT a = context->ToDevice(rect->left, rect->top);
  POINT b = context->ToDevice(rect->right, rect->bottom);
  if (object && object->m_pattern) {
    raster::Pattern pattern;
    pattern.bitmap = nullptr;
    raster::Surface tile = object->m_pattern->Pixels();
    // The pattern points at tile, and tile at the brush's bitmap; both live until the loop is done
    // because object holds the brush.
    pattern.bitmap = &tile;
    pattern.originX = context->m_brushOrigin.x;
    pattern.originY = context->m_brushOrigin.y;
    raster::Surface target = context->Pixels();
    Region clip = context->Clip();
    // There is no second DC, so a monochrome pattern takes this DC's own text and background
    // colours.
    raster::MonoColours mono = gdi::TransferColours(*context, *context);
    for (const RECT& r : clip.Rects())
      raster::FillRect(target, RECT{a.x, a.y, b.x, b.y}, pattern, r, raster::kPatCopy, mono);
    return 1;
  }
  gdi::FillDeviceRect(*context, RECT{a.x, a.y, b.x, b.y}, PixelFromColor(color));
  return 1;
}
