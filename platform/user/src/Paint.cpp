// Update regions, WM_PAINT and the DCs of windows and of the screen.
#include <algorithm>
#include <atomic>

#include "GdiObjects.h"
#include "Screen.h"
#include "Threads.h"
#include "ScrollBar.h"
#include "UserState.h"

using namespace user;

namespace {

// What a paint DC needs, taken under the lock.
struct PaintTarget {
  // The screen position of the DC's (0, 0); the clip and both rectangles are in screen coordinates
  // as well.
  POINT origin{0, 0};
  Region clip;
  RECT window{};
  RECT client{};
  bool frame = false;
  int border = 0;
  DWORD style = 0;
};

// The rectangle is in client coordinates, and null means the whole client area. Parts outside are
// cut off. A false erase leaves an earlier request to erase standing.
bool InvalidateLocked(Window* w, const RECT* rect, bool erase) {
  RECT client = ClientRectOf(w);
  RECT r = rect ? *rect : client;
  Region add(r);
  add.Intersect(client);
  w->update.Add(add);
  if (erase) w->erase = true;
  return true;
}

void PresentRegion(const Region& region) {
  if (!region.IsEmpty()) Screen::Get().Present(region.Bounds());
}

}  // namespace

namespace user {

static std::atomic<FrameHook> g_frameHook{nullptr};

void DrawFrame(HWND window) {
  PaintTarget t;
  {
    std::lock_guard<std::mutex> guard(Lock());
    Window* w = FindLocked(window);
    if (!w || !w->frame) return;
    // Cleared before drawing, so a request made while the frame is being drawn is kept for the
    // next time.
    w->frame = false;
    if (!IsShown(w)) return;
    t.window = ScreenRect(w);
    t.client = ClientScreenRect(w);
    t.clip = VisibleRegion(w, false, false);
    // Taking out the client area keeps the fills below from touching the window's contents.
    t.clip.Subtract(t.client);
    t.border = BorderWidth(w);
    t.style = w->style;
  }
  if (t.clip.IsEmpty()) return;
  // With the origin at (0, 0), DC coordinates equal screen coordinates, which the rectangles below
  // use.
  HDC dc = gdi::CreateScreenDc(window, POINT{0, 0}, &t.clip);
  auto object = gdi::FindAs<DcObject>(dc);
  if (object) {
    // Scroll-bar room first (the frame hook draws the bars over it), then the border outside the client.
    RECT inner{t.window.left + t.border, t.window.top + t.border, t.window.right - t.border,
               t.window.bottom - t.border};
    std::lock_guard<std::mutex> guard(object->m_lock);
    gdi::FillDeviceRect(*object, inner, PixelFromColor(GetSysColor(COLOR_SCROLLBAR)));
    if (t.border > 0) {
      uint32_t frame = PixelFromColor(GetSysColor(COLOR_WINDOWFRAME));
      // For a window of (0, 0, 100, 50) with border 1, inner is (1, 1, 99, 49) and the ring is the
      // one-pixel edge around it.
      Region ring(t.window);
      ring.Subtract(inner);
      for (const RECT& r : ring.Rects()) gdi::FillDeviceRect(*object, r, frame);
    }
    DrawScrollBars(window, *object, t.client, t.style);
  }
  FrameHook hook = g_frameHook.load();
  if (hook && object) {
    {
      std::lock_guard<std::mutex> guard(object->m_lock);
      // The hook draws relative to the window's corner. The object's lock is released before it
      // runs, so the hook can draw through the DC.
      object->m_origin = POINT{t.window.left, t.window.top};
    }
    hook(window, dc);
  }
  gdi::ReleaseScreenDc(dc);
  PresentRegion(t.clip);
}

void SetFrameHook(FrameHook hook) { g_frameHook = hook; }

// Input from the screen's backend (its own thread).
static void DeliverScreenInput(const ScreenInput& input) {
  switch (input.kind) {
    case ScreenInput::PenDown: InjectPen(Pen::Down, input.x, input.y); break;
    case ScreenInput::PenMove: InjectPen(Pen::Move, input.x, input.y); break;
    case ScreenInput::PenUp: InjectPen(Pen::Up, input.x, input.y); break;
    case ScreenInput::KeyDown: keybd_event(static_cast<BYTE>(input.key), 0, 0, 0); break;
    case ScreenInput::KeyUp: keybd_event(static_cast<BYTE>(input.key), 0, KEYEVENTF_KEYUP, 0); break;
    case ScreenInput::Char: InjectChar(input.character); break;
    // Goes to the frontmost shown window. It is posted, not sent, so the backend's thread never
    // waits for a window procedure.
    case ScreenInput::Close: {
      HWND front = nullptr;
      {
        std::lock_guard<std::mutex> guard(Lock());
        for (Window* w : S().topLevel)
          if (IsShown(w)) {
            front = w->handle;
            break;
          }
      }
      if (front) PostMessage(front, WM_CLOSE, 0, 0);
      break;
    }
  }
}

void NoteTopLevelShown() {
  std::u16string title;
  {
    std::lock_guard<std::mutex> guard(Lock());
    State& s = S();
    if (s.screenShown) return;
    Window* front = nullptr;
    for (Window* w : s.topLevel)
      if (IsShown(w)) {
        front = w;
        break;
      }
    if (!front) return;
    // Set under the lock, so that of two threads showing their first window just one goes on to
    // open the screen.
    s.screenShown = true;
    title = front->text;
  }
  // The sink is set before the screen is shown, so no early input is missed.
  Screen::Get().SetInputSink(&DeliverScreenInput);
  Screen::Get().Show(title);
  RunFirstShownHook();
}

}  // namespace user

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
  std::vector<RECT> desktop;
  {
    std::lock_guard<std::mutex> guard(Lock());
    if (!window) {
      Screen& screen = Screen::Get();
      Region all(RECT{0, 0, screen.Width(), screen.Height()});
      ExposeLocked(all, &desktop);
    } else {
      Window* w = FindLocked(window);
      if (!w) return FALSE;
      InvalidateLocked(w, rect, erase);
    }
  }
  Changed();
  // The lock is released first; the list collected under it says what to paint.
  PaintDesktop(desktop);
  return TRUE;
}

BOOL ValidateRect(HWND window, const RECT* rect) {
  bool frame = false;
  {
    std::lock_guard<std::mutex> guard(Lock());
    Window* w = FindLocked(window);
    if (!w) return FALSE;
    if (rect) w->update.Subtract(*rect);
    else w->update.Clear();
    // With nothing left to paint, a leftover erase flag would wrongly apply to the next
    // invalidation.
    if (w->update.IsEmpty()) w->erase = false;
    frame = w->update.IsEmpty() && w->frame;
  }
  // A window validated without BeginPaint: its frame is drawn here, or WM_PAINT would come again for it.
  if (frame) user::DrawFrame(window);
  return TRUE;
}

BOOL GetUpdateRect(HWND window, LPRECT rect, BOOL) {
  std::lock_guard<std::mutex> guard(Lock());
  Window* w = FindLocked(window);
  if (!w) return FALSE;
  RECT b = w->update.Bounds();
  if (rect) *rect = b;
  return w->update.IsEmpty() ? FALSE : TRUE;
}

BOOL UpdateWindow(HWND window) {
  bool pending;
  {
    std::lock_guard<std::mutex> guard(Lock());
    Window* w = FindLocked(window);
    if (!w) return FALSE;
    pending = NeedsPaint(w);
  }
  if (pending) DrawFrame(window);
  {
    std::lock_guard<std::mutex> guard(Lock());
    Window* w = FindLocked(window);
    pending = w && !w->update.IsEmpty() && IsShown(w);
  }
  if (pending) SendMessage(window, WM_PAINT, 0, 0);
  return TRUE;
}

BOOL RedrawWindow(HWND window, const RECT* rect, HRGN, UINT flags) {
  if (flags & RDW_INVALIDATE) InvalidateRect(window, rect, (flags & RDW_ERASE) ? TRUE : FALSE);
  if (flags & RDW_VALIDATE) ValidateRect(window, rect);
  if (flags & RDW_FRAME) {
    std::lock_guard<std::mutex> guard(Lock());
    if (Window* w = FindLocked(window)) w->frame = true;
  }
  if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) UpdateWindow(window);
  return TRUE;
}

HDC BeginPaint(HWND window, LPPAINTSTRUCT paint) {
  DrawFrame(window);
  PaintTarget t;
  bool erase;
  RECT bounds;
  {
    std::lock_guard<std::mutex> guard(Lock());
    Window* w = FindLocked(window);
    if (!w) return nullptr;
    RECT client = ClientScreenRect(w);
    Region update = w->update;
    bounds = update.Bounds();
    update.Offset(client.left, client.top);
    t.clip = VisibleRegion(w, true, true);
    t.clip.Intersect(update);
    t.origin = POINT{client.left, client.top};
    erase = w->erase;
    w->update.Clear();
    w->erase = false;
  }
  HDC dc = gdi::CreateScreenDc(window, t.origin, &t.clip);
  bool erased = false;
  if (erase) erased = SendMessage(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) != 0;
  if (paint) {
    *paint = PAINTSTRUCT{};
    paint->hdc = dc;
    paint->fErase = erase && !erased;
    paint->rcPaint = bounds;
  }
  return dc;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT* paint) {
  if (!paint) return FALSE;
  ReleaseDC(window, paint->hdc);
  return TRUE;
}

HDC GetDC(HWND window) {
  if (!window) return gdi::CreateScreenDc(nullptr, POINT{0, 0}, nullptr);
  PaintTarget t;
  {
    std::lock_guard<std::mutex> guard(Lock());
    Window* w = FindLocked(window);
    if (!w) return nullptr;
    RECT client = ClientScreenRect(w);
    t.origin = POINT{client.left, client.top};
    t.clip = VisibleRegion(w, true, true);
  }
  return gdi::CreateScreenDc(window, t.origin, &t.clip);
}

HDC GetWindowDC(HWND window) {
  if (!window) return GetDC(nullptr);
  PaintTarget t;
  {
    std::lock_guard<std::mutex> guard(Lock());
    Window* w = FindLocked(window);
    if (!w) return nullptr;
    RECT r = ScreenRect(w);
    t.origin = POINT{r.left, r.top};
    t.clip = VisibleRegion(w, false, true);
  }
  return gdi::CreateScreenDc(window, t.origin, &t.clip);
}

int ReleaseDC(HWND, HDC dc) {
  auto object = gdi::FindAs<DcObject>(dc);
  if (!object || !object->m_onScreen) return 0;
  Region shown = object->Clip();
  gdi::ReleaseScreenDc(dc);
  PresentRegion(shown);
  return 1;
}

HWND WindowFromDC(HDC dc) {
  auto object = gdi::FindAs<DcObject>(dc);
  return object ? object->m_window : nullptr;
}
