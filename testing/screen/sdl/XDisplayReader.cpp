// X11 access for the SDL screen test, apart from the platform headers (X11 names Screen, Window, None, Bool).
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstdint>
#include <vector>

// Opens its own connection to the X server, so the pixels are what the server holds for the window
// and not a copy kept by SDL. They come row by row with the top byte cleared; on failure the
// vector keeps its old content.
bool ReadSdlWindow(const char* displayName, SDL_Window* window, int width, int height, std::vector<uint32_t>* pixels) {
  SDL_SysWMinfo info;
  // SDL compares this version with its own, so it must be filled in before the query.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info)) return false;
  Display* display = XOpenDisplay(displayName);
  if (!display) return false;
  XSync(display, False);
  XImage* image = XGetImage(display, info.info.x11.window, 0, 0, width, height, AllPlanes, ZPixmap);
  if (!image) {
    XCloseDisplay(display);
    return false;
  }
  pixels->clear();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pixels->push_back(static_cast<uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF));
  XDestroyImage(image);
  XCloseDisplay(display);
  return true;
}

bool ClickSdlWindow(const char* displayName, SDL_Window* window, int x, int y) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info)) return false;
  Display* display = XOpenDisplay(displayName);
  if (!display) return false;
  int rootX = 0, rootY = 0;
  ::Window child;
  // XTest moves the pointer in root coordinates, so the window's origin is looked up first and the
  // click position added to it.
  XTranslateCoordinates(display, info.info.x11.window, DefaultRootWindow(display), 0, 0, &rootX, &rootY, &child);
  XTestFakeMotionEvent(display, -1, rootX + x, rootY + y, 0);
  XTestFakeButtonEvent(display, 1, True, 0);
  XTestFakeButtonEvent(display, 1, False, 0);
  // Waits until the server has handled the events before the connection closes.
  XSync(display, False);
  XCloseDisplay(display);
  return true;
}

void SdlWindowSize(SDL_Window* window, int* width, int* height) { SDL_GetWindowSize(window, width, height); }
