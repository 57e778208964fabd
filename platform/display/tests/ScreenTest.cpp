/*
 * Checks how settings texts are parsed and what a rotation does to the frame buffer. The rotation
 * test uses the process-wide Screen, so it sets its own size first instead of relying on the
 * environment.
 */
#include "Screen.h"

#include <gtest/gtest.h>

namespace {

TEST(ScreenTest, SettingsTextsAreReadStrictly) {
  struct Case {
    const char* text;
    bool ok;
    int width, height;
  } sizes[] = {{"480x640", true, 480, 640}, {"240X320", true, 240, 320}, {"480x", false, 0, 0},
               {"x640", false, 0, 0},       {"-1x5", false, 0, 0},       {"480x640x2", false, 0, 0},
               {"99999x5", false, 0, 0},    {"", false, 0, 0},           {nullptr, false, 0, 0}};
  for (const Case& c : sizes) {
    int w = 0, h = 0;
    EXPECT_EQ(Screen::ParseSize(c.text, &w, &h), c.ok) << (c.text ? c.text : "null");
    // Refused texts expect 0 here, the value set before the call: a failed parse must not write
    // half a size.
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
  }
  int dpi = 0;
  EXPECT_TRUE(Screen::ParseDpi("131", &dpi));
  EXPECT_EQ(dpi, 131);
  EXPECT_FALSE(Screen::ParseDpi("96dpi", &dpi));
  EXPECT_FALSE(Screen::ParseDpi("0", &dpi));
  EXPECT_EQ(dpi, 131);
}

TEST(ScreenTest, RotationSwapsTheSidesAndKeepsThePixelsInPlace) {
  Screen& screen = Screen::Get();
  screen.Configure(240, 320, 96);
  uint32_t* before = screen.Pixels().bits;
  screen.Rotate();
  Surface s = screen.Pixels();
  EXPECT_EQ(s.width, 320);
  EXPECT_EQ(s.height, 240);
  EXPECT_EQ(s.stride, 320 * 4);
  EXPECT_EQ(s.bits, before);
  EXPECT_EQ(screen.Dpi(), 96);
  // Its index is 239 * 320 + 319 = 76799, while the buffer has room for at least 320 * 320 =
  // 102400 pixels.
  s.Row(239)[319] = 0xFFFFFFu;  // the last pixel of the turned screen lies inside the buffer
  screen.Rotate();
  EXPECT_EQ(screen.Width(), 240);
  EXPECT_EQ(PixelFromColor(RGB(1, 2, 3)), 0x010203u);
  EXPECT_EQ(ColorFromPixel(0x010203u), RGB(1, 2, 3));
}

}  // namespace
