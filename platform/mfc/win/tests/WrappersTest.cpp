/*
 * Exercises the combo box, list, spin, date-time and tab wrappers through real child windows of
 * one hidden-style popup parent. A fresh parent is created before each test and destroyed after
 * it. The controls are locals of the test bodies, so they go out of scope before TearDown destroys
 * the parent. Values are written through one wrapper call and read back through another, so an
 * expectation checks a pair of calls rather than one in isolation.
 */
#include <gtest/gtest.h>

#include <string>

#include "WindowSystem.h"
#include "afxcmn.h"

namespace {

class MfcWrappers : public ::testing::Test {
protected:
  void SetUp() override {
    // A fatal failure here makes googletest skip the test body, so the tests can rely on a live
    // parent.
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"p", WS_POPUP, RECT{0, 0, 200, 200}, nullptr, 0));
  }
  void TearDown() override {
    parent.DestroyWindow();
    // Runs after the window is destroyed, so temporary wrapper objects do not carry over into the
    // next test.
    CWnd::DeleteTempMap();
  }
  CWnd parent;
};

TEST_F(MfcWrappers, ComboBoxItemsTextAndData) {
  CComboBox combo;
  ASSERT_TRUE(combo.Create(WS_VISIBLE | CBS_DROPDOWNLIST | CBS_SORT, RECT{0, 0, 100, 80}, &parent, 1));
  combo.AddString(u"pear");
  combo.AddString(u"apple");
  EXPECT_EQ(combo.GetCount(), 2);
  // A start index of -1 puts the search before the first item, so the whole list is covered.
  int pear = combo.FindStringExact(-1, u"pear");
  EXPECT_EQ(pear, 1);  // sorted
  // Item data belongs to an index, and with CBS_SORT a later insertion could shift it; the data is
  // therefore set once both strings are in.
  combo.SetItemData(pear, 77);
  EXPECT_EQ(combo.GetItemData(pear), 77u);
  EXPECT_EQ(combo.SetCurSel(0), 0);
  CString text;
  // Index 0 holds "apple" although it was added second, so this reads the sorted order back
  // through the selection.
  combo.GetLBText(combo.GetCurSel(), text);
  EXPECT_EQ(std::u16string(text), u"apple");
  combo.ResetContent();
  EXPECT_EQ(combo.GetCount(), 0);
}

TEST_F(MfcWrappers, ListCtrlRowsSubItemsStateAndSelection) {
  CListCtrl list;
  ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT, RECT{0, 0, 150, 150}, &parent, 2));
  EXPECT_EQ(list.InsertColumn(0, u"Name", LVCFMT_LEFT, 80), 0);
  EXPECT_EQ(list.InsertColumn(1, u"Size", LVCFMT_RIGHT, 40), 1);
  EXPECT_EQ(list.InsertItem(0, u"first"), 0);
  EXPECT_EQ(list.InsertItem(1, u"second"), 1);
  // Row 1, column 1. Column 0 is the item's own text, given to InsertItem.
  EXPECT_TRUE(list.SetItemText(1, 1, u"12"));
  EXPECT_TRUE(list.SetItemData(1, 0x55));
  EXPECT_EQ(std::u16string(list.GetItemText(1, 0)), u"second");
  EXPECT_EQ(std::u16string(list.GetItemText(1, 1)), u"12");
  EXPECT_EQ(list.GetItemData(1), 0x55u);
  EXPECT_EQ(list.GetColumnWidth(1), 40);
  // The second argument holds the new state bits and the third says which bits to change.
  list.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  EXPECT_EQ(list.GetSelectedCount(), 1u);
  EXPECT_EQ(list.GetItemState(1, LVIS_SELECTED), static_cast<UINT>(LVIS_SELECTED));
  // The position is a cursor: GetNextSelectedItem returns the row and moves the cursor on. With
  // one row selected it has to be 0 after a single step.
  ULONG_PTR position = list.GetFirstSelectedItemPosition();
  EXPECT_EQ(list.GetNextSelectedItem(position), 1);
  EXPECT_EQ(position, 0u);
  CRect row;
  ASSERT_TRUE(list.GetItemRect(1, &row, LVIR_BOUNDS));
  // The centre of row 1's bounds must map back to row 1, which ties GetItemRect and HitTest to the
  // same coordinates.
  EXPECT_EQ(list.HitTest(row.CenterPoint()), 1);
  EXPECT_NE(list.GetHeaderCtrl(), nullptr);
  EXPECT_EQ(list.GetHeaderCtrl()->GetItemCount(), 2);
  EXPECT_TRUE(list.DeleteItem(0));
  EXPECT_EQ(list.GetItemCount(), 1);
}

TEST_F(MfcWrappers, SpinDateTimeAndTabs) {
  CSpinButtonCtrl spin;
  ASSERT_TRUE(spin.Create(WS_VISIBLE, RECT{0, 0, 20, 20}, &parent, 3));
  spin.SetRange(1, 30);
  int lower = 0, upper = 0;
  spin.GetRange(lower, upper);
  EXPECT_EQ(lower, 1);
  EXPECT_EQ(upper, 30);
  spin.SetPos(12);
  // The position is in the low word; the high word reports an error, so it is cut off before the
  // comparison.
  EXPECT_EQ(LOWORD(spin.GetPos()), 12);

  CDateTimeCtrl time;
  ASSERT_TRUE(time.Create(WS_VISIBLE | DTS_TIMEFORMAT, RECT{0, 30, 100, 50}, &parent, 4));
  // SYSTEMTIME's third field is the day of the week: this is 1 January 2026, a Thursday (4), at
  // 07:45.
  SYSTEMTIME set{2026, 1, 4, 1, 7, 45, 0, 0};
  ASSERT_TRUE(time.SetTime(&set));
  SYSTEMTIME got{};
  // GDT_VALID is 0, so success must be compared with it and not tested for a nonzero value.
  EXPECT_EQ(time.GetTime(&got), static_cast<DWORD>(GDT_VALID));
  EXPECT_EQ(got.wHour, 7);
  EXPECT_EQ(got.wMinute, 45);

  CTabCtrl tabs;
  ASSERT_TRUE(tabs.Create(WS_VISIBLE | TCS_BOTTOM, RECT{0, 60, 150, 100}, &parent, 5));
  EXPECT_EQ(tabs.InsertItem(0, u"One"), 0);
  EXPECT_EQ(tabs.InsertItem(1, u"Two"), 1);
  tabs.SetCurSel(1);
  EXPECT_EQ(tabs.GetCurSel(), 1);
  CRect area(0, 0, 150, 40);
  // FALSE turns the control's rectangle into the display area left for a page.
  tabs.AdjustRect(FALSE, &area);
  EXPECT_EQ(area.top, 0);  // tabs at the bottom take the lower strip
  EXPECT_LT(area.bottom, 40);
}

}  // namespace
