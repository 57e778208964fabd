// Window scroll bars: their state, their drawing in the frame's room and the pen on them.
#include <algorithm>
#include <map>

#include "GdiObjects.h"
#include "Screen.h"
#include "ScrollBar.h"
#include "UserState.h"
#include "commctrl.h"

namespace user {

namespace {

// Scroll state of one window, with info indexed by SB_HORZ (0) or SB_VERT (1). Until set, a bar
// runs from 0 to 100 with no page size and position 0.
struct Bars {
  SCROLLINFO info[2] = {{sizeof(SCROLLINFO), 0, 0, 100, 0, 0, 0}, {sizeof(SCROLLINFO), 0, 0, 100, 0, 0, 0}};
  int tracking = -1;  // the bar whose thumb the pen drags
};

// Guards g_bars. It isn't recursive, so it must be released before sending messages or redrawing,
// which can lead back into functions that take it.
std::mutex g_lock;
std::map<HWND, Bars> g_bars;

bool ValidBar(int bar) { return bar == SB_HORZ || bar == SB_VERT; }

// The last position that still shows a full page: range 0 to 100 with page 10 gives 91. Page sizes
// 0 and 1 both give nMax.
int Highest(const SCROLLINFO& s) { return s.nMax - std::max(0, static_cast<int>(s.nPage) - 1); }

// The inner max covers a page larger than the range, where Highest falls below nMin; the result is
// then nMin.
int Clamp(const SCROLLINFO& s, int pos) { return std::max(s.nMin, std::min(std::max(s.nMin, Highest(s)), pos)); }

// The bar's info as drawn: the track position while the thumb is dragged.
bool InfoOf(HWND window, int bar, SCROLLINFO* info) {
  std::lock_guard<std::mutex> guard(g_lock);
  // A window without an entry gets the defaults, and find() avoids adding one merely because it is
  // drawn.
  auto it = g_bars.find(window);
  *info = it == g_bars.end() ? Bars{}.info[bar] : it->second.info[bar];
  if (it != g_bars.end() && it->second.tracking == bar) info->nPos = info->nTrackPos;
  return true;
}

// 13 pixels at 96 dpi, scaled with rounding: 144 dpi gives 20 and 192 dpi gives 26.
int Thickness() { return (13 * Screen::Get().Dpi() + 48) / 96; }

// Along the bar: a (start) and b (end) of a rectangle, for either direction.
int& Lo(RECT& r, int bar) { return bar == SB_VERT ? r.top : r.left; }
int& Hi(RECT& r, int bar) { return bar == SB_VERT ? r.bottom : r.right; }

}  // namespace

// Works out a bar's parts in the coordinates of the given client rectangle. The bar lies just
// outside it, to the right or below. Drawing and pen tracking both use this, so what is drawn and
// what is pressed agree.
ScrollBarLayout LayoutScrollBar(HWND window, int bar, const RECT& client, DWORD style) {
  ScrollBarLayout l;
  if (!ValidBar(bar) || !(style & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL))) return l;
  int size = Thickness();
  l.shown = true;
  l.bar = bar == SB_VERT ? RECT{client.right, client.top, client.right + size, client.bottom}
                         : RECT{client.left, client.bottom, client.right, client.bottom + size};
  int start = Lo(l.bar, bar), end = Hi(l.bar, bar), length = end - start;
  // On a very short bar the arrows shrink to half its length each, so they never overlap.
  int arrow = std::min(size, length / 2);
  l.first = l.second = l.thumb = l.bar;
  Hi(l.first, bar) = start + arrow;
  Lo(l.second, bar) = end - arrow;
  l.trackStart = start + arrow;
  l.trackLength = length - 2 * arrow;
  SCROLLINFO s;
  InfoOf(window, bar, &s);
  int range = s.nMax - s.nMin + 1;
  int room = Highest(s) - s.nMin;
  // The thumb takes the page's share of the track: a 200 pixel track with range 0 to 99 and page
  // 25 gives 50. Without a page it is as long as the bar is thick. The 64-bit product keeps large
  // ranges from overflowing.
  l.thumbLength = s.nPage == 0 || range <= 0 ? size
                                             : static_cast<int>(static_cast<long long>(l.trackLength) * s.nPage / range);
  l.thumbLength = std::max(l.thumbLength, size / 2);
  // An active bar has positive room and a track longer than its thumb. The division below and the
  // one in TrackScrollBar rely on this to avoid a zero divisor.
  l.active = room > 0 && l.trackLength > l.thumbLength;
  if (!l.active) {
    l.thumb = RECT{0, 0, 0, 0};
    return l;
  }
  // Maps position to pixels. With the 200 pixel track, 50 pixel thumb, range 0 to 99 and page 25,
  // room is 75, so position 30 lies at 30 * 150 / 75 = 60.
  int offset = static_cast<int>(static_cast<long long>(Clamp(s, s.nPos) - s.nMin) * (l.trackLength - l.thumbLength) / room);
  Lo(l.thumb, bar) = l.trackStart + offset;
  Hi(l.thumb, bar) = l.trackStart + offset + l.thumbLength;
  return l;
}

// Tests the same strips that LayoutScrollBar places, from style and client rectangle alone, so
// g_lock isn't needed.
int ScrollBarHitLocked(const Window* w, POINT p) {
  if (!(w->style & (WS_VSCROLL | WS_HSCROLL))) return HTNOWHERE;
  RECT client = ClientScreenRect(w);
  int size = Thickness();
  auto inside = [&](const RECT& r) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; };
  if ((w->style & WS_VSCROLL) && inside(RECT{client.right, client.top, client.right + size, client.bottom}))
    return HTVSCROLL;
  if ((w->style & WS_HSCROLL) && inside(RECT{client.left, client.bottom, client.right, client.bottom + size}))
    return HTHSCROLL;
  if ((w->style & WS_VSCROLL) && (w->style & WS_HSCROLL) &&
      inside(RECT{client.right, client.bottom, client.right + size, client.bottom + size}))
    return HTGROWBOX;  // the corner between the bars
  return HTNOWHERE;
}

void DrawScrollBars(HWND window, DcObject& dc, const RECT& client, DWORD style) {
  uint32_t face = PixelFromColor(GetSysColor(COLOR_BTNFACE));
  uint32_t shadow = PixelFromColor(GetSysColor(COLOR_BTNSHADOW));
  int line = std::max(1, Screen::Get().Dpi() / 96);
  auto box = [&](RECT r) {
    gdi::FillDeviceRect(dc, r, shadow);
    gdi::FillDeviceRect(dc, RECT{r.left + line, r.top + line, r.right - line, r.bottom - line}, face);
  };
  for (int bar : {SB_VERT, SB_HORZ}) {
    ScrollBarLayout l = LayoutScrollBar(window, bar, client, style);
    if (!l.shown) continue;
    uint32_t glyph = PixelFromColor(GetSysColor(l.active ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    for (int which = 0; which < 2; ++which) {
      RECT r = which == 0 ? l.first : l.second;
      box(r);
      // A triangle pointing away from the track, one row (or column) at a time.
      int across = bar == SB_VERT ? r.right - r.left : r.bottom - r.top;
      // For a 13 pixel arrow button half is 3, giving four strips 1, 3, 5 and 7 pixels long. The
      // second arrow runs the rows backwards, which turns its tip the other way.
      int half = across / 4;
      int cx = bar == SB_VERT ? (r.left + r.right) / 2 : (r.top + r.bottom) / 2;
      int c0 = bar == SB_VERT ? (r.top + r.bottom) / 2 - half / 2 : (r.left + r.right) / 2 - half / 2;
      for (int i = 0; i <= half; ++i) {
        int row = which == 0 ? c0 + i : c0 + half - i;
        RECT strip = bar == SB_VERT ? RECT{cx - i, row, cx + i + 1, row + 1} : RECT{row, cx - i, row + 1, cx + i + 1};
        gdi::FillDeviceRect(dc, strip, glyph);
      }
    }
    if (l.active) box(l.thumb);
  }
}

namespace {

// The send returns once the window has handled the message, and its handler may call SetScrollInfo
// or destroy the window. MAKEWPARAM keeps only the low 16 bits of pos; during a drag the full
// value is available as nTrackPos.
void Notify(HWND window, int bar, int code, int pos = 0) {
  SendMessage(window, bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, pos), 0);
}

void SetTracking(HWND window, int bar, int pos) {
  {
    std::lock_guard<std::mutex> guard(g_lock);
    Bars& b = g_bars[window];
    b.tracking = bar;
    b.info[bar].nTrackPos = pos;
  }
  RedrawWindow(window, nullptr, nullptr, RDW_FRAME);
}

void EndTracking(HWND window) {
  std::lock_guard<std::mutex> guard(g_lock);
  // Uses find() because the window may have been destroyed during the drag; indexing would bring
  // back an entry that ForgetScrollBars erased.
  auto it = g_bars.find(window);
  if (it != g_bars.end()) it->second.tracking = -1;
}

RECT ClientOnScreen(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  OffsetRect(&client, origin.x, origin.y);
  return client;
}

}  // namespace

// Runs a message loop of its own from the press, given in screen coordinates, until release, quit
// or destruction of the window. A thumb press drags; a press on an arrow or the trough sends one
// step at once and then repeats by timer.
void TrackScrollBar(HWND window, int bar, POINT press) {
  const UINT_PTR kRepeat = 0xFFF0;  // held arrows and trough repeat: after 400 ms, then every 100 ms
  DWORD style = static_cast<DWORD>(GetWindowLong(window, GWL_STYLE));
  ScrollBarLayout l = LayoutScrollBar(window, bar, ClientOnScreen(window), style);
  bool acts = l.shown && l.active;  // else the press only ends at its release
  POINT pen = press;
  auto along = [&] { return bar == SB_VERT ? pen.y : pen.x; };
  // Checks only the direction along the bar, while over() checks both, so a repeat pauses when the
  // pen slips off sideways.
  auto inside = [&](RECT r) { return along() >= Lo(r, bar) && along() < Hi(r, bar); };
  auto over = [&](RECT r) { return PtInRect(&r, pen) != 0; };
  bool thumb = acts && inside(l.thumb);
  // Where on the thumb the pen took hold; subtracting it later keeps the thumb from jumping to the
  // pen.
  int grab = acts ? along() - Lo(l.thumb, bar) : 0;
  SCROLLINFO s{sizeof s, SIF_ALL};
  if (acts) GetScrollInfo(window, bar, &s);
  int track = s.nPos;
  int code = -1;  // the line or page step the press repeats
  if (!acts || thumb) {
  } else if (inside(l.first)) {
    code = SB_LINEUP;
  } else if (inside(l.second)) {
    code = SB_LINEDOWN;
  } else {
    code = along() < Lo(l.thumb, bar) ? SB_PAGEUP : SB_PAGEDOWN;
  }
  if (thumb) SetTracking(window, bar, track);
  if (code >= 0) {
    Notify(window, bar, code);
    SetTimer(window, kRepeat, 400, nullptr);
  }
  // Whether the pen still holds the part it pressed: the same arrow, or the trough on the same side of the thumb.
  auto stillHeld = [&] {
    // The layout is worked out again because each step may move the thumb. Paging therefore stops
    // once the thumb reaches the pen.
    ScrollBarLayout now = LayoutScrollBar(window, bar, ClientOnScreen(window), style);
    if (!now.active) return false;
    switch (code) {
      case SB_LINEUP: return over(now.first);
      case SB_LINEDOWN: return over(now.second);
      case SB_PAGEUP: return over(now.bar) && along() >= Hi(now.first, bar) && along() < Lo(now.thumb, bar);
      case SB_PAGEDOWN: return over(now.bar) && along() >= Hi(now.thumb, bar) && along() < Lo(now.second, bar);
      default: return false;
    }
  };
  // The press captured the pen for the window; its moves and release end here, not in the window.
  bool quit = false;
  int quitCode = 0;
  while (IsWindow(window)) {
    MSG m;
    // Zero means WM_QUIT, which this loop has now consumed. The code is kept so the quit can be
    // passed on after the cleanup below.
    if (!GetMessage(&m, nullptr, 0, 0)) {
      quit = true;
      quitCode = static_cast<int>(m.wParam);
      break;
    }
    if (m.hwnd == window && m.message == WM_TIMER && m.wParam == kRepeat) {
      if (stillHeld()) Notify(window, bar, code);
      // Setting the same timer id replaces the 400 ms delay with 100 ms. It is renewed even when
      // the pen is off the part, so repeating resumes if the pen returns.
      SetTimer(window, kRepeat, 100, nullptr);
      continue;
    }
    bool isPen = m.hwnd == window && (m.message == WM_MOUSEMOVE || m.message == WM_LBUTTONUP);
    // Everything else is still dispatched, so the window goes on working during the press. Such a
    // message may destroy it, hence the IsWindow checks.
    if (!isPen) {
      TranslateMessage(&m);
      DispatchMessage(&m);
      continue;
    }
    pen = POINT{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
    ClientToScreen(window, &pen);
    if (thumb) {
      int top = along() - grab - l.trackStart;
      int span = l.trackLength - l.thumbLength;
      top = std::max(0, std::min(span, top));
      int room = Highest(s) - s.nMin;
      // The inverse of the layout's mapping, rounded to nearest: with span 150, room 75 and nMin
      // 0, top 61 gives (4575 + 75) / 150 = 31.
      int pos = s.nMin + static_cast<int>((static_cast<long long>(top) * room + span / 2) / span);
      if (pos != track) {
        track = pos;
        // The track position is stored before the message goes out, so a handler asking for
        // SIF_TRACKPOS gets the new value.
        SetTracking(window, bar, track);
        Notify(window, bar, SB_THUMBTRACK, track);
      }
    }
    if (m.message == WM_LBUTTONUP) break;
  }
  if (code >= 0 && IsWindow(window)) KillTimer(window, kRepeat);
  if (thumb) {
    // With tracking over, the bar is drawn from nPos again. The redraw after SB_THUMBPOSITION
    // shows whatever position the handler set; if it set none, the thumb returns to its old place.
    EndTracking(window);
    if (IsWindow(window)) {
      Notify(window, bar, SB_THUMBPOSITION, track);
      RedrawWindow(window, nullptr, nullptr, RDW_FRAME);
    }
  }
  if (acts && IsWindow(window)) Notify(window, bar, SB_ENDSCROLL);
  if (quit) PassQuitOn(quitCode);
}

void ForgetScrollBars(HWND window) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_bars.erase(window);
}

}  // namespace user

using namespace user;

// Changes only the fields named in fMask and returns the position after clamping, or 0 if the
// arguments are refused.
int SetScrollInfo(HWND window, int bar, LPCSCROLLINFO info, BOOL redraw) {
  if (!ValidBar(bar) || !info || !IsWindow(window)) return 0;
  int pos;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    SCROLLINFO* s = &g_bars[window].info[bar];
    if (info->fMask & SIF_RANGE) s->nMin = info->nMin, s->nMax = info->nMax;
    if (info->fMask & SIF_PAGE) s->nPage = info->nPage;
    if (info->fMask & SIF_POS) s->nPos = info->nPos;
    // Clamped even when no position was given, since a new range or page can push the old one out:
    // position 80 in 0 to 100 becomes 51 when the page grows to 50.
    s->nPos = Clamp(*s, s->nPos);
    pos = s->nPos;
  }
  if (redraw) RedrawWindow(window, nullptr, nullptr, RDW_FRAME);
  return pos;
}

BOOL GetScrollInfo(HWND window, int bar, LPSCROLLINFO info) {
  if (!ValidBar(bar) || !info || !IsWindow(window)) return FALSE;
  std::lock_guard<std::mutex> guard(g_lock);
  const Bars& b = g_bars[window];
  const SCROLLINFO& s = b.info[bar];
  if (info->fMask & SIF_RANGE) info->nMin = s.nMin, info->nMax = s.nMax;
  if (info->fMask & SIF_PAGE) info->nPage = s.nPage;
  if (info->fMask & SIF_POS) info->nPos = s.nPos;
  // Outside a drag of this very bar nTrackPos would be stale, so the current position is given
  // instead.
  if (info->fMask & SIF_TRACKPOS) info->nTrackPos = b.tracking == bar ? s.nTrackPos : s.nPos;
  return TRUE;
}

// Returns the position before the change, unlike SetScrollInfo, which returns the new one.
int SetScrollPos(HWND window, int bar, int position, BOOL redraw) {
  if (!ValidBar(bar) || !IsWindow(window)) return 0;
  int old;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    SCROLLINFO* s = &g_bars[window].info[bar];
    old = s->nPos;
    s->nPos = Clamp(*s, position);
  }
  if (redraw) RedrawWindow(window, nullptr, nullptr, RDW_FRAME);
  return old;
}

int GetScrollPos(HWND window, int bar) {
  SCROLLINFO s{sizeof s, SIF_POS};
  return GetScrollInfo(window, bar, &s) ? s.nPos : 0;
}

BOOL SetScrollRange(HWND window, int bar, int minimum, int maximum, BOOL redraw) {
  if (!ValidBar(bar) || !IsWindow(window)) return FALSE;
  // Only the range is masked in, so the page stays; the position moves only if it falls outside
  // the new limits.
  SCROLLINFO info{sizeof info, SIF_RANGE, minimum, maximum};
  SetScrollInfo(window, bar, &info, redraw);
  return TRUE;
}

BOOL GetScrollRange(HWND window, int bar, int* minimum, int* maximum) {
  SCROLLINFO s{sizeof s, SIF_RANGE};
  if (!GetScrollInfo(window, bar, &s)) return FALSE;
  if (minimum) *minimum = s.nMin;
  if (maximum) *maximum = s.nMax;
  return TRUE;
}

BOOL ShowScrollBar(HWND window, int bar, BOOL show) {
  if (!IsWindow(window)) return FALSE;
  LONG_PTR style = GetWindowLong(window, GWL_STYLE);
  // Any value other than SB_HORZ or SB_VERT selects both bars.
  LONG_PTR bits = bar == SB_HORZ ? WS_HSCROLL : bar == SB_VERT ? WS_VSCROLL : (WS_HSCROLL | WS_VSCROLL);
  SetWindowLong(window, GWL_STYLE, show ? (style | bits) : (style & ~bits));
  // Position, size and order stay as they are; SWP_FRAMECHANGED has the frame worked out anew,
  // because the bars take their room from the client area.
  SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  return TRUE;
}
