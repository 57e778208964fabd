/*
 * Plays scripted presses, moves and releases on the reader's viewer and checks where the page
 * lands and which navigation keys arrive. The fixture builds the reader window, its container and
 * the HTML control, loads an article and attaches the gestures to the inner viewer. Run plays a
 * list of steps, and TopIs steps placed among them read the frame's position while a drag or glide
 * is under way. Navigations reach ReaderProc, which records them in a global that SetUp clears.
 * The last two tests check stroke letters without creating windows.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "CWnd.h"
#include "ReaderGestures.h"
#include "ScreenDriver.h"
#include "TestScreen.h"
#include "ScreenScale.h"
#include "TempFolder.h"
#include "TouchEdition.h"
#include "TouchScroller.h"
#include "WinApp.h"
#include "aygshell.h"
#include "htmlctrl.h"

namespace {

std::vector<WPARAM> g_navigations;
// Called from ReaderProc, so a test can act while the navigation message is still being handled.
std::function<void(WPARAM)> g_onNavigate;

LRESULT CALLBACK ReaderProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_READER_NAVIGATE) {
    g_navigations.push_back(w);
    if (g_onNavigate) g_onNavigate(w);
    return 0;
  }
  return DefWindowProc(h, m, w, l);
}

void Register(const char16_t* name, WNDPROC proc, bool background) {
  WNDCLASS wc{};
  wc.lpfnWndProc = proc;
  wc.hbrBackground = background ? reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1) : nullptr;
  wc.lpszClassName = name;
  RegisterClass(&wc);
}

std::u16string Article() {
  std::u16string html = u"<html><body><h3>Reading on the move</h3>";
  for (int i = 1; i <= 12; ++i)
    html += u"<p>Paragraph " + std::u16string(1, static_cast<char16_t>(u'A' + i - 1)) +
            u": the finger moves the page, a flick turns it.</p>";
  return html + u"</body></html>";
}

// The reading screen D, its container C, the viewer control F and its page window V, on a headless screen.
class ReaderGesturesOnScreen : public ::testing::Test {
 protected:
  // The order matters: the HTML control is initialised before a DISPLAYCLASS window is created,
  // the frame needs its container, and the viewer is taken as the frame's first child. The
  // gestures are attached once the text is in, and Pump then clears the messages left by the
  // set-up.
  void SetUp() override {
    setenv("TARVEL_FONT_FACE", "DejaVu Sans Mono", 1);
    g_bTouchEdition = 1;
    g_navigations.clear();
    g_onNavigate = nullptr;
    InitDpiScale();
    StartImaging();
    ASSERT_TRUE(InitHTMLControl(nullptr));
    // A class name can be registered once per process, while SetUp runs for each test, so a static
    // initialiser does it a single time.
    static bool registered = [] {
      Register(u"GestureReader", ReaderProc, true);
      // The container erases nothing itself.
      Register(u"GestureContainer", DefWindowProc, false);
      return true;
    }();
    (void)registered;
    reader = CreateWindowEx(0, u"GestureReader", u"", WS_VISIBLE | WS_POPUP, 0, 0, screen.width, screen.height,
                            nullptr, nullptr, nullptr, nullptr);
    SHFullScreen(reader, SHFS_HIDETASKBAR);
    ASSERT_TRUE(containerObject.CreateEx(0, u"GestureContainer", u"", WS_CHILD | WS_VISIBLE, 0, 0, screen.width,
                                         screen.height, reader, nullptr));
    container = containerObject.m_hWnd;
    frame = CreateWindowEx(0, DISPLAYCLASS, u"", WS_CHILD | WS_VISIBLE, -ScaleY(1, 0), 0,
                           screen.width + ScaleX(2, 0), PageHeight(), container, reinterpret_cast<HMENU>(1),
                           nullptr, nullptr);
    viewer = GetWindow(frame, GW_CHILD);
    ASSERT_NE(viewer, nullptr);
    SendMessage(frame, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u""));
    SendMessage(frame, DTM_ADDTEXTW, 0, reinterpret_cast<LPARAM>(Article().c_str()));
    SendMessage(frame, DTM_ENDOFSOURCE, 0, 0);
    ASSERT_TRUE(AttachGestures(viewer));
    Pump();
  }
  // The callback goes first, because it captures the test's objects by reference. The viewer is
  // checked because one test destroys it, and the gestures come off while the window still exists.
  void TearDown() override {
    g_onNavigate = nullptr;
    if (IsWindow(viewer)) DetachGestures(viewer);
    containerObject.DestroyWindow();
    SHFullScreen(reader, SHFS_SHOWTASKBAR);
    DestroyWindow(reader);
    Pump();
  }
  static void Pump() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  }
  // Ten screens: room to glide both ways.
  int PageHeight() const { return 10 * screen.height; }
  // The lowest place of the frame's bottom in full-screen reading.
  int Bottom() const { return screen.height + ScaleY(2, 0); }
  // The frame's top in the container's client coordinates.
  int Top() const {
    RECT r;
    GetWindowRect(frame, &r);
    // GetWindowRect gives screen coordinates; mapping both corners to the container makes the
    // result independent of where the container lies, which the header test needs.
    MapWindowPoints(nullptr, container, reinterpret_cast<POINT*>(&r), 2);
    return r.top;
  }
  void PlaceTop(int top) {
    MoveWindow(frame, -ScaleY(1, 0), top, screen.width + ScaleX(2, 0), PageHeight(), TRUE);
    Pump();
  }
  void Repaint() {
    InvalidateRect(viewer, nullptr, FALSE);
    UpdateWindow(viewer);
  }
  void Run(std::vector<ScreenDriver::Step> steps) {
    // Quit comes last so that the message loop returns once the steps are played.
    steps.push_back(ScreenDriver::Quit());
    driver.Script(std::move(steps));
    driver.RunMessageLoop();
  }
  // A check of the frame's top, `delay` ms after the previous step.
  ScreenDriver::Step TopIs(int expected, DWORD delay, const std::string& what) {
    // Captured by value, since the step runs after TopIs has returned. Top is read when the step
    // runs, not when the list is built.
    return ScreenDriver::Step{delay, [=, this] {
                                EXPECT_EQ(Top(), expected) << what;
                                return true;
                              },
                              what};
  }
  std::string Golden(const std::string& name) const {
    return std::string(TOUCH_GOLDEN_DIR) + "/" + name + "-" + std::to_string(screen.width) + "x" +
           std::to_string(screen.height) + "-" + std::to_string(screen.dpi) + ".png";
  }

  // Declared before driver, whose initialiser reads the size and dpi from it.
  TestScreenSize screen = TestScreen();
  ScreenDriver driver{screen.width, screen.height, screen.dpi};
  CWnd containerObject;
  HWND reader = nullptr, container = nullptr, frame = nullptr, viewer = nullptr;
};

using Steps = std::vector<ScreenDriver::Step>;

TEST_F(ReaderGesturesOnScreen, VerticalDragMovesTheFrameWithTheFinger) {
  PlaceTop(-3 * screen.height);
  int top0 = Top();
  int x = screen.width / 2;
  // Each move lies far enough from the segment before it to make a letter, so the frame catches up every time.
  Steps steps{ScreenDriver::Press(x, 20)};
  // Steps of 20, 40, 60 and 80 px put the top 20, 60, 120 and 200 px below its start.
  for (int y : {40, 80, 140, 220}) {
    steps.push_back(ScreenDriver::Move(x, y, 10));
    steps.push_back(TopIs(top0 + y - 20, 0, "after the move to " + std::to_string(y)));
  }
  steps.push_back(ScreenDriver::Release(x, 220, 2000));
  Run(steps);
  EXPECT_TRUE(g_navigations.empty());
}

TEST_F(ReaderGesturesOnScreen, ShortAndHorizontalDragsDoNotScroll) {
  PlaceTop(-3 * screen.height);
  int top0 = Top();
  int u = ScaleY(1, 0), x = screen.width / 3, y = screen.height / 2;
  // The second move goes 9 px (scaled) down and 1 across, which makes a vertical letter, yet it
  // ends only 3 below the press. The distance that counts is from the press, not from the last
  // segment.
  Run({// A horizontal letter first, then a vertical one only 3 px (scaled) from the press: below ScaleY(4).
       ScreenDriver::Press(x, y), ScreenDriver::Move(x + 20 * u, y - 6 * u, 10),
       ScreenDriver::Move(x + 21 * u, y + 3 * u, 10), TopIs(top0, 0, "short vertical"),
       ScreenDriver::Release(x + 21 * u, y + 3 * u, 10),
       // Horizontal strokes never scroll.
       ScreenDriver::Press(x, y), ScreenDriver::Move(x + 40 * u, y + 2 * u, 10),
       ScreenDriver::Move(x + 80 * u, y + 5 * u, 10), TopIs(top0, 0, "horizontal"),
       ScreenDriver::Release(x + 80 * u, y + 5 * u, 10), TopIs(top0, 1000, "after the release")});
}

TEST_F(ReaderGesturesOnScreen, FlickGlidesInSeventyMillisecondStepsWithFriction) {
  // Eight screens up leaves room for the glide: the drag and the listed steps add 120 + 919 = 1039
  // px, so on a screen taller than 130 px the page does not reach its top end.
  PlaceTop(-8 * screen.height);
  int x = screen.width / 2;
  // Samples at the last three moves: Y 60 (10 ms), 100 (20 ms), 160 (30 ms); release at 160: 45 / 20 x 100 = 225.
  Steps steps{ScreenDriver::Press(x, 40), ScreenDriver::Move(x, 60, 10), ScreenDriver::Move(x, 100, 10),
              ScreenDriver::Move(x, 160, 10)};
  int top = -8 * screen.height + 120;
  steps.push_back(TopIs(top, 0, "after the drag"));
  steps.push_back(ScreenDriver::Release(x, 160, 10));
  // The checks lie halfway between the steps, at 35 ms, 105, 175 and so on, so each one sees
  // exactly one step more than the last.
  steps.push_back(TopIs(top, 35, "before the first step"));
  // 225 x 0.7, x 0.8, x 0.8, then x 0.9 (100 is not above 100), ..., x 0.94 from 40 down.
  const int moves[] = {157, 125, 100, 90, 81, 72, 64, 57, 51, 45, 40, 37};
  for (int m : moves) {
    top += m;
    steps.push_back(TopIs(top, 70, "glide step of " + std::to_string(m)));
  }
  Run(steps);
}

TEST_F(ReaderGesturesOnScreen, ReleaseWithEqualTicksNeitherGlidesNorBouncesInRange) {
  PlaceTop(-3 * screen.height);
  int x = screen.width / 2;
  int top = -3 * screen.height + 120;
  // No delay is given, so that the samples share one tick and no speed can be formed over 0 ms.
  // The drag's 120 px must stand: a second later the frame is where the finger left it.
  Run({ScreenDriver::Press(x, 40), ScreenDriver::Move(x, 60), ScreenDriver::Move(x, 100),
       ScreenDriver::Move(x, 160), ScreenDriver::Release(x, 160), TopIs(top, 0, "after the drag"),
       TopIs(top, 1000, "a second later")});
  EXPECT_FALSE(GestureState().scrolling);
}

// Over-scrolled by 200 and released without speed: half, a fifth of the rest, 2 %, then exactly home.
TEST_F(ReaderGesturesOnScreen, BounceReturnsInFourFiftyMillisecondStepsAtBothEnds) {
  struct Case {
    const char* name;
    int startTop;
    int pressY;
    int sign;  // the pull's direction
  };
  // At the bottom end the top is Bottom() - PageHeight(), which puts the frame's lower edge at the
  // visible bottom. There the finger pulls upwards, hence the press near the lower edge.
  const Case cases[] = {{"top end", 0, 20, 1}, {"bottom end", Bottom() - PageHeight(), screen.height - 20, -1}};
  for (const auto& c : cases) {
    PlaceTop(c.startTop);
    int x = screen.width / 2, a = 200 * c.sign;
    // Down, back and down again: the last three samples span no distance, so the release bounces.
    Steps steps{ScreenDriver::Press(x, c.pressY), ScreenDriver::Move(x, c.pressY + a, 10),
                ScreenDriver::Move(x, c.pressY, 10), ScreenDriver::Move(x, c.pressY + a, 10),
                TopIs(c.startTop + a, 0, std::string(c.name) + " pulled"),
                ScreenDriver::Release(x, c.pressY + a, 10)};
    // The distances left of the 200: half is 100, a fifth of that off is 80, then 2 % of 80 is
    // 1.6, cut to 1, which leaves 79, and the last step goes to 0.
    const int left[] = {100, 80, 79, 0};
    steps.push_back(TopIs(c.startTop + a, 25, std::string(c.name) + " before the bounce"));
    for (int i = 0; i < 4; ++i)
      steps.push_back(TopIs(c.startTop + left[i] * c.sign, 50, std::string(c.name) + " step " + std::to_string(i)));
    steps.push_back(TopIs(c.startTop, 500, std::string(c.name) + " at rest"));
    Run(steps);
    EXPECT_FALSE(GestureState().scrolling) << c.name;
  }
}

TEST_F(ReaderGesturesOnScreen, HorizontalFlickNavigatesOnlyFromSeventyPercentLetters) {
  struct Case {
    const char* letters;
    std::vector<WPARAM> expected;
  };
  // L: finger to the left, the next article (VK_RIGHT); R: the previous one.
  const Case cases[] = {{"LLLLLLLLLL", {VK_RIGHT}}, {"LLLRLLRLRL", {VK_RIGHT}}, {"LLRLRLRLRL", {}},
                        {"RRRRRRRLLL", {VK_LEFT}}, {"RRRRRRLLLL", {}}};
  int u = ScaleY(1, 0);
  for (const auto& c : cases) {
    g_navigations.clear();
    PlaceTop(-3 * screen.height);
    int x = screen.width / 2, y = screen.height / 2;
    Steps steps{ScreenDriver::Press(x, y)};
    for (const char* p = c.letters; *p; ++p) {
      // At scale 1 a move of 10 px has the square 100, above the threshold of 64, so each move
      // makes a letter of its own.
      x += (*p == 'L' ? -10 : 10) * u;
      steps.push_back(ScreenDriver::Move(x, y, 10));
    }
    steps.push_back(ScreenDriver::Release(x, y, 10));
    Run(steps);
    EXPECT_EQ(g_navigations, c.expected) << c.letters;
    // The stroke buffer must be empty after the release, or old letters would count towards the
    // next stroke's percentage.
    EXPECT_EQ(GestureState().strokeLetters[0], 0) << c.letters;
  }
}

TEST_F(ReaderGesturesOnScreen, OverlayTapLeavesFullScreenOnlyWhenItBeganThere) {
  Repaint();  // the paint loads the overlay
  ASSERT_TRUE(IsImageLoaded(GestureState().overlayImage));
  int w = screen.width, h = screen.height, k = w / 3;
  Steps steps = ScreenDriver::Tap(w - 2, h - 2);
  steps.push_back(ScreenDriver::Call([] { EXPECT_EQ(g_navigations, std::vector<WPARAM>{VK_HOME}); }));
  // Begun elsewhere: an exact diagonal into the corner makes no letter and no scroll.
  steps.push_back(ScreenDriver::Press(w - 2 - k, h - 2 - k));
  steps.push_back(ScreenDriver::Move(w - 2, h - 2, 10));
  steps.push_back(ScreenDriver::Release(w - 2, h - 2, 10));
  Run(steps);
  EXPECT_EQ(g_navigations, std::vector<WPARAM>{VK_HOME});
}

TEST_F(ReaderGesturesOnScreen, OverlayDrawsInTheScreenCornerOverTheMovedPage) {
  // With the page moved up by a third of a screen, an overlay placed by page coordinates would
  // miss the screen corner.
  PlaceTop(-screen.height / 3);
  Repaint();
  std::string message;
  EXPECT_TRUE(ScreenDriver::MatchesGolden(Golden("reader-overlay"), &message)) << message;
}

TEST_F(ReaderGesturesOnScreen, ArrowKeysPageAndClampAndNavigate) {
  // A page is the visible height less that of a scroll bar, so a strip of text stays in view after
  // a turn.
  int page = screen.height + ScaleY(2, 0) - GetSystemMetrics(SM_CYHSCROLL);
  struct Case {
    const char* name;
    int startTop;
    WPARAM key;
    int expectedTop;
  };
  // Down lowers the top and up raises it. From -10 a page up would pass 0 and stops there; 10 px
  // short of the end, a page down stops at Bottom() - PageHeight().
  const Case cases[] = {
      {"up on the first page", -10, VK_UP, 0},
      {"down a page", -3 * screen.height, VK_DOWN, -3 * screen.height - page},
      {"up a page", -3 * screen.height, VK_UP, -3 * screen.height + page},
      {"down near the end", Bottom() - PageHeight() + 10, VK_DOWN, Bottom() - PageHeight()},
  };
  for (const auto& c : cases) {
    PlaceTop(c.startTop);
    SendMessage(viewer, WM_KEYDOWN, c.key, 0);
    EXPECT_EQ(Top(), c.expectedTop) << c.name;
    RECT r;
    GetWindowRect(frame, &r);
    EXPECT_EQ(r.bottom - r.top, PageHeight()) << c.name;
    EXPECT_EQ(r.left, -ScaleY(1, 0)) << c.name;
  }
  // The soft-key layout reads windowed by default: its page leaves room for the keys.
  g_bTouchEdition = 0;
  PlaceTop(-3 * screen.height);
  SendMessage(viewer, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(Top(), -3 * screen.height - (screen.height - GetSystemMetrics(SM_CYHSCROLL) - ScaleY(52, 0)));
  g_bTouchEdition = 1;
  EXPECT_TRUE(g_navigations.empty());
  SendMessage(viewer, WM_KEYDOWN, VK_LEFT, 0);
  SendMessage(viewer, WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_EQ(g_navigations, (std::vector<WPARAM>{VK_LEFT, VK_RIGHT}));
}

TEST_F(ReaderGesturesOnScreen, WindowedReadingSettingMovesTheBottomAndHidesTheOverlay) {
  // Declared first, so it is in place when the setting is written and is destroyed after app.
  ScopedConfigHome home;
  CWinApp app(u"Tarvel Touch");
  app.SetRegistryKey(u"Ketterby");
  ASSERT_TRUE(app.WriteProfileInt(u"Settings", u"FullScreenReading", 0));
  // This is Bottom() less ScaleY(66, 0). The page starts 10 px short of that end, so the key may
  // move it by those 10 only.
  int windowedBottom = screen.height + ScaleY(2, 0) - ScaleY(66, 0);
  PlaceTop(windowedBottom - PageHeight() + 10);
  SendMessage(viewer, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(Top(), windowedBottom - PageHeight());
  Repaint();
  Run(ScreenDriver::Tap(screen.width - 2, screen.height - 2));
  EXPECT_TRUE(g_navigations.empty());
}

TEST_F(ReaderGesturesOnScreen, SecondAttachIsRefusedAndLeavesTheGlideRunning) {
  PlaceTop(-8 * screen.height);
  int x = screen.width / 2;
  HWND other = CreateWindowEx(0, u"GestureContainer", u"", WS_CHILD, 0, 0, 10, 10, container, nullptr, nullptr,
                              nullptr);
  int top = -8 * screen.height + 120;
  // The first step comes 70 ms after the release and the second at 140, so the checks at 105 and
  // 175 each fall half a step later.
  Run({ScreenDriver::Press(x, 40), ScreenDriver::Move(x, 60, 10), ScreenDriver::Move(x, 100, 10),
       ScreenDriver::Move(x, 160, 10), ScreenDriver::Release(x, 160, 10), TopIs(top + 157, 105, "first step"),
       ScreenDriver::Call([&] {
         EXPECT_FALSE(AttachGestures(other));
         EXPECT_EQ(GestureState().hookedWindow, viewer);
       }),
       TopIs(top + 157 + 125, 70, "second step")});
  EXPECT_EQ(GetWindowLong(viewer, GWL_WNDPROC), reinterpret_cast<LONG_PTR>(&GestureWindowProc));
  DestroyWindow(other);
}

TEST_F(ReaderGesturesOnScreen, DetachStopsTheGlideAndForgetsTheStroke) {
  PlaceTop(-8 * screen.height);
  int x = screen.width / 2, y = screen.height / 2, u = ScaleY(1, 0);
  int top = -8 * screen.height + 120;
  Run({ScreenDriver::Press(x, 40), ScreenDriver::Move(x, 60, 10), ScreenDriver::Move(x, 100, 10),
       ScreenDriver::Move(x, 160, 10), ScreenDriver::Release(x, 160, 10), TopIs(top + 157, 105, "first step"),
       ScreenDriver::Call([&] { DetachGestures(viewer); }), TopIs(top + 157, 1000, "no step after the detach")});
  EXPECT_FALSE(IsWindowVisible(viewer));
  EXPECT_FALSE(GestureState().scrolling);
  ASSERT_TRUE(AttachGestures(viewer));
  // A stroke of left letters cut by a detach: nothing of it navigates after the next attach.
  Run({ScreenDriver::Press(x, y), ScreenDriver::Move(x - 20 * u, y, 10), ScreenDriver::Move(x - 40 * u, y, 10),
       ScreenDriver::Call([&] {
         // The press had captured the mouse. Detaching must give the capture back, or the viewer
         // would go on receiving the pointer.
         EXPECT_EQ(GetCapture(), viewer);
         DetachGestures(viewer);
         EXPECT_NE(GetCapture(), viewer);
         EXPECT_TRUE(AttachGestures(viewer));
       }),
       ScreenDriver::Release(x - 40 * u, y, 10), ScreenDriver::Press(x, y), ScreenDriver::Release(x, y, 10)});
  // The cut stroke was all left letters, 100 %, and would have sent VK_RIGHT if either release had
  // counted them.
  EXPECT_TRUE(g_navigations.empty());
}

TEST_F(ReaderGesturesOnScreen, ReaderMayDestroyTheViewerInsideANavigation) {
  // Destroying the frame takes the viewer, its child, with it while the navigation is being
  // handled, so the gesture code must not use the viewer once the call returns.
  g_onNavigate = [&](WPARAM) {
    DetachGestures(viewer);
    DestroyWindow(frame);
  };
  int u = ScaleY(1, 0), x = screen.width / 2, y = screen.height / 2;
  Steps steps{ScreenDriver::Press(x, y)};
  for (int i = 1; i <= 4; ++i) steps.push_back(ScreenDriver::Move(x - 10 * i * u, y, 10));
  steps.push_back(ScreenDriver::Release(x - 40 * u, y, 10));
  Run(steps);
  EXPECT_EQ(g_navigations, std::vector<WPARAM>{VK_RIGHT});
  EXPECT_FALSE(IsWindow(viewer));
  EXPECT_EQ(GestureState().hookedWindow, nullptr);
}

TEST_F(ReaderGesturesOnScreen, MovesBeyondTheVisibleBottomAreIgnored) {
  PlaceTop(-3 * screen.height);
  // The distance itself is refused: -3 screens plus Bottom() + 1 would still lie within the page's
  // range. A move of exactly Bottom() in size is accepted, as the next call shows.
  MoveFrameBy(viewer, Bottom() + 1);
  EXPECT_EQ(Top(), -3 * screen.height);
  MoveFrameBy(viewer, -Bottom());
  EXPECT_EQ(Top(), -3 * screen.height - Bottom());
  RECT r;
  GetWindowRect(frame, &r);
  EXPECT_EQ(r.right - r.left, screen.width + ScaleX(2, 0));
}

TEST_F(ReaderGesturesOnScreen, FrameMovesInTheContainersClientOverAFreshBackground) {
  // A header above the container: the frame's place counts from the container's client area.
  int headerHeight = 40, h = screen.height - headerHeight;
  MoveWindow(container, 0, headerHeight, screen.width, h, TRUE);
  MoveWindow(frame, -ScaleY(1, 0), 0, screen.width + ScaleX(2, 0), h / 2, TRUE);
  Pump();
  int index = COLOR_WINDOW;
  COLORREF old = GetSysColor(index), navy = RGB(0, 0, 128);
  // Changed only after the layout, so navy pixels below the page must come from painting done
  // during or after the move.
  SetSysColors(1, &index, &navy);
  MoveFrameBy(viewer, 30);
  Pump();
  // Counted from the screen it would be 70, the header's 40 plus 30.
  EXPECT_EQ(Top(), 30);
  // The container, which erases nothing itself, shows the window colour below the short page.
  std::vector<uint32_t> below = ScreenDriver::Capture(RECT{0, headerHeight + h / 2 + 40, screen.width, screen.height});
  // Restored before the checks, because a failing ASSERT_EQ leaves the test at once. The strip was
  // read from h / 2 + 80 on the screen, 10 px below the frame's bottom at h / 2 + 70.
  SetSysColors(1, &index, &old);
  for (uint32_t pixel : below) ASSERT_EQ(pixel, 0x000080u);
}

// Segments from (100, 100): the threshold is ScaleY(64) squared pixels, unscaled below 136 dpi.
TEST(ReaderGestureLetters, ClassifyStrokeTable) {
  InitDpiScale();
  int t = ScaleY(64, 1);
  // With a threshold of 64, r ends at 8: 8 x 8 = 64 makes no segment, and 9 x 9 = 81 does.
  int r = 1;
  while ((r + 1) * (r + 1) <= t) ++r;  // the longest straight segment at or below the threshold
  struct Case {
    int dx, dy;
    WCHAR expected;  // 0: no segment
  };
  // Equal distances both ways give no letter, even at 30000; one pixel of difference, 20 against
  // 19, decides it. The square of 60000 is 3600000000, above the signed 32-bit maximum of
  // 2147483647.
  const Case cases[] = {{r, 0, 0},      {r + 1, 0, u'R'},  {-(r + 1), 0, u'L'}, {0, r + 1, u'D'},
                        {0, -(r + 1), u'U'}, {20, 20, 0},   {-20, 20, 0},        {20, -19, u'R'},
                        {-19, 20, u'D'},     {-20, -19, u'L'}, {19, -20, u'U'}, {30000, -30000, 0},
                        {60000, 0, u'R'}};  // its square is beyond 32 bits
  for (const auto& c : cases) {
    GestureState().segmentStart = POINT{100, 100};
    WCHAR letter = 0;
    bool found = ClassifyStroke(POINT{100 + c.dx, 100 + c.dy}, &letter);
    EXPECT_EQ(found, c.expected != 0) << c.dx << "," << c.dy;
    if (found) {
      EXPECT_EQ(letter, c.expected) << c.dx << "," << c.dy;
    }
  }
}

TEST(ReaderGestureLetters, LetterPercentageTable) {
  struct Case {
    const char16_t* letters;
    WCHAR letter;
    int expected;
  };
  // Percentages are cut, not rounded: 2 of 3 is 66. An empty stroke gives 0, where a plain
  // division would be by zero.
  const Case cases[] = {{u"LLLLLLLRRR", u'L', 70}, {u"LLLLLLRRRR", u'L', 60}, {u"LLU", u'L', 66},
                        {u"R", u'R', 100},         {u"UD", u'L', 0},          {u"", u'L', 0}};
  for (const auto& c : cases) EXPECT_EQ(LetterPercentage(c.letters, c.letter), c.expected) << &c - cases;
}

}  // namespace
