/*
 * Loads a menu from a resource, checks its items and states, and then tracks it with simulated pen
 * and key input. TrackPopupMenu returns only when the menu has closed, so the steps are queued
 * before the call, and taps on rows are worked out inside a queued step, when the popup is up and
 * has a rectangle. The owner's window procedure logs commands, menu openings and presses, and a
 * callback lets a test act from within them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PopupMenu.h"
#include "ScreenDriver.h"
#include "WindowSystem.h"

namespace {

// The message and, for WM_COMMAND only, its wParam; the other messages are stored with 0.
std::vector<std::pair<UINT, WPARAM>> g_log;
std::function<void(HWND, UINT, WPARAM, LPARAM)> g_on;

LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND || message == WM_INITMENUPOPUP || message == WM_LBUTTONDOWN) {
    g_log.push_back({message, message == WM_COMMAND ? wParam : 0});
    if (g_on) g_on(window, message, wParam, lParam);
    return 0;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

class PopupMenuTest : public ::testing::Test {
protected:
  void SetUp() override {
    g_log.clear();
    g_on = nullptr;
    WNDCLASS wc{};
    wc.lpfnWndProc = OwnerProc;
    wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    wc.lpszClassName = u"MenuOwner";
    RegisterClass(&wc);
    owner = CreateWindowEx(0, u"MenuOwner", u"", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr, nullptr,
                           nullptr);
    menu = LoadMenu(nullptr, MAKEINTRESOURCE(200));
    // If the resource is missing the setup fails here, and the test body does not run.
    ASSERT_NE(menu, nullptr);
  }
  void TearDown() override {
    // The callback may refer to locals of the finished test, so it goes before the windows do.
    g_on = nullptr;
    DestroyMenu(menu);
    DestroyWindow(owner);
    // A quit the driver posted after its script stays queued: the next test starts with an empty queue.
    MSG message;
    while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
  // The centre of a row of the open popup, in screen coordinates.
  static POINT RowCentre(int row) {
    RECT r;
    GetWindowRect(ActivePopupMenu(), &r);
    int h = GetSystemMetrics(SM_CYMENU);
    // Repeats the popup's layout: a border of one pixel, then rows of height h, with separators of
    // a third of that but at least 3. With h = 20, row 3 starts at 1 + 20 + 6 + 20 = 47 and its
    // centre is 57 below the top edge.
    int sep = std::max(3, h / 3);
    int y = r.top + 1;
    // Describes the main menu of four entries, so the function does not suit the submenu.
    static const bool kSeparator[] = {false, true, false, false};
    for (int i = 0; i < row; ++i) y += kSeparator[i] ? sep : h;
    return POINT{(r.left + r.right) / 2, y + h / 2};
  }
  std::vector<UINT> Commands() const {
    std::vector<UINT> ids;
    for (const auto& [m, w] : g_log)
      if (m == WM_COMMAND) ids.push_back(LOWORD(w));
    return ids;
  }
  ScreenDriver driver{240, 320, 96};
  HWND owner = nullptr;
  HMENU menu = nullptr;
};

TEST_F(PopupMenuTest, MenuResourceBuildsItemsSeparatorsPopupsAndStates) {
  ASSERT_EQ(GetMenuItemCount(menu), 4);
  EXPECT_EQ(GetMenuItemID(menu, 0), 32801u);
  MENUITEMINFO info{sizeof info, MIIM_TYPE | MIIM_STATE | MIIM_SUBMENU};
  // TRUE looks the item up by position, which is the way to reach a separator; FALSE, used further
  // down, looks it up by command.
  ASSERT_TRUE(GetMenuItemInfo(menu, 1, TRUE, &info));
  EXPECT_TRUE(info.fType & MFT_SEPARATOR);
  HMENU more = GetSubMenu(menu, 2);
  ASSERT_NE(more, nullptr);
  EXPECT_EQ(GetMenuItemCount(more), 2);
  char16_t text[32];
  GetMenuString(menu, 2, text, 32, MF_BYPOSITION);
  EXPECT_EQ(std::u16string(text), u"More");
  ASSERT_TRUE(GetMenuItemInfo(more, 32802, FALSE, &info));
  EXPECT_TRUE(info.fState & MFS_CHECKED);
  ASSERT_TRUE(GetMenuItemInfo(more, 32803, FALSE, &info));
  EXPECT_TRUE(info.fState & MFS_GRAYED);
  // Checks and greying by command and by position.
  EXPECT_EQ(CheckMenuItem(more, 32802, MF_UNCHECKED), static_cast<DWORD>(MF_CHECKED));
  // The return value is the state before the call, so this one reports the unchecked state that
  // the previous call left.
  EXPECT_EQ(CheckMenuItem(more, 32802, MF_CHECKED), static_cast<DWORD>(MF_UNCHECKED));
  // Position 1 of the submenu is the item with command 32803, which the resource greys.
  EnableMenuItem(more, 1, MF_BYPOSITION | MF_ENABLED);
  ASSERT_TRUE(GetMenuItemInfo(more, 32803, FALSE, &info));
  EXPECT_FALSE(info.fState & MFS_GRAYED);
  // An unknown command gives -1, which differs from both the checked and the unchecked state.
  EXPECT_EQ(CheckMenuItem(more, 9999, MF_CHECKED), static_cast<DWORD>(-1));
  EXPECT_EQ(LoadMenu(nullptr, MAKEINTRESOURCE(201)), nullptr);
}

TEST_F(PopupMenuTest, TapChoosesAfterInitMenuPopupAndPostsTheCommand) {
  BOOL result = FALSE;
  g_on = [&](HWND, UINT message, WPARAM, LPARAM) {
    if (message == WM_INITMENUPOPUP) EXPECT_EQ(ActivePopupMenu(), nullptr);  // before it shows
  };
  // Runs once the popup is open. The tap is added from here because its position depends on where
  // the popup was placed.
  driver.Add(ScreenDriver::Call([&] {
    POINT p = RowCentre(0);
    EXPECT_TRUE(ScreenDriver::SaveScreen(std::string(::testing::TempDir()) + "popup-240x320.png"));
    driver.Add(ScreenDriver::Tap(p.x, p.y));
  }));
  driver.Add(ScreenDriver::Call([&] {}));
  driver.Add(ScreenDriver::Call([&] { result = TRUE; }));
  BOOL chosen = TrackPopupMenu(menu, TPM_LEFTALIGN, 20, 40, 0, owner, nullptr);
  EXPECT_TRUE(chosen);
  // Without TPM_RETURNCMD the choice is posted to the owner, so the command reaches the log only
  // after messages have been dispatched.
  driver.RunMessageLoop();
  ASSERT_GE(g_log.size(), 2u);
  EXPECT_EQ(g_log[0].first, static_cast<UINT>(WM_INITMENUPOPUP));
  EXPECT_EQ(Commands(), std::vector<UINT>{32801});
}

TEST_F(PopupMenuTest, ReturnCommandOutsideTapAndGreyedItems) {
  struct Case {
    int row;  // -1: outside the menu
    UINT expected;
  } cases[] = {{0, 32801}, {3, 32804}, {-1, 0}, {1, 0} /* separator: stays open until the outside tap */};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    driver.Add(ScreenDriver::Call([&] {
      // The outside point lies near the lower right corner of the 240 by 320 screen, while the
      // menu opens near the upper left one.
      POINT p = c.row < 0 ? POINT{230, 310} : RowCentre(c.row);
      driver.Add(ScreenDriver::Tap(p.x, p.y));
      if (c.row == 1) driver.Add(ScreenDriver::Tap(230, 310));
    }));
    // Returns the chosen command, or 0 when the menu closes without a choice.
    UINT id = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD, 10, 10, 0, owner, nullptr));
    EXPECT_EQ(id, c.expected);
    EXPECT_EQ(ActivePopupMenu(), nullptr);
  }
  EXPECT_TRUE(Commands().empty());  // TPM_RETURNCMD posts nothing
  // A greyed item of the submenu chooses nothing.
  HMENU more = GetSubMenu(menu, 2);
  driver.Add(ScreenDriver::Call([&] {
    RECT r;
    GetWindowRect(ActivePopupMenu(), &r);
    int h = GetSystemMetrics(SM_CYMENU);
    // Aims at the second row of the submenu, which has no separators: the border, one full row and
    // half of the next, or 31 below the top edge for h = 20.
    driver.Add(ScreenDriver::Tap((r.left + r.right) / 2, r.top + 1 + h + h / 2));
    // The tap on the greyed item chooses nothing, so Escape is needed to close the menu and let
    // TrackPopupMenu return.
    driver.Add(ScreenDriver::Key(VK_ESCAPE));
  }));
  EXPECT_EQ(TrackPopupMenu(more, TPM_RETURNCMD, 10, 10, 0, owner, nullptr), 0);
}

// Opened by a press's handler under the held pen: that pen's release chooses nothing, a later tap does.
TEST_F(PopupMenuTest, PopupOpenedUnderAHeldPen) {
  // Starts as 1, which is neither the 0 of a menu closed without a choice nor a command of this
  // menu.
  UINT chosen = 1;
  g_on = [&](HWND window, UINT message, WPARAM, LPARAM) {
    if (message != WM_LBUTTONDOWN) return;
    g_on = nullptr;
    // Queued before the menu is opened below. The steps then run in the menu's own loop, nested in
    // the handler of the press.
    driver.Add(ScreenDriver::Call([&] {
      POINT p = RowCentre(0);
      driver.Add(ScreenDriver::Move(p.x, p.y, 50));
      driver.Add(ScreenDriver::Release(p.x, p.y, 50));  // the press began before the menu opened
      // Checks between the release and the next tap that the menu is still open.
      driver.Add(ScreenDriver::Call([&] { EXPECT_NE(ActivePopupMenu(), nullptr); }));
      POINT q = RowCentre(3);
      driver.Add(ScreenDriver::Tap(q.x, q.y));
    }));
    chosen = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD, 30, 30, 0, window, nullptr));
  };
  // A press without a release, so the pen is still down when the handler opens the menu.
  driver.Add(ScreenDriver::Press(100, 200));
  driver.RunMessageLoop();
  EXPECT_EQ(chosen, 32804u);
}

}  // namespace
