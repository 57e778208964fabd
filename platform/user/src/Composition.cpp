// Where windows show on the screen, and what must repaint when that changes.
#include <algorithm>

#include "GdiObjects.h"
#include "Screen.h"
#include "UserState.h"

namespace user {

int BorderWidth(const Window* w) {
  // A caption draws nothing here; a plain border is a frame of one 96-dpi pixel.
  if ((w->style & WS_CAPTION) != WS_BORDER) return 0;
  // Whole pixels only: 144 dpi gives 1 and 192 gives 2. Below 96 dpi the division yields 0, which
  // the next line raises to 1 so that the border stays visible.
  int b = Screen::Get().Dpi() / 96;
  return b < 1 ? 1 : b;
}

// Scales 13 pixels at 96 dpi; adding 48, half the divisor, rounds to nearest, so 144 dpi gives 20.
static int ScrollBarSize() {
  int dpi = Screen::Get().Dpi();
  return (13 * dpi + 48) / 96;
}

// A child's rect is relative to its parent's client area, so this and ClientScreenRect call each
// other up the parent chain until a top-level window, whose rect is already in screen coordinates.
RECT ScreenRect(const Window* w) {
  RECT r = w->rect;
  if (w->parent) {
    RECT p = ClientScreenRect(w->parent);
    r.left += p.left;
    r.right += p.left;
    r.top += p.top;
    r.bottom += p.top;
  }
  return r;
}

RECT ClientScreenRect(const Window* w) {
  RECT r = ScreenRect(w);
  int b = BorderWidth(w);
  r.left += b;
  r.top += b;
  r.right -= b;
  r.bottom -= b;
  if (w->style & WS_VSCROLL) r.right -= ScrollBarSize();
  if (w->style & WS_HSCROLL) r.bottom -= ScrollBarSize();
  // A window smaller than its border and scroll bars gets an empty client area rather than an
  // inverted one, so widths and heights derived from it are never negative.
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

RECT ClientRectOf(const Window* w) {
  RECT r = ClientScreenRect(w);
  return RECT{0, 0, r.right - r.left, r.bottom - r.top};
}

// One hidden, minimized or dead ancestor is enough to hide the window.
bool IsShown(const Window* w) {
  for (; w; w = w->parent)
    if (!(w->style & WS_VISIBLE) || (w->style & WS_MINIMIZE) || !w->alive) return false;
  return true;
}

Region VisibleRegion(const Window* w, bool clientOnly, bool excludeChildren) {
  Region region;
  if (!IsShown(w)) return region;
  region.Add(clientOnly ? ClientScreenRect(w) : ScreenRect(w));
  Screen& screen = Screen::Get();
  region.Intersect(RECT{0, 0, screen.Width(), screen.Height()});
  if (excludeChildren)
    for (const Window* c : w->children)
      if (IsShown(c)) region.Subtract(ScreenRect(c));
  // Clipped by each ancestor's client area and hidden by the siblings in front, up to the top level.
  const Window* level = w;
  while (true) {
    const std::vector<Window*>& siblings = level->parent ? level->parent->children : S().topLevel;
    for (const Window* s : siblings) {
      // Siblings are listed front to back, so only those before this window can cover it.
      if (s == level) break;
      if (IsShown(s)) region.Subtract(ScreenRect(s));
    }
    if (!level->parent) break;
    region.Intersect(ClientScreenRect(level->parent));
    level = level->parent;
  }
  return region;
}

// Marks what to repaint without painting. The update region is kept in client coordinates, hence
// the offset, and any part outside the client area sets the frame flag. Stopping at an empty
// region also skips the children, which is sound because they are clipped to this window.
static void ExposeWindow(Window* w, const Region& area) {
  if (!IsShown(w)) return;
  Region whole = VisibleRegion(w, false, false);
  whole.Intersect(area);
  if (whole.IsEmpty()) return;
  Region client = whole;
  RECT c = ClientScreenRect(w);
  client.Intersect(c);
  if (!client.IsEmpty()) {
    client.Offset(-c.left, -c.top);
    w->update.Add(client);
    w->erase = true;
  }
  Region frame = whole;
  frame.Subtract(c);
  if (!frame.IsEmpty()) w->frame = true;
  for (Window* child : w->children) ExposeWindow(child, area);
}

void ExposeLocked(const Region& area, std::vector<RECT>* desktop) {
  State& s = S();
  for (Window* w : s.topLevel) ExposeWindow(w, area);
  if (desktop) {
    Region bare = area;
    Screen& screen = Screen::Get();
    bare.Intersect(RECT{0, 0, screen.Width(), screen.Height()});
    for (Window* w : s.topLevel)
      if (IsShown(w)) bare.Subtract(ScreenRect(w));
    // Appends the uncovered desktop parts for the caller to hand to PaintDesktop, so nothing is
    // drawn here.
    desktop->insert(desktop->end(), bare.Rects().begin(), bare.Rects().end());
  }
}

void PaintDesktop(const std::vector<RECT>& desktop) {
  if (desktop.empty()) return;
  uint32_t pixel = PixelFromColor(GetSysColor(COLOR_BACKGROUND));
  Surface target = Screen::Get().Pixels();
  Region changed;
  for (RECT r : desktop) {
    // Rows are written directly in pixel memory, so each rectangle must first be cut to the
    // surface.
    r.left = std::max<LONG>(r.left, 0);
    r.top = std::max<LONG>(r.top, 0);
    r.right = std::min<LONG>(r.right, target.width);
    r.bottom = std::min<LONG>(r.bottom, target.height);
    for (LONG y = r.top; y < r.bottom; ++y) std::fill(target.Row(y) + r.left, target.Row(y) + r.right, pixel);
    changed.Add(r);
  }
  if (!changed.IsEmpty()) Screen::Get().Present(changed.Bounds());
}

// A hidden window keeps its pending region but does not count until it is shown.
bool NeedsPaint(const Window* w) { return (!w->update.IsEmpty() || w->frame) && IsShown(w); }

}  // namespace user
