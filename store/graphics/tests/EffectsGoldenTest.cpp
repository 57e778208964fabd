/*
 * Paints a set of effects over one another on a single canvas and compares the result with a
 * stored picture. Since later effects blend with what earlier ones left, the order of the calls is
 * part of the expected pixels. The scale must be set before the first length is computed, because
 * the canvas size depends on it too.
 */
#include <string>

#include "ColourEffects.h"
#include "GdiObjects.h"
#include "GraphicsTestSupport.h"
#include "PixelFiles.h"
#include "RgbaImage.h"
#include "ScreenScale.h"
#include "TransparentBlit.h"

namespace {

// A panel of the touch screens with every effect, at the resolution of the run (TARVEL_SCREEN_DPI).
TEST(EffectsAtDpi, PanelMatchesTheGoldenPixels) {
  InitDpiScale();
  int w = ScaleX(160, 0), h = ScaleY(72, 0);
  Canvas c(w, h, RGB(40, 44, 52));
  TRIVERTEX v[2];
  SetVertex(v[0], 0, 0, RGB(70, 80, 100));
  SetVertex(v[1], w, h, RGB(20, 22, 30));
  GRADIENT_RECT r{0, 1};
  GradientFill(c.dc, v, 2, &r, 1, GRADIENT_FILL_RECT_V);
  RECT panel{ScaleX(6, 0), ScaleY(6, 0), w - ScaleX(6, 0), ScaleY(46, 0)};
  GlowRect(c.dc, panel, RGB(40, 90, 200), RGB(225, 232, 245), TRUE);
  RECT spot{ScaleX(10, 0), ScaleY(10, 0), w / 2, ScaleY(40, 0)};
  SpotlightRect(c.dc, spot, ScaleX(30, 0), ScaleY(25, 0), RGB(255, 255, 255));
  ShadeRect(c.dc, 0, ScaleY(50, 0), w, ScaleY(6, 0), RGB(255, 160, 0), 128);
  RgbaImage strip;
  ASSERT_EQ(LoadImageResource(strip, reinterpret_cast<HINSTANCE>(GetModuleHandle(nullptr)), 302), S_OK);
  DrawImage(strip, c.dc, 0, ScaleY(58, 0), w, ScaleY(4, 0));
  // The background is the key colour passed to DrawTransparent below, so only the 10 x 10 red
  // square reaches the panel.
  Canvas icon(16, 16, RGB(255, 0, 255));
  HBRUSH red = CreateSolidBrush(RGB(220, 40, 40));
  RECT dot{3, 3, 13, 13};
  FillRect(icon.dc, &dot, red);
  DeleteObject(red);
  DrawTransparent(c.dc, w - ScaleX(24, 0), ScaleY(14, 0), ScaleX(16, 0), ScaleY(16, 0), icon.dc, 0, 0, 16, 16,
                  RGB(255, 0, 255));
  auto object = gdi::FindAs<DcObject>(c.dc);
  int dpi = Screen::Get().Dpi();
  // Sizes and pixels both change with the resolution, so there is one golden file for each.
  std::string golden = std::string(TARVEL_SOURCE_DIR) + "/store/graphics/tests/golden/effects-" +
                       std::to_string(dpi) + ".png";
  std::string mismatch = pixelfiles::CompareWithGolden(golden, w, h, pixelfiles::Capture(object->Pixels()));
  EXPECT_TRUE(mismatch.empty()) << mismatch;
}

}  // namespace
