/*
 * Tests the category editor inside the running main program, in its edit mode and its choosing
 * mode. Each test writes a channel file, starts the program and runs a script of driver steps that
 * open the dialog, send it commands or keys, and let time pass. Results are taken as joined
 * strings from the editor's rows, the screen's category names and Channels.opml. A message box
 * hook answers questions and counts errors in the table test. Later steps run while the step that
 * opened the dialog is still inside DoModal.
 */
#include <filesystem>

#include "AppScreenTest.h"
#include "CCategoryEditDlg.h"
#include "COPMLXML.h"
#include "ChannelCommands.h"
#include "MessageBox.h"
#include "ScopedFileSizeLimit.h"
#include "TarvelCommands.h"
#include "TarvelMessages.h"
#include "aygshell.h"

namespace {

// News: Alpha 1, beta 2; Others: Gamma 3; Google Reader with a label category; Sport empty.
const char kCategories[] =
    "<?xml version=\"1.0\"?><opml version=\"1.0\"><head><title>Channels</title></head><body>"
    "<outline text=\"News\">"
    "<outline text=\"Alpha Daily\" xmlUrl=\"http://127.0.0.1/alpha.xml\" uniqueID=\"1\" itemCount=\"12\""
    " newItemCount=\"3\"/>"
    "<outline text=\"beta world report\" xmlUrl=\"http://127.0.0.1/beta.xml\" uniqueID=\"2\"/></outline>"
    "<outline text=\"Others\">"
    "<outline text=\"Gamma Scores\" xmlUrl=\"http://127.0.0.1/gamma.xml\" uniqueID=\"3\"/></outline>"
    "<outline text=\"Google Reader\">"
    "<outline text=\"Reader feed\" xmlUrl=\"http://127.0.0.1/reader.xml\" uniqueID=\"5\"/></outline>"
    "<outline text=\"Google Reader - Tech\">"
    "<outline text=\"Tech feed\" xmlUrl=\"http://127.0.0.1/tech.xml\" uniqueID=\"6\"/></outline>"
    "<outline text=\"Sport\"/>"
    "</body></opml>";

// Joins the names in list order with a bar between them, as in "News|Others"; an empty list gives
// an empty string.
std::string Names(const CList<CString>& list) {
  std::string out;
  for (POSITION pos = list.GetHeadPosition(); pos;) out += (out.empty() ? "" : "|") + Narrow(list.GetNext(pos));
  return out;
}

// Looks only in MFC's permanent map and checks the type, so it gives null when another kind of
// window is in front.
CCategoryEditDlg* EditorObject() {
  return dynamic_cast<CCategoryEditDlg*>(CWnd::FromHandlePermanent(GetForegroundWindow()));
}

std::string EditorRows() {
  CCategoryEditDlg* dialog = EditorObject();
  // A text that equals no expected row string, so a missing dialog shows up clearly in a failed
  // comparison.
  if (!dialog) return "(no editor)";
  std::string out;
  for (int i = 0; i < dialog->m_list.GetItemCount(); ++i)
    out += (i ? "|" : "") + Narrow(dialog->m_list.GetItemText(i, 0));
  return out;
}

class CategoryEditor : public MainProgram {
protected:
  void SetUp() override {
    MainProgram::SetUp();
    // Comes after the base set-up and registers the command runners, which the posted category
    // command depends on.
    InstallChannelScreens();
  }
  void TearDown() override {
    // The hook can hold references to a test's local variables, so it is removed before the
    // program is taken down.
    SetMessageBoxHook(nullptr);
    MainProgram::TearDown();
  }
  // Reads the file anew on each call, so it shows what has been stored and not what the program
  // holds in memory.
  std::string Opml() { return ReadText(folder->Data("Channels.opml")); }
  // Runs the editor in edit mode with the screen's store and the categories preloaded as the picker does.
  ScreenDriver::Step OpenEditor(INT_PTR* result) {
    // The step stays in DoModal until the editor closes. The result is written only then, so the
    // variable behind the pointer has to live until Run returns.
    return ScreenDriver::Call([this, result] {
      CCategoryEditDlg dialog(0, Screen()->m_pStore, nullptr);
      for (POSITION pos = Screen()->m_categories.GetHeadPosition(); pos;) {
        CString name = Screen()->m_categories.GetNext(pos);
        // Label categories are left out and Others is held back to be added last: the test file
        // gives News, Google Reader, Sport, Others.
        if (name != u"Others" && name.Left(16) != u"Google Reader - ") dialog.AddCategory(name);
      }
      dialog.AddCategory(u"Others");
      // Later steps reach the dialog through this pointer. It is a local object of this step, so
      // the pointer is cleared as soon as DoModal returns.
      editor = &dialog;
      *result = dialog.DoModal();
      editor = nullptr;
    });
  }
  // Null whenever no editor opened by OpenEditor is running.
  CCategoryEditDlg* editor = nullptr;
};

TEST_P(CategoryEditor, ChangeCategoryOffersNoReaderNamesMovesAndReloads) {
  WriteChannels(kCategories);
  Start();
  std::string rows;
  std::string list;
  Run({ScreenDriver::Advance(300), ScreenDriver::Call([&] {
         // Finds the row by name rather than by a fixed index. The command is then posted, so this
         // step ends without waiting for the dialog that the command opens.
         for (int i = 0; i < Channels()->count; ++i)
           if (Channels()->Row(i)->name == u"Alpha Daily") Channels()->selected = i;
         ::PostMessage(View()->m_hWnd, WM_COMMAND, ID_CHANGE_CATEGORY, 0);
       }),
       ScreenDriver::Advance(300), ScreenDriver::Call([&] {
         rows = EditorRows();
         SaveScreen("category-change");
         CCategoryEditDlg* dialog = EditorObject();
         ASSERT_NE(dialog, nullptr);
         // Row 2 is Sport, as the rows are News, Others, Sport.
         dialog->m_list.SetItemState(2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
         ::SendMessage(dialog->m_hWnd, WM_COMMAND, IDOK, 0);
       }),
       ScreenDriver::Advance(400), ScreenDriver::Call([&] { EXPECT_NE(EditorObject(), nullptr); }),
       ScreenDriver::Advance(200)});
  // The order of the screen's list; no "Google Reader", no labels.
  EXPECT_EQ(rows, "News|Others|Sport");
  // OK does not close the editor at once: it was still there after Advance(400) and is gone after
  // a further Advance(200).
  EXPECT_EQ(EditorObject(), nullptr);
  std::string opml = Opml();
  // Sport is the last category in the file, so the address of Alpha Daily, which first stood under
  // News, can follow it only after the move.
  size_t sport = opml.find("text=\"Sport\"");
  ASSERT_NE(sport, std::string::npos);
  EXPECT_GT(opml.find("alpha.xml"), sport);  // moved into Sport
  // Reloaded: the row knows its new category.
  bool found = false;
  for (int i = 0; i < Channels()->count; ++i)
    if (Channels()->Row(i)->name == u"Alpha Daily") found = Channels()->Row(i)->category == u"Sport";
  // Passes if the row carries the new category, or if Alpha is not among the rows shown at all.
  EXPECT_TRUE(found || std::string(Rows()).find("Alpha") == std::string::npos) << Rows();
}

TEST_P(CategoryEditor, OkUntouchedInChangeModeReturnsTheFirstName) {
  WriteChannels(kCategories);
  Start();
  CString chosen;
  INT_PTR result = 0;
  Run({ScreenDriver::Advance(300), ScreenDriver::Call([&] {
         // No store and no selection: the dialog has only the two names, given in an order that is
         // not alphabetical.
         CCategoryEditDlg dialog(1, nullptr, nullptr);
         dialog.AddCategory(u"Sport");
         dialog.AddCategory(u"News");
         result = dialog.DoModal();
         chosen = dialog.GetCategory();
       }),
       ScreenDriver::Advance(300), ScreenDriver::Call([&] {
         ::SendMessage(GetForegroundWindow(), WM_COMMAND, IDOK, 0);
       }),
       ScreenDriver::Advance(600)});
  EXPECT_EQ(result, IDOK);
  // Sport was added first, so it is both the default choice and proof that the names were not
  // sorted.
  EXPECT_EQ(chosen, u"Sport");
}

// Compares the whole text with its case; -1 when no row has it.
int RowOf(CCategoryEditDlg* dialog, const char16_t* name) {
  for (int i = 0; i < dialog->m_list.GetItemCount(); ++i)
    if (dialog->m_list.GetItemText(i, 0) == name) return i;
  return -1;
}

// Clears every row first, so at most one is selected afterwards. A name without a row, such as an
// empty one, leaves nothing selected.
void Select(CCategoryEditDlg* dialog, const char16_t* name) {
  int row = RowOf(dialog, name);
  for (int i = 0; i < dialog->m_list.GetItemCount(); ++i) dialog->m_list.SetItemState(i, 0, LVIS_SELECTED | LVIS_FOCUSED);
  if (row >= 0) dialog->m_list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

TEST_P(CategoryEditor, EditsGoToTheStoreAndTheScreensListOnlyWhenStored) {
  enum Action { New, Rename, Delete, Type, Ok, Escape, Cancel, Updating, DiskFull };
  struct Step {
    Action action;
    const char16_t* text;  // the row (Rename, Delete) or the typed text
  };
  // One script with its expected end state. The table sets apart a new category named like an
  // existing one, where "news " only drops the new row, from a rename to a taken name, where
  // "NEWS" keeps the old name and shows one error. Blanks become "New Category", and blanks around
  // a name are trimmed. When storing fails, rows, names and file all stay as they were.
  struct Case {
    const char* what;
    std::vector<Step> steps;
    // Holds Others last and no label categories, so it differs in order and content from the
    // screen's list below.
    const char* rows;     // the editor's rows at the end
    const char* list;     // the screen's category names afterwards
    // Null skips the check, here and for the absent text.
    const char* present;  // in Channels.opml afterwards
    const char* absent;
    // Message boxes with the caption "Error"; the delete question is not counted.
    int errors;
    bool gammaFilesGone;
  } cases[] = {
      {"new then OK", {{New, nullptr}, {Ok, nullptr}}, "New Category|News|Google Reader|Sport|Others",
       "News|Others|Google Reader|Google Reader - Tech|Sport|New Category", "text=\"New Category\"", nullptr, 0, false},
      {"new then Escape", {{New, nullptr}, {Escape, nullptr}, {Cancel, nullptr}}, "New Category|News|Google Reader|Sport|Others",
       "News|Others|Google Reader|Google Reader - Tech|Sport", nullptr, "New Category", 0, false},
      {"new named as an existing one", {{New, nullptr}, {Type, u"news "}, {Ok, nullptr}}, "News|Google Reader|Sport|Others",
       "News|Others|Google Reader|Google Reader - Tech|Sport", nullptr, "text=\"news\"", 0, false},
      {"rename to blanks", {{Rename, u"Sport"}, {Type, u"   "}, {Ok, nullptr}}, "News|Google Reader|New Category|Others",
       "News|Others|Google Reader|Google Reader - Tech|New Category", "text=\"New Category\"", "Sport", 0, false},
      {"rename trims", {{Rename, u"Sport"}, {Type, u"  Games "}, {Ok, nullptr}}, "News|Google Reader|Games|Others",
       "News|Others|Google Reader|Google Reader - Tech|Games", "text=\"Games\"", "Sport", 0, false},
      {"rename to a taken name", {{Rename, u"Sport"}, {Type, u"NEWS"}, {Ok, nullptr}}, "News|Google Reader|Sport|Others",
       "News|Others|Google Reader|Google Reader - Tech|Sport", "text=\"Sport\"", "NEWS", 1, false},
      {"rename to the sync service's name", {{Rename, u"Sport"}, {Type, u"google reader"}, {Ok, nullptr}},
       "News|Google Reader|Sport|Others", "News|Others|Google Reader|Google Reader - Tech|Sport", "text=\"Sport\"",
       "google reader", 1, false},
      {"rename Others", {{Rename, u"Others"}, {Type, u"Misc"}, {Ok, nullptr}}, "News|Google Reader|Sport|Misc",
       "News|Misc|Google Reader|Google Reader - Tech|Sport", "text=\"Misc\"", "text=\"Others\"", 0, false},
      {"delete Others", {{Delete, u"Others"}, {Cancel, nullptr}}, "News|Google Reader|Sport",
       "News|Google Reader|Google Reader - Tech|Sport", nullptr, "gamma.xml", 0, true},
      {"delete a row that is no category", {{New, nullptr}, {Escape, nullptr}, {Delete, u"New Category"}, {Cancel, nullptr}},
       "News|Google Reader|Sport|Others", "News|Others|Google Reader|Google Reader - Tech|Sport", "gamma.xml", "New Category", 0,
       false},
      {"delete while updating", {{Updating, nullptr}, {Delete, u"Others"}, {Cancel, nullptr}}, "News|Google Reader|Sport|Others",
       "News|Others|Google Reader|Google Reader - Tech|Sport", "gamma.xml", nullptr, 1, false},
      {"rename on a full disk", {{DiskFull, nullptr}, {Rename, u"Sport"}, {Type, u"Games"}, {Ok, nullptr}},
       "News|Google Reader|Sport|Others", "News|Others|Google Reader|Google Reader - Tech|Sport", "text=\"Sport\"", "Games", 1,
       false},
      {"new on a full disk", {{DiskFull, nullptr}, {New, nullptr}, {Ok, nullptr}}, "News|Google Reader|Sport|Others",
       "News|Others|Google Reader|Google Reader - Tech|Sport", nullptr, "New Category", 1, false},
      {"delete on a full disk", {{DiskFull, nullptr}, {Delete, u"Others"}, {Cancel, nullptr}}, "News|Google Reader|Sport|Others",
       "News|Others|Google Reader|Google Reader - Tech|Sport", "gamma.xml", nullptr, 1, false},
  };
  for (const Case& c : cases) {
    WriteChannels(kCategories);
    // Gamma Scores has the id 3 and is the only channel in Others, so these two files belong to it
    // and should go only when Others is really deleted.
    WriteText(folder->Data("Ch003/Ch003.bin"), "articles");
    WriteText(folder->Data("Ch003.tpl"), "template");
    Start();
    int errors = 0;
    // Answers every box without showing one: Yes to the delete question, OK to the rest.
    SetMessageBoxHook([&](const MessageBoxCall& call) {
      if (call.caption == u"Error") ++errors;
      return call.caption == u"Confirm Delete" ? IDYES : IDOK;
    });
    // Empty until a DiskFull step fills it; the limit then holds for all later steps of the case.
    std::unique_ptr<ScopedFileSizeLimit> full;
    std::string rows;
    INT_PTR result = 0;
    std::vector<ScreenDriver::Step> script = {ScreenDriver::Advance(300), OpenEditor(&result), ScreenDriver::Advance(100)};
    for (const Step& step : c.steps) {
      // The step is captured by value because the script runs only after this loop has ended. The
      // other variables belong to the case and still exist then.
      script.push_back(ScreenDriver::Call([&, step] {
        ASSERT_NE(editor, nullptr);
        switch (step.action) {
          case New: ::SendMessage(editor->m_hWnd, WM_COMMAND, ID_CATEGORY_NEW, 0); break;
          case Rename:
            Select(editor, step.text);
            ::SendMessage(editor->m_hWnd, WM_COMMAND, ID_CATEGORY_RENAME, 0);
            break;
          case Delete:
            Select(editor, step.text);
            ::SendMessage(editor->m_hWnd, WM_COMMAND, ID_CATEGORY_DELETE, 0);
            break;
          case Type:
            // Writes straight into the list's own edit box, which New or Rename has opened in an
            // earlier step.
            editor->m_list.m_edit.SetWindowText(step.text);
            if (std::string(c.what) == "rename trims") SaveScreen("category-edit-renaming");
            break;
          case Ok:
            // Emptied first, so that rows from an earlier step cannot pass as the result if the
            // reading after OK does not happen.
            rows.clear();
            ::SendMessage(editor->m_hWnd, WM_COMMAND, IDOK, 0);
            break;
          case Escape: ::SendMessage(editor->m_list.m_edit.m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0); break;
          case Cancel: ::SendMessage(editor->m_hWnd, WM_COMMAND, IDCANCEL, 0); break;
          // The flag marks an update as running, which makes the editor refuse the delete with an
          // error.
          case Updating: View()->m_bDownloading = 1; break;
          case DiskFull: full = std::make_unique<ScopedFileSizeLimit>(16); break;
        }
        // After OK the rows are read later, once the change is made; after Cancel the editor may
        // be closed, so the rows of the step before are kept.
        if (step.action != Ok && step.action != Cancel) rows = EditorRows();
      }));
      if (step.action == Escape) {
        // The key as the loop hands it on: through the edit box's own check first.
        script.back() = ScreenDriver::Key(VK_ESCAPE);
        script.push_back(ScreenDriver::Call([&] { rows = EditorRows(); }));
      }
      if (step.action == Ok) {
        script.push_back(ScreenDriver::Advance(400));
        // The commit has happened; the dialog is still open until the timer.
        script.push_back(ScreenDriver::Call([&] {
          ASSERT_NE(editor, nullptr);
          rows = EditorRows();
        }));
      }
      // Follows each step; after OK, it also gives the editor the time it needs to close.
      script.push_back(ScreenDriver::Advance(200));
    }
    Run(script);
    // Lifts the limit before the next case writes its files.
    full.reset();
    EXPECT_EQ(editor, nullptr) << c.what;
    // The case's description is added to each failure, since all cases share these lines.
    EXPECT_EQ(rows, c.rows) << c.what;
    EXPECT_EQ(Names(Screen()->m_categories), c.list) << c.what;
    std::string opml = Opml();
    if (c.present) EXPECT_NE(opml.find(c.present), std::string::npos) << c.what;
    if (c.absent) EXPECT_EQ(opml.find(c.absent), std::string::npos) << c.what;
    EXPECT_EQ(errors, c.errors) << c.what;
    // The template file stands for the channel's data: it is gone only in the case that deletes
    // Others successfully.
    EXPECT_EQ(!std::filesystem::exists(folder->Data("Ch003.tpl")), c.gammaFilesGone) << c.what;
    // The hook refers to this case's errors variable, which ends with the loop body.
    SetMessageBoxHook(nullptr);
    View()->m_bDownloading = 0;
    // Gives each case a fresh program and folder. The last SetUp is matched by the TearDown that
    // the test framework calls at the end.
    TearDown();
    SetUp();
  }
}

// The soft-key layout's Menu: Rename and Delete are greyed while no row is selected, New never.
using CategoryEditorSoftKeys = CategoryEditor;

TEST_P(CategoryEditorSoftKeys, RenameAndDeleteAreGreyedInTheMenuWithoutASelection) {
  WriteChannels(kCategories);
  Start();
  struct {
    const char16_t* selected;  // null: no row
    bool enabled;
  } cases[] = {{nullptr, false}, {u"Sport", true}, {nullptr, false}};
  std::vector<std::string> states;
  INT_PTR result = 0;
  std::vector<ScreenDriver::Step> steps = {ScreenDriver::Advance(300), OpenEditor(&result), ScreenDriver::Advance(300)};
  for (const auto& c : cases) {
    steps.push_back(ScreenDriver::Call([&] {
      ASSERT_NE(EditorObject(), nullptr);
      // An empty name matches no row, so Select only clears the selection.
      Select(EditorObject(), c.selected ? c.selected : u"");
    }));
    steps.push_back(ScreenDriver::Key(VK_F1));  // the left soft key drops the menu down
    steps.push_back(ScreenDriver::Advance(100));
    steps.push_back(ScreenDriver::Call([&] {
      std::string state = ActivePopupMenu() ? "shown" : "no menu";
      HWND bar = SHFindMenuBar(editor ? editor->m_hWnd : nullptr);
      // Asks the soft-key bar for the menu behind its Menu key, so the states come from the same
      // menu that the key has dropped down.
      HMENU popup = reinterpret_cast<HMENU>(::SendMessage(bar, SHCMBM_GETSUBMENU, 0, ID_MENU));
      for (UINT id : {ID_CATEGORY_NEW, ID_CATEGORY_RENAME, ID_CATEGORY_DELETE}) {
        MENUITEMINFO info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_STATE;
        // A missing menu and a missing item both count as not found and are reported as "missing"
        // instead of "on" or "grey".
        bool found = popup && GetMenuItemInfo(popup, id, FALSE, &info);
        state += !found ? " missing" : (info.fState & MFS_GRAYED) ? " grey" : " on";
      }
      states.push_back(state);
    }));
    // Closes the menu before the next case changes the selection and opens it again.
    steps.push_back(ScreenDriver::Key(VK_ESCAPE));
    steps.push_back(ScreenDriver::Advance(100));
  }
  steps.push_back(ScreenDriver::Call([&] {
    // Closes the editor, so that DoModal in the opening step can return.
    if (editor) ::SendMessage(editor->m_hWnd, WM_COMMAND, IDCANCEL, 0);
  }));
  Run(steps);
  // Stops here if a step was left out, since the loop below uses the same index for both arrays.
  ASSERT_EQ(states.size(), std::size(cases));
  for (size_t i = 0; i < states.size(); ++i)
    EXPECT_EQ(states[i], cases[i].enabled ? "shown on on on" : "shown on grey grey") << i;
}

// Runs each test of the fixture once for every screen layout.
INSTANTIATE_TEST_SUITE_P(Layouts, CategoryEditor, ::testing::ValuesIn(AllLayouts()), LayoutNamer());
// The alias gives the same fixture a second suite name, so the menu test can be limited to these
// two layouts, 480 by 640 at 192 and 240 by 320 at 96.
INSTANTIATE_TEST_SUITE_P(SoftKeyLayouts, CategoryEditorSoftKeys,
                         ::testing::Values(ScreenLayout{480, 640, 192, false}, ScreenLayout{240, 320, 96, false}),
                         LayoutNamer());

}  // namespace
