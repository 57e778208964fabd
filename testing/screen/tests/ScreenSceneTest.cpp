/*
 * Builds one scene of overlapping, nested and clipped windows, draws over it through the screen
 * DC, and compares the composed screen with a golden picture. SceneAt lays out the windows, lets
 * two scripted steps change them, and compares after the loop has ended but before the windows are
 * destroyed. It runs at two sizes with the same layout.
 */
#include <gtest/gtest.h>

#include "Clock.h"
#include "ScreenDriver.h"
#include "WindowSystem.h"

namespace {

const char16_t* SceneClass(const char16_t* name, COLORREF color) {
  WNDCLASS wc{};
  // The class outlives the first scene, so the second finds it registered and makes no new brush.
  if (!GetClassInfo(nullptr, name, &wc)) {
    wc.lpfnWndProc = DefWindowProc;
    wc.hbrBackground = CreateSolidBrush(color);
    wc.lpszClassName = name;
    RegisterClass(&wc);
  }
  return name;
}

HWND Make(const char16_t* cls, DWORD style, int x, int y, int w, int h, HWND parent) {
  return CreateWindowEx(0, cls, u"", style, x, y, w, h, parent, nullptr, nullptr, nullptr);
}

// Overlapping, nested and bordered windows, then the screen DC drawing over them, then one window repainting.
void SceneAt(int width, int height, int dpi) {
  // Comes before the windows, since it sets the screen size and resolution they are made for.
  ScreenDriver driver(width, height, dpi);
  // Whole-number scale, 1 at 96 dpi and 2 at 192; a resolution between the two would be cut down
  // to 1.
  int u = dpi / 96;
  const char16_t* white = SceneClass(u"SceneWhite", RGB(255, 255, 255));
  const char16_t* blue = SceneClass(u"SceneBlue", RGB(40, 80, 200));
  const char16_t* green = SceneClass(u"SceneGreen", RGB(40, 160, 60));
  const char16_t* yellow = SceneClass(u"SceneYellow", RGB(230, 200, 40));
  HWND back = Make(white, WS_VISIBLE, 0, 0, width, height, nullptr);
  HWND a = Make(blue, WS_POPUP | WS_BORDER | WS_VISIBLE, 20 * u, 30 * u, 130 * u, 120 * u, back);
  HWND inner = Make(green, WS_CHILD | WS_VISIBLE, 10 * u, 10 * u, 60 * u, 60 * u, a);
  Make(yellow, WS_CHILD | WS_VISIBLE, 40 * u, 40 * u, 40 * u, 40 * u, inner);  // cut by its parent's edge
  Make(yellow, WS_CHILD | WS_VISIBLE | WS_BORDER, 80 * u, -10 * u, 40 * u, 200 * u, a);  // above and below a
  HWND b = Make(green, WS_POPUP | WS_BORDER | WS_VISIBLE, 90 * u, 120 * u, 130 * u, 100 * u, back);
  Make(blue, WS_CHILD | WS_VISIBLE | WS_VSCROLL, 10 * u, 10 * u, 60 * u, 50 * u, b);
  // Covers the whole screen until the first step minimises it; if it were still composed, the
  // picture would be all yellow.
  HWND hidden = Make(yellow, WS_POPUP | WS_VISIBLE, 0, 0, width, height, back);
  driver.Add(ScreenDriver::Call([&] { ShowWindow(hidden, SW_MINIMIZE); }));  // not composed while minimised
  driver.Add(ScreenDriver::Call([&] {
    HDC screen = GetDC(nullptr);
    HBRUSH red = CreateSolidBrush(RGB(220, 30, 30));
    RECT band{0, 200 * u, width, 210 * u};
    FillRect(screen, &band, red);
    RECT corner{0, 0, 10 * u, 10 * u};
    FillRect(screen, &corner, red);
    EXPECT_EQ(GetPixel(screen, 5 * u, 205 * u), RGB(220, 30, 30));
    // At scale 1 the blue window starts at (20, 30) and its green child about 10 further in, so
    // (25, 40) still shows blue.
    EXPECT_EQ(GetPixel(screen, 25 * u, 40 * u), RGB(40, 80, 200));  // the blue window's client, read through it
    ReleaseDC(nullptr, screen);
    DeleteObject(red);
    InvalidateRect(b, nullptr, TRUE);
    UpdateWindow(b);  // b paints over the band where it lies; elsewhere the band stays until others repaint
  }));
  driver.RunMessageLoop();
  std::string message;
  // The golden is chosen by screen size, as in scene-240x320.png.
  std::string golden = std::string(TARVEL_GOLDEN_DIR) + "/scene-" + std::to_string(width) + "x" +
                       std::to_string(height) + ".png";
  EXPECT_TRUE(ScreenDriver::MatchesGolden(golden, &message)) << message;
  // Clears the screen for the next scene, which runs in the same process.
  for (HWND h : user::TopLevelWindows()) DestroyWindow(h);
  PlatformClock::UseReal();
}

TEST(ScreenScene, At240x320And96Dpi) { SceneAt(240, 320, 96); }
TEST(ScreenScene, At480x640And192Dpi) { SceneAt(480, 640, 192); }

}  // namespace
