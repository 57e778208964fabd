/*
 * Exercises a touch toolbar through the emulated 240x320 screen: hit testing and press state,
 * reuse of the background brush, and the look of a pressed button. The fixture loads the image,
 * fills the buttons and draws the bar once before each test, so PressAt and ReleaseAt are given
 * screen coordinates within the area last drawn. Later draws show how changed state or size
 * reaches the pixels and the brush.
 */
#include "TouchToolBar.h"

#include <gtest/gtest.h>

#include "ScreenDriver.h"

namespace {

HINSTANCE Program() { return reinterpret_cast<HINSTANCE>(GetModuleHandle(nullptr)); }

class TouchToolBarTest : public ::testing::Test {
protected:
  void SetUp() override {
    StartImaging();
    screen = GetDC(nullptr);
    bar.EnsureImage(Program(), 349);
    // 16-pixel icons in buttons 0, 1 and 3; button 2 has none.
    bar.SetButton(0, Program(), 252, 100);
    bar.SetButton(1, Program(), 251, 101);
    bar.SetButton(2, Program(), -1, 102);
    bar.SetButton(3, Program(), 326, 103);
    // Index 5 is past the five slots (240 / 48); the first test checks that button 4 keeps command
    // -1.
    bar.SetButton(5, Program(), 324, 105);
    bar.Draw(screen, 0, 280, 240, 40);
  }
  void TearDown() override { ReleaseDC(nullptr, screen); }

  // Declared before the bar, so it is constructed first and destroyed last.
  ScreenDriver driver{240, 320, 96};
  HDC screen = nullptr;
  TouchToolBar bar;
};

TEST_F(TouchToolBarTest, OnlyAnIconReactsToTheFinger) {
  // Centres at x = 24 + 48 i, y = 2 + 38 / 2 = 21 within the bar.
  const struct {
    int x, y, command;
    int pressed;  // index of the button marked pressed, -1 none
  } cases[] = {
      {24, 280 + 21, 100, 0},  {72, 280 + 14, 101, 1},  {120, 280 + 21, -1, -1}, {168, 280 + 21, 103, 3},
      {216, 280 + 21, -1, -1}, {48, 280 + 21, -1, -1},  {24, 280 + 12, -1, -1},  {16, 280 + 13, 100, 0},
  };
  // There is no release between cases, so each press must also clear the previous mark. A 16-pixel
  // icon centred at (24, 21) starts at (16, 13): that corner hits, while y = 12 misses.
  for (const auto& c : cases) {
    EXPECT_EQ(bar.PressAt(c.x, c.y), c.command) << c.x << "," << c.y;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(bar.buttons[i].pressed, i == c.pressed) << c.x << "," << c.y << " " << i;
  }
  bar.PressAt(24, 301);
  // The command comes from the button under the release point, not from button 0 where the press
  // began.
  EXPECT_EQ(bar.ReleaseAt(72, 301), 101);
  for (const auto& button : bar.buttons) EXPECT_FALSE(button.pressed);
  EXPECT_EQ(bar.buttons[4].commandId, -1);
}

TEST_F(TouchToolBarTest, BackgroundIsRenderedOncePerWidth) {
  HBRUSH first = bar.background;
  ASSERT_NE(first, nullptr);
  bar.Draw(screen, 0, 280, 240, 40);
  EXPECT_EQ(bar.background, first);
  // A new height keeps the brush; only the width counts.
  bar.Draw(screen, 0, 270, 240, 50);
  EXPECT_EQ(bar.background, first);
  bar.ResetBackground(0);
  EXPECT_EQ(bar.background, first);
  bar.ResetBackground(1);
  EXPECT_EQ(bar.background, nullptr);
  bar.Draw(screen, 0, 280, 240, 40);
  EXPECT_NE(bar.background, nullptr);
  HBRUSH second = bar.background;
  bar.Draw(screen, 0, 280, 200, 40);
  EXPECT_NE(bar.background, second);
  EXPECT_EQ(bar.backgroundWidth, 200);
}

TEST_F(TouchToolBarTest, PressedButtonShowsThePlateBehindItsIcon) {
  std::string message;
  bar.PressAt(24, 301);
  bar.Draw(screen, 0, 280, 240, 40);
  std::vector<uint32_t> pressed = ScreenDriver::Capture(RECT{0, 280, 48, 320});
  bar.ReleaseAt(24, 301);
  bar.Draw(screen, 0, 280, 240, 40);
  std::vector<uint32_t> plain = ScreenDriver::Capture(RECT{0, 280, 48, 320});
  // The plate lightens around the icon (x 4..44), not the icon itself.
  int probe = 21 * 48 + 6;
  EXPECT_GT(pressed[probe] & 0xFF, plain[probe] & 0xFF);
  ScreenDriver::SaveScreen(::testing::TempDir() + "toolbar.png");
}

}  // namespace
