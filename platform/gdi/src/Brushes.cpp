#include "GdiObjects.h"

namespace {

struct StockObjects {
  HGDIOBJ brushes[6];
  StockObjects() {
    const COLORREF colors[5] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128), RGB(64, 64, 64),
                                RGB(0, 0, 0)};
    for (int i = 0; i < 5; ++i) brushes[i] = Make(std::make_shared<BrushObject>(colors[i]));
    brushes[NULL_BRUSH] = Make(std::make_shared<BrushObject>(RGB(0, 0, 0), true));
  }
  static HGDIOBJ Make(std::shared_ptr<GdiObject> object) {
    object->m_stock = true;
    return gdi::Add(std::move(object));
  }
};

StockObjects& Stock() {
  static StockObjects* stock = new StockObjects;
  return *stock;
}

// A system-colour brush is the colour's index + 1.
bool IsSysColorBrush(HBRUSH brush) {
  uintptr_t value = reinterpret_cast<uintptr_t>(brush);
  return value >= 1 && value <= 64;
}

}  // namespace

HBRUSH CreateSolidBrush(COLORREF color) {
  return static_cast<HBRUSH>(gdi::Add(std::make_shared<BrushObject>(color & 0xFFFFFFu)));
}

HGDIOBJ GetStockObject(int object) {
  if (object >= WHITE_BRUSH && object <= NULL_BRUSH) return Stock().brushes[object];
  return nullptr;
}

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
      previous = context->m_bitmapHandle;
      context->m_bitmapHandle = object;
      context->m_bitmap = selected;
      break;
    default:
      return nullptr;
  }
  return previous;
}

BOOL DeleteObject(HGDIOBJ object) {
  auto found = gdi::Find(object);
  if (!found || found->Type() == OBJ_DC) return FALSE;
  if (found->m_stock) return TRUE;
  return gdi::Remove(object) ? TRUE : FALSE;
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  auto context = gdi::FindAs<DcObject>(dc);
  if (!context || !rect) return 0;
  COLORREF color;
  if (IsSysColorBrush(brush)) {
    color = gdi::SysColor(static_cast<int>(reinterpret_cast<uintptr_t>(brush)) - 1);
  } else {
    auto object = gdi::FindAs<BrushObject>(brush);
    if (!object) return 0;
    if (object->m_hollow) return 1;
    color = object->m_color;
  }
  std::lock_guard<std::mutex> guard(context->m_lock);
  POINT a = context->ToDevice(rect->left, rect->top);
  POINT b = context->ToDevice(rect->right, rect->bottom);
  gdi::FillDeviceRect(*context, RECT{a.x, a.y, b.x, b.y}, PixelFromColor(color));
  return 1;
}
