/*
 * Drives the common controls on a simulated screen and checks their replies, their state and what
 * they tell their parent. The fixture creates a parent window whose procedure records
 * notifications and scroll positions in globals, which SetUp clears because they outlive a test.
 * Pen taps and other steps are first queued with Add, and nothing happens until RunMessageLoop
 * plays them. Checks on the outcome of taps therefore stand after that call or inside a queued
 * Call step.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScreenDriver.h"
#include "WindowSystem.h"
#include "commctrl.h"

namespace {

std::vector<UINT> g_codes;     // WM_NOTIFY codes and WM_COMMAND notification codes, in order
std::vector<int> g_positions;  // WM_VSCROLL positions
// The parent's reply to UDN_DELTAPOS: 0 lets the up-down move, nonzero refuses the step.
LRESULT g_deltaAnswer = 0;

LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NOTIFY: {
      const NMHDR* h = reinterpret_cast<const NMHDR*>(lParam);
      g_codes.push_back(h->code);
      return h->code == UDN_DELTAPOS ? g_deltaAnswer : 0;
    }
    case WM_COMMAND: g_codes.push_back(HIWORD(wParam)); return 0;
    // The cast restores the sign of the 16-bit position: 0xFFFF is recorded as -1, not 65535.
    case WM_VSCROLL: g_positions.push_back(static_cast<short>(HIWORD(wParam))); return 0;
    default: return DefWindowProc(window, message, wParam, lParam);
  }
}

class CommonControlsTest : public ::testing::Test {
protected:
  void SetUp() override {
    g_codes.clear();
    g_positions.clear();
    g_deltaAnswer = 0;
    WNDCLASS wc{};
    wc.lpfnWndProc = ParentProc;
    wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    wc.lpszClassName = u"ControlsParent";
    RegisterClass(&wc);
    // A borderless popup at the origin makes client and screen coordinates equal, so tests can tap
    // at the numbers they passed to Make.
    parent = CreateWindowEx(0, u"ControlsParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr,
                            nullptr, nullptr);
  }
  void TearDown() override { DestroyWindow(parent); }
  HWND Make(const char16_t* cls, DWORD style, int x, int y, int w, int h) {
    return CreateWindowEx(0, cls, u"", WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                          reinterpret_cast<HMENU>(9), nullptr, nullptr);
  }
  ScreenDriver driver{240, 320, 96};
  HWND parent = nullptr;
};

// The range 499..0 is inverted: the up arrow lowers the position; UDN_DELTAPOS answered 0 allows the step.
TEST_F(CommonControlsTest, InvertedUpDown) {
  HWND upDown = Make(UPDOWN_CLASS, 0, 100, 100, 20, 40);
  // The low word is the upper end (0) and the high word the lower end (499).
  SendMessage(upDown, UDM_SETRANGE, 0, MAKELONG(0, 499));
  SendMessage(upDown, UDM_SETPOS, 0, MAKELONG(10, 0));
  driver.Add(ScreenDriver::Tap(110, 105));  // up arrow
  driver.Add(ScreenDriver::Advance(1000));
  driver.Add(ScreenDriver::Tap(110, 135));  // down arrow
  driver.Add(ScreenDriver::Advance(1000));
  // The answer changes in a queued step; set directly, it would already refuse the first tap.
  driver.Add(ScreenDriver::Call([] { g_deltaAnswer = 1; }));
  driver.Add(ScreenDriver::Tap(110, 135));  // refused
  driver.RunMessageLoop();
  // From 10 the up arrow gives 9 and the down arrow 10 again; the refused tap sends no WM_VSCROLL.
  EXPECT_EQ(g_positions, (std::vector<int>{9, 10}));
  EXPECT_EQ(LOWORD(SendMessage(upDown, UDM_GETPOS, 0, 0)), 10);
  size_t deltas = 0;
  for (UINT c : g_codes) deltas += c == UDN_DELTAPOS;
  // The refused tap counts too, because the parent is asked before the position moves.
  EXPECT_EQ(deltas, 3u);
  // Clamped at the ends.
  SendMessage(upDown, UDM_SETPOS, 0, MAKELONG(600, 0));
  EXPECT_EQ(LOWORD(SendMessage(upDown, UDM_GETPOS, 0, 0)), 499);
}

TEST_F(CommonControlsTest, SortedComboSelectionAndNotifications) {
  HWND combo = Make(WC_COMBOBOX, CBS_DROPDOWNLIST | CBS_SORT, 10, 10, 200, 24);
  // The sort ignores case, giving daily, Hourly, Weekly; by character code "daily" would come
  // last.
  for (const char16_t* t : {u"Weekly", u"daily", u"Hourly"}) SendMessage(combo, CB_ADDSTRING, 0, LPARAM(t));
  char16_t text[16];
  SendMessage(combo, CB_GETLBTEXT, 0, LPARAM(text));
  EXPECT_EQ(std::u16string(text), u"daily");
  SendMessage(combo, CB_GETLBTEXT, 2, LPARAM(text));
  EXPECT_EQ(std::u16string(text), u"Weekly");
  SendMessage(combo, CB_SETITEMDATA, 1, 77);
  EXPECT_EQ(SendMessage(combo, CB_GETITEMDATA, 1, 0), 77);
  EXPECT_EQ(SendMessage(combo, CB_SETCURSEL, 2, 0), 2);
  // -1 clears the selection, and CB_ERR is the reply even though that worked.
  EXPECT_EQ(SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0), CB_ERR);
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), -1);
  EXPECT_EQ(SendMessage(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), LPARAM(u"hourly")), 1);
  EXPECT_TRUE(g_codes.empty());  // CB_SETCURSEL notifies nothing
  // Drop the list by the pen and take the second row.
  driver.Add(ScreenDriver::Tap(100, 20));
  // The combo ends at y = 34, where the list begins; adding one and a half rows hits the middle of
  // row 1. With rows of 16 that is 34 + 16 + 8 = 58.
  driver.Add(ScreenDriver::Call([&] {
    EXPECT_TRUE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
    int row = static_cast<int>(SendMessage(combo, CB_GETITEMHEIGHT, 0, 0));
    driver.Add(ScreenDriver::Advance(1000));
    driver.Add(ScreenDriver::Tap(100, 34 + row + row / 2));
  }));
  driver.RunMessageLoop();
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 1);
  EXPECT_FALSE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
  bool changed = false;
  for (UINT c : g_codes) changed |= c == CBN_SELCHANGE;
  EXPECT_TRUE(changed);
  EXPECT_EQ(GetWindowTextLength(combo), 6);
}

TEST_F(CommonControlsTest, TabControlItemsAndSelection) {
  HWND tabs = Make(WC_TABCONTROL, 0, 0, 0, 240, 40);
  TCITEM item{TCIF_TEXT, 0, 0, const_cast<LPWSTR>(u"One")};
  SendMessage(tabs, TCM_INSERTITEM, 0, LPARAM(&item));
  item.pszText = const_cast<LPWSTR>(u"Two");
  SendMessage(tabs, TCM_INSERTITEM, 1, LPARAM(&item));
  // The same structure is reused, so only the text differs: tab 1 turns from "Two" into "Second".
  item.pszText = const_cast<LPWSTR>(u"Second");
  EXPECT_TRUE(SendMessage(tabs, TCM_SETITEM, 1, LPARAM(&item)));
  char16_t text[16];
  TCITEM get{TCIF_TEXT, 0, 0, text, 16};
  SendMessage(tabs, TCM_GETITEM, 1, LPARAM(&get));
  EXPECT_EQ(std::u16string(text), u"Second");
  // The first tab inserted becomes the selected one without a TCM_SETCURSEL.
  EXPECT_EQ(SendMessage(tabs, TCM_GETCURSEL, 0, 0), 0);
  RECT second;
  SendMessage(tabs, TCM_GETITEMRECT, 1, LPARAM(&second));
  driver.Add(ScreenDriver::Tap((second.left + second.right) / 2, (second.top + second.bottom) / 2));
  driver.RunMessageLoop();
  EXPECT_EQ(SendMessage(tabs, TCM_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(g_codes, (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGE}));
}

TEST_F(CommonControlsTest, TimePickerArrowsChangeTheChosenField) {
  HWND picker = Make(DATETIMEPICK_CLASS, DTS_TIMEFORMAT | DTS_UPDOWN, 10, 10, 150, 24);
  SYSTEMTIME t{2026, 1, 4, 1, 23, 59, 0, 0};
  SendMessage(picker, DTM_SETSYSTEMTIME, GDT_VALID, LPARAM(&t));
  driver.Add(ScreenDriver::Tap(150, 14));  // the up arrow, on the hour
  driver.RunMessageLoop();
  SYSTEMTIME now{};
  EXPECT_EQ(SendMessage(picker, DTM_GETSYSTEMTIME, 0, LPARAM(&now)), GDT_VALID);
  EXPECT_EQ(now.wHour, 0);  // wraps
  EXPECT_EQ(now.wMinute, 59);
  // Compared before the keys below, so it covers the tap alone.
  EXPECT_EQ(g_codes, (std::vector<UINT>{DTN_DATETIMECHANGE}));
  SendMessage(picker, WM_KEYDOWN, VK_RIGHT, 0);
  SendMessage(picker, WM_KEYDOWN, VK_UP, 0);
  SendMessage(picker, DTM_GETSYSTEMTIME, 0, LPARAM(&now));
  EXPECT_EQ(now.wMinute, 0);
}

TEST_F(CommonControlsTest, ScrollInfoClampsThePosition) {
  HWND window = Make(WC_STATIC, WS_VSCROLL, 0, 0, 100, 100);
  // With a page, the highest position is max - page + 1: 100 - 10 + 1 = 91, so 95 becomes 91.
  // Without one it is max, so 150 becomes 100. A position below min rises to it, as 0 does to 10.
  struct Case {
    int min, max;
    UINT page;
    int pos, expected;
  } cases[] = {{0, 100, 10, 50, 50}, {0, 100, 10, 95, 91}, {0, 100, 0, 150, 100}, {10, 20, 0, 0, 10}};
  for (const auto& c : cases) {
    SCROLLINFO info{sizeof info, SIF_ALL, c.min, c.max, c.page, c.pos};
    EXPECT_EQ(SetScrollInfo(window, SB_VERT, &info, FALSE), c.expected);
    SCROLLINFO read{sizeof read, SIF_ALL};
    ASSERT_TRUE(GetScrollInfo(window, SB_VERT, &read));
    EXPECT_EQ(read.nPos, c.expected);
    EXPECT_EQ(read.nPage, c.page);
    EXPECT_EQ(GetScrollPos(window, SB_VERT), c.expected);
  }
  EXPECT_FALSE(GetScrollInfo(window, 7, nullptr));
}

}  // namespace
