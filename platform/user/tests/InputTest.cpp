/*
 * Feeds pen and key input into the window system and checks which window gets it and in what form.
 * Injected input is queued, so a test injects, calls Pump and then reads what the recording
 * windows logged through Of or Log. Time comes from PlatformClock, which tests advance by hand,
 * making message times and double taps exact. Activation, focus, screen rotation and metrics that
 * depend on the DPI are covered as well.
 */
#include "WindowTestSupport.h"
#include "Controls.h"

using namespace testwin;

namespace {

class InputTest : public WindowTest {};

TEST_F(InputTest, ReleaseOutsideThePressedWindowReachesItWithSignedCoordinates) {
  HWND main = Top(u"main", RECT{0, 0, 240, 320});
  HWND button = Child(main, RECT{50, 50, 100, 80});
  Pump();
  user::InjectPen(user::Pen::Down, 60, 60);
  PlatformClock::Advance(40);
  // The press on the button captures the pen, so later points go to it in its own client
  // coordinates. With the button at (50, 50), the move to (10, 5) becomes (-40, -45) and the
  // release at (20, 30) has y = -20. Reading them as unsigned words would give large positive
  // numbers.
  user::InjectPen(user::Pen::Move, 10, 5);
  user::InjectPen(user::Pen::Up, 20, 30);
  Pump();
  auto down = Of(button, WM_LBUTTONDOWN), move = Of(button, WM_MOUSEMOVE), up = Of(button, WM_LBUTTONUP);
  ASSERT_EQ(down.size(), 1u);
  ASSERT_EQ(move.size(), 1u);
  ASSERT_EQ(up.size(), 1u);
  EXPECT_EQ(GET_X_LPARAM(down[0].lParam), 10);
  EXPECT_EQ(GET_X_LPARAM(move[0].lParam), -40);
  EXPECT_EQ(GET_Y_LPARAM(move[0].lParam), -45);
  EXPECT_EQ(GET_Y_LPARAM(up[0].lParam), -20);
  EXPECT_EQ(move[0].time - down[0].time, 40u);
  EXPECT_TRUE(Of(main, WM_LBUTTONUP).empty());
  EXPECT_EQ(GetCapture(), nullptr);  // the implicit capture ends with the release
  EXPECT_TRUE(ReleaseCapture());     // harmless without one
}

TEST_F(InputTest, ExplicitCaptureDoubleTapsAndDisabledWindows) {
  HWND main = Top(u"main", RECT{0, 0, 240, 320});
  HWND a = Child(main, RECT{0, 0, 100, 100}, 1);
  HWND b = Child(main, RECT{100, 0, 200, 100}, 2);
  Pump();
  SetCapture(a);
  // The point lies inside b, but a holds the capture and gets the press.
  user::InjectPen(user::Pen::Down, 150, 50);
  user::InjectPen(user::Pen::Up, 150, 50);
  Pump();
  EXPECT_EQ(Of(a, WM_LBUTTONDOWN).size(), 1u);
  EXPECT_TRUE(Of(b, WM_LBUTTONDOWN).empty());
  EXPECT_EQ(GetCapture(), a);  // an explicit capture outlives the release
  ReleaseCapture();
  // A second press within the double-tap time on a CS_DBLCLKS window.
  user::InjectPen(user::Pen::Down, 150, 50);
  user::InjectPen(user::Pen::Up, 150, 50);
  PlatformClock::Advance(100);
  // Comes 100 ms later and one pixel off, so a double tap tolerates a small shift between the two
  // presses.
  user::InjectPen(user::Pen::Down, 151, 51);
  user::InjectPen(user::Pen::Up, 151, 51);
  Pump();
  EXPECT_EQ(Of(b, WM_LBUTTONDBLCLK).size(), 1u);
  EnableWindow(b, FALSE);
  // Needed because the earlier taps left presses and releases of b in the log, which the checks
  // for none would find.
  Log().clear();
  user::InjectPen(user::Pen::Down, 150, 50);
  user::InjectPen(user::Pen::Up, 150, 50);
  Pump();
  EXPECT_TRUE(Of(b, WM_LBUTTONDOWN).empty());
  EXPECT_TRUE(Of(b, WM_LBUTTONUP).empty());
}

std::vector<UINT> g_dialogPresses;

INT_PTR CALLBACK PressRecordingDialog(HWND, UINT message, WPARAM, LPARAM) {
  if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) g_dialogPresses.push_back(message);
  // FALSE reports the message as not handled, so recording a press leaves the dialog's default
  // handling in place.
  return FALSE;
}

// Two quick taps at one point: a double tap only where the window's class asks for one, else two presses.
TEST_F(InputTest, QuickSecondTapIsADoubleTapOnlyWhereTheClassAsksForIt) {
  WNDCLASS plain{};
  plain.lpfnWndProc = RecordingProc;
  plain.lpszClassName = u"RecordingPlain";
  RegisterClass(&plain);
  struct Case {
    const char* name;
    std::function<HWND()> make;
    std::vector<UINT> expected;
  };
  const std::vector<Case> cases = {
      {"class with CS_DBLCLKS", [] { return Top(u"d", RECT{0, 0, 240, 320}); }, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}},
      {"class without it",
       [] {
         return CreateWindowEx(0, u"RecordingPlain", u"", WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr, nullptr,
                               nullptr);
       },
       {WM_LBUTTONDOWN, WM_LBUTTONDOWN}},
      {"plain dialog",
       [] {
         HWND dialog = CreateDialogParam(nullptr, MAKEINTRESOURCE(101), nullptr, PressRecordingDialog, 0);
         ShowWindow(dialog, SW_SHOW);
         return dialog;
       },
       {WM_LBUTTONDOWN, WM_LBUTTONDOWN}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND window = c.make();
    ASSERT_NE(window, nullptr);
    Pump();
    Log().clear();
    g_dialogPresses.clear();
    POINT p{4, 4};
    // The pen takes screen coordinates. Converting from a client point keeps the tap inside the
    // client area wherever the window or its frame puts it.
    ClientToScreen(window, &p);
    for (int tap = 0; tap < 2; ++tap) {
      user::InjectPen(user::Pen::Down, p.x, p.y);
      user::InjectPen(user::Pen::Up, p.x, p.y);
      PlatformClock::Advance(100);
    }
    Pump();
    // The dialog's presses are recorded by its own procedure and the other windows' by Log(), so
    // both sources are joined to give one list to compare.
    std::vector<UINT> presses = g_dialogPresses;
    for (const Received& r : Log())
      if (r.window == window && (r.message == WM_LBUTTONDOWN || r.message == WM_LBUTTONDBLCLK))
        presses.push_back(r.message);
    EXPECT_EQ(presses, c.expected);
    DestroyWindow(window);
    // Lets the double-tap time run out, so the first tap on the next window is not taken as the
    // second of this pair.
    PlatformClock::Advance(1000);
  }
}

TEST_F(InputTest, KeysGoToTheFocusAndHidingItPassesTheFocusToTheParent) {
  HWND main = Top(u"main", RECT{0, 0, 240, 320});
  HWND edit = Child(main, RECT{0, 0, 100, 20});
  Pump();
  EXPECT_EQ(GetFocus(), main);  // activation gave the main window the focus
  SetFocus(edit);
  Log().clear();
  keybd_event('A', 0, 0, 0);
  // The key state changes as soon as the key is injected, before Pump delivers the messages. A
  // negative value means the key is down.
  EXPECT_LT(GetKeyState('A'), 0);
  keybd_event('A', 0, KEYEVENTF_KEYUP, 0);
  EXPECT_GE(GetKeyState('A'), 0);
  Pump();
  EXPECT_EQ(Of(edit, WM_KEYDOWN).size(), 1u);
  ASSERT_EQ(Of(edit, WM_CHAR).size(), 1u);
  EXPECT_EQ(Of(edit, WM_CHAR)[0].wParam, static_cast<WPARAM>('a'));
  EnableHardwareKeyboard(FALSE);
  // Compared as a difference, since the count may already have been raised before this test.
  int before = user::KeepAwakeKeys();
  keybd_event(VK_F16, 0, KEYEVENTF_KEYUP | KEYEVENTF_SILENT, 0);
  EnableHardwareKeyboard(TRUE);
  Pump();
  EXPECT_EQ(user::KeepAwakeKeys(), before + 1);
  EXPECT_EQ(Of(edit, WM_KEYUP).size(), 1u);  // the keep-awake key reached no window
  ShowWindow(edit, SW_HIDE);
  EXPECT_EQ(GetFocus(), main);
  ASSERT_EQ(Of(edit, WM_KILLFOCUS).size(), 1u);
  // WM_KILLFOCUS names the window that receives the focus, here the parent.
  EXPECT_EQ(Of(edit, WM_KILLFOCUS)[0].wParam, reinterpret_cast<WPARAM>(main));
}

TEST_F(InputTest, KeysReachTheActiveWindowWhoseActivationTookNoFocus) {
  HWND main = Top(u"main", RECT{0, 0, 240, 320});
  HWND list = Child(main, RECT{0, 0, 100, 20});
  Pump();
  SetFocus(list);
  // A box whose WM_ACTIVATE is handled without the default (which would take the focus).
  Handlers()[WM_ACTIVATE] = [&](HWND window, WPARAM wParam, LPARAM lParam) -> LRESULT {
    // A handler serves a message for the recording windows in general, so main is passed on to the
    // default. Without that, main could not take the focus back at the end of the test.
    if (window != main) return 0;
    return DefWindowProc(window, WM_ACTIVATE, wParam, lParam);
  };
  HWND box = Top(u"box", RECT{0, 0, 240, 320});
  Pump();
  ASSERT_EQ(GetActiveWindow(), box);
  EXPECT_NE(GetFocus(), list);
  Log().clear();
  // No window took the focus when the box was activated, so the key falls to the active window and
  // not to the list that had the focus before.
  keybd_event(VK_F1, 0, 0, 0);
  keybd_event(VK_F1, 0, KEYEVENTF_KEYUP, 0);
  Pump();
  EXPECT_EQ(Of(box, WM_KEYDOWN).size(), 1u);
  EXPECT_EQ(Of(list, WM_KEYDOWN).size(), 0u);
  // Back in the main window, whose activation takes the focus again.
  DestroyWindow(box);
  Pump();
  EXPECT_EQ(GetActiveWindow(), main);
  EXPECT_EQ(GetFocus(), main);
}

TEST_F(InputTest, SetForegroundRestoresAMinimisedWindowAndDropsTheLowBit) {
  HWND a = Top(u"a", RECT{0, 0, 240, 320});
  HWND b = Top(u"b", RECT{0, 0, 240, 320});
  Pump();
  EXPECT_EQ(GetForegroundWindow(), b);
  ShowWindow(a, SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(a));
  EXPECT_TRUE(IsWindowVisible(a));
  // The handle is passed with its lowest bit set and must still be recognised as a.
  EXPECT_TRUE(SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(a) | 1)));
  EXPECT_FALSE(IsIconic(a));
  EXPECT_EQ(GetForegroundWindow(), a);
  EXPECT_EQ(GetTopWindow(nullptr), a);
  POINT p{5, 5};
  EXPECT_EQ(WindowFromPoint(p), a);
  auto sizes = Of(a, WM_SIZE);
  // The checks below index the last two sizes, so fewer than two entries must stop the test here.
  ASSERT_GE(sizes.size(), 2u);
  EXPECT_EQ(sizes[sizes.size() - 2].wParam, static_cast<WPARAM>(SIZE_MINIMIZED));
  EXPECT_EQ(sizes.back().wParam, static_cast<WPARAM>(SIZE_RESTORED));
}

TEST_F(InputTest, RotationSwapsTheSidesAndTellsTopLevelWindows) {
  HWND main = Top(u"main", RECT{0, 0, 240, 320});
  HWND child = Child(main, RECT{0, 0, 10, 10});
  Pump();
  int dpi = Screen::Get().Dpi();
  // The sides swap from 240x320 to 320x240 while the DPI stays. The notice goes to the top-level
  // window and not to its child.
  user::RotateScreen();
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 320);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 240);
  EXPECT_EQ(Screen::Get().Dpi(), dpi);
  ASSERT_EQ(Of(main, WM_SETTINGCHANGE).size(), 1u);
  EXPECT_EQ(Of(main, WM_SETTINGCHANGE)[0].wParam, static_cast<WPARAM>(SETTINGCHANGE_RESET));
  EXPECT_TRUE(Of(child, WM_SETTINGCHANGE).empty());
  // A second turn brings the width back to 240.
  user::RotateScreen();
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 240);
}

TEST_F(InputTest, MetricsScaleWithTheDpi) {
  struct Case {
    int dpi, scroll, menu, border;
  } cases[] = {{96, 13, 26, 1}, {192, 26, 52, 2}, {131, 18, 35, 1}};
  for (const Case& c : cases) {
    user::ConfigureScreen(240, 320, c.dpi);
    EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), c.scroll) << c.dpi;
    EXPECT_EQ(GetSystemMetrics(SM_CYMENU), c.menu) << c.dpi;
    EXPECT_EQ(GetSystemMetrics(SM_CXBORDER), c.border) << c.dpi;
  }
  WCHAR type[127];
  EXPECT_TRUE(SystemParametersInfo(SPI_GETPLATFORMTYPE, sizeof type, type, 0));
  EXPECT_EQ(std::u16string(type), Screen::Get().PlatformType());
  // Four bytes cannot hold the platform name, so the call must fail instead of returning part of
  // it.
  EXPECT_FALSE(SystemParametersInfo(SPI_GETPLATFORMTYPE, 4, type, 0));
  user::SetSysColor(COLOR_HIGHLIGHT, RGB(1, 2, 3));
  EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), RGB(1, 2, 3));
}

}  // namespace
