/*
 * Runs the full-screen touch menu and the pop-up menu inside an owner window on a scripted screen,
 * then checks the selection, the chosen commands and the pixels drawn. The owner's window
 * procedure hands input, timers and painting to whichever menu g_menu points at, and the menu
 * reports a choice through a callback that appends the command to g_commands. Each fixture test
 * builds its menu, drives it by direct calls or by a script of pen and key steps, and compares the
 * result. The pop-up tests reuse that setup but run their script inside the pop-up's own loop. The
 * globals are shared between tests, so setup and teardown must put them back.
 */
#include <gtest/gtest.h>

#include "aygshell.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "CTVTFullScreenMenu.h"
#include "CTouchPopupMenu.h"
#include "ColourEffects.h"
#include "RgbaImage.h"
#include "ScreenScale.h"
#include "ScreenDriver.h"
#include "TestScreen.h"
#include "TouchDrawing.h"
#include "TouchEdition.h"

namespace {

HINSTANCE Program() { return reinterpret_cast<HINSTANCE>(GetModuleHandle(nullptr)); }

// Null means that the owner window handles its messages by default. It must be cleared before
// g_owned lets go of a menu, or a message sent meanwhile would reach a destroyed object.
CTouchMenu* g_menu = nullptr;
std::unique_ptr<CTVTFullScreenMenu> g_owned;
std::vector<int> g_commands;
bool g_deleteInCallback = false;

void Chosen(HWND, int, int command, CTouchMenuItem*) {
  g_commands.push_back(command);
  if (g_deleteInCallback) {
    // The pointer goes first, then the object, so that OwnerProc stops forwarding before the menu
    // is destroyed. The menu's own code is still on the call stack here.
    g_menu = nullptr;
    g_owned.reset();
  }
}

LRESULT CALLBACK OwnerProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (g_menu) {
    switch (m) {
      case WM_LBUTTONDOWN:
        // The menu may be deleted during these calls, so the result is returned at once and g_menu
        // is not read again.
        return g_menu->OnLButtonDown(h, w, l);
      case WM_MOUSEMOVE:
        return g_menu->OnMouseMove(h, w, l);
      case WM_LBUTTONUP:
        return g_menu->OnLButtonUp(h, w, l);
      case WM_TIMER:
        // A timer that the menu doesn't claim goes on to DefWindowProc.
        if (g_menu->OnTimer(h, w)) return 0;
        break;
      case WM_KEYDOWN:
        // Enter is the one key with an effect; while a menu is set, other key presses are
        // swallowed. The selection tests call the menu's methods directly instead.
        if (w == VK_RETURN) g_menu->InvokeCallback(h);
        return 0;
      case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        g_menu->scroller.Blit(dc);
        EndPaint(h, &ps);
        return 0;
      }
      case WM_ERASEBKGND:
        // Reports the background as erased, so nothing is painted between the old picture and the
        // blit in WM_PAINT.
        return 1;
    }
  }
  return DefWindowProc(h, m, w, l);
}

class TouchMenusOnScreen : public ::testing::Test {
protected:
  void SetUp() override {
    // The last argument replaces a value already in the environment. Text widths and golden images
    // depend on the font, so it has to be the same in each run.
    setenv("TARVEL_FONT_FACE", "DejaVu Sans Mono", 1);
    StartImaging();
    g_commands.clear();
    g_deleteInCallback = false;
    // A class name can be registered just once per process, while SetUp runs for each test; the
    // static initialiser makes sure of that.
    static bool registered = [] {
      WNDCLASS wc{};
      wc.lpfnWndProc = OwnerProc;
      wc.lpszClassName = u"TouchMenuOwner";
      return RegisterClass(&wc) != 0;
    }();
    (void)registered;
    owner = CreateWindowEx(0, u"TouchMenuOwner", u"", WS_VISIBLE | WS_POPUP, 0, 0, screen.width, screen.height,
                           nullptr, nullptr, nullptr, nullptr);
    SetFocus(owner);
    // The list fills the screen: no task bar over it.
    SHFullScreen(owner, SHFS_HIDETASKBAR);
    // Handles what creating and resizing the window left in the queue, so it can't mix with a
    // test's own steps.
    MSG pending;
    while (PeekMessage(&pending, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&pending);
  }
  void TearDown() override {
    g_menu = nullptr;
    g_owned.reset();
    // One test switches the edition to 0, and later tests expect 1.
    g_bTouchEdition = 1;
    DestroyWindow(owner);
  }
  // A menu of n rows over the top `height` pixels of the screen (all of it when 0).
  CTVTFullScreenMenu* Menu(int n, int height = 0, bool selectFirst = false) {
    // Cleared first because the assignment below destroys the previous menu.
    g_menu = nullptr;
    g_owned = std::make_unique<CTVTFullScreenMenu>(true, selectFirst);
    g_menu = g_owned.get();
    for (int i = 0; i < n; ++i) {
      // Letters repeat after 26 rows, so row 26 is "Command A" again; the command ids, 100 plus
      // the index, stay unique.
      std::u16string text = u"Command " + std::u16string(1, u'A' + i % 26);
      // Odd rows get an icon, with the larger image from 192 dpi up, and even rows pass -1 for
      // none.
      g_owned->AddItem(text.c_str(), Program(), i % 2 ? (screen.dpi >= 192 ? 271 : 252) : -1, 255, 100 + i);
    }
    g_owned->Create(0, owner, 0, 0, screen.width, height ? height : screen.height, Chosen);
    g_owned->Refresh(TRUE);
    return g_owned.get();
  }
  // The capture holds red in the high byte, COLORREF holds it in the low one. A captured 0x102030
  // becomes RGB(0x10, 0x20, 0x30), which is 0x302010 as a number and can be compared with
  // TouchShade.
  COLORREF Pixel(int x, int y) {
    std::vector<uint32_t> p = ScreenDriver::Capture(RECT{x, y, x + 1, y + 1});
    return RGB((p[0] >> 16) & 0xFF, (p[0] >> 8) & 0xFF, p[0] & 0xFF);
  }
  // Allows a difference of 3 in each channel. The channel values are promoted to int before the
  // subtraction, so a negative difference doesn't wrap.
  static bool Near(COLORREF a, COLORREF b) {
    return std::abs(GetRValue(a) - GetRValue(b)) <= 3 && std::abs(GetGValue(a) - GetGValue(b)) <= 3 &&
           std::abs(GetBValue(a) - GetBValue(b)) <= 3;
  }
  // Each size and density has its own picture, for example "menu-240x320-96.png".
  std::string GoldenPath(const std::string& name) const {
    return std::string(TOUCH_GOLDEN_DIR) + "/" + name + "-" + std::to_string(screen.width) + "x" +
           std::to_string(screen.height) + "-" + std::to_string(screen.dpi) + ".png";
  }
  void Run(std::vector<ScreenDriver::Step> steps) {
    // Lets half a second pass after the last step so that timers still running can fire, then ends
    // the message loop.
    steps.push_back(ScreenDriver::Advance(500));
    steps.push_back(ScreenDriver::Quit());
    driver.Script(std::move(steps));
    driver.RunMessageLoop();
  }

  TestScreenSize screen = TestScreen();
  // Must stay below screen: members are initialised in the order of declaration, and this one
  // reads screen's fields.
  ScreenDriver driver{screen.width, screen.height, screen.dpi};
  HWND owner = nullptr;
};

int SelectedCommand(CTouchMenu* menu) { return menu->ValidSelected() ? menu->ValidSelected()->commandId : -1; }

TEST_F(TouchMenusOnScreen, KeysMoveTheSelectionAndWrap) {
  CTVTFullScreenMenu* menu = Menu(4);
  // Nothing is selected at the start, so "prev" goes to the last row, 103, and "next" wraps from
  // there to 100. The unknown id 999 leaves 101 selected.
  const struct {
    const char* op;
    int arg;
    int selected;
  } steps[] = {
      {"prev", 0, 103}, {"next", 0, 100}, {"next", 0, 101}, {"id", 999, 101}, {"id", 103, 103},
      {"next", 0, 100}, {"prev", 0, 103}, {"prev", 0, 102},
  };
  for (const auto& s : steps) {
    std::string op = s.op;
    if (op == "next") menu->SelectNext();
    if (op == "prev") menu->SelectPrevious();
    if (op == "id") menu->SelectById(s.arg, true);
    EXPECT_EQ(SelectedCommand(menu), s.selected) << op << " " << s.arg;
    int pressedRows = 0;
    // Adds up the pressed flags; a sum of 1 shows that the row left behind was released as the new
    // one was pressed.
    for (CTouchMenuItem* item : menu->currentList->items) pressedRows += item->pressed;
    EXPECT_EQ(pressedRows, 1);
  }
  menu->InvokeCallback();
  EXPECT_EQ(g_commands, std::vector<int>{102});
}

TEST_F(TouchMenusOnScreen, LastRowOfALongMenuEndsAtTheViewsBottom) {
  CTVTFullScreenMenu* menu = Menu(40);
  menu->SelectPrevious();
  EXPECT_EQ(SelectedCommand(menu), 139);
  // The offset is zero or negative while the list is in range. On a 320-pixel screen with a pitch
  // of, say, 40, it is 320 - 1600 = -1280, which puts the end of row 39 on the bottom edge.
  EXPECT_EQ(menu->scroller.offset, screen.height - 40 * menu->RowPitch());
  menu->SelectNext();
  EXPECT_EQ(menu->scroller.offset, 0);
}

TEST_F(TouchMenusOnScreen, EmptyMenuIgnoresTheKeys) {
  CTVTFullScreenMenu* menu = Menu(0);
  menu->SelectNext();
  menu->SelectPrevious();
  menu->InvokeCallback();
  EXPECT_EQ(menu->ValidSelected(), nullptr);
  EXPECT_TRUE(g_commands.empty());
}

TEST_F(TouchMenusOnScreen, ShadesRunFromDarkToLightAndAreEvenFrom91Rows) {
  const struct {
    int rows;
    int topWeight, separatorWeight;
  } cases[] = {{1, 67, 180}, {2, 112, 180}, {91, 157, 180}, {120, 157, 180}};
  for (const auto& c : cases) {
    CTVTFullScreenMenu* menu = Menu(c.rows);
    int R = menu->RowPitch();
    // Probed near the right edge to read the row's shade and not its text. The top shade may be
    // slightly off, whereas the separator, the row's last line, must match exactly.
    EXPECT_TRUE(Near(Pixel(screen.width - 2, 0), TouchShade(c.topWeight))) << c.rows;
    EXPECT_EQ(Pixel(screen.width - 2, R - 1), TouchShade(c.separatorWeight)) << c.rows;
  }
  // Below a short menu the lighter fill; pulled down, the dark gap with its line.
  CTVTFullScreenMenu* menu = Menu(2);
  int R = menu->RowPitch();
  EXPECT_EQ(Pixel(5, 2 * R + 5), TouchShade(70));
  // The first row now starts at y = 30, so the gap covers 0 to 29 and its line is the last one
  // above the row.
  menu->scroller.SetOffset(30, TRUE);
  EXPECT_EQ(Pixel(5, 10), TouchShade(160));
  EXPECT_EQ(Pixel(5, 29), TouchShade(180));
}

TEST_F(TouchMenusOnScreen, IconAndCheckImagePlacesFollowTheLayout) {
  int dpi = screen.dpi;
  RgbaImage icon, check;
  LoadImageResource(icon, Program(), dpi >= 192 ? 271 : 252);
  LoadImageResource(check, Program(), dpi >= 192 ? 280 : 255);
  const struct {
    int touch;
    bool checkAtRight;
    int iconX;   // -1: not drawn
    // Zero stands for the left place, where the check image goes when the icon isn't drawn.
    // Distances are given for 96 dpi and scaled: 50 becomes 100 at 192 dpi.
    int checkX;  // from the right edge
  } cases[] = {
      {1, false, dpi * 10 / 96, dpi * 50 / 96},
      {0, true, dpi * 2 / 96, dpi * 25 / 96},
      {0, false, -1, 0},
  };
  for (const auto& c : cases) {
    g_bTouchEdition = c.touch;
    g_menu = nullptr;
    g_owned = std::make_unique<CTVTFullScreenMenu>(true, false);
    g_menu = g_owned.get();
    g_owned->AddItem(u"Checked", Program(), dpi >= 192 ? 271 : 252, dpi >= 192 ? 280 : 255, 1);
    g_owned->SetCheckAtRight(c.checkAtRight);
    g_owned->Create(0, owner, 0, 0, screen.width, screen.height, Chosen);
    g_owned->SetItemChecked(1, true);
    int R = g_owned->RowPitch();
    // The page icon's white paper at its centre; the arrow's green at its stem.
    int iconProbeX = (c.iconX < 0 ? dpi * 2 / 96 : c.iconX) + icon.width / 2 + icon.width / 8;
    COLORREF atIcon = Pixel(iconProbeX, (R - icon.height) / 2 + icon.height * 2 / 5);
    int checkLeft = c.checkX ? screen.width - c.checkX : dpi * 2 / 96;
    COLORREF atCheck = Pixel(checkLeft + check.width / 2, (R - check.height) / 2 + check.height / 4);
    // Strong green with weak red identifies the arrow without tying the test to an exact colour.
    EXPECT_GT(GetGValue(atCheck), 150) << c.touch << c.checkAtRight;
    EXPECT_LT(GetRValue(atCheck), 120) << c.touch << c.checkAtRight;
    if (c.iconX >= 0) EXPECT_GT(GetRValue(atIcon), 200) << c.touch << c.checkAtRight;
  }
  FreeImage(icon);
  FreeImage(check);
}

// If "&" were taken as a prefix mark, both rows would show the same two letters and end at the
// same column. Drawn as it stands, it makes the first row one character longer.
TEST_F(TouchMenusOnScreen, AmpersandIsDrawnAsItStands) {
  g_owned = std::make_unique<CTVTFullScreenMenu>(true, false);
  g_menu = g_owned.get();
  g_owned->AddItem(u"A&B", Program(), -1, -1, 1);
  g_owned->AddItem(u"AB", Program(), -1, -1, 2);
  g_owned->Create(0, owner, 0, 0, screen.width, screen.height, Chosen);
  g_owned->Refresh(TRUE);
  int R = g_owned->RowPitch();
  // Finds the last column holding a bright pixel, or -1 if there is none. The bottom two lines are
  // left out because the separator would count across the whole width.
  auto rightmost = [&](int row) {
    std::vector<uint32_t> p = ScreenDriver::Capture(RECT{0, row * R, screen.width, row * R + R - 2});
    int right = -1;
    for (int y = 0; y < R - 2; ++y)
      for (int x = 0; x < screen.width; ++x)
        if (((p[y * screen.width + x] >> 8) & 0xFF) > 200) right = std::max(right, x);
    return right;
  };
  HDC screenDc = GetDC(nullptr);
  // The text is measured with the DC's current font, so the menu's font has to be selected first.
  HGDIOBJ old = SelectObject(screenDc, g_owned->font);
  SIZE advance{};
  GetTextExtentExPoint(screenDc, u"A", 1, 0, nullptr, nullptr, &advance);
  SelectObject(screenDc, old);
  ReleaseDC(nullptr, screenDc);
  // The font is monospaced, so the width of "A" is also that of "&"; two pixels are allowed for
  // glyph edges.
  EXPECT_GE(rightmost(0) - rightmost(1), advance.cx - 2);
  std::string message;
  EXPECT_TRUE(ScreenDriver::MatchesGolden(GoldenPath("menu-ampersand"),
                                          &message))
      << message;
}

TEST_F(TouchMenusOnScreen, TapChoosesTheRowAndTheBlankBelowChoosesNothing) {
  CTVTFullScreenMenu* menu = Menu(3);
  int R = menu->RowPitch();
  Run({ScreenDriver::Tap(40, R + R / 2)});
  EXPECT_EQ(g_commands, std::vector<int>{101});
  EXPECT_EQ(SelectedCommand(menu), 101);
  // Ten pixels below the third row: no command is added, and the selection made by the first tap
  // is cleared.
  Run({ScreenDriver::Tap(40, 3 * R + 10)});
  EXPECT_EQ(g_commands, std::vector<int>{101});
  EXPECT_EQ(menu->ValidSelected(), nullptr);
  std::string message;
  menu->SelectById(102, true);
  EXPECT_TRUE(ScreenDriver::MatchesGolden(GoldenPath("menu"),
                                          &message))
      << message;
}

TEST_F(TouchMenusOnScreen, MenuDeletedInItsOwnTapAndEnterCallbacks) {
  g_deleteInCallback = true;
  int R = Menu(3)->RowPitch();
  Run({ScreenDriver::Tap(40, R / 2)});
  EXPECT_FALSE(g_owned);
  // With nothing selected, this picks the first row, so Enter sends 100 just as the tap did.
  Menu(3)->SelectNext();
  Run({ScreenDriver::Key(VK_RETURN)});
  EXPECT_FALSE(g_owned);
  EXPECT_EQ(g_commands, (std::vector<int>{100, 100}));
}

}  // namespace

namespace {

class TouchPopupOnScreen : public TouchMenusOnScreen {
protected:
  // Menu rows under a full-screen menu; the script runs inside the pop-up's modal loop.
  int Track(int rows, std::vector<ScreenDriver::Step> steps, std::vector<uint32_t>* shown = nullptr) {
    // The screen below the task bar, as the program's screens lie.
    SHFullScreen(owner, SHFS_SHOWTASKBAR);
    RECT bar{0, 0, 0, 0};
    // If there is no task bar, the rectangle stays zero and the owner fills the screen.
    if (HWND taskBar = FindWindow(u"HHTaskBar", nullptr)) GetWindowRect(taskBar, &bar);
    MoveWindow(owner, 0, bar.bottom, screen.width, screen.height - bar.bottom, TRUE);
    Menu(6);
    MSG pending;
    while (PeekMessage(&pending, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&pending);
    popup = std::make_unique<CTouchPopupMenu>();
    for (int i = 0; i < rows; ++i) {
      std::u16string text = u"Pop " + std::u16string(1, u'A' + i % 26) + (i == 1 ? u" & more" : u"");
      popup->AddItem(text.c_str(), Program(), i == 0 ? (screen.dpi >= 192 ? 271 : 252) : -1, -1, 200 + i);
    }
    box = CTouchPopupMenu::BoxFor(screen.width, screen.height);
    before = ScreenDriver::Capture(RECT{0, 0, screen.width, screen.height});
    if (shown)
      steps.insert(steps.begin(), ScreenDriver::Call([shown, this] {
                     *shown = ScreenDriver::Capture(RECT{0, 0, screen.width, screen.height});
                   }));
    // Has to be queued before TrackPopup, which returns only once the pop-up has closed.
    driver.Script(std::move(steps));
    int result = popup->TrackPopup(Program(), 0, owner);
    // Runs the loop once more so that messages left after closing are handled before the caller
    // compares the screen.
    driver.Script({ScreenDriver::Quit()});
    driver.RunMessageLoop();
    return result;
  }
  POINT Centre() const { return POINT{(box.left + box.right) / 2, (box.top + box.bottom) / 2}; }

  std::unique_ptr<CTouchPopupMenu> popup;
  RECT box{};
  std::vector<uint32_t> before;
};

TEST_F(TouchPopupOnScreen, BoxDependsOnlyOnTheScreen) {
  const struct {
    int width, height, dpi;
    RECT box;
  } cases[] = {{240, 320, 96, {32, 55, 208, 265}}, {320, 240, 96, {32, 34, 288, 205}},
               {480, 640, 192, {64, 110, 416, 530}}};
  for (const auto& c : cases) {
    // Only the row for the current screen is checked; a screen without one skips the test.
    if (c.width != screen.width || c.height != screen.height || c.dpi != screen.dpi) continue;
    RECT r = CTouchPopupMenu::BoxFor(c.width, c.height);
    EXPECT_EQ(r.left, c.box.left);
    EXPECT_EQ(r.top, c.box.top);
    EXPECT_EQ(r.right, c.box.right);
    EXPECT_EQ(r.bottom, c.box.bottom);
    return;
  }
  GTEST_SKIP() << "no box given for this screen";
}

TEST_F(TouchPopupOnScreen, TapOutsideReturnsMinusOneAndRestoresTheScreen) {
  std::vector<uint32_t> shown;
  POINT outside{box.left / 2 + 1, screen.height - 4};
  // On a 240x320 screen this is (24, 316), left of and below the box that ends at (208, 265).
  int result = Track(3, {ScreenDriver::Tap(screen.width / 10, screen.height - 4)}, &shown);
  (void)outside;
  EXPECT_EQ(result, -1);
  EXPECT_NE(shown, before);
  EXPECT_EQ(ScreenDriver::Capture(RECT{0, 0, screen.width, screen.height}), before);
}

TEST_F(TouchPopupOnScreen, PressOutsideReleasedInsideStaysOpenAndATapChooses) {
  std::vector<uint32_t> shown;
  RECT b = CTouchPopupMenu::BoxFor(screen.width, screen.height);
  int pitch = ScaleY(43, 0);
  std::vector<ScreenDriver::Step> steps{ScreenDriver::Press(b.left / 2, b.top + 10),
                                        ScreenDriver::Release((b.left + b.right) / 2, b.top + 10, 50)};
  // Runs after the release, so the match proves that the pop-up is still open.
  steps.push_back(ScreenDriver::Call([&] {
    std::string message;
    EXPECT_TRUE(ScreenDriver::MatchesGolden(GoldenPath("popup"),
                                            &message))
        << message;
  }));
  for (auto& s : ScreenDriver::Tap((b.left + b.right) / 2, b.top + pitch + pitch / 2)) steps.push_back(s);
  EXPECT_EQ(Track(3, steps), 201);
  EXPECT_EQ(ScreenDriver::Capture(RECT{0, 0, screen.width, screen.height}), before);
}

TEST_F(TouchPopupOnScreen, ManyRowsScrollInsideTheBox) {
  RECT b = CTouchPopupMenu::BoxFor(screen.width, screen.height);
  int x = (b.left + b.right) / 2;
  int pitch = ScaleY(43, 0);
  // A slow drag: the last samples stand still, so no glide follows.
  auto drag = ScreenDriver::Drag({x, b.bottom - 5}, {x, b.top + 5}, 400, 8);
  // Drops the drag's last step, so the pen is still down for the two motionless moves; the release
  // follows them.
  std::vector<ScreenDriver::Step> steps(drag.begin(), drag.end() - 1);
  steps.push_back(ScreenDriver::Move(x, b.top + 5, 50));
  steps.push_back(ScreenDriver::Move(x, b.top + 5, 50));
  steps.push_back(ScreenDriver::Release(x, b.top + 5, 50));
  steps.push_back(ScreenDriver::Advance(500));
  for (auto& s : ScreenDriver::Tap(x, b.top + pitch / 2)) steps.push_back(s);
  int result = Track(20, steps);
  int moved = (b.bottom - 5) - (b.top + 5);
  // At 240x320 and 96 dpi the drag covers 200 pixels, and 200 / 43 is 4 with 28 left over. The tap
  // lies half a pitch (21) lower, at 221 in the content, which is row 5, so 205 is expected.
  EXPECT_EQ(result, 200 + moved / pitch + (moved % pitch > pitch / 2 ? 1 : 0)) << moved;
}

TEST_F(TouchPopupOnScreen, TurningTheScreenReturnsMinusOne) {
  EXPECT_EQ(Track(3, {ScreenDriver::Rotate(), ScreenDriver::Advance(100)}), -1);
  // Saved for looking at; nothing is compared with it.
  ScreenDriver::SaveScreen(::testing::TempDir() + "popup-rotated.png");
}

}  // namespace
