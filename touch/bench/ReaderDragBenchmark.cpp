// A finger drag with the reader's gestures over a 40-screen article on the headless 480 x 640 screen: the viewer's
// frame moves inside its container at each pen move, as a ratio to one full-screen BitBlt.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "CWnd.h"
#include "ReaderGestures.h"
#include "ScreenDriver.h"
#include "htmlctrl.h"

namespace {

// Each paragraph gets its own number in the link and in the text, so no two are alike.
std::u16string Article(int paragraphs) {
  std::string page = "<HTML><BODY><h3>Harbour Notes</h3>";
  for (int i = 0; i < paragraphs; ++i)
    page += "<p>The harbour master said on <b>Tuesday</b> that the <a href=\"http://example.org/" +
            std::to_string(i) + "\">new moorings</a> would be ready before the winter storms. Paragraph " +
            std::to_string(i) + ".</p>";
  page += "</BODY></HTML>";
  // Widens byte by byte, which is right only because the markup is plain ASCII.
  return std::u16string(page.begin(), page.end());
}

void Pump() {
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
}

// Mouse messages carry client coordinates, and the viewer moves with its frame during the drag, so
// the same screen point has to be converted anew for each message. With the viewer's top at screen
// y -100, a finger at 576 is sent as 676.
LPARAM At(HWND viewer, int x, int y) {
  POINT p{x, y};
  ScreenToClient(viewer, &p);
  return MAKELPARAM(p.x, p.y);
}

int FrameTop(HWND frame) {
  RECT r;
  GetWindowRect(frame, &r);
  return r.top;
}

}  // namespace

int main() {
  ScreenDriver driver(480, 640, 192);
  InitHTMLControl(nullptr);
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = u"BenchReader";
  RegisterClass(&wc);
  HWND reader = CreateWindowEx(0, u"BenchReader", u"", WS_VISIBLE | WS_POPUP, 0, 0, 480, 640, nullptr, nullptr,
                               nullptr, nullptr);
  CWnd container;
  container.CreateEx(0, u"BenchReader", u"", WS_CHILD | WS_VISIBLE, 0, 0, 480, 640, reader, nullptr);
  HWND frame = CreateWindowEx(0, DISPLAYCLASS, u"", WS_CHILD | WS_VISIBLE, -2, 0, 484, 640, container.m_hWnd,
                              nullptr, nullptr, nullptr);
  HWND viewer = GetWindow(frame, GW_CHILD);

  // Paragraphs until the page is 40 screens high; the frame is made as tall as the page, as the reader does.
  int paragraphs = 200;
  LRESULT height = 0;
  double layout = 0;
  for (;;) {
    std::u16string text = Article(paragraphs);
    SendMessage(frame, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u""));
    double start = Now();
    SendMessage(frame, DTM_ADDTEXTW, 0, reinterpret_cast<LPARAM>(text.c_str()));
    SendMessage(frame, DTM_ENDOFSOURCE, 0, 0);
    layout = Now() - start;
    height = SendMessage(frame, DTM_LAYOUTHEIGHT, 0, 0);
    if (height >= 40 * 640) break;
    // Scales the count by the height still wanted: 200 paragraphs of 12800 px give 200 * 25600 /
    // 12800 + 1 = 401. The factor is above 1 here, and the added 1 makes the count grow even when
    // the product rounds down. The max keeps a height of 0 from dividing.
    paragraphs = static_cast<int>(paragraphs * 40.0 * 640 / std::max<LRESULT>(1, height)) + 1;
  }
  MoveWindow(frame, -2, 0, 484, static_cast<int>(height), TRUE);
  AttachGestures(viewer);
  // Clears what the set-up queued, so that the first pen move is not charged for it.
  Pump();

  // The finger up the page 24 pixels a move, lifted and put down again near the bottom.
  std::vector<double> moves, frameMoves;
  int y = 600, top = FrameTop(frame);
  SendMessage(viewer, WM_LBUTTONDOWN, MK_LBUTTON, At(viewer, 240, y));
  double blitBefore = BlitMicros();
  // Stops when the page's bottom, top + height, is within 1280 px, one screen below the visible
  // one. The guard ends the loop if the frame never moves.
  for (int guard = 0; guard < 100000 && top > 640 - height + 640; ++guard) {
    y -= 24;
    // From 600 a stroke makes 23 moves down to 48; the next y, 24, is too high, so the finger
    // lifts at the last point sent, y + 24 = 48. Lifting and pressing are not timed.
    if (y < 40) {
      SendMessage(viewer, WM_LBUTTONUP, 0, At(viewer, 240, y + 24));
      y = 600;
      SendMessage(viewer, WM_LBUTTONDOWN, MK_LBUTTON, At(viewer, 240, y));
      continue;
    }
    double start = Now();
    SendMessage(viewer, WM_MOUSEMOVE, MK_LBUTTON, At(viewer, 240, y));
    Pump();
    double took = Now() - start;
    moves.push_back(took);
    int now = FrameTop(frame);
    if (now != top) frameMoves.push_back(took);
    top = now;
  }
  SendMessage(viewer, WM_LBUTTONUP, 0, At(viewer, 240, y));
  // The lesser of a measurement before and one after the drag, so that a passing load on the
  // machine does not flatter the ratios.
  double blit = std::min(blitBefore, BlitMicros());
  auto report = [blit](const char* what, std::vector<double> v) {
    // An empty list would divide by zero and has no last element.
    if (v.empty()) return;
    double mean = 0;
    for (double f : v) mean += f;
    mean /= v.size();
    // Sorts its own copy; with an even count the median is the upper of the two middle values.
    std::sort(v.begin(), v.end());
    std::printf("%s (%zu): mean %.1f us (%.2f x BitBlt), median %.1f us (%.2f x), slowest %.1f us\n", what,
                v.size(), mean, mean / blit, v[v.size() / 2], v[v.size() / 2] / blit, v.back());
  };
  std::printf("full-screen BitBlt 480x640: %.1f us\n", blit);
  std::printf("article of %d paragraphs, %ld px (%.1f screens): layout %.1f ms\n", paragraphs,
              static_cast<long>(height), height / 640.0, layout / 1000);
  report("pen move", moves);
  report("pen move that moved the frame", frameMoves);
  DetachGestures(viewer);
  DestroyWindow(reader);
  return 0;
}
