// X11 access for the program test under Xvfb, apart from the platform headers (X11 names Window, Screen, None).
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <vector>

// Copies the pixels of the first viewable child of the root window that has exactly the given
// size, row by row from the top. On false, when the display does not open or no child can be read,
// pixels keeps its old content, so a caller can simply try again.
bool ReadShownWindow(const char* displayName, int width, int height, std::vector<uint32_t>* pixels) {
  Display* display = XOpenDisplay(displayName);
  if (!display) return false;
  ::Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
  unsigned count = 0;
  bool found = false;
  XSync(display, False);
  if (XQueryTree(display, root, &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count && !found; ++i) {
      XWindowAttributes attributes;
      if (!XGetWindowAttributes(display, children[i], &attributes)) continue;
      // Size and visibility are all that identify the window, so other windows of that size must
      // not be open.
      if (attributes.map_state != IsViewable || attributes.width != width || attributes.height != height) continue;
      XImage* image = XGetImage(display, children[i], 0, 0, width, height, AllPlanes, ZPixmap);
      if (!image) continue;
      pixels->clear();
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixels->push_back(static_cast<uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF));
      XDestroyImage(image);
      found = true;
    }
    if (children) XFree(children);
  }
  XCloseDisplay(display);
  return found;
}
