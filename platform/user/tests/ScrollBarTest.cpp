/*
 * Drives a window's standard scroll bars with scripted pen input and checks the messages sent, the
 * positions kept and the pixels drawn. ScrolledProc logs each scroll message in g_scrolls, counts
 * client presses in g_presses and moves the position, which in turn decides what the next pen step
 * hits. The tests compute their coordinates from the bar width, so the same cases run at both
 * screen sizes. Each script must end with a Quit step, which lets RunMessageLoop return before the
 * results are read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Screen.h"
#include "ScreenDriver.h"
#include "WindowSystem.h"
#include "commctrl.h"

namespace {

struct Scroll {
  UINT message;
  int code, pos;
  bool operator==(const Scroll& o) const { return message == o.message && code == o.code && pos == o.pos; }
};
// GoogleTest prints a mismatch through this: a line down shows as V(1,0).
std::ostream& operator<<(std::ostream& out, const Scroll& s) {
  return out << (s.message == WM_VSCROLL ? "V" : "H") << "(" << s.code << "," << s.pos << ")";
}

std::vector<Scroll> g_scrolls;
int g_presses = 0;

// Moves its own position as a scrolling window does.
LRESULT CALLBACK ScrolledProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_LBUTTONDOWN) ++g_presses;
  if (message != WM_VSCROLL && message != WM_HSCROLL) return DefWindowProc(window, message, wParam, lParam);
  int code = LOWORD(wParam);
  // Only the thumb codes carry a position, in the high word; the cast to short keeps its sign. The
  // other codes are logged with 0.
  int pos = code == SB_THUMBTRACK || code == SB_THUMBPOSITION ? static_cast<short>(HIWORD(wParam)) : 0;
  g_scrolls.push_back({message, code, pos});
  int bar = message == WM_VSCROLL ? SB_VERT : SB_HORZ;
  SCROLLINFO s{sizeof s, SIF_ALL};
  GetScrollInfo(window, bar, &s);
  switch (code) {
    case SB_LINEUP: --s.nPos; break;
    case SB_LINEDOWN: ++s.nPos; break;
    case SB_PAGEUP: s.nPos -= static_cast<int>(s.nPage); break;
    case SB_PAGEDOWN: s.nPos += static_cast<int>(s.nPage); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: s.nPos = pos; break;
    // SB_ENDSCROLL ends here: it is logged but leaves the position alone.
    default: return 0;
  }
  // Writes the position only, so range and page stay. The arithmetic above is not clamped here: a
  // page down from 80 asks for 100 and relies on SetScrollInfo to hold it at 80.
  s.fMask = SIF_POS;
  SetScrollInfo(window, bar, &s, TRUE);
  return 0;
}

HWND MakeScrolled(int size) {
  WNDCLASS wc{};
  wc.lpfnWndProc = ScrolledProc;
  wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
  wc.lpszClassName = u"Scrolled";
  RegisterClass(&wc);
  HWND w = CreateWindowEx(0, u"Scrolled", u"", WS_POPUP | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL, 0, 0, size, size,
                          nullptr, nullptr, nullptr, nullptr);
  // Range 0 to 99 with a page of 20 makes 99 - 20 + 1 = 80 the largest position.
  SCROLLINFO s{sizeof s, SIF_ALL, 0, 99, 20, 0};
  SetScrollInfo(w, SB_VERT, &s, FALSE);
  SetScrollInfo(w, SB_HORZ, &s, FALSE);
  return w;
}

struct ScreenSize {
  int width, height, dpi;
};
const ScreenSize kSizes[] = {{240, 320, 96}, {480, 640, 192}};

// The pen on each part of both bars, at both screen sizes; a held arrow or trough repeats after 400 ms, then every
// 100 ms, while the pen holds it. The window never sees the press itself.
TEST(ScrollBarTest, PenOnTheBarsScrolls) {
  for (const ScreenSize& size : kSizes) {
    SCOPED_TRACE(size.dpi);
    ScreenDriver driver(size.width, size.height, size.dpi);
    int side = size.width * 5 / 6;  // 200 or 400
    // Read after the driver is constructed with this size and dpi, since every coordinate below
    // derives from it.
    int t = GetSystemMetrics(SM_CXVSCROLL);
    int client = side - t;
    int bar = client + t / 2;  // across the vertical bar
    // The track lies between the two arrows, and the thumb takes 20 of its 100 units. The span is
    // how far the thumb's top travels for positions 0 to 80. With t = 13 and side = 200: client
    // 187, track 161, thumb 32, span 129.
    int track = client - 2 * t, thumb = track * 20 / 100, span = track - thumb;
    struct Case {
      const char* what;
      int startPos;
      std::vector<ScreenDriver::Step> steps;
      std::vector<Scroll> expected;
    };
    // With those numbers, a thumb dragged span / 4 = 32 pixels gives 32 * 80 / 129 = 19.8,
    // expected as 20. An arrow held for 550 ms scrolls at 0, 400 and 500 ms, so three times. The
    // held trough has the pen 148 pixels into the track; after four pages the thumb covers 129 to
    // 161 and the repeat stops. The pen that slides off its arrow leaves before the first repeat
    // at 400 ms, so only one line is scrolled.
    std::vector<Case> cases = {
        {"up arrow", 5, ScreenDriver::Tap(bar, t / 2), {{WM_VSCROLL, SB_LINEUP, 0}, {WM_VSCROLL, SB_ENDSCROLL, 0}}},
        {"down arrow", 0, ScreenDriver::Tap(bar, client - t / 2),
         {{WM_VSCROLL, SB_LINEDOWN, 0}, {WM_VSCROLL, SB_ENDSCROLL, 0}}},
        {"below the thumb", 0, ScreenDriver::Tap(bar, client - 2 * t),
         {{WM_VSCROLL, SB_PAGEDOWN, 0}, {WM_VSCROLL, SB_ENDSCROLL, 0}}},
        {"above the thumb", 80, ScreenDriver::Tap(bar, t + t / 2),
         {{WM_VSCROLL, SB_PAGEUP, 0}, {WM_VSCROLL, SB_ENDSCROLL, 0}}},
        {"thumb to the end", 0, ScreenDriver::Drag({bar, t + 2}, {bar, t + 2 + span}, 200, 2),
         {{WM_VSCROLL, SB_THUMBTRACK, 40}, {WM_VSCROLL, SB_THUMBTRACK, 80}, {WM_VSCROLL, SB_THUMBPOSITION, 80},
          {WM_VSCROLL, SB_ENDSCROLL, 0}}},
        {"thumb beyond the end and back", 0,
         {ScreenDriver::Press(bar, t + 2), ScreenDriver::Move(bar, side + 50, 50), ScreenDriver::Move(bar, t + 2 + span / 4, 50),
          ScreenDriver::Release(bar, t + 2 + span / 4, 50)},
         {{WM_VSCROLL, SB_THUMBTRACK, 80}, {WM_VSCROLL, SB_THUMBTRACK, 20}, {WM_VSCROLL, SB_THUMBPOSITION, 20},
          {WM_VSCROLL, SB_ENDSCROLL, 0}}},
        {"thumb tapped", 0, ScreenDriver::Tap(bar, t + 2),
         {{WM_VSCROLL, SB_THUMBPOSITION, 0}, {WM_VSCROLL, SB_ENDSCROLL, 0}}},
        {"down arrow held", 0, ScreenDriver::Hold(bar, client - t / 2, 550),
         {{WM_VSCROLL, SB_LINEDOWN, 0}, {WM_VSCROLL, SB_LINEDOWN, 0}, {WM_VSCROLL, SB_LINEDOWN, 0},
          {WM_VSCROLL, SB_ENDSCROLL, 0}}},
        {"trough held until the thumb reaches the pen", 0, ScreenDriver::Hold(bar, client - 2 * t, 2000),
         {{WM_VSCROLL, SB_PAGEDOWN, 0}, {WM_VSCROLL, SB_PAGEDOWN, 0}, {WM_VSCROLL, SB_PAGEDOWN, 0},
          {WM_VSCROLL, SB_PAGEDOWN, 0}, {WM_VSCROLL, SB_ENDSCROLL, 0}}},
        {"arrow held, the pen sliding off it", 5,
         {ScreenDriver::Press(bar, t / 2), ScreenDriver::Move(bar, client / 2, 100),
          ScreenDriver::Release(bar, client / 2, 900)},
         {{WM_VSCROLL, SB_LINEUP, 0}, {WM_VSCROLL, SB_ENDSCROLL, 0}}},
        {"right arrow", 0, ScreenDriver::Tap(client - t / 2, bar),
         {{WM_HSCROLL, SB_LINERIGHT, 0}, {WM_HSCROLL, SB_ENDSCROLL, 0}}},
        {"the corner", 0, ScreenDriver::Tap(bar, bar), {}},
    };
    HWND w = MakeScrolled(side);
    for (auto& c : cases) {
      SCOPED_TRACE(c.what);
      // One window serves all cases, so both positions and both records are reset before each. The
      // upward cases start above 0 to have room to move.
      SetScrollPos(w, SB_VERT, c.startPos, TRUE);
      SetScrollPos(w, SB_HORZ, 0, TRUE);
      g_scrolls.clear();
      g_presses = 0;
      driver.Add(c.steps);
      driver.Add(ScreenDriver::Quit());
      driver.RunMessageLoop();
      EXPECT_EQ(g_scrolls, c.expected);
      // The bars lie outside the client area, so a press on them must not arrive as
      // WM_LBUTTONDOWN.
      EXPECT_EQ(g_presses, 0);
    }
    // A press in the client still reaches the window.
    driver.Add(ScreenDriver::Tap(client / 2, client / 2));
    driver.Add(ScreenDriver::Quit());
      driver.RunMessageLoop();
    EXPECT_EQ(g_presses, 1);
    // When everything fits the bar stays, without a thumb, and takes no presses.
    SCROLLINFO fits{sizeof fits, SIF_RANGE | SIF_PAGE, 0, 10, 20};
    SetScrollInfo(w, SB_VERT, &fits, TRUE);
    g_scrolls.clear();
    g_presses = 0;
    driver.Add(ScreenDriver::Tap(bar, client / 2));
    driver.Add(ScreenDriver::Quit());
      driver.RunMessageLoop();
    EXPECT_TRUE(g_scrolls.empty());
    EXPECT_EQ(g_presses, 0);
    DestroyWindow(w);
  }
}

// The thumb is drawn where the position puts it, and follows the pen while it drags.
TEST(ScrollBarTest, ThumbDrawnAtThePosition) {
  for (const ScreenSize& size : kSizes) {
    SCOPED_TRACE(size.dpi);
    ScreenDriver driver(size.width, size.height, size.dpi);
    int side = size.width * 5 / 6;
    int t = GetSystemMetrics(SM_CXVSCROLL);
    int client = side - t, bar = client + t / 2;
    int track = client - 2 * t, thumb = track * 20 / 100, span = track - thumb;
    HWND w = MakeScrolled(side);
    SetScrollPos(w, SB_VERT, 40, TRUE);
    SetScrollPos(w, SB_HORZ, 80, TRUE);
    // Runs the loop once so that the bars are painted before any pixel is read.
    driver.Add(ScreenDriver::Quit());
      driver.RunMessageLoop();
    uint32_t face = PixelFromColor(GetSysColor(COLOR_BTNFACE));
    uint32_t trough = PixelFromColor(GetSysColor(COLOR_SCROLLBAR));
    auto at = [](int x, int y) { return Screen::Get().Pixels().Row(y)[x]; };
    int middle = t + span / 2 + thumb / 2;  // the thumb's middle at 40 of 0..80
    EXPECT_EQ(at(bar, middle), face);
    // Just below the up arrow; at position 40 the thumb starts half a span further down.
    EXPECT_EQ(at(bar, t + 2), trough);
    EXPECT_EQ(at(client - t - thumb / 2, bar), face);  // the horizontal thumb at its end
    std::string name = "scrollbars-" + std::to_string(size.width) + "x" + std::to_string(size.height) + ".png";
    EXPECT_TRUE(ScreenDriver::SaveScreen(std::string(::testing::TempDir()) + name));
    // While dragging, the thumb follows the pen even before the window moves the position.
    SetWindowLong(w, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&DefWindowProc));
    driver.Add(ScreenDriver::Press(bar, middle));
    driver.Add(ScreenDriver::Move(bar, middle - span / 2, 50));
    // Runs between the move and the release, while the drag is still on. The pen went up by half a
    // span, which puts the thumb at the top: the track position is 0 while the window's own stays
    // 40.
    driver.Add(ScreenDriver::Call([&] {
      EXPECT_EQ(at(bar, t + thumb / 2), face);
      SCROLLINFO s{sizeof s, SIF_POS | SIF_TRACKPOS};
      GetScrollInfo(w, SB_VERT, &s);
      EXPECT_EQ(s.nTrackPos, 0);
      EXPECT_EQ(s.nPos, 40);
    }));
    driver.Add(ScreenDriver::Release(bar, middle - span / 2, 50));
    driver.Add(ScreenDriver::Quit());
      driver.RunMessageLoop();
    EXPECT_EQ(at(bar, t + thumb / 2), trough);  // back at the position the window kept
    DestroyWindow(w);
  }
}

}  // namespace
