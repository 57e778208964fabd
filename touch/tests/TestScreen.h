// The screen of a test run: TOUCH_TEST_SCREEN=WxHxDPI, else 480 x 640 at 192 dots per inch.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

struct TestScreenSize {
  int width = 480, height = 640, dpi = 192;
  // A screenshot's file name for this screen.
  std::string Name(const std::string& what) const {
    return what + "-" + std::to_string(width) + "x" + std::to_string(height) + ".png";
  }
};

inline TestScreenSize TestScreen() {
  TestScreenSize size;
  if (const char* text = std::getenv("TOUCH_TEST_SCREEN"))
    std::sscanf(text, "%dx%dx%d", &size.width, &size.height, &size.dpi);
  return size;
}
