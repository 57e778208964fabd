/*
 * Checks the scaling functions against written-out pixel values at the resolution of the run, and
 * that MemoryDC creates and releases its objects. The scale is fixed for the process once read,
 * which is why other resolutions need runs of their own.
 */
#include "ScreenScale.h"

#include <cstdlib>

#include "GdiObjects.h"
#include "GraphicsTestSupport.h"
#include "MemoryDC.h"

namespace {

// Run once per resolution (TARVEL_SCREEN_DPI 96, 131, 192: one ctest entry each).
TEST(ScreenScaleAtDpi, ScalesAndBypasses) {
  InitDpiScale();
  int dpi = Screen::Get().Dpi();
  struct Case {
    int v, keep, at96, at131, at192;
  } cases[] = {
      {0, 0, 0, 0, 0},       {-1, 0, -1, -1, -2},    {1, 0, 1, 1, 2},        {4, 0, 4, 5, 8},
      {64, 1, 64, 64, 128},  {64, 0, 64, 87, 128},   {-64, 0, -64, -87, -128}, {7, 1, 7, 7, 14},
  };
  for (const auto& c : cases) {
    // At 131 a length of 64 gives (8384 + 48) / 96 = 87, the fraction being cut off.
    int expected = dpi == 96 ? c.at96 : dpi == 131 ? c.at131 : dpi == 192 ? c.at192 : (c.v * dpi + 48) / 96;
    EXPECT_EQ(ScaleY(c.v, c.keep), expected) << c.v << " keep " << c.keep << " at " << dpi;
    EXPECT_EQ(ScaleX(c.v, c.keep), expected) << c.v << " keep " << c.keep << " at " << dpi;
  }
  // A later change of resolution is not followed.
  int before = ScaleY(10, 0);
  // The new resolution differs from the current one in either case, so a second reading would
  // show.
  Screen::Get().Configure(240, 320, dpi == 96 ? 192 : 96);
  InitDpiScale();
  EXPECT_EQ(ScaleY(10, 0), before);
}

TEST(MemoryDCTest, CreateAndRelease) {
  MemoryDC never;
  never.Release();  // nothing was created: nothing happens
  EXPECT_EQ(never.hdc, nullptr);
  HDC screen = GetDC(nullptr);
  MemoryDC m;
  m.Create(screen, 10, 6);
  ReleaseDC(nullptr, screen);
  ASSERT_NE(m.hdc, nullptr);
  BITMAP bm{};
  GetObject(m.bitmap, sizeof(bm), &bm);
  EXPECT_EQ(bm.bmBitsPixel, 32);
  EXPECT_EQ(bm.bmWidth, 10);
  EXPECT_EQ(m.oldFont, GetStockObject(SYSTEM_FONT));
  // Release clears the member, so the handle is kept here to ask GDI about it afterwards.
  HBITMAP bitmap = m.bitmap;
  m.Release();
  EXPECT_EQ(m.bitmap, nullptr);
  EXPECT_EQ(GetObject(bitmap, sizeof(bm), &bm), 0);  // deleted
}

}  // namespace
