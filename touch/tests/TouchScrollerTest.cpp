/*
 * Plays pen input into a TouchScroller on a clock that the tests advance themselves, and checks
 * when the client is pressed, cancelled and tapped and where the content ends up. Calls go from
 * the test to the recording client, which passes them to the scroller; the scroller calls back to
 * draw and to report presses, and the client logs these with the time since the start. Timers take
 * the same way through the owner window, but only while messages are dispatched.
 */
#include "TouchScroller.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "Clock.h"
#include "ScreenScale.h"
#include "ScreenDriver.h"
#include "WindowSystem.h"

namespace {

// View of the scroller inside its owner.
const int kLeft = 10, kTop = 20, kWidth = 200, kHeight = 200;

// Stands in for a menu: it returns the content height from Draw and forwards input to the
// scroller, whose pointer must be set first. Log entries read like "P50,80@100": a press at (50,
// 80) after 100 ms, with C for cancel and T for tap.
struct RecordingClient : ITouchScrollbarClient {
  int content = 1000;
  DWORD start = 0;
  std::ostringstream log;
  std::vector<int> offsets;  // each offset drawn, consecutive repeats left out
  TouchScroller* scroller = nullptr;

  int Draw(HWND, int, HDC, int, int offsetY, int, int) override {
    if (offsets.empty() || offsets.back() != offsetY) offsets.push_back(offsetY);
    return content;
  }
  int OnPress(HWND, int, int x, int y) override {
    log << "P" << x << "," << y << "@" << GetTickCount() - start << " ";
    return 1;
  }
  int OnPressCancel(HWND, int) override {
    log << "C@" << GetTickCount() - start << " ";
    return 1;
  }
  void OnTap(HWND, int, int x, int y) override { log << "T" << x << "," << y << "@" << GetTickCount() - start << " "; }
  int OnLButtonDown(HWND h, WPARAM w, LPARAM l) override { return scroller->OnMouseDown(h, w, l); }
  int OnMouseMove(HWND h, WPARAM w, LPARAM l) override { return scroller->OnMouseMove(h, w, l); }
  int OnLButtonUp(HWND h, WPARAM w, LPARAM l) override { return scroller->OnMouseUp(h, w, l); }
  int OnTimer(HWND h, UINT_PTR id) override { return scroller->OnTimer(h, id); }
};

RecordingClient* g_client = nullptr;

LRESULT CALLBACK OwnerProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  // Only timers come through the window; Run calls the client's mouse handlers itself.
  if (m == WM_TIMER && g_client && g_client->OnTimer(h, w)) return 0;
  return DefWindowProc(h, m, w, l);
}

HWND MakeOwner() {
  static bool registered = [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = OwnerProc;
    wc.lpszClassName = u"ScrollerOwner";
    return RegisterClass(&wc) != 0;
  }();
  (void)registered;
  return CreateWindowEx(0, u"ScrollerOwner", u"", WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr, nullptr, nullptr);
}

LPARAM Point(int x, int y) { return MAKELPARAM(x, y); }

class TouchScrollerTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitDpiScale();
    owner = MakeOwner();
    client.scroller = &scroller;
    g_client = &client;
    scroller.Init(0, owner, &client, kLeft, kTop, kWidth, kHeight);
    // Start and offsets are reset after Init, so drawing done by Init isn't counted.
    client.start = GetTickCount();
    client.offsets.clear();
  }
  void TearDown() override {
    // Released while its owner window still exists.
    scroller.Release();
    g_client = nullptr;
    DestroyWindow(owner);
  }
  // Moves the clock in 10 ms steps, delivering the timers that fall due.
  void Wait(DWORD ms) {
    // Small steps let each timer fire close to its due time; one big jump would run them late and
    // change the logged times. A wait that isn't a multiple of 10 is rounded up.
    for (DWORD done = 0; done < ms; done += 10) {
      PlatformClock::Advance(10);
      MSG msg;
      while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    }
  }
  // Ops: "D x y" press, "M y" move (x 50), "U y" release, "W ms" wait, "O offset" set without drawing.
  void Run(const std::string& ops) {
    std::istringstream in(ops);
    std::string op;
    while (in >> op) {
      int a = 0, b = 0;
      // Press, move and release don't advance the clock here, so times in the log come from "W"
      // and from pauses in the scroller.
      switch (op[0]) {
        case 'D':
          in >> a >> b;
          client.OnLButtonDown(owner, 0, Point(a, b));
          break;
        case 'M':
          in >> a;
          client.OnMouseMove(owner, 0, Point(50, a));
          break;
        case 'U':
          in >> a;
          client.OnLButtonUp(owner, 0, Point(50, a));
          break;
        case 'W':
          in >> a;
          Wait(a);
          break;
        case 'O':
          in >> a;
          scroller.offset = a;
          break;
      }
    }
  }

  ScreenDriver driver{240, 320, 96};
  HWND owner = nullptr;
  RecordingClient client;
  TouchScroller scroller;
};

struct Case {
  const char* name;
  int content;
  const char* ops;
  const char* log;      // client calls with their times
  int offset;           // final offset
  std::vector<int> trace;  // offsets drawn after the ops began, empty: not checked
};

TEST_F(TouchScrollerTest, PenSessionsOnTheSteppedClock) {
  // Logged y is relative to the content, x is not shifted: a press at (50, 100) in a view with its
  // top at 20 gives "P50,80". With 1000 pixels of content in a view of 200, offsets in range run
  // from 0 to -800. Moves repeated at one place make the pen stand still, so the release starts no
  // glide.
  const Case cases[] = {
      {"press on the right and bottom edges is inside", 1000, "D 210 220 U 220", "P210,200@0 T210,200@50 ", 0, {}},
      {"press past the right edge is not handled", 1000, "D 211 100 U 100 W 300", "", 0, {}},
      {"11 px is still a tap on the press point", 1000, "D 50 100 M 111 U 111", "P50,80@0 T50,80@50 ", 0, {}},
      {"12 px drags and cancels the press", 1000, "D 50 200 W 20 M 188 M 188 M 188 U 188 W 500", "C@20 ", -12,
       {-12}},
      {"release before 100 ms presses, pauses 50 ms, taps", 1000, "D 50 100 W 50 U 100", "P50,80@50 T50,80@100 ", 0,
       {}},
      {"holding 100 ms shows the press at 100 ms, tap without pause", 1000, "D 50 100 W 120 U 100",
       "P50,80@100 T50,80@120 ", 0, {}},
      {"6 px over the last samples ends without a glide", 1000, "D 50 200 W 20 M 180 W 20 M 177 W 20 M 174 U 174 W 500",
       "C@20 ", -26, {-20, -23, -26}},
      {"7 px starts a glide that stops below 2 px a step", 1000,
       "D 50 200 W 20 M 180 W 20 M 176 W 20 M 173 U 173 W 3000", "C@20 ", -97, {}},
      {"top over-scroll bounces in four steps", 1000, "D 50 100 M 200 M 200 M 200 U 200 W 300", "C@0 ", 0,
       {100, 50, 20, 4, 0}},
      {"end over-scroll bounces in four steps", 1000, "O -800 D 50 200 M 100 M 100 M 100 U 100 W 300", "C@0 ", -800,
       {-900, -850, -840, -800}},
      {"short content returns to 0 from below", 100, "D 50 200 M 150 M 150 M 150 U 150 W 300", "C@0 ", 0,
       {-50, -25, -10, -2, 0}},
      // One inertia step (at 110 ms: -112 x 0.8) before the second press.
      {"press during a glide stops it in range, no press, no tap", 1000,
       "D 50 200 W 20 M 150 W 20 M 100 U 100 W 80 D 50 100 W 200 U 100 W 500", "C@20 ", -189, {}},
      {"press during a bounce snaps into range at once", 1000,
       "D 50 100 M 200 M 200 M 200 U 200 W 60 D 50 100 U 100 W 300", "C@0 ", 0, {100, 50, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one scroller, so offset, log and clock start are set back by hand; writing
    // the field draws nothing.
    scroller.offset = 0;
    client.content = c.content;
    client.log.str("");
    client.start = GetTickCount();
    client.offsets.clear();
    Run(c.ops);
    EXPECT_EQ(client.log.str(), c.log);
    EXPECT_EQ(scroller.offset, c.offset);
    // A glide or bounce still running would carry over into the next case.
    EXPECT_FALSE(scroller.scrolling);
    if (!c.trace.empty()) EXPECT_EQ(client.offsets, c.trace);
  }
}

TEST_F(TouchScrollerTest, SamplesOfOneTickGlideAsOneMillisecondApart) {
  // No waits, so the samples have the same tick count and the time between them is zero, which
  // can't serve as a divisor.
  Run("D 50 200 M 150 M 140 M 130 U 130");
  // Negative because the pen moves up, in the same direction as a falling offset.
  EXPECT_EQ(scroller.velocity, -900.0);
  EXPECT_TRUE(scroller.scrolling);
  Wait(3000);
  // The glide is fast enough to reach the end: 200 - 1000 = -800.
  EXPECT_EQ(scroller.offset, kHeight - client.content);
  EXPECT_FALSE(scroller.scrolling);
}

TEST(DecayVelocity, FasterGlidesBrakeHarder) {
  // The factor depends on the size of the speed, not its sign. Values on both sides of a limit are
  // tried: 100 still gets 0.9 and 101 gets 0.8, while 200.9 doesn't yet count as above 200.
  const struct {
    double in, out;
  } cases[] = {{201, 201 * 0.7}, {200.9, 200.9 * 0.8}, {101, 101 * 0.8}, {100, 100 * 0.9}, {41, 41 * 0.9},
               {40, 40 * 0.94},  {-201, -201 * 0.7},   {-41, -41 * 0.9}, {1.5, 1.5 * 0.94}};
  for (auto& c : cases) EXPECT_DOUBLE_EQ(DecayVelocity(c.in), c.out) << c.in;
}

TEST_F(TouchScrollerTest, OffsetResizeAndTimerIdsReportWhetherAnythingChanged) {
  client.offsets.clear();
  // Setting the current offset again returns 0 and draws nothing.
  EXPECT_EQ(scroller.SetOffset(0, TRUE), 0);
  EXPECT_TRUE(client.offsets.empty());
  EXPECT_EQ(scroller.SetOffset(-30, TRUE), 1);
  EXPECT_EQ(client.offsets, std::vector<int>{-30});
  EXPECT_EQ(scroller.Resize(kWidth, kHeight), 0);
  EXPECT_EQ(scroller.offset, -30);
  // A real change of size also returns the content to the top.
  EXPECT_EQ(scroller.Resize(kWidth, kHeight + 10), 1);
  EXPECT_EQ(scroller.offset, 0);
  // With no press or glide under way, both ids are reported as not handled.
  EXPECT_EQ(scroller.OnTimer(owner, 1029), 0);
  EXPECT_EQ(scroller.OnTimer(owner, 1033), 0);
}

TEST_F(TouchScrollerTest, PressAtPressesAtTheContentPointAndPauses) {
  scroller.offset = -40;
  scroller.PressAt(30, 60);
  // The content has moved up by 40, so y = 60 in the view is 60 + 40 = 100 in the content. The
  // press is logged at 0 ms, before the pause.
  EXPECT_EQ(client.log.str(), "P30,100@0 ");
  // No Wait is called here, so the 50 ms pass inside PressAt.
  EXPECT_EQ(GetTickCount() - client.start, 50u);
}

}  // namespace
