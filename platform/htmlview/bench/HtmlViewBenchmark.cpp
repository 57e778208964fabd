// A finger drag over a 40-screen article in a full-screen viewer on the headless 480 x 640 screen: the page's
// layout time, and a drag frame's time (pen move, paint) as a ratio to one full-screen BitBlt.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ScreenDriver.h"
#include "htmlctrl.h"

namespace {

// Microseconds from a steady clock, so a change of the system time cannot distort an interval.
double Now() {
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Builds a page that grows with `paragraphs`: a heading before every sixth paragraph and a list
// after every tenth, starting with the sixth.
std::u16string Article(int paragraphs) {
  std::string page =
      "<HTML><BODY><b><font color=\"#000080\"><P>Harbour Notes</P></font></b><B>Boats and weather</B><P>";
  for (int i = 0; i < paragraphs; ++i) {
    if (i % 6 == 0) page += "<h3>Section " + std::to_string(i / 6 + 1) + "</h3>";
    page += "<p>The harbour master said on <b>Tuesday</b> that the <a href=\"http://example.org/" +
            std::to_string(i) + "\">new moorings</a> would be ready before the winter storms, and that the "
            "fishing fleet could return to the inner basin once the dredging had finished. Paragraph " +
            std::to_string(i) + ".</p>";
    if (i % 10 == 5) page += "<ul><li>Tide tables</li><li>Berth prices</li><li>Opening hours</li></ul>";
  }
  page += "</P><P align=\"left\"><font color=\"#C0C0C0\">Published: 1 Jan 2026</font></P><BR><BR><BR></BODY></HTML>";
  // Widens byte by byte, which is right only while the text is plain ASCII.
  return std::u16string(page.begin(), page.end());
}

LRESULT CALLBACK HostProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  // Reports the background as erased, so the host paints none of its own.
  if (m == WM_ERASEBKGND) return 1;
  return DefWindowProc(h, m, w, l);
}

}  // namespace

int main() {
  ScreenDriver driver(480, 640, 192);
  InitHTMLControl(nullptr);
  WNDCLASS wc{};
  wc.lpfnWndProc = HostProc;
  wc.lpszClassName = u"BenchHost";
  RegisterClass(&wc);
  HWND host = CreateWindowEx(0, u"BenchHost", u"", WS_VISIBLE | WS_POPUP, 0, 0, 480, 640, nullptr, nullptr, nullptr,
                             nullptr);
  HWND viewer = CreateWindowEx(0, DISPLAYCLASS, u"", WS_CHILD | WS_VISIBLE, 0, 0, 480, 640, host, nullptr, nullptr,
                               nullptr);
  // The viewer's child shows the page; the pen messages below go straight to it.
  HWND page = GetWindow(viewer, GW_CHILD);

  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 480, 640);
  HGDIOBJ old = SelectObject(memory, bitmap);
  const int blits = 200;
  double start = Now();
  for (int i = 0; i < blits; ++i) BitBlt(screen, 0, 0, 480, 640, memory, 0, 0, SRCCOPY);
  // The mean of 200 copies is the unit in which the drag frames are reported.
  double blit = (Now() - start) / blits;
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);

  // Paragraphs until the page is 40 screens high.
  int paragraphs = 100;
  LRESULT height = 0;
  double layout = 0;
  for (;;) {
    std::u16string text = Article(paragraphs);
    // Empties the viewer before the clock starts, so a retry does not add to the previous article
    // or time its removal.
    SendMessage(viewer, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u""));
    start = Now();
    SendMessage(viewer, DTM_ADDTEXTW, 0, reinterpret_cast<LPARAM>(text.c_str()));
    SendMessage(viewer, DTM_ENDOFSOURCE, 0, 0);
    layout = Now() - start;
    height = SendMessage(viewer, DTM_LAYOUTHEIGHT, 0, 0);
    if (height >= 40 * 640) break;
    // Scales the count by the height still wanted: 100 paragraphs giving 12800 px become 100 *
    // 25600 / 12800 + 1 = 201. The max avoids a division by zero, and the + 1 makes up for
    // rounding down.
    paragraphs = static_cast<int>(paragraphs * 40.0 * 640 / std::max<LRESULT>(1, height)) + 1;
  }
  // Paints what is pending now, so that the first drag frame does not pay for it.
  UpdateWindow(viewer);
  UpdateWindow(page);

  // The finger: down near the bottom, then up the page 24 pixels a frame, lifted and put down again at each end.
  const int step = 24;
  std::vector<double> frames;
  int y = 600;
  SendMessage(page, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(240, y));
  int travelled = 0;
  while (travelled < height) {
    y -= step;
    travelled += step;
    // From 600 in steps of 24, 23 moves reach 48; the next step gives 24, so the finger lifts and
    // returns to 600. These steps count as travel but are not timed.
    if (y < 40) {
      SendMessage(page, WM_LBUTTONUP, 0, MAKELPARAM(240, y));
      y = 600;
      SendMessage(page, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(240, y));
      continue;
    }
    start = Now();
    SendMessage(page, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(240, y));
    // Paints at once, so the frame's time includes the drawing and not just the handling of the
    // move.
    UpdateWindow(page);
    frames.push_back(Now() - start);
  }
  SendMessage(page, WM_LBUTTONUP, 0, MAKELPARAM(240, y));
  std::vector<double> sorted = frames;
  std::sort(sorted.begin(), sorted.end());
  double mean = 0;
  for (double f : frames) mean += f;
  mean /= std::max<size_t>(1, frames.size());
  // There is at least one frame here, since the loop above ends only with a height of 25600 or
  // more. For an even count this takes the upper of the two middle values.
  double median = sorted[sorted.size() / 2], worst = sorted.back();
  std::printf("full-screen BitBlt 480x640: %.1f us\n", blit);
  std::printf("article of %d paragraphs, %ld px (%.1f screens): layout %.1f ms\n", paragraphs,
              static_cast<long>(height), height / 640.0, layout / 1000);
  std::printf("drag frame (%zu frames of %d px): mean %.1f us (%.2f x BitBlt; target <= 4), median %.1f us "
              "(%.2f x), slowest %.1f us\n",
              frames.size(), step, mean, mean / blit, median, median / blit, worst);
  // Destroying the host also destroys the viewer, which is its child.
  DestroyWindow(host);
  return 0;
}
