/*
 * Tests the file dialogs, first the model functions for filters, folders and extensions, then the
 * real dialogs on a simulated screen. The dialog call is modal, so each test scripts its taps,
 * keys and checks beforehand, and the driver plays them while the call runs. The fixture supplies
 * a small folder tree and a request whose pointers lead into its own members.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "BuiltInModules.h"
#include "FileDialogModel.h"
#include "Files.h"
#include "ScreenDriver.h"
#include "TempFolder.h"
#include "WindowSystem.h"
#include "aygshell.h"
#include "commctrl.h"
#include "commdlg.h"

namespace {

using Names = std::vector<std::u16string>;

TEST(FileDialogModel, FiltersSplitIntoPatternsAndMatchWithoutCase) {
  // The filter is a list of zero-terminated pairs, and the literal's own terminator supplies the
  // final empty string. The semicolon after "*.xml" must not yield an empty third pattern.
  auto filters = shell::ParseFileFilters(u"Opml Files\0*.opml;*.xml;\0All\0*.*\0");
  ASSERT_EQ(filters.size(), 2u);
  EXPECT_EQ(filters[0].description, u"Opml Files");
  EXPECT_EQ(filters[0].patterns, (Names{u"*.opml", u"*.xml"}));
  EXPECT_EQ(filters[1].patterns, (Names{u"*.*"}));
  EXPECT_TRUE(shell::ParseFileFilters(nullptr).empty());
  // A description whose patterns are missing ends the list, read no further.
  EXPECT_EQ(shell::ParseFileFilters(u"Lone\0").size(), 1u);

  // The less obvious rows: "*.*" also takes a name without a dot, "*.xml" does need its dot, "?"
  // stands for exactly one character, and a pattern must cover the whole name, so "feeds.opml.bak"
  // fails.
  struct Case {
    const char16_t* name;
    const char16_t* pattern;
    bool match;
  } cases[] = {
      {u"feeds.OPML", u"*.opml", true}, {u"feeds.opml.bak", u"*.opml", false}, {u"a.xml", u"*.xml", true},
      {u"axml", u"*.xml", false},        {u"noext", u"*.*", true},             {u"ab.c", u"a?.c", true},
      {u"abc.c", u"a?.c", false},        {u"x.opml", u"*", true},              {u"a.b.opml", u"*.*.opml", true},
  };
  for (const Case& c : cases) EXPECT_EQ(shell::MatchesPattern(c.name, c.pattern), c.match);
}

TEST(FileDialogModel, FoldersNamesAndExtensions) {
  // Null means the root. Other folders get a backslash at both ends, so a file name can be
  // appended directly; the root's parent is the root itself.
  EXPECT_EQ(shell::NormalFolder(nullptr), u"\\");
  EXPECT_EQ(shell::NormalFolder(u"\\"), u"\\");
  EXPECT_EQ(shell::NormalFolder(u"My Documents"), u"\\My Documents\\");
  EXPECT_EQ(shell::ParentFolder(u"\\a\\b\\"), u"\\a\\");
  EXPECT_EQ(shell::ParentFolder(u"\\a\\"), u"\\");
  EXPECT_EQ(shell::ParentFolder(u"\\"), u"\\");
  // An extension of its own is kept even if it differs from the default. A bare trailing dot
  // counts as none and is not doubled: "news." becomes "news.opml".
  struct Case {
    const char16_t* name;
    const char16_t* saved;
  } cases[] = {{u"news", u"news.opml"}, {u"news.opml", u"news.opml"}, {u"news.txt", u"news.txt"}, {u"news.", u"news.opml"}};
  for (const Case& c : cases) EXPECT_EQ(shell::WithDefaultExtension(c.name, u"opml"), c.saved);
  EXPECT_EQ(shell::WithDefaultExtension(u"news", nullptr), u"news");
}

// The open dialog is the foreground window, so this and the helpers below are meaningful only
// inside a scripted step.
HWND Dialog() { return GetForegroundWindow(); }

Names Rows() { return ScreenDriver::ListViewTexts(GetDlgItem(Dialog(), IDC_FILEDLG_LIST)); }

std::u16string Item(int id) {
  WCHAR text[600] = {0};
  GetDlgItemText(Dialog(), id, text, 600);
  return text;
}

std::u16string Text() {
  WCHAR text[100] = {0};
  GetWindowText(Dialog(), text, 100);
  return text;
}

// Selects a row as a tap does.
ScreenDriver::Step Choose(int row) {
  // The mask names the bits to change and the state gives their new values, so the row becomes
  // both selected and focused.
  return ScreenDriver::Call([row] {
    LVITEM state{};
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    state.state = state.stateMask;
    SendDlgItemMessage(Dialog(), IDC_FILEDLG_LIST, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&state));
  });
}

// Gives each test its own folder tree, screen and result buffer.
class FileDialogOnScreen : public ::testing::Test {
protected:
  void SetUp() override {
    tree = folder.Path();
    std::filesystem::create_directories(tree + "/Sub");
    // The names are picked for the filter: a.XML tests matching without case, c.txt must stay out
    // of the list, and inner.opml shows up only inside Sub.
    for (const char* file : {"b.opml", "a.XML", "c.txt", "Sub/inner.opml"}) std::ofstream(tree + "/" + file) << "x";
    // The trailing backslash matches the form the dialog shows and lets tests append a file name.
    phone = LinuxPathToPhone(tree) + u"\\";
  }
  // Empties the message queue, so that messages left by one dialog don't reach the next test.
  // WM_QUIT is removed but not dispatched.
  void TearDown() override {
    MSG pending;
    while (PeekMessage(&pending, nullptr, 0, 0, PM_REMOVE))
      if (pending.message != WM_QUIT) DispatchMessage(&pending);
  }
  // Set initialDir before calling this: the request keeps the pointer from c_str(), which a later
  // assignment can invalidate. The result is written into the fixture's file buffer.
  OPENFILENAMEEX Request() {
    OPENFILENAMEEX r{};
    r.lStructSize = sizeof r;
    r.lpstrFilter = u"Opml Files\0*.opml;*.xml;\0";
    r.lpstrFile = file;
    r.nMaxFile = 260;
    r.lpstrInitialDir = initialDir.c_str();
    r.lpstrTitle = u"Import OPML file";
    r.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST;
    r.dwSortOrder = 0x8002;
    r.ExFlags = 2;
    return r;
  }

  ScreenDriver driver{240, 320, 96};
  TempFolder folder{"shellfile"};
  std::string tree;
  std::u16string phone, initialDir;
  WCHAR file[260] = {0};
};

TEST_F(FileDialogOnScreen, TheShellsOrdinal2042ListsOpmlAndXmlFilesAndReturnsTheChosenPath) {
  HMODULE shellModule = LoadLibrary(u"aygshell.dll");
  ASSERT_TRUE(shellModule);
  auto open = reinterpret_cast<BOOL (*)(LPOPENFILENAMEEX)>(GetProcAddress(shellModule, MAKEINTRESOURCE(2042)));
  // The ordinal must lead to the very function that the header declares, not to a wrapper.
  ASSERT_EQ(open, &GetOpenFileNameEx);
  initialDir = phone;
  OPENFILENAMEEX request = Request();
  // Row 0 is the folder Sub, and choosing it enters it. The Up button leads back to the first
  // list, where row 2 is b.opml, and F1 confirms it.
  driver.Script({ScreenDriver::Call([&] {
                   EXPECT_EQ(Item(IDC_FILEDLG_FOLDER), phone);
                   EXPECT_EQ(Rows(), (Names{u"Sub", u"a.XML", u"b.opml"}));
                   ScreenDriver::SaveScreen("shell-file-dialog-240x320.png");
                 }),
                 Choose(0),
                 ScreenDriver::Call([&] { EXPECT_EQ(Rows(), (Names{u"inner.opml"})); }),
                 ScreenDriver::Call([] { SendMessage(Dialog(), WM_COMMAND, MAKEWPARAM(IDC_FILEDLG_UP, BN_CLICKED), 0); }),
                 Choose(2), ScreenDriver::Key(VK_F1)});
  EXPECT_TRUE(open(&request));
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(std::u16string(file), phone + u"b.opml");
  // The offset points at the file name within the path, so it equals the length of the folder with
  // its backslash.
  EXPECT_EQ(request.nFileOffset, phone.size());
  FreeLibrary(shellModule);
}

TEST_F(FileDialogOnScreen, StartsAtTheRootAndCancelLeavesTheBufferAlone) {
  initialDir = u"\\";
  OPENFILENAMEEX request = Request();
  driver.Script({ScreenDriver::Call([] { EXPECT_EQ(Item(IDC_FILEDLG_FOLDER), u"\\"); }), ScreenDriver::Key(VK_F2)});
  EXPECT_FALSE(GetOpenFileNameEx(&request));
  // The call returns FALSE both for a cancel and for an error; an extended error of 0 marks the
  // cancel, made here with F2.
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_EQ(file[0], 0);
}

TEST_F(FileDialogOnScreen, SaveAddsTheDefaultExtensionOnlyToANameWithout) {
  for (const char16_t* typed : {u"export", u"export.opml", u"export.xml"}) {
    OPENFILENAME request{};
    request.lStructSize = sizeof request;
    request.lpstrFilter = u"Opml Files\0*.opml\0";
    request.lpstrFile = file;
    request.nMaxFile = 260;
    request.lpstrDefExt = u"opml";
    // Clears the path left by the previous round, as the dialogs share one buffer.
    file[0] = 0;
    initialDir = phone;
    request.lpstrInitialDir = initialDir.c_str();
    std::u16string name = typed;
    driver.Script({ScreenDriver::Call([&] {
                     // The request sets no title, so this is the dialog's default one.
                     EXPECT_EQ(Text(), u"Save As");
                     // This filter has only *.opml, so a.XML is missing here, unlike in the open
                     // dialog's list.
                     EXPECT_EQ(Rows(), (Names{u"Sub", u"b.opml"}));
                     SetDlgItemText(Dialog(), IDC_FILEDLG_NAME, name.c_str());
                   }),
                   ScreenDriver::Key(VK_F1)});
    EXPECT_TRUE(GetSaveFileName(&request));
    std::u16string expected = name == u"export" ? u"export.opml" : name;
    EXPECT_EQ(std::u16string(file), phone + expected);
  }
}

TEST_F(FileDialogOnScreen, AnOverlongPathFailsAndEmptiesTheBuffer) {
  initialDir = phone;
  OPENFILENAMEEX request = Request();
  // The buffer is told to be two characters too short: the path needs the folder's length plus 7,
  // and 5 are granted.
  request.nMaxFile = static_cast<DWORD>(phone.size() + 5);  // "b.opml" and its terminator need 7
  // The first character beyond the size given to the dialog; it must be unchanged after the failed
  // call.
  WCHAR guard = file[phone.size() + 5];
  driver.Script({Choose(2), ScreenDriver::Key(VK_F1)});
  EXPECT_FALSE(GetOpenFileNameEx(&request));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
  EXPECT_EQ(file[0], 0);
  EXPECT_EQ(file[phone.size() + 5], guard);
}

}  // namespace

namespace {
TEST_F(FileDialogOnScreen, ScreenshotAtHighResolution) {
  // Becomes the screen in place of the fixture's 240 by 320 one, with twice the size and twice the
  // dots per inch.
  ScreenDriver large(480, 640, 192);
  initialDir = phone;
  OPENFILENAMEEX request = Request();
  large.Script({ScreenDriver::Call([] {
                  RECT list;
                  GetWindowRect(GetDlgItem(Dialog(), IDC_FILEDLG_LIST), &list);
                  // The list must span the screen's 480 pixels less 16 in all, which makes 464.
                  EXPECT_EQ(list.right - list.left, 480 - 16);
                  ScreenDriver::SaveScreen("shell-file-dialog-480x640.png");
                }),
                ScreenDriver::Key(VK_F2)});
  EXPECT_FALSE(GetOpenFileNameEx(&request));
}
}  // namespace
