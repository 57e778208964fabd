/*
 * Drives the cell editing of CEditListCtrl with scripted keys and checks the cell texts, the cell
 * being edited, the selection and what the parent is told. Most tests create a list under the
 * fixture's owner, queue an edit and its keys as steps, and let Run pump them, so that keys pass
 * through the class library's pre-translation as in a real program. The dialog test plays its
 * steps inside DoModal's loop instead. The last one sends a double click directly and compares the
 * list with a plain list view.
 */
#include <gtest/gtest.h>

#include <afxcmn.h>
#include <afxwin.h>

#include <algorithm>
#include <vector>

#include "CEditListCtrl.h"
#include "ScreenDriver.h"

namespace {

// Counts the lists' "a cell text was written" messages.
class Owner : public CWnd {
public:
  // The owner outlives the lists of a test, so each case sets this back to 0.
  int written = 0;

protected:
  afx_msg LRESULT OnEditDone(WPARAM commit, LPARAM keep) {
    // A message with either parameter set is answered but not counted.
    if (commit == 0 && keep == 0) ++written;
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(Owner, CWnd)
  ON_MESSAGE(WM_EDIT_DONE, &Owner::OnEditDone)
END_MESSAGE_MAP()

void MakeList(CEditListCtrl& list, HWND parent, int columns, int rows) {
  HWND window = CreateWindowEx(0, WC_LISTVIEW, u"", WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT, 0, 0, 240, 200,
                               parent, reinterpret_cast<HMENU>(10), nullptr, nullptr);
  // A failed ASSERT leaves only this helper; the calling test goes on.
  ASSERT_TRUE(list.SubclassWindow(window));
  for (int c = 0; c < columns; ++c) list.InsertColumn(c, c ? u"B" : u"A", LVCFMT_LEFT, 100);
  for (int r = 0; r < rows; ++r) {
    // One digit per row, so this suits up to ten rows. Row 1 reads "row1" in column 0 and "row1c"
    // in the others.
    std::u16string name = u"row" + std::u16string(1, static_cast<char16_t>(u'0' + r));
    list.InsertItem(r, name.c_str());
    for (int c = 1; c < columns; ++c) list.SetItemText(r, c, (name + u"c").c_str());
  }
}

// Changes the keyboard state from within the script, so that the modifier is down when Tab is
// handled. Each press needs its release, or the next case starts with the key still held.
ScreenDriver::Step KeyState(BYTE key, bool down) {
  return ScreenDriver::Step{0, [=] {
                              keybd_event(key, 0, down ? 0 : KEYEVENTF_KEYUP, 0);
                              return true;
                            },
                            "modifier"};
}

class EditListOnScreen : public ::testing::Test {
protected:
  void SetUp() override {
    owner.CreateEx(0, AfxRegisterWndClass(0), u"", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr);
    ASSERT_TRUE(owner.m_hWnd);
  }
  void TearDown() override {
    owner.DestroyWindow();
    MSG pending;
    // Empties the queue for the next test; a quit message is taken out without being dispatched.
    while (PeekMessage(&pending, nullptr, 0, 0, PM_REMOVE))
      if (pending.message != WM_QUIT) DispatchMessage(&pending);
  }
  // The class library's pump (with the pre-translate walk) over the script.
  void Run(std::vector<ScreenDriver::Step> steps) {
    steps.push_back(ScreenDriver::Advance(100));
    driver.Script(std::move(steps));
    // Runs until the pump meets the quit message.
    while (AfxPumpMessage()) {
    }
    MSG quit;
    // A quit message still in the queue would end the next Run at once.
    PeekMessage(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
  }
  ScreenDriver driver{480, 640, 192};
  Owner owner;
};

TEST_F(EditListOnScreen, EnterWritesOnceEscapeNothingAndFocusLossCommits) {
  struct Case {
    std::vector<ScreenDriver::Step> end;
    const char16_t* cell;
    int written;
  } cases[] = {
      {{ScreenDriver::Key(VK_RETURN)}, u"new", 1},
      {{ScreenDriver::Key(VK_ESCAPE)}, u"row1", 0},
      {{ScreenDriver::Call([] {}, "tap elsewhere")}, u"new", 1},
  };
  for (size_t i = 0; i < 3; ++i) {
    CEditListCtrl list;
    MakeList(list, owner.m_hWnd, 2, 3);
    owner.written = 0;
    // The typed text replaces the old: the cell is expected to read "new", not "row1new".
    std::vector<ScreenDriver::Step> steps{ScreenDriver::Call([&] { list.BeginEditItem(1); }),
                                          ScreenDriver::Keys(u"new")};
    // The focus step is made here because the table is built before the list exists; the table's
    // third entry only holds its place.
    if (i == 2) steps.push_back(ScreenDriver::Call([&] { ::SetFocus(list.m_hWnd); }));
    else steps.insert(steps.end(), cases[i].end.begin(), cases[i].end.end());
    Run(steps);
    EXPECT_EQ(std::u16string(list.GetItemText(1, 0).GetString()), cases[i].cell) << i;
    EXPECT_EQ(owner.written, cases[i].written) << i;
    EXPECT_FALSE(list.m_edit.GetStyle() & WS_VISIBLE) << i;
    list.DestroyWindow();
  }
}

TEST_F(EditListOnScreen, TabMovesTheEditToTheNextCell) {
  // Tab goes to the next column, then to the first column of the next row, and from the last cell
  // back to the first. Shift runs the same way backwards, so 0,0 leads to 2,1. Control keeps the
  // column and goes down a row, from the last row to the first.
  struct Case {
    int columns, row, column;
    BYTE modifier;  // 0, VK_SHIFT or VK_CONTROL
    int nextRow, nextColumn;
  } cases[] = {
      {2, 0, 0, 0, 0, 1},          {2, 0, 1, 0, 1, 0},          {2, 2, 1, 0, 0, 0},
      {2, 0, 0, VK_SHIFT, 2, 1},   {2, 1, 0, VK_SHIFT, 0, 1},   {2, 2, 0, VK_CONTROL, 0, 0},
      {2, 0, 1, VK_CONTROL, 1, 1}, {1, 0, 0, 0, 1, 0},          {1, 1, 0, VK_SHIFT, 0, 0},
  };
  for (const Case& c : cases) {
    CEditListCtrl list;
    MakeList(list, owner.m_hWnd, c.columns, 3);
    // Counting starts here, because the case before destroyed its list with an edit still open.
    owner.written = 0;
    std::vector<ScreenDriver::Step> steps{ScreenDriver::Call([&] {
      CRect cell;
      list.GetSubItemRect(c.row, c.column, LVIR_LABEL, cell);
      list.BeginEdit(1, c.row, c.column, cell.left, cell.top, cell.right, cell.bottom);
    })};
    if (c.modifier) steps.push_back(KeyState(c.modifier, true));
    steps.push_back(ScreenDriver::Key(VK_TAB));
    if (c.modifier) steps.push_back(KeyState(c.modifier, false));
    Run(steps);
    // The row is in the high 16 bits and the column in the low ones: row 1, column 1 is 0x10001.
    EXPECT_EQ(list.m_edit.m_nCell, static_cast<DWORD>(c.nextRow << 16 | c.nextColumn))
        << c.columns << " " << c.row << "," << c.column << " " << int(c.modifier);
    EXPECT_TRUE(list.m_edit.GetStyle() & WS_VISIBLE);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), c.nextRow);
    EXPECT_EQ(list.GetSelectedCount(), 1u);
    // The cell left was committed, and the parent told.
    EXPECT_EQ(owner.written, 1);
    list.DestroyWindow();
  }
}

// A dialog whose list is being edited: the keys end the edit, never the dialog.
class EditDialog : public CDialog {
public:
  CEditListCtrl list;
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    MakeList(list, m_hWnd, 1, 2);
    list.BeginEditItem(0);
    // FALSE leaves the focus on the cell's edit; with TRUE the dialog manager would move it.
    return FALSE;
  }
};

TEST_F(EditListOnScreen, InAModalDialogEnterAndEscapeEndOnlyTheEdit) {
#pragma pack(push, 2)
  // The three empty words must follow the header without a gap, as the template is read as one run
  // of 16-bit words.
  struct {
    DLGTEMPLATE header;
    WORD menu, windowClass, title;
  } memoryTemplate{};
#pragma pack(pop)
  memoryTemplate.header.style = WS_POPUP | WS_VISIBLE | WS_CAPTION;
  EditDialog dialog;
  dialog.InitModalIndirect(&memoryTemplate.header);
  // Scripted before DoModal, which returns only when the dialog has closed.
  driver.Script({ScreenDriver::Keys(u"x"), ScreenDriver::Key(VK_RETURN),
                 ScreenDriver::Call([&] {
                   EXPECT_TRUE(::IsWindow(dialog.m_hWnd));
                   EXPECT_EQ(std::u16string(dialog.list.GetItemText(0, 0).GetString()), u"x");
                   dialog.list.BeginEditItem(1);
                 }),
                 ScreenDriver::Keys(u"y"), ScreenDriver::Key(VK_ESCAPE),
                 ScreenDriver::Call([&] {
                   // The result alone would not tell, since an Escape that closed the dialog could
                   // give IDCANCEL too.
                   EXPECT_TRUE(::IsWindow(dialog.m_hWnd));
                   EXPECT_EQ(std::u16string(dialog.list.GetItemText(1, 0).GetString()), u"row1");
                   dialog.EndDialog(IDCANCEL);
                 })});
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_TRUE(driver.Done());
}

// Counts the notifications that reach the owner.
class NotifiedOwner : public CWnd {
public:
  std::vector<int> codes;

protected:
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    // Noted before the base class handles it, so notifications that it hands back to the list are
    // recorded as well.
    codes.push_back(static_cast<int>(reinterpret_cast<NMHDR*>(lParam)->code));
    return CWnd::OnNotify(wParam, lParam, result);
  }
};

TEST_F(EditListOnScreen, ADoubleTapNeverReachesTheListView) {
  NotifiedOwner watcher;
  watcher.CreateEx(0, AfxRegisterWndClass(0), u"", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr);
  CEditListCtrl list;
  MakeList(list, watcher.m_hWnd, 1, 3);
  RECT row;
  list.GetItemRect(1, &row, LVIR_BOUNDS);
  list.SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(20, (row.top + row.bottom) / 2));
  // The check below on a plain list view shows that this owner would have seen the notification.
  for (int code : watcher.codes) EXPECT_NE(code, static_cast<int>(NM_DBLCLK));
  // A plain list view tells its owner.
  HWND plain = CreateWindowEx(0, WC_LISTVIEW, u"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 210, 240, 100,
                              watcher.m_hWnd, reinterpret_cast<HMENU>(11), nullptr, nullptr);
  LVCOLUMN column{};
  column.mask = LVCF_WIDTH;
  column.cx = 100;
  SendMessage(plain, LVM_INSERTCOLUMN, 0, reinterpret_cast<LPARAM>(&column));
  LVITEM item{};
  item.mask = LVIF_TEXT;
  item.pszText = const_cast<WCHAR*>(u"x");
  SendMessage(plain, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
  // On input the left field says which rectangle is wanted.
  RECT first{LVIR_BOUNDS, 0, 0, 0};
  SendMessage(plain, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
  // The click must land on an item, hence the column and the row added above.
  SendMessage(plain, WM_LBUTTONDBLCLK, 0, MAKELPARAM(20, (first.top + first.bottom) / 2));
  EXPECT_NE(std::find(watcher.codes.begin(), watcher.codes.end(), static_cast<int>(NM_DBLCLK)), watcher.codes.end());
  list.DestroyWindow();
  watcher.DestroyWindow();
}

}  // namespace
