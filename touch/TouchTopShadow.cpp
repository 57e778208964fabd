/*
 * Copies the top rows of the scroller's view into a strip of its own and darkens them there,
 * leaving the scroller's buffer untouched. Update has to run again after the view changes; ready_
 * is set only at its end, so a failed update shows no strip.
 */
#include "TouchTopShadow.h"

#include <algorithm>

#include "TouchScroller.h"

namespace {

const int kDarkWeight = 90;
const int kLightWeight = 45;

void Unselect(HDC& dc, HGDIOBJ& old) {
  if (!dc) return;
  SelectObject(dc, old);
  DeleteDC(dc);
  dc = nullptr;
  old = nullptr;
}

}  // namespace

TouchTopShadow::TouchTopShadow() = default;

TouchTopShadow::~TouchTopShadow() {
  Unselect(dc_, oldBitmap_);
  strip_.Free();
}

void TouchTopShadow::Update(const TouchScroller& scroller, int line) {
  ready_ = false;
  int w = scroller.width;
  int h = std::min(2 * line, scroller.height);
  if (!scroller.buffer || !scroller.buffer->hdc || w <= 0 || h <= 0 || line <= 0) return;
  if (strip_.width != w || strip_.height != h) {
    // The old bitmap must leave the DC before the strip is made anew, since a selected bitmap
    // cannot be deleted.
    Unselect(dc_, oldBitmap_);
    if (!strip_.Create(w, h)) return;
    dc_ = CreateCompatibleDC(scroller.buffer->hdc);
    if (!dc_) return;
    oldBitmap_ = SelectObject(dc_, strip_.bitmap);
  }
  if (!dc_) return;
  scroller.CopyView(dc_, 0, 0, 0, h);
  for (int row = 0; row < h; ++row) {
    // Black at weight w leaves a channel v as (x + (x >> 8)) >> 8 with x = v * (255 - w) + 128.
    const unsigned keep = 255 - (row < line ? kDarkWeight : kLightWeight);
    BYTE* p = strip_.Pixel(0, row);
    const int n = 3 * w;
    for (int i = 0; i < n; ++i) {
      unsigned x = p[i] * keep + 128;
      p[i] = static_cast<BYTE>((x + (x >> 8)) >> 8);
    }
  }
  ready_ = true;
}

void TouchTopShadow::Present(HDC dc, int x, int y) const {
  if (ready_) BitBlt(dc, x, y, strip_.width, strip_.height, dc_, 0, 0, SRCCOPY);
}
