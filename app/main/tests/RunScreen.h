// The screen and layout of a screen-test run: WxHxDPI from a variable of the test program's own (else 480 x 640
// at 192 dots per inch), the touch layout unless TARVEL_PLATFORM_TYPE names another type than "pocketpc".
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "TouchEdition.h"

struct RunScreen {
  int width = 480, height = 640, dpi = 192;
  bool touch = true;
  std::string Name() const {
    return std::to_string(width) + "x" + std::to_string(height) + (touch ? "-touch" : "-softkeys");
  }
};

// Reads the run's screen from the variable and sets the layout (g_bTouchEdition) to match.
inline RunScreen ReadRunScreen(const char* variable) {
  RunScreen screen;
  if (const char* text = std::getenv(variable)) std::sscanf(text, "%dx%dx%d", &screen.width, &screen.height, &screen.dpi);
  const char* type = std::getenv("TARVEL_PLATFORM_TYPE");
  screen.touch = !type || std::string(type) == "pocketpc";
  g_bTouchEdition = screen.touch ? 1 : 0;
  return screen;
}
