/*
 * Drives the category picker through the running program and checks its rows, the filter it sets
 * and the editor it opens. Each test writes a channel list, calls Start, and gives Run a script in
 * which Advance steps let the program work and Call steps act on its windows. A posted
 * ID_CHANGE_CATEGORY_TOP brings up the picker, which a later step finds as the foreground window.
 * The list has to be written before Start, and anything a script step learns from a window is
 * copied to a local, since the windows are closed before the final checks.
 */
#include "AppScreenTest.h"
#include "CCategoryEditDlg.h"
#include "CCategoryMenuDlg.h"
#include "CTVTFullScreenMenu.h"
#include "CTouchMenuItem.h"
#include "ChannelCommands.h"
#include "TarvelCommands.h"
#include "TouchToolBar.h"
#include "WindowSystem.h"

namespace {

// Gives null when the window in front belongs to another class, so tests use it both to reach the
// picker and to show that it has closed. While the editor lies over the picker this is null too.
CCategoryMenuDlg* Picker() {
  return dynamic_cast<CCategoryMenuDlg*>(CWnd::FromHandlePermanent(GetForegroundWindow()));
}

// Rows as "text(id)" with "*" for the checked one.
std::string PickerRows() {
  CCategoryMenuDlg* picker = Picker();
  // The marker text makes a missing picker show up as a readable mismatch in the comparison of
  // rows, where a null pointer would end the test program.
  if (!picker || !picker->m_pMenu) return "(no picker)";
  std::string out;
  for (CTouchMenuItem* item : picker->m_pMenu->rootList.items) {
    auto* base = static_cast<CTouchMenuBaseItem*>(item);
    // A row counts as checked when its icon has a width: "All Categories" with an icon becomes
    // "All Categories*".
    out += (out.empty() ? "" : "|") + Narrow(CString(item->rowText.GetText())) + (base->icon.width > 0 ? "*" : "");
  }
  return out;
}

// The texts go into the XML unescaped, so they must not hold quotes, ampersands or angle brackets.
// An empty channel gives a category without children; the id serves as both the feed's file name
// and its uniqueID.
std::string Outline(const std::string& category, const std::string& channel, int id) {
  std::string out = "<outline text=\"" + category + "\">";
  if (!channel.empty())
    out += "<outline text=\"" + channel + "\" xmlUrl=\"http://127.0.0.1/" + std::to_string(id) +
           ".xml\" uniqueID=\"" + std::to_string(id) + "\"/>";
  return out + "</outline>";
}

std::string List(const std::string& body) {
  return "<?xml version=\"1.0\"?><opml version=\"1.0\"><head><title>Channels</title></head><body>" + body +
         "</body></opml>";
}

class CategoryPicker : public MainProgram {
protected:
  void SetUp() override {
    MainProgram::SetUp();
    InstallChannelScreens();
  }
};

TEST_P(CategoryPicker, RowsFollowTheScreensListsWithOthersLastAndTheFilterChecked) {
  // In "others last" the file names Others before News, so the expected order cannot come from the
  // file's order. The label Missing has no "Google Reader - Missing" category and gets no row;
  // without a Google Reader category even Tech gets none.
  struct {
    const char* what;
    std::string body;
    std::vector<CString> labels;
    const char* rows;
  } cases[] = {
      {"no categories", "<outline text=\"Top\" xmlUrl=\"http://127.0.0.1/t.xml\" uniqueID=\"1\"/>", {},
       "All Categories*"},
      {"others last", Outline("Others", "a", 1) + Outline("News", "b", 2), {}, "All Categories*|News|Others"},
      {"labels after Google Reader",
       Outline("Google Reader", "g", 1) + Outline("Google Reader - Tech", "t", 2) + Outline("News", "n", 3),
       {u"Tech", u"Missing"}, "All Categories*|Google Reader|-  Tech|News"},
      {"labels without Google Reader", Outline("Google Reader - Tech", "t", 2) + Outline("News", "n", 3), {u"Tech"},
       "All Categories*|News"},
  };
  for (const auto& c : cases) {
    WriteChannels(List(c.body));
    Start();
    std::string rows;
    // The command is posted, so the step returns at once and the picker can come up during the
    // Advance that follows. Categories and labels are changed before that, because the rows are
    // expected to reflect them.
    Run({ScreenDriver::Advance(300), ScreenDriver::Call([&] {
           if (std::string(c.what) == "no categories") Screen()->m_categories.RemoveAll();
           for (const CString& label : c.labels) Screen()->m_labels.AddTail(label);
           ::PostMessage(View()->m_hWnd, WM_COMMAND, ID_CHANGE_CATEGORY_TOP, 0);
         }),
         ScreenDriver::Advance(300), ScreenDriver::Call([&] {
           rows = PickerRows();
           if (std::string(c.what) == "labels after Google Reader") SaveScreen("category-picker");
           if (Picker()) ::SendMessage(Picker()->m_hWnd, WM_COMMAND, IDCANCEL, 0);
         })});
    EXPECT_EQ(rows, c.rows) << c.what;
    // Restarts the fixture so that no case sees the lists or settings of the one before. The last
    // SetUp is matched by the TearDown that the test framework runs itself.
    TearDown();
    SetUp();
  }
}

TEST_P(CategoryPicker, ALabelRowChoosesItsCategoryAndTheListIsLoadedAgain) {
  WriteChannels(List(Outline("Google Reader", "g", 1) + Outline("Google Reader - Tech", "t", 2) +
                     Outline("News", "n", 3)));
  Start();
  std::string before, after;
  Run({ScreenDriver::Advance(300), ScreenDriver::Call([&] {
         Screen()->m_labels.AddTail(u"Tech");
         ::PostMessage(View()->m_hWnd, WM_COMMAND, ID_CHANGE_CATEGORY_TOP, 0);
       }),
       ScreenDriver::Advance(300), ScreenDriver::Call([&] {
         CCategoryMenuDlg* picker = Picker();
         // A failed ASSERT leaves only this lambda, not the test: the later steps of the script
         // still run and have to cope with a missing picker.
         ASSERT_NE(picker, nullptr);
         CCategoryMenuDlg::OnCategoryItem(picker->m_hWnd, 0, 102, nullptr);
       }),
       ScreenDriver::Advance(300)});
  EXPECT_EQ(Picker(), nullptr);
  // The row shows just "-  Tech", but the filter must hold the category's full name as it stands
  // in the list.
  EXPECT_EQ(View()->GetCategoryFilter(), u"Google Reader - Tech");
  // Loaded again under the new filter: not all three channels any more.
  EXPECT_LT(Channels()->count, 3) << Rows();
  // Read from the profile and not from the view, to prove that the choice was also stored.
  EXPECT_EQ(app->GetProfileString(u"Settings", u"DefaultCategory", u""), u"Google Reader - Tech");
}

// The editor is expected to leave out "Google Reader - Tech" and to move Others behind News,
// although the file has it first.
TEST_P(CategoryPicker, AddDeleteOpensTheEditorWithOthersLast) {
  WriteChannels(List(Outline("Others", "a", 1) + Outline("Google Reader - Tech", "t", 2) + Outline("News", "n", 3)));
  Start();
  std::string editorRows;
  bool edited = false;
  CCategoryMenuDlg* picker = nullptr;
  Run({ScreenDriver::Advance(300),
       ScreenDriver::Call([&] { ::PostMessage(View()->m_hWnd, WM_COMMAND, ID_CHANGE_CATEGORY_TOP, 0); }),
       ScreenDriver::Advance(300), ScreenDriver::Call([&] {
         // Kept for the last step, as Picker() finds nothing while the editor is in front.
         picker = Picker();
         ASSERT_NE(picker, nullptr);
         ::PostMessage(picker->m_hWnd, WM_COMMAND, IDOK, 0);
       }),
       ScreenDriver::Advance(300), ScreenDriver::Call([&] {
         auto* editor = dynamic_cast<CCategoryEditDlg*>(CWnd::FromHandlePermanent(GetForegroundWindow()));
         ASSERT_NE(editor, nullptr);
         for (int i = 0; i < editor->m_list.GetItemCount(); ++i)
           editorRows += (i ? "|" : "") + Narrow(editor->m_list.GetItemText(i, 0));
         ::SendMessage(editor->m_hWnd, WM_COMMAND, IDCANCEL, 0);
       }),
       ScreenDriver::Advance(300), ScreenDriver::Call([&] {
         ASSERT_TRUE(picker && ::IsWindow(picker->m_hWnd));
         // Has to be read before the picker is cancelled. The flag is expected even though the
         // editor was left with IDCANCEL.
         edited = picker->m_bCategoriesEdited != 0;
         ::SendMessage(picker->m_hWnd, WM_COMMAND, IDCANCEL, 0);
       }),
       ScreenDriver::Advance(300)});
  EXPECT_EQ(editorRows, "News|Others");
  EXPECT_TRUE(edited);
}

// The touch layout's tool bar by the pen: the left button shows the editor's icon and opens the editor, the right
// one closes the picker.
using CategoryPickerBar = CategoryPicker;

TEST_P(CategoryPickerBar, TheToolBarsButtonsOpenTheEditorAndClose) {
  WriteChannels(List(Outline("News", "n", 1)));
  Start();
  CCategoryMenuDlg* picker = nullptr;  // lives while its window does
  HWND window = nullptr;
  // The icon's rectangle is relative to the tool bar, which sits at the bottom of the client area.
  // With a client height of 640, a bar of 50 and an icon from 10 to 40, the tap lands at 590 + 25
  // = 615, which is then turned into screen coordinates.
  auto tapButton = [&picker](int index) {
    ASSERT_TRUE(picker && ::IsWindow(picker->m_hWnd));
    ASSERT_NE(picker->m_pToolBar, nullptr);
    const RECT& icon = picker->m_pToolBar->buttons[index].iconRect;
    ASSERT_GT(icon.right - icon.left, 0) << "button " << index << " has no icon";
    RECT client;
    picker->GetClientRect(&client);
    int barTop = client.bottom - picker->m_pToolBar->lastHeight;
    POINT at{(icon.left + icon.right) / 2, barTop + (icon.top + icon.bottom) / 2};
    picker->ClientToScreen(&at);
    user::InjectPen(user::Pen::Down, at.x, at.y);
    user::InjectPen(user::Pen::Up, at.x, at.y);
  };
  bool editorOpened = false, closed = false;
  int iconWidth = 0;
  Run({ScreenDriver::Advance(300),
       ScreenDriver::Call([&] { ::PostMessage(View()->m_hWnd, WM_COMMAND, ID_CHANGE_CATEGORY_TOP, 0); }),
       ScreenDriver::Advance(300), ScreenDriver::Call([&] {
         picker = Picker();
         ASSERT_NE(picker, nullptr);
         iconWidth = picker->m_pToolBar->buttons[0].icon.width;
         tapButton(0);
       }),
       ScreenDriver::Advance(300), ScreenDriver::Call([&] {
         auto* editor = dynamic_cast<CCategoryEditDlg*>(CWnd::FromHandlePermanent(GetForegroundWindow()));
         editorOpened = editor != nullptr;
         if (editor) ::SendMessage(editor->m_hWnd, WM_COMMAND, IDCANCEL, 0);
       }),
       ScreenDriver::Advance(300), ScreenDriver::Call([&] {
         // The handle is saved before the tap because the picker object may be gone afterwards;
         // IsWindow can still be asked about a closed window's handle.
         window = picker->m_hWnd;
         tapButton(4);
       }),
       ScreenDriver::Advance(300),
       ScreenDriver::Call([&] { closed = !::IsWindow(window) && Picker() == nullptr; })});
  EXPECT_EQ(iconWidth, Scaled(24));
  EXPECT_TRUE(editorOpened);
  EXPECT_TRUE(closed);
}

INSTANTIATE_TEST_SUITE_P(Layouts, CategoryPicker, ::testing::ValuesIn(AllLayouts()), LayoutNamer());
// The alias makes a suite of its own out of the same fixture, so the tool bar test runs in these
// two touch layouts only.
INSTANTIATE_TEST_SUITE_P(TouchLayouts, CategoryPickerBar,
                         ::testing::Values(ScreenLayout{480, 640, 192, true}, ScreenLayout{240, 320, 96, true}),
                         LayoutNamer());

}  // namespace
