/*
 * Drives a report-style list view through window messages and simulated pen input, then checks its
 * replies, its geometry and what it tells its parent. The fixture gives each test a new parent
 * window, and the test creates the list as its child, so WM_NOTIFY, WM_MEASUREITEM and WM_DRAWITEM
 * reach one window procedure that copies them into file-wide vectors. SetUp clears those vectors
 * and the callback, but not the row height, which a test must put back itself. Tests with input
 * queue their steps on the driver first and then run its message loop, which plays them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScreenDriver.h"
#include "WindowSystem.h"
#include "commctrl.h"

namespace {

// Values copied out of a notification, because the structure behind lParam belongs to the sender
// and need not outlive the message.
struct Note {
  UINT code;
  int item;
  UINT newState, oldState;
};
std::vector<Note> g_notes;
// The control type of each WM_MEASUREITEM and the row of each WM_DRAWITEM, in order of arrival, so
// the sizes also count the requests.
std::vector<UINT> g_measures, g_draws;
// Runs inside the notification, while the list is still in the middle of the change it reports.
// Left empty, notes are only recorded.
std::function<void(const NMLISTVIEW&)> g_onNote;
UINT g_rowHeight = 30;

LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NOTIFY: {
      const NMHDR* h = reinterpret_cast<const NMHDR*>(lParam);
      // Only these codes are read as NMLISTVIEW: another notification may carry a different
      // structure behind the same NMHDR.
      if (h->code == LVN_ITEMCHANGED || h->code == NM_CLICK || h->code == NM_DBLCLK || h->code == LVN_COLUMNCLICK) {
        const NMLISTVIEW* nm = reinterpret_cast<const NMLISTVIEW*>(lParam);
        // Recorded before the callback runs, so notes caused by the callback itself come after the
        // one that triggered it.
        g_notes.push_back({h->code, nm->iItem, nm->uNewState, nm->uOldState});
        if (g_onNote) g_onNote(*nm);
      }
      return 0;
    }
    case WM_MEASUREITEM: {
      auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      g_measures.push_back(m->CtlType);
      m->itemHeight = g_rowHeight;
      return TRUE;
    }
    case WM_DRAWITEM: {
      auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      g_draws.push_back(d->itemID);
      FillRect(d->hDC, &d->rcItem, GetSysColorBrush((d->itemState & ODS_SELECTED) ? COLOR_HIGHLIGHT : COLOR_WINDOW));
      return TRUE;
    }
    default: return DefWindowProc(window, message, wParam, lParam);
  }
}

class ListViewTest : public ::testing::Test {
protected:
  void SetUp() override {
    g_notes.clear();
    g_measures.clear();
    g_draws.clear();
    g_onNote = nullptr;
    WNDCLASS wc{};
    wc.lpfnWndProc = ParentProc;
    wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    wc.lpszClassName = u"ListParent";
    // The result is not checked: the class is never unregistered, so later tests in the same
    // process find it already there.
    RegisterClass(&wc);
    parent = CreateWindowEx(0, u"ListParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr, nullptr,
                            nullptr);
  }
  void TearDown() override {
    // Cleared before the window goes, since a callback may refer to locals of the test body that
    // has just returned.
    g_onNote = nullptr;
    DestroyWindow(parent);
  }
  // Creates the list with three columns of 80 pixels, which together fill its width of 240. Only
  // the middle column is right-aligned, so a test can tell whether the format is kept per column.
  HWND Make(DWORD style) {
    HWND list = CreateWindowEx(0, WC_LISTVIEW, u"", WS_CHILD | WS_VISIBLE | LVS_REPORT | style, 0, 0, 240, 300,
                               parent, reinterpret_cast<HMENU>(5), nullptr, nullptr);
    const char16_t* titles[] = {u"Name", u"Size", u"Date"};
    for (int c = 0; c < 3; ++c) {
      LVCOLUMN col{LVCF_TEXT | LVCF_WIDTH | LVCF_FMT, c == 1 ? LVCFMT_RIGHT : LVCFMT_LEFT, 80,
                   const_cast<LPWSTR>(titles[c])};
      SendMessage(list, LVM_INSERTCOLUMN, c, reinterpret_cast<LPARAM>(&col));
    }
    return list;
  }
  static int Add(HWND list, const char16_t* name, LPARAM data, const char16_t* size = u"", const char16_t* date = u"") {
    // The index is far beyond the end, which makes the insertion an append unless a sorting style
    // picks the place.
    LVITEM item{LVIF_TEXT | LVIF_PARAM, 1 << 20, 0, 0, 0, const_cast<LPWSTR>(name)};
    item.lParam = data;
    // The returned index is where the row really landed. The sub-item texts must go there, because
    // in a sorted list it can differ from the last row.
    int at = static_cast<int>(SendMessage(list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item)));
    LVITEM sub{LVIF_TEXT, at, 1, 0, 0, const_cast<LPWSTR>(size)};
    SendMessage(list, LVM_SETITEM, 0, reinterpret_cast<LPARAM>(&sub));
    sub.iSubItem = 2;
    sub.pszText = const_cast<LPWSTR>(date);
    SendMessage(list, LVM_SETITEM, 0, reinterpret_cast<LPARAM>(&sub));
    return at;
  }
  // The row travels in wParam and the column in the structure. The buffer holds 63 characters and
  // the terminator, so longer text would come back cut.
  static std::u16string Text(HWND list, int item, int sub) {
    char16_t buffer[64] = {};
    LVITEM it{};
    it.iSubItem = sub;
    it.pszText = buffer;
    it.cchTextMax = 64;
    SendMessage(list, LVM_GETITEMTEXT, item, reinterpret_cast<LPARAM>(&it));
    return buffer;
  }
  static POINT RowPoint(HWND list, int item) {
    // The message reads which part of the row is wanted from the left field, then overwrites the
    // whole rectangle with the answer.
    RECT r{LVIR_BOUNDS};
    SendMessage(list, LVM_GETITEMRECT, item, reinterpret_cast<LPARAM>(&r));
    // Ten pixels in lies within the first column. The point is in client coordinates until
    // ClientToScreen converts it to the screen coordinates used for taps.
    POINT p{10, (r.top + r.bottom) / 2};
    ClientToScreen(list, &p);
    return p;
  }
  // As a member it is constructed before SetUp runs, so the screen is in place when the parent
  // window is created.
  ScreenDriver driver{240, 320, 96};
  HWND parent = nullptr;
};

TEST_F(ListViewTest, CallsOnAThreeColumnList) {
  HWND list = Make(LVS_SINGLESEL | LVS_SHOWSELALWAYS);
  Add(list, u"alpha", 10, u"1 KB", u"Mon");
  Add(list, u"beta", 20, u"2 KB", u"Tue");
  Add(list, u"gamma", 30, u"3 KB", u"Wed");
  EXPECT_EQ(SendMessage(list, LVM_GETITEMCOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessage(HWND(SendMessage(list, LVM_GETHEADER, 0, 0)), HDM_GETITEMCOUNT, 0, 0), 3);
  EXPECT_EQ(GetDlgCtrlID(HWND(SendMessage(list, LVM_GETHEADER, 0, 0))), 0);
  EXPECT_EQ(Text(list, 1, 2), u"Tue");
  EXPECT_EQ(SendMessage(list, LVM_GETCOLUMNWIDTH, 1, 0), 80);
  SendMessage(list, LVM_SETCOLUMNWIDTH, 1, 50);
  LVCOLUMN col{LVCF_FMT | LVCF_WIDTH};
  ASSERT_TRUE(SendMessage(list, LVM_GETCOLUMN, 1, reinterpret_cast<LPARAM>(&col)));
  // Only the width was set, so the right alignment given at creation must still be there beside
  // the new 50.
  EXPECT_EQ(col.cx, 50);
  EXPECT_EQ(col.fmt, LVCFMT_RIGHT);
  // Columns count from 0, so 3 is one past the last.
  EXPECT_FALSE(SendMessage(list, LVM_GETCOLUMN, 3, reinterpret_cast<LPARAM>(&col)));
  // lParam, image and the state image bits 12-15 with the overlay bits 8-11.
  LVITEM set{LVIF_IMAGE | LVIF_STATE, 2};
  set.iImage = 4;
  set.state = INDEXTOSTATEIMAGEMASK(2) | 0x0300;
  set.stateMask = LVIS_STATEIMAGEMASK | LVIS_OVERLAYMASK;
  SendMessage(list, LVM_SETITEM, 0, reinterpret_cast<LPARAM>(&set));
  LVITEM get{LVIF_IMAGE | LVIF_STATE | LVIF_PARAM, 2};
  // Asks for all the low 16 state bits. The reply must be exactly 0x2000 | 0x0300 = 0x2300, which
  // also shows that the row is neither selected nor focused.
  get.stateMask = 0xFFFF;
  ASSERT_TRUE(SendMessage(list, LVM_GETITEM, 0, reinterpret_cast<LPARAM>(&get)));
  EXPECT_EQ(get.iImage, 4);
  EXPECT_EQ(get.lParam, 30);
  EXPECT_EQ(get.state, static_cast<UINT>(INDEXTOSTATEIMAGEMASK(2) | 0x0300));
  // Selection: single, with the mark, LVN_ITEMCHANGED for each change.
  LVITEM sel{0, 0, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED};
  SendMessage(list, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&sel));
  // The same bits applied to row 1 must take selection and focus away from row 0, as the list
  // allows a single selection.
  SendMessage(list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&sel));
  EXPECT_EQ(SendMessage(list, LVM_GETSELECTEDCOUNT, 0, 0), 1);
  EXPECT_EQ(SendMessage(list, LVM_GETNEXTITEM, -1, LVNI_SELECTED), 1);
  EXPECT_EQ(SendMessage(list, LVM_GETNEXTITEM, -1, LVNI_FOCUSED), 1);
  EXPECT_EQ(SendMessage(list, LVM_GETSELECTIONMARK, 0, 0), 1);
  LVFINDINFO find{LVFI_PARAM, nullptr, 30};
  // Starting at -1 searches from the first row. The value 30 was stored with the third one, hence
  // index 2.
  EXPECT_EQ(SendMessage(list, LVM_FINDITEM, -1, reinterpret_cast<LPARAM>(&find)), 2);
  // Rectangles: rows one under the other below the header, sub-items by column.
  RECT a{LVIR_BOUNDS}, b{LVIR_BOUNDS}, cell{LVIR_LABEL, 2};
  SendMessage(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&a));
  SendMessage(list, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&b));
  // For this message the top field carries the sub-item, here 2, and the left field the part
  // wanted.
  SendMessage(list, LVM_GETSUBITEMRECT, 1, reinterpret_cast<LPARAM>(&cell));
  EXPECT_GT(a.top, 0);
  EXPECT_EQ(b.top, a.bottom);
  // Column 0 is 80 wide and column 1 was narrowed to 50, so column 2 runs from 130 to 130 + 80 =
  // 210.
  EXPECT_EQ(cell.left, 130);
  EXPECT_EQ(cell.right, 210);
  POINT pos{};
  SendMessage(list, LVM_GETITEMPOSITION, 1, reinterpret_cast<LPARAM>(&pos));
  EXPECT_EQ(pos.y, b.top);
  EXPECT_GT(SendMessage(list, LVM_GETCOUNTPERPAGE, 0, 0), 3);
  // Deleting everything resets the selection mark.
  SendMessage(list, LVM_DELETEALLITEMS, 0, 0);
  EXPECT_EQ(SendMessage(list, LVM_GETSELECTIONMARK, 0, 0), -1);
  EXPECT_EQ(SendMessage(list, LVM_GETITEMCOUNT, 0, 0), 0);
}

TEST_F(ListViewTest, NoColumnHeaderAndSortedInsertion) {
  HWND list = Make(LVS_NOCOLUMNHEADER | LVS_SORTASCENDING);
  RECT header;
  // The header window still exists under this style, but with no height.
  GetWindowRect(HWND(SendMessage(list, LVM_GETHEADER, 0, 0)), &header);
  EXPECT_EQ(header.bottom - header.top, 0);
  Add(list, u"pear", 1);
  Add(list, u"Apple", 2);
  Add(list, u"fig", 3);
  // Each insertion asked for the end of the list, yet the order follows the text: pear, Apple, fig
  // becomes Apple, fig, pear.
  EXPECT_EQ(Text(list, 0, 0), u"Apple");
  EXPECT_EQ(Text(list, 1, 0), u"fig");
  EXPECT_EQ(Text(list, 2, 0), u"pear");
  RECT first{LVIR_BOUNDS};
  SendMessage(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
  // With no header above it, the first row begins at the top edge.
  EXPECT_EQ(first.top, 0);
}

TEST_F(ListViewTest, OwnerDrawMeasuresWhenSwitchedOnAndDrawsEachRow) {
  HWND list = Make(0);
  Add(list, u"one", 1);
  Add(list, u"two", 2);
  EXPECT_TRUE(g_measures.empty());
  SetWindowLong(list, GWL_STYLE, GetWindowLong(list, GWL_STYLE) | LVS_OWNERDRAWFIXED);
  // The message is sent by hand, and exactly one measure request may result from the switch.
  SendMessage(list, WM_STYLECHANGED, GWL_STYLE, 0);
  ASSERT_EQ(g_measures.size(), 1u);
  EXPECT_EQ(g_measures[0], static_cast<UINT>(ODT_LISTVIEW));
  RECT r{LVIR_BOUNDS};
  SendMessage(list, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
  EXPECT_EQ(r.bottom - r.top, 30);
  g_rowHeight = 40;
  SendMessage(list, WM_SETFONT, 0, FALSE);
  SetWindowPos(list, nullptr, 0, 0, 200, 250, SWP_NOZORDER | SWP_NOMOVE);
  // One request came with the style, and the new font and the new size each add one. The rows then
  // take the height given last, 40.
  EXPECT_EQ(g_measures.size(), 3u);
  SendMessage(list, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
  EXPECT_EQ(r.bottom - r.top, 40);
  // Put back once the rows have been measured, because the tests that follow expect 30.
  g_rowHeight = 30;
  // Paints at once instead of waiting for a message loop. Both rows must have been drawn exactly
  // once, in order, by the time of the comparison.
  UpdateWindow(list);
  std::vector<UINT> rows{0, 1};
  EXPECT_EQ(g_draws, rows);
}

// A tap selects and focuses the row, then NM_CLICK comes with the release; a double tap gives NM_DBLCLK.
TEST_F(ListViewTest, TapSelectsThenClicksAndDoubleTaps) {
  HWND list = Make(LVS_SINGLESEL);
  Add(list, u"one", 1);
  Add(list, u"two", 2);
  POINT p = RowPoint(list, 1);
  driver.Add(ScreenDriver::Tap(p.x, p.y));
  // The pause separates the first tap from the next two, so that it counts as a single click and
  // the pair as the double one.
  driver.Add(ScreenDriver::Advance(1000));
  driver.Add(ScreenDriver::Tap(p.x, p.y));
  driver.Add(ScreenDriver::Tap(p.x, p.y));
  driver.Add(ScreenDriver::Call([&] {
    EXPECT_TRUE(ScreenDriver::SaveScreen(std::string(::testing::TempDir()) + "listview-240x320.png"));
  }));
  driver.RunMessageLoop();
  ASSERT_GE(g_notes.size(), 3u);
  EXPECT_EQ(g_notes[0].code, static_cast<UINT>(LVN_ITEMCHANGED));
  EXPECT_EQ(g_notes[0].item, 1);
  // Selection and focus arrive together in one note, not in two.
  EXPECT_EQ(g_notes[0].newState, static_cast<UINT>(LVIS_SELECTED | LVIS_FOCUSED));
  EXPECT_EQ(g_notes[1].code, static_cast<UINT>(NM_CLICK));
  EXPECT_EQ(g_notes[1].item, 1);
  // Searched for anywhere, as the exact sequence of notes after the first click is not fixed here.
  bool doubled = false;
  for (const auto& n : g_notes) doubled |= n.code == NM_DBLCLK;
  EXPECT_TRUE(doubled);
}

// A handler that refills the list in its LVN_ITEMCHANGED ends the tap: nothing more happens on the old index.
TEST_F(ListViewTest, RefillInItemChangedEndsTheTap) {
  HWND list = Make(LVS_SINGLESEL);
  for (int i = 0; i < 5; ++i) Add(list, u"old", i);
  LVITEM sel{0, 0, 0, LVIS_SELECTED, LVIS_SELECTED};
  // With row 4 selected, the tap on row 2 must first deselect row 4. That gives the first
  // LVN_ITEMCHANGED, in which the refill takes place.
  SendMessage(list, LVM_SETITEMSTATE, 4, reinterpret_cast<LPARAM>(&sel));
  g_notes.clear();
  int refills = 0;
  g_onNote = [&](const NMLISTVIEW& nm) {
    // Emptying and refilling can raise further notes while this one is being handled, so the guard
    // keeps it to one refill.
    if (nm.hdr.code != LVN_ITEMCHANGED || refills) return;
    ++refills;
    SendMessage(list, LVM_DELETEALLITEMS, 0, 0);
    Add(list, u"new", 100);
  };
  POINT p = RowPoint(list, 2);
  driver.Add(ScreenDriver::Tap(p.x, p.y));
  driver.RunMessageLoop();
  EXPECT_EQ(refills, 1);
  EXPECT_EQ(SendMessage(list, LVM_GETITEMCOUNT, 0, 0), 1);
  // The new row must not inherit the selection meant for the old row 2.
  EXPECT_EQ(SendMessage(list, LVM_GETSELECTEDCOUNT, 0, 0), 0);
  size_t changes = 0;
  for (const auto& n : g_notes) changes += n.code == LVN_ITEMCHANGED;
  EXPECT_EQ(changes, 1u);  // the deselection of row 4 only: row 2 of the old list never changes
}

}  // namespace
