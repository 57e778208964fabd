/*
 * Subclasses the article viewer's window and turns pen input, arrow keys and two timers into
 * movement of its frame or navigation requests. GestureWindowProc gives these messages to handlers
 * that either consume them or let them go on to the window's former procedure. Pen moves become
 * direction letters in a ring; on release the letters may make a flick, and the recent positions
 * may give the speed of a glide, which hands over to a bounce when the frame leaves its range. All
 * steps share the single GestureState, which DetachGestures clears for the next window.
 */
#include "ReaderGestures.h"

#include <cstdlib>
#include <cstring>

#include "CCriticalSection.h"
#include "CSingleLock.h"
#include "CWnd.h"
#include "ScreenScale.h"
#include "TouchEdition.h"
#include "TouchScroller.h"
#include "WinApp.h"
#include "commctrl.h"

namespace {

const UINT kInertiaPeriod = 70;
const UINT kBouncePeriod = 50;
const int kRing = 64;

// Guards the exchange of the window procedure.
CCriticalSection g_gestureLock;

// The cast to short keeps the sign: with the pen captured, coordinates left of or above the window
// are negative, and 0xFFFF has to read as -1.
int LowWord(LPARAM l) { return static_cast<short>(l & 0xFFFF); }
int HighWord(LPARAM l) { return static_cast<short>((l >> 16) & 0xFFFF); }

int Sx(int v) { return ScaleX(v, 0); }
int Sy(int v) { return ScaleY(v, 0); }
int ScreenWidth() { return GetSystemMetrics(SM_CXSCREEN); }
int ScreenHeight() { return GetSystemMetrics(SM_CYSCREEN); }

bool FullScreenReading() {
  CWinApp* app = AfxGetApp();
  int fallback = g_bTouchEdition;
  // The edition flag serves as the default for the profile setting and as the answer when there is
  // no application object.
  return (app ? static_cast<int>(app->GetProfileInt(u"Settings", u"FullScreenReading", fallback)) : fallback) != 0;
}

// The lowest position the frame's bottom may take.
int VisibleBottom(bool full) { return ScreenHeight() + Sy(2) - (full ? 0 : Sy(66)); }

int PageStep(bool full) {
  int bar = GetSystemMetrics(SM_CYHSCROLL);
  if (g_bTouchEdition) return ScreenHeight() + Sy(2) - bar - (full ? 0 : Sy(66));
  return ScreenHeight() - bar - Sy(full ? 26 : 52);
}

HINSTANCE ResourceInstance() {
  CWinApp* app = AfxGetApp();
  if (app && app->m_hInstance) return app->m_hInstance;
  return reinterpret_cast<HINSTANCE>(GetModuleHandle(nullptr));
}

struct Tree {
  HWND frame = nullptr;
  HWND container = nullptr;
  HWND reader = nullptr;
};

Tree TreeOf(HWND viewer) {
  Tree t;
  // Each parent is looked up only when the level below exists, so a broken chain leaves the higher
  // handles null for the callers to test.
  t.frame = viewer ? GetParent(viewer) : nullptr;
  t.container = t.frame ? GetParent(t.frame) : nullptr;
  t.reader = t.container ? GetParent(t.container) : nullptr;
  return t;
}

bool IsClassLibraryWindow(HWND window) { return CWnd::FromHandlePermanent(window) != nullptr; }

// The frame's rectangle in the container's client coordinates (the screen's when the container is no window of
// the class library); false without a frame and container.
bool FrameRect(const Tree& t, RECT* r) {
  if (!t.frame || !t.container || !GetWindowRect(t.frame, r)) return false;
  // A RECT is laid out as two points, which is why the count is 2.
  if (IsClassLibraryWindow(t.container)) MapWindowPoints(nullptr, t.container, reinterpret_cast<POINT*>(r), 2);
  return true;
}

// Nothing stale stays behind the frame: the container's whole client area in the window colour.
void PaintContainer(HWND container) {
  RECT client;
  GetClientRect(container, &client);
  int w = ScreenWidth(), h = client.bottom - client.top + 1;
  HDC dc = GetDC(container);
  // The fill is prepared off screen and copied in one step, so the container does not show it half
  // done.
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, w, h);
  HGDIOBJ old = SelectObject(memory, bitmap);
  RECT all{0, 0, w, h};
  FillRect(memory, &all, GetSysColorBrush(COLOR_WINDOW));
  BitBlt(dc, 0, 0, w, h, memory, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(container, dc);
}

void PlaceFrame(HWND frame, int top, int bottom) {
  // The frame starts left of the screen and is wider by twice that margin, which puts its side
  // edges out of view.
  MoveWindow(frame, -Sy(1), top, ScreenWidth() + Sx(2), bottom - top, TRUE);
}

// The viewer's client y of the screen's bottom edge, less the frame's top.
int OverlayShift(HWND viewer, int frameTop) {
  RECT client;
  GetClientRect(viewer, &client);
  // A client rectangle starts at 0, so the result is -frameTop. With the frame scrolled to -300 it
  // is 300, which turns a screen y into the y of the scrolled viewer.
  return client.top - frameTop;
}

bool OnOverlay(HWND viewer, int x, int y, int frameTop) {
  const RgbaImage& image = GestureState().overlayImage;
  // The tap zone is one and a half times the image in each direction: a 40 pixel wide image on a
  // 480 pixel screen reacts from x = 421.
  return x > ScreenWidth() - 3 * image.width / 2 &&
         y > ScreenHeight() - 3 * image.height / 2 + OverlayShift(viewer, frameTop);
}

void DrawOverlay(HWND viewer) {
  ReaderGestureState& s = GestureState();
  // The image is loaded at the first drawing and then stays in the state.
  if (!IsImageLoaded(s.overlayImage)) {
    HDC screen = GetDC(nullptr);
    bool large = GetDeviceCaps(screen, LOGPIXELSY) == 192;
    ReleaseDC(nullptr, screen);
    LoadImageResource(s.overlayImage, ResourceInstance(), large ? 344 : 343);
  }
  if (!IsImageLoaded(s.overlayImage)) return;
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_ALL;
  GetScrollInfo(viewer, SB_HORZ, &info);
  // With the page scrolled sideways the overlay is not drawn.
  if (info.nPos != 0) return;
  RECT frame;
  if (!FrameRect(TreeOf(viewer), &frame)) return;
  HDC dc = GetDC(viewer);
  DrawImage(s.overlayImage, dc, ScreenWidth() - s.overlayImage.width,
            ScreenHeight() - s.overlayImage.height + OverlayShift(viewer, frame.top), -1, -1);
  ReleaseDC(viewer, dc);
}

void ClearStroke(ReaderGestureState& s) {
  std::memset(s.strokeRing, 0, sizeof s.strokeRing);
  std::memset(s.strokeLetters, 0, sizeof s.strokeLetters);
}

// Sends a navigation to the reading screen; false when the viewer did not survive it.
bool Navigate(HWND viewer, HWND reader, WPARAM key) {
  // SendMessage returns only after the reading screen has acted, and that may have destroyed the
  // viewer. Callers must not touch the window after a false result.
  SendMessage(reader, WM_READER_NAVIGATE, key, 0);
  return IsWindow(viewer) != FALSE;
}

void OnKey(HWND viewer, WPARAM key, bool* alive) {
  ReaderGestureState& s = GestureState();
  Tree t = TreeOf(viewer);
  if (key == VK_LEFT || key == VK_RIGHT) {
    s.scrolling = false;
    if (t.reader) *alive = Navigate(viewer, t.reader, key);
    return;
  }
  if (key != VK_UP && key != VK_DOWN) return;
  RECT frame;
  if (!FrameRect(t, &frame)) return;
  bool full = FullScreenReading();
  int B = VisibleBottom(full);
  int height = frame.bottom - frame.top;
  // Paging up moves the frame down, and paging down moves it up.
  int top = key == VK_UP ? frame.top + PageStep(full) : frame.top - PageStep(full);
  if (top >= 0) top = 0;
  int bottom = top + height;
  // The bottom limit is applied last and wins over the top one. With B = 600, a height of 1000 and
  // a top of -300, a step of 500 down gives top -800 and bottom 200; the correction makes them
  // -400 and 600.
  if (bottom <= B) {
    top += B - bottom;
    bottom = B;
  }
  PlaceFrame(t.frame, top, bottom);
}

// Pen messages and the glide and bounce timers; false: consumed with the result in *result.
bool OnPointerOrTimer(HWND viewer, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  ReaderGestureState& s = GestureState();
  Tree t = TreeOf(viewer);
  bool full = FullScreenReading();
  RECT frame{};
  FrameRect(t, &frame);
  int x = LowWord(lParam), y = HighWord(lParam);
  // Adding the frame's top gives a position that does not change when the frame moves under a
  // resting pen: 100 with the frame at -50 and 110 with it at -60 are both 50.
  int Y = y + frame.top;
  bool pointer = message != WM_TIMER;

  if (full && (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP)) {
    bool on = OnOverlay(viewer, x, y, frame.top);
    if (message == WM_LBUTTONDOWN) {
      // The press is remembered so that a release on the overlay counts only when the stroke began
      // there too.
      s.overlayPressed = on;
    } else if (on && s.overlayPressed && t.reader && !Navigate(viewer, t.reader, VK_HOME)) {
      *result = 0;
      return false;
    }
  }

  WCHAR letter = 0;
  bool lettered = false;
  if (pointer) {
    POINT p{x, y};
    if (s.newStroke) {
      s.newStroke = false;
      // Capture keeps the moves and the release coming when the pen leaves the viewer.
      SetCapture(viewer);
      s.segmentStart = p;
    }
    if (ClassifyStroke(p, &letter)) {
      lettered = true;
      s.strokeRing[s.ringWrite] = letter;
      s.ringWrite = (s.ringWrite + 1) % kRing;
      // A full ring drops its oldest letter. It therefore holds at most 63 letters, which fit
      // strokeLetters with the terminator.
      if (s.ringWrite == s.ringRead) s.ringRead = (s.ringRead + 1) % kRing;
      s.segmentStart = p;
    }
  }

  if (message == WM_LBUTTONUP && !s.newStroke) {
    s.newStroke = true;
    ReleaseCapture();
    int n = 0;
    for (int i = s.ringRead; i != s.ringWrite; i = (i + 1) % kRing) s.strokeLetters[n++] = s.strokeRing[i];
    s.strokeLetters[n] = 0;
    s.ringRead = s.ringWrite;
    WPARAM key = 0;
    if (n > 0 && t.reader) {
      // A flick to the left brings the next article, so mostly 'L' strokes become VK_RIGHT. With
      // 10 letters, 7 must agree.
      if (LetterPercentage(s.strokeLetters, u'L') >= 70) key = VK_RIGHT;
      else if (LetterPercentage(s.strokeLetters, u'R') >= 70) key = VK_LEFT;
    }
    ClearStroke(s);
    if (key) {
      // The timers stop before the navigation so that no leftover glide moves the frame
      // afterwards.
      KillTimer(viewer, IDT_TOUCH_INERTIA);
      KillTimer(viewer, IDT_TOUCH_BOUNCE);
      s.scrolling = false;
      if (!Navigate(viewer, t.reader, key)) {
        *result = 0;
        return false;
      }
    }
  }

  if (message == WM_TIMER && wParam == IDT_TOUCH_INERTIA) {
    s.velocity = static_cast<int>(DecayVelocity(s.velocity));
    MoveFrameBy(viewer, s.velocity);
    // The glide ends as soon as the frame is out of range or the speed falls below 2. After a
    // bounce has started at a higher speed, scrolling stays set until bounce step 0 clears it.
    BOOL bounced = StartFrameBounce(viewer, TRUE);
    if (bounced || std::abs(s.velocity) < 2) {
      KillTimer(viewer, IDT_TOUCH_INERTIA);
      if (std::abs(s.velocity) < 2) s.scrolling = false;
      s.velocity = 0;
    }
    *result = 1;
    return false;
  }
  if (message == WM_TIMER && wParam == IDT_TOUCH_BOUNCE) {
    // The countdown from 3 gives four ticks, with steps 3, 2, 1 and 0; the tick that runs step 0
    // also stops the timer.
    FrameBounceStep(viewer, s.bounceCountdown);
    if (s.bounceCountdown > 0) --s.bounceCountdown;
    else KillTimer(viewer, IDT_TOUCH_BOUNCE);
    *result = 1;
    return false;
  }
  if (message == WM_TIMER) return true;

  if (message == WM_LBUTTONUP) {
    if (s.pressed) {
      s.pressed = false;
      if (s.scrolling) {
        // The distance runs from the oldest sample to the release point, while the time covers the
        // three samples only.
        int dy = Y - s.sampleY[0];
        DWORD dt = s.sampleTick[2] - s.sampleTick[0];
        // Equal ticks give no speed: as a short release.
        if (std::abs(dy) <= 6 || dt == 0) {
          if (!StartFrameBounce(viewer, TRUE)) s.scrolling = false;
        } else {
          // The factor 45 scales pixels per millisecond to a glide step: -40 pixels in 90 ms give
          // a velocity of -20.
          s.velocity = static_cast<int>(45.0 / dt * dy);
          SetTimer(viewer, IDT_TOUCH_INERTIA, kInertiaPeriod, nullptr);
        }
      }
    }
    return true;
  }

  if (message == WM_LBUTTONDOWN) {
    s.pressed = true;
    s.pressX = x;
    DWORD now = GetTickCount();
    // All three samples start at the press, so a drag with few moves still has valid values to
    // compare with.
    for (int i = 0; i < 3; ++i) {
      s.sampleY[i] = Y;
      s.sampleTick[i] = now;
    }
    // A press during a glide or bounce stops the page where it is. The overlay is drawn again here
    // because WM_PAINT leaves it out while scrolling is set.
    if (s.scrolling) {
      KillTimer(viewer, IDT_TOUCH_INERTIA);
      KillTimer(viewer, IDT_TOUCH_BOUNCE);
      s.velocity = 0;
      s.scrolling = false;
      if (full) DrawOverlay(viewer);
    }
    return true;
  }

  // A move: the viewer never sees it.
  *result = 1;
  if (!s.pressed || !lettered || (letter != u'U' && letter != u'D')) return false;
  if (!s.scrolling) {
    // Until a drag has begun, small movements are ignored so that a tap does not shift the page.
    if (std::abs(s.sampleY[2] - Y) < Sy(4)) return false;
    s.scrolling = true;
  }
  s.sampleY[0] = s.sampleY[1];
  s.sampleY[1] = s.sampleY[2];
  s.sampleTick[0] = s.sampleTick[1];
  s.sampleTick[1] = s.sampleTick[2];
  s.sampleTick[2] = GetTickCount();
  // After the shift, sampleY[1] holds the previous newest position, so the frame moves by the
  // distance since then. The new position may be stored only after this call.
  MoveFrameBy(viewer, Y - s.sampleY[1]);
  s.sampleY[2] = Y;
  return false;
}

}  // namespace

ReaderGestureState& GestureState() {
  static ReaderGestureState state;
  return state;
}

BOOL AttachGestures(HWND viewer) {
  InitDpiScale();
  ReaderGestureState& s = GestureState();
  BOOL hooked = FALSE;
  {
    CSingleLock hold(&g_gestureLock, TRUE);
    // A stored procedure marks the hook as taken, so a second attach changes nothing and returns
    // 0.
    if (viewer && !s.oldWindowProc) {
      ShowWindow(viewer, SW_SHOW);
      // The former procedure must be in the state before the exchange, because GestureWindowProc
      // may be called as soon as it is installed.
      s.oldWindowProc = reinterpret_cast<WNDPROC>(GetWindowLong(viewer, GWL_WNDPROC));
      s.hookedWindow = viewer;
      SetWindowLong(viewer, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&GestureWindowProc));
      hooked = TRUE;
    }
  }
  // A refused attach leaves the hooked window's glide alone.
  if (hooked) {
    s.pressX = 0;
    for (int i = 0; i < 3; ++i) {
      s.sampleY[i] = 0;
      s.sampleTick[i] = 0;
    }
    s.velocity = 0;
    s.bounceCountdown = 0;
  }
  return hooked;
}

int DetachGestures(HWND viewer) {
  ReaderGestureState& s = GestureState();
  bool unhooked = false;
  {
    CSingleLock hold(&g_gestureLock, TRUE);
    if (viewer && viewer == s.hookedWindow && s.oldWindowProc) {
      ShowWindow(viewer, SW_HIDE);
      SetWindowLong(viewer, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(s.oldWindowProc));
      // The former procedure stays in the state during the pause, so a call entering
      // GestureWindowProc meanwhile can still pass its message on.
      Sleep(50);
      s.oldWindowProc = nullptr;
      s.hookedWindow = nullptr;
      unhooked = true;
    }
  }
  if (unhooked) {
    KillTimer(viewer, IDT_TOUCH_INERTIA);
    KillTimer(viewer, IDT_TOUCH_BOUNCE);
    if (GetCapture() == viewer) ReleaseCapture();
    s.newStroke = true;
    s.pressed = false;
    s.scrolling = false;
    s.overlayPressed = false;
    s.velocity = 0;
    s.bounceCountdown = 0;
    s.ringRead = s.ringWrite = 0;
    ClearStroke(s);
  }
  return 0;
}

LRESULT CALLBACK GestureWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  InitDpiScale();
  ReaderGestureState& s = GestureState();
  // The procedure at entry: a navigation may unhook and hook the window again inside.
  WNDPROC old = s.oldWindowProc;
  auto passOn = [&]() -> LRESULT {
    if (!IsWindow(window)) return 0;
    return old ? CallWindowProc(old, window, message, wParam, lParam) : DefWindowProc(window, message, wParam, lParam);
  };
  switch (message) {
    case WM_KEYDOWN: {
      bool alive = true;
      OnKey(window, wParam, &alive);
      // The key goes on to the former procedure only if the viewer survived the navigation.
      return alive ? passOn() : 0;
    }
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_TIMER: {
      LRESULT result = 0;
      return OnPointerOrTimer(window, message, wParam, lParam, &result) ? passOn() : result;
    }
    case WM_PAINT: {
      // The page paints first, or it would cover the overlay.
      LRESULT result = passOn();
      if (!s.scrolling && g_bTouchEdition && FullScreenReading()) DrawOverlay(window);
      return result;
    }
    default:
      return passOn();
  }
}

bool ClassifyStroke(POINT point, WCHAR* letter) {
  InitDpiScale();
  const POINT& start = GestureState().segmentStart;
  long long dx = point.x - start.x, dy = point.y - start.y;
  // The squared distance is compared, which saves a root. Where ScaleY yields 64, a move of 8
  // pixels is still too short and one of 9 counts.
  if (dx * dx + dy * dy <= ScaleY(64, 1)) return false;
  long long ax = std::llabs(dx), ay = std::llabs(dy);
  WCHAR found = 0;
  if (dx > ay && dx > 0) found = u'R';
  else if (ax > ay && dx < 0) found = u'L';
  else if (dy > ax && dy > 0) found = u'D';
  else if (ay > ax && dy < 0) found = u'U';
  if (!found) return false;
  if (letter) *letter = found;
  return true;
}

int LetterPercentage(const WCHAR* letters, WCHAR letter) {
  if (!letters) return 0;
  int n = 0, same = 0;
  for (; letters[n]; ++n)
    if (letters[n] == letter) ++same;
  // The division rounds down: 2 of 3 letters give 66, which misses a limit of 70.
  return n ? same * 100 / n : 0;
}

void MoveFrameBy(HWND viewer, int dy) {
  InitDpiScale();
  Tree t = TreeOf(viewer);
  RECT frame;
  if (!FrameRect(t, &frame)) return;
  // A step larger than the visible height is dropped whole, not shortened.
  if (std::abs(dy) > VisibleBottom(FullScreenReading())) return;
  if (IsClassLibraryWindow(t.container)) PaintContainer(t.container);
  PlaceFrame(t.frame, frame.top + dy, frame.bottom + dy);
}

BOOL StartFrameBounce(HWND viewer, BOOL animate) {
  RECT frame;
  if (!FrameRect(TreeOf(viewer), &frame)) return FALSE;
  // The frame is in range while it covers the view from 0 down to the visible bottom; TRUE means
  // that it did not and a correction was started or made.
  if (frame.top <= 0 && frame.bottom >= VisibleBottom(FullScreenReading())) return FALSE;
  if (animate) {
    GestureState().bounceCountdown = 3;
    SetTimer(viewer, IDT_TOUCH_BOUNCE, kBouncePeriod, nullptr);
  } else {
    KillTimer(viewer, IDT_TOUCH_BOUNCE);
    FrameBounceStep(viewer, 0);
  }
  return TRUE;
}

void FrameBounceStep(HWND viewer, int step) {
  // Step 0 ends the scrolling state even when there is nothing left to move.
  if (step == 0) GestureState().scrolling = false;
  RECT frame;
  if (!FrameRect(TreeOf(viewer), &frame)) return;
  int B = VisibleBottom(FullScreenReading());
  int d;
  if (frame.top > 0) d = -frame.top;
  else if (frame.bottom < B) d = B - frame.bottom;
  else return;
  double f;
  // Each step covers a share of the gap still open. A gap of 100 shrinks by 50, then by 10, then
  // by 0 because 0.8 is cut off, and step 0 closes the last 40.
  switch (step) {
    case 3: f = 0.5; break;
    case 2: f = 0.2; break;
    case 1: f = 0.02; break;
    case 0: f = 1.0; break;
    default: return;
  }
  MoveFrameBy(viewer, static_cast<int>(d * f));
}
