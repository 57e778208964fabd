/*
 * Keeps one number, offset, that says where the client's content sits in the view: content row c
 * appears at view row c + offset, so 0 is the top and height - contentHeight the end. Mouse
 * messages and timers change it, and Redraw has the client draw into the off-screen buffer and the
 * owner paint it. A press becomes either a tap or a drag; a drag may end in a glide, which hands
 * over to the bounce once it passes an end.
 */
#include "TouchScroller.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "ScreenScale.h"
#include "TouchTopShadow.h"

namespace {

const UINT kInertiaPeriod = 70;
const UINT kPressDelay = 100;
const UINT kBouncePeriod = 50;
const UINT kTapPause = 50;

// The cast to short keeps the sign: a captured mouse left of or above the window gives 0xFFFF for
// -1, not 65535.
int LowWord(LPARAM l) { return static_cast<short>(l & 0xFFFF); }
int HighWord(LPARAM l) { return static_cast<short>((l >> 16) & 0xFFFF); }

}  // namespace

// The band is chosen by the truncated magnitude, so both directions brake alike: 300 goes to 210,
// 147, 117.6, then 94.08.
double DecayVelocity(double velocity) {
  int s = std::abs(static_cast<int>(velocity));
  if (s > 200) return velocity * 0.7;
  if (s > 100) return velocity * 0.8;
  if (s > 40) return velocity * 0.9;
  return velocity * 0.94;
}

TouchScroller::~TouchScroller() {
  if (buffer) {
    buffer->Release();
    delete buffer;
  }
}

void TouchScroller::Init(int value, HWND window, ITouchScrollbarClient* bound, int x, int y, int w, int h) {
  owner = window;
  client = bound;
  userValue = value;
  left = x;
  top = y;
  offset = 0;
  offsetX = 0;
  pressShown = false;
  swallowTap = false;
  scrolling = false;
  // Last, because SetSize draws through the client at once and needs the owner, client and zero
  // offset set above.
  SetSize(w, h);
}

void TouchScroller::SetSize(int w, int h) {
  width = w;
  height = h;
  if (buffer) {
    buffer->Release();
    delete buffer;
    buffer = nullptr;
  }
  // A new buffer is not rotated, and the new generation tells a client that a picture it kept is
  // gone.
  origin = 0;
  ++generation;
  HDC dc = GetDC(owner);
  buffer = new MemoryDC;
  buffer->Create(dc, width, height);
  ReleaseDC(owner, dc);
  if (client) contentHeight = client->Draw(owner, userValue, buffer->hdc, offsetX, offset, width, height);
}

int TouchScroller::Resize(int w, int h) {
  if (w == width && h == height) return 0;
  offset = 0;
  SetSize(w, h);
  return 1;
}

void TouchScroller::Redraw(BOOL update) {
  if (client && buffer) contentHeight = client->Draw(owner, userValue, buffer->hdc, offsetX, offset, width, height);
  if (update) {
    RECT view{left, top, left + width, top + height};
    InvalidateRect(owner, &view, FALSE);
    UpdateWindow(owner);
  }
}

void TouchScroller::Blit(HDC dc) {
  if (!buffer || !buffer->hdc) return;
  int from = 0;
  if (shadow && shadow->Ready() && shadow->Width() == width && shadow->Height() <= height) {
    shadow->Present(dc, left, top);
    from = shadow->Height();
  }
  CopyView(dc, left, top + from, from, height);
}

void TouchScroller::CopyView(HDC dc, int x, int y, int from, int to) const {
  if (!buffer || !buffer->hdc || height <= 0 || from >= to) return;
  // The second modulo keeps the row in range for a negative sum. With height 100 and origin 30,
  // the whole view is 70 rows from buffer row 30, then 30 rows from buffer row 0.
  int row = ((from + origin) % height + height) % height;
  int first = std::min(to - from, height - row);
  BitBlt(dc, x, y, width, first, buffer->hdc, 0, row, SRCCOPY);
  if (first < to - from) BitBlt(dc, x, y + first, width, to - from - first, buffer->hdc, 0, 0, SRCCOPY);
}

int TouchScroller::SetOffset(int value, BOOL redraw) {
  if (value == offset) return 0;
  offset = value;
  if (redraw) Redraw(TRUE);
  return 1;
}

void TouchScroller::PressAt(int x, int y) {
  if (!client) return;
  client->OnPress(owner, userValue, x, y - offset);
  Redraw(TRUE);
  Sleep(kTapPause);
}

void TouchScroller::Release() {
  if (owner) {
    KillTimer(owner, IDT_TOUCH_PRESS);
    KillTimer(owner, IDT_TOUCH_INERTIA);
    KillTimer(owner, IDT_TOUCH_BOUNCE);
  }
  if (buffer) {
    buffer->Release();
    delete buffer;
    buffer = nullptr;
  }
}

int TouchScroller::OnMouseDown(HWND, WPARAM, LPARAM lParam) {
  int x = LowWord(lParam);
  int y = HighWord(lParam);
  if (x < left || x > left + width || y < top || y > top + height) {
    tracking = false;
    return 0;
  }
  tracking = true;
  KillTimer(owner, IDT_TOUCH_INERTIA);
  pressX = x;
  lastY = middleY = oldestY = y - top;
  newestTick = middleTick = oldestTick = GetTickCount();
  // A touch during a glide or bounce only stops it: the offset snaps into range, and swallowTap
  // keeps the release from counting as a tap.
  if (scrolling) {
    StartBounce(FALSE);
    velocity = 0;
    scrolling = false;
    swallowTap = true;
    return 1;
  }
  KillTimer(owner, IDT_TOUCH_PRESS);
  SetTimer(owner, IDT_TOUCH_PRESS, kPressDelay, nullptr);
  return 1;
}

int TouchScroller::OnMouseMove(HWND, WPARAM, LPARAM lParam) {
  if (!tracking) return 0;
  int y = HighWord(lParam) - top;
  if (!scrolling) {
    // lastY still holds the press position here, so small moves add up. With a threshold of 12 and
    // a press at 100, a move to 110 does nothing and one to 113 shifts the content by 13.
    if (std::abs(y - lastY) < ScaleY(12, 0)) return 1;
    scrolling = true;
    KillTimer(owner, IDT_TOUCH_PRESS);
    if (client) client->OnPressCancel(owner, userValue);
    pressShown = false;
  }
  int previous = lastY;
  // The samples move down one place, so a release measures the flick from up to two moves back,
  // not from the whole drag.
  oldestTick = middleTick;
  oldestY = middleY;
  middleTick = newestTick;
  middleY = lastY;
  newestTick = GetTickCount();
  lastY = y;
  offset += y - previous;
  Redraw(TRUE);
  return 1;
}

int TouchScroller::OnMouseUp(HWND window, WPARAM, LPARAM lParam) {
  if (releaseCapture) ReleaseCapture();
  if (!tracking) return 0;
  tracking = false;
  int y = HighWord(lParam) - top;
  if (scrolling) {
    int d = y - oldestY;
    if (std::abs(d) > 6) {
      // Tick differences wrap as 32-bit numbers; samples of one tick count as 1 ms apart.
      DWORD dt = newestTick - oldestTick;
      if (dt == 0) dt = 1;
      // Pixels per inertia step: 30 pixels in 90 ms give 45 / 90 * 30 = 15.
      velocity = std::trunc(45.0 / static_cast<double>(dt) * d);
      KillTimer(owner, IDT_TOUCH_INERTIA);
      SetTimer(owner, IDT_TOUCH_INERTIA, kInertiaPeriod, nullptr);
    } else if (!StartBounce(TRUE)) {
      scrolling = false;
    }
    swallowTap = false;
    return 1;
  }
  if (swallowTap) {
    swallowTap = false;
    return 1;
  }
  KillTimer(owner, IDT_TOUCH_PRESS);
  int x = pressX;
  int contentY = lastY - offset;
  // A tap shorter than the press delay has shown no highlight yet, so it is drawn now and held for
  // a moment before the tap acts.
  if (!pressShown && client) {
    client->OnPress(window, userValue, x, contentY);
    Redraw(TRUE);
    Sleep(kTapPause);
  }
  pressShown = false;
  swallowTap = false;
  // The tap may destroy the control that embeds this scroller: nothing of it is touched afterwards.
  if (client) client->OnTap(window, userValue, x, contentY);
  return 1;
}

int TouchScroller::OnTimer(HWND, UINT_PTR id) {
  switch (id) {
    case IDT_TOUCH_INERTIA:
      InertiaStep();
      return 1;
    case IDT_TOUCH_PRESS:
      OnPressTimer();
      return 1;
    case IDT_TOUCH_BOUNCE:
      // The step runs before the count drops, so a bounce takes steps 3, 2, 1 and 0, and the timer
      // stops after step 0.
      BounceStep();
      if (bounceCountdown > 0) {
        --bounceCountdown;
      } else {
        KillTimer(owner, IDT_TOUCH_BOUNCE);
      }
      return 1;
    default:
      return 0;
  }
}

void TouchScroller::OnPressTimer() {
  KillTimer(owner, IDT_TOUCH_PRESS);
  int changed = client ? client->OnPress(owner, userValue, pressX, lastY - offset) : 0;
  pressShown = true;
  if (changed) Redraw(TRUE);
}

void TouchScroller::InertiaStep() {
  velocity = DecayVelocity(velocity);
  offset += static_cast<int>(std::ceil(velocity));
  Redraw(TRUE);
  // Checked after Redraw, which refreshes the contentHeight the range test uses. Past an end the
  // glide stops and the bounce clears scrolling later, unless the glide was already slow.
  int overScrolled = StartBounce(TRUE);
  bool slow = std::abs(static_cast<int>(velocity)) < 2;
  if (overScrolled || slow) {
    KillTimer(owner, IDT_TOUCH_INERTIA);
    if (slow) scrolling = false;
    velocity = 0;
  }
}

// Content shorter than the view passes this test at every offset; the bounce then brings it to 0.
bool TouchScroller::IsOverScrolled() const { return offset > 0 || offset + contentHeight < height; }

int TouchScroller::StartBounce(BOOL animate) {
  if (!IsOverScrolled()) return 0;
  if (animate) {
    bounceCountdown = 3;
    KillTimer(owner, IDT_TOUCH_BOUNCE);
    SetTimer(owner, IDT_TOUCH_BOUNCE, kBouncePeriod, nullptr);
    return 1;
  }
  KillTimer(owner, IDT_TOUCH_BOUNCE);
  scrolling = false;
  int V = height;
  int H = contentHeight;
  // With a view of 300 and content of 1000, an offset of -750 snaps to -700 and one of 40 to 0.
  offset = (H > V && offset + H < V) ? V - H : 0;
  Redraw(TRUE);
  return 1;
}

void TouchScroller::BounceStep() {
  int step = bounceCountdown;
  if (step == 0) scrolling = false;
  int V = height;
  int H = contentHeight;
  if (H > V && offset + H < V) {
    // Shares of the remaining gap to cover: with the end at -700, an offset of -800 goes to -750,
    // -740, -740, and step 0 lands on -700 exactly.
    static const double kEnd[] = {0, 0.02, 0.2, 0.5};
    if (step > 0 && step <= 3) {
      int r = (V - H) - offset;
      offset += static_cast<int>(kEnd[step] * r);
    } else {
      offset = V - H;
    }
    Redraw(TRUE);
  } else if (offset > 0 || offset + H < V) {
    // Here the factors are the share of the offset that is kept: 40 goes to 20, 8, 1, then 0.
    static const double kTop[] = {0, 0.2, 0.4, 0.5};
    if (step > 0 && step <= 3) {
      offset = static_cast<int>(offset * kTop[step]);
    } else {
      offset = 0;
    }
    Redraw(TRUE);
  }
}
