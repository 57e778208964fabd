/*
 * Checks three styled controls: a label's style flags and painting, an edit that raises the input
 * panel on focus, and a read-only edit that colours its own background. The fixture makes a
 * full-screen parent, and its tests subclass the plain controls that Child creates on it. Pixels
 * runs the message loop before reading the screen, so that pending paints are done. The style test
 * needs no window.
 */
#include <gtest/gtest.h>

#include <afxwin.h>

#include <cstdlib>

#include "CFontStatic.h"
#include "CReadOnlyEdit.h"
#include "CSipEdit.h"
#include "ScreenDriver.h"
#include "TestScreen.h"

namespace {

struct Flags {
  int bold, italic, underline, strikeOut, antialias, left, center, right;
};

Flags Of(const CFontStatic& s) {
  return {s.m_bBold, s.m_bItalic, s.m_bUnderline, s.m_bStrikeOut, s.m_bAntialias, s.m_bLeft, s.m_bCenter, s.m_bRight};
}

bool operator==(const Flags& a, const Flags& b) {
  return a.bold == b.bold && a.italic == b.italic && a.underline == b.underline && a.strikeOut == b.strikeOut &&
         a.antialias == b.antialias && a.left == b.left && a.center == b.center && a.right == b.right;
}

TEST(StyledLabelOnScreen, SetStyleAccumulatesAndAnyOtherValueClears) {
  // A new label starts bold, so some rows put 0 first to show flags being added from none: 0, 2, 3
  // ends with italic and underline set, while 1, 0 ends with neither bold nor the rest.
  struct Case {
    std::vector<int> styles;
    Flags flags;
  } cases[] = {
      {{}, {1, 0, 0, 0, 0, 1, 0, 0}},
      {{1, 1}, {1, 0, 0, 0, 0, 1, 0, 0}},
      {{0}, {0, 0, 0, 0, 0, 1, 0, 0}},
      {{1, 0}, {0, 0, 0, 0, 0, 1, 0, 0}},
      {{0, 2, 3}, {0, 1, 1, 0, 0, 1, 0, 0}},
      {{0, 4, 5, 1}, {1, 0, 0, 1, 1, 1, 0, 0}},
      {{7}, {0, 0, 0, 0, 0, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    CFontStatic label;
    label.m_bCenter = 1;  // cleared by a value other than 1 to 5
    label.m_bRight = 1;
    label.m_bLeft = 0;
    bool cleared = false;
    for (int s : c.styles) {
      label.SetStyle(s);
      cleared |= s < 1 || s > 5;
    }
    Flags expected = c.flags;
    // Styles 1 to 5 leave the alignment as preset above, so the table's left = 1 holds only for
    // rows with another value. The row {1, 1} expects 0, 1, 1 instead.
    if (!cleared) expected.left = 0, expected.center = 1, expected.right = 1;
    EXPECT_TRUE(Of(label) == expected) << c.styles.size();
  }
}

class StyledBoxesOnScreen : public ::testing::Test {
protected:
  void SetUp() override {
    parent.CreateEx(0, AfxRegisterWndClass(0), u"", WS_POPUP | WS_VISIBLE, 0, 0, screen.width, screen.height, nullptr, nullptr);
    ASSERT_TRUE(parent.m_hWnd);
    SHFullScreen(parent.m_hWnd, SHFS_HIDETASKBAR);
  }
  void TearDown() override {
    SHFullScreen(parent.m_hWnd, SHFS_SHOWTASKBAR);
    parent.DestroyWindow();
  }
  HWND Child(const char16_t* className, DWORD style, int y, int id) {
    return CreateWindowEx(0, className, u"", WS_CHILD | WS_VISIBLE | style, 10, y, 200, 30, parent.m_hWnd,
                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  }
  // Runs the messages so that the screen shows the windows, then reads it.
  std::vector<uint32_t> Pixels(const RECT& area) {
    driver.Script({ScreenDriver::Advance(50)});
    driver.RunMessageLoop();
    return ScreenDriver::Capture(area);
  }
  TestScreenSize screen = TestScreen();
  ScreenDriver driver{screen.width, screen.height, screen.dpi};
  CWnd parent;
};

TEST_F(StyledBoxesOnScreen, InputPanelFollowsTheFocusOverTwoSipEdits) {
  CSipEdit first, second;
  ASSERT_TRUE(first.SubclassWindow(Child(u"edit", WS_BORDER, 10, 1)));
  ASSERT_TRUE(second.SubclassWindow(Child(u"edit", WS_BORDER, 50, 2)));
  HWND button = Child(u"button", 0, 90, 3);
  EXPECT_STREQ(reinterpret_cast<const char*>(RUNTIME_CLASS(CSipEdit)->m_lpszClassName), "CSipEdit");
  struct Step {
    HWND focus;
    bool closedByUser;  // the panel closed by hand before
    bool up;
  } steps[] = {{first.m_hWnd, false, true}, {second.m_hWnd, false, true}, {button, false, false},
               {first.m_hWnd, false, true}, {second.m_hWnd, true, true},  {first.m_hWnd, true, true},
               {button, false, false}};
  // Moving between the two edits must leave the panel up although one of them loses the focus, and
  // the button takes it down. A panel closed by hand must come up again with the next edit.
  for (const Step& s : steps) {
    if (s.closedByUser) SipShowIM(SIPF_OFF);
    ::SetFocus(s.focus);
    EXPECT_EQ(SipIsUp(), s.up);
  }
}

TEST_F(StyledBoxesOnScreen, ReadOnlyEditColoursItsBackgroundOnlyAfterSetBkColor) {
  CReadOnlyEdit edit;
  ASSERT_TRUE(edit.SubclassWindow(Child(u"edit", WS_BORDER | ES_READONLY, 10, 1)));
  EXPECT_EQ(edit.m_crBack, GetSysColor(COLOR_WINDOW));
  HDC dc = ::GetDC(edit.m_hWnd);
  // The message goes to the parent, as from a real control, but the colours have to come from the
  // edit. Until SetBkColor is called there is no brush, only the window colour.
  LRESULT before = SendMessage(parent.m_hWnd, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc),
                               reinterpret_cast<LPARAM>(edit.m_hWnd));
  EXPECT_EQ(GetBkColor(dc), GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(edit.m_brBack.m_hObject, nullptr);
  (void)before;
  edit.SetTextColor(RGB(0, 0, 200));
  edit.SetBkColor(RGB(250, 240, 200));
  LRESULT after = SendMessage(parent.m_hWnd, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc),
                              reinterpret_cast<LPARAM>(edit.m_hWnd));
  // The reply is the handle held in m_brBack, so it is valid only while the edit keeps that brush.
  EXPECT_EQ(reinterpret_cast<HGDIOBJ>(after), edit.m_brBack.m_hObject);
  EXPECT_NE(after, 0);
  EXPECT_EQ(GetBkColor(dc), RGB(250, 240, 200));
  EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 200));
  ::ReleaseDC(edit.m_hWnd, dc);
  // The focused box shows no caret.
  ::SetFocus(edit.m_hWnd);
  EXPECT_TRUE(user::CaretHidden(edit.m_hWnd));
}

TEST_F(StyledBoxesOnScreen, LabelPaintsItsBackgroundAndGradientWithoutText) {
  CFontStatic plain, shaded;
  plain.m_crBack = RGB(0, 128, 0);
  ASSERT_TRUE(plain.SubclassWindow(Child(u"static", 0, 10, 1)));
  // Child was given no extra style here, so SS_NOTIFY was added by the subclassing.
  EXPECT_TRUE(plain.GetStyle() & SS_NOTIFY);
  shaded.m_bGradient = 1;
  ASSERT_TRUE(shaded.SubclassWindow(Child(u"static", 0, 50, 2)));
  EXPECT_EQ(plain.m_nHeight, screen.dpi / 8);  // 12 at 96 dots per inch
  CFontStatic titled;
  ASSERT_TRUE(titled.SubclassWindow(Child(u"static", 0, 90, 3)));
  titled.SetWindowText(u"Choose the channels");
  std::vector<uint32_t> top = Pixels(RECT{10, 10, 210, 40});
  // The rectangle covers the label exactly, 200 by 30 from (10, 10), so a single pixel of border
  // or text would fail.
  for (uint32_t p : top) ASSERT_EQ(p, 0x008000u);
  std::vector<uint32_t> gradient = Pixels(RECT{10, 60, 210, 61});
  COLORREF window = GetSysColor(COLOR_WINDOW), highlight = GetSysColor(COLOR_HIGHLIGHT);
  // Captured pixels are 0xRRGGBB, while GetRValue takes red from the low byte of a COLORREF.
  auto red = [](uint32_t p) { return static_cast<int>((p >> 16) & 0xFF); };
  EXPECT_NEAR(red(gradient.front()), GetRValue(window), 2);
  // At the right edge a quarter of the way to the highlight colour.
  int quarter = GetRValue(window) + (GetRValue(highlight) - GetRValue(window)) / 4;
  EXPECT_NEAR(red(gradient.back()), quarter, 4);
  // The titled label has no check of its own; it is there for the saved picture.
  ScreenDriver::SaveScreen(screen.Name("styled-label"));
}

}  // namespace
