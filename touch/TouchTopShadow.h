// The dark edge under the top of a touch list: a copy of the view's first rows with black blended in as ShadeRect
// blends it (two bands of one line each, weights 90 and 45), shown in their place. The list's own picture stays
// clean, so that it can be moved when the content scrolls.
#pragma once

#include <windows.h>

#include "DibBuffer.h"

struct TouchScroller;

class TouchTopShadow {
public:
  TouchTopShadow();
  ~TouchTopShadow();
  TouchTopShadow(const TouchTopShadow&) = delete;
  TouchTopShadow& operator=(const TouchTopShadow&) = delete;

  // Takes the first rows of the scroller's view and blends them; line is one band's height.
  void Update(const TouchScroller& scroller, int line);
  // Shown no more until the next Update.
  void Clear() { ready_ = false; }
  bool Ready() const { return ready_; }
  int Width() const { return strip_.width; }
  int Height() const { return strip_.height; }
  // The blended rows onto the DC at (x, y).
  void Present(HDC dc, int x, int y) const;

private:
  DibBuffer strip_;
  HDC dc_ = nullptr;
  HGDIOBJ oldBitmap_ = nullptr;
  bool ready_ = false;
};
