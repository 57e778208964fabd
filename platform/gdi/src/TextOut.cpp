/*
 * Reports the metrics of a DC's font and draws a single run of text at a point. Both calls take
 * the DC's lock, then get the font through SelectedFont. ExtTextOut moves its coordinates to
 * device space once and repeats the painting for each rectangle of the clip, background before
 * glyphs.
 */
#include <algorithm>

#include "GdiObjects.h"
#include "RasterBlit.h"
#include "TextFont.h"
#include "WideString.h"

namespace {

std::shared_ptr<raster::TextFont> SelectedFont(DcObject& dc) {
  auto font = std::dynamic_pointer_cast<FontObject>(dc.m_font);
  // Falls back to the stock system font when m_font holds no FontObject.
  if (!font) font = gdi::FindAs<FontObject>(GetStockObject(SYSTEM_FONT));
  return font ? font->Font() : nullptr;
}

}  // namespace

BOOL GetTextMetrics(HDC dc, TEXTMETRIC* metrics) {
  auto object = gdi::FindAs<DcObject>(dc);
  if (!object || !metrics) return FALSE;
  std::lock_guard<std::mutex> guard(object->m_lock);
  auto font = SelectedFont(*object);
  if (!font) return FALSE;
  const raster::FontMetrics& m = font->Metrics();
  *metrics = TEXTMETRIC{};
  metrics->tmHeight = m.height;
  metrics->tmAscent = m.ascent;
  metrics->tmDescent = m.descent;
  metrics->tmInternalLeading = m.internalLeading;
  metrics->tmAveCharWidth = m.averageWidth;
  metrics->tmMaxCharWidth = m.maxWidth;
  metrics->tmWeight = font->Spec().weight;
  metrics->tmItalic = font->Spec().italic;
  metrics->tmUnderlined = font->Spec().underline;
  metrics->tmStruckOut = font->Spec().strikeOut;
  metrics->tmFirstChar = 0x20;
  metrics->tmLastChar = 0xFFFD;
  metrics->tmDefaultChar = 0xFFFD;
  metrics->tmBreakChar = 0x20;
  return TRUE;
}

BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT length, const int* dx) {
  auto object = gdi::FindAs<DcObject>(dc);
  if (!object) return FALSE;
  std::lock_guard<std::mutex> guard(object->m_lock);
  auto font = SelectedFont(*object);
  if (!font) return FALSE;
  raster::Surface target = object->Pixels();
  Region clip = object->Clip();
  RECT device{};
  if (rect) {
    POINT a = object->ToDevice(rect->left, rect->top), b = object->ToDevice(rect->right, rect->bottom);
    device = RECT{a.x, a.y, b.x, b.y};
  }
  // Narrows a local copy of the clip, so the DC's clip is unchanged after the call.
  if (rect && (options & ETO_CLIPPED)) clip.Intersect(device);
  uint32_t colour = raster::FromColorRef(object->m_textColor);
  POINT p = object->ToDevice(x, y);
  // Null text counts as no characters, whatever length says.
  int count = text ? static_cast<int>(length) : 0;
  int width = font->Measure(text, count);
  for (const RECT& r : clip.Rects()) {
    raster::Pattern back;
    back.solid = raster::FromColorRef(object->m_bkColor);
    // ETO_OPAQUE fills the given rectangle whatever the background mode; without it, OPAQUE mode
    // fills just the cell of the text.
    if (rect && (options & ETO_OPAQUE)) raster::FillRect(target, device, back, r);
    else if (object->m_bkMode == OPAQUE && count > 0)
      raster::FillRect(target, RECT{p.x, p.y, p.x + width, p.y + font->Metrics().height}, back, r);
    // Tested after the fill, so a call without text can still be used to paint a rectangle.
    if (count == 0) continue;
    if (!dx) {
      font->Draw(target, p.x, p.y, text, count, colour, r);
      continue;
    }
    // Each character at the advance the caller gives.
    int at = p.x;
    // dx must hold count entries. From x 10 with advances 7 and 9, the characters land at 10 and
    // 17; the last advance is read but places nothing.
    for (int i = 0; i < count; ++i) {
      font->Draw(target, at, p.y, text + i, 1, colour, r);
      at += dx[i];
    }
  }
  return TRUE;
}
