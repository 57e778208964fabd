/*
 * Checks the top shadow by building the same picture twice and comparing every pixel. The
 * reference is a copy of the scroller's view darkened directly with ShadeRect; the other is what
 * Blit shows with a shadow attached. The shadow is then cleared, and Blit must give the bare view
 * again.
 */
#include "TouchTopShadow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ColourEffects.h"
#include "MemoryDC.h"
#include "ScreenDriver.h"
#include "TouchScroller.h"

namespace {

// Reads row by row, so two results match only if each position has the same colour.
std::vector<COLORREF> Pixels(HDC dc, int x0, int y0, int w, int h) {
  std::vector<COLORREF> out;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) out.push_back(GetPixel(dc, x, y));
  return out;
}

// The scroller's view with the shadow laid over it equals the view with ShadeRect's two bands blended in, for every
// channel value, at any ring origin, and when the view is shorter than the two bands.
TEST(TouchTopShadow, PresentedViewEqualsShadeRectOverTheView) {
  ScreenDriver driver{240, 320, 96};
  const struct {
    int width, height, line, origin;
  } cases[] = {
      {257, 6, 2, 0}, {257, 6, 2, 5}, {257, 6, 2, 1}, {130, 3, 2, 2}, {9, 1, 1, 0}, {64, 5, 1, 3},
  };
  for (auto& c : cases) {
    std::string what = std::to_string(c.width) + "x" + std::to_string(c.height) + " line " + std::to_string(c.line) +
                       " origin " + std::to_string(c.origin);
    TouchScroller scroller;
    scroller.Init(0, nullptr, nullptr, 3, 4, c.width, c.height);
    HDC buffer = scroller.buffer->hdc;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x)
        SetPixel(buffer, x, y, RGB(x % 256, (x + 85 * y) % 256, (255 + 7 * y - x) % 256));
    scroller.origin = c.origin;
    HDC screen = GetDC(nullptr);
    MemoryDC expected;
    expected.Create(screen, c.width, c.height);
    scroller.CopyView(expected.hdc, 0, 0, 0, c.height);
    ShadeRect(expected.hdc, 0, 0, c.width, c.line, RGB(0, 0, 0), 90);
    ShadeRect(expected.hdc, 0, c.line, c.width, c.line, RGB(0, 0, 0), 45);

    TouchTopShadow shadow;
    // Update comes after the origin is set, so the shadow is built from the view that Blit will
    // present.
    shadow.Update(scroller, c.line);
    ASSERT_TRUE(shadow.Ready()) << what;
    scroller.shadow = &shadow;
    MemoryDC shown;
    // Init placed the view at (3, 4), so the target needs that margin and is read from there.
    shown.Create(screen, c.width + 3, c.height + 4);
    scroller.Blit(shown.hdc);
    EXPECT_EQ(Pixels(shown.hdc, 3, 4, c.width, c.height), Pixels(expected.hdc, 0, 0, c.width, c.height)) << what;
    // Cleared, the view is shown as it is.
    shadow.Clear();
    // The scroller still points to the shadow here, so Blit has to cope with one that is attached
    // but cleared.
    scroller.Blit(shown.hdc);
    MemoryDC plain;
    plain.Create(screen, c.width, c.height);
    scroller.CopyView(plain.hdc, 0, 0, 0, c.height);
    EXPECT_EQ(Pixels(shown.hdc, 3, 4, c.width, c.height), Pixels(plain.hdc, 0, 0, c.width, c.height)) << what;
    ReleaseDC(nullptr, screen);
    expected.Release();
    shown.Release();
    plain.Release();
    scroller.Release();
  }
}

}  // namespace
