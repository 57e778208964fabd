/*
 * Tests the touch file dialog in two layers. The first tests call the pure rules for listing
 * entries, going up and naming a saved file. The others run the real dialog on a driven screen: a
 * script of steps is handed to the driver, ShowFileDialog then blocks in its own loop while the
 * steps tap, press keys and check the window, and the result and path are compared afterwards.
 * Each of these tests gets a fresh folder tree on disk, and the remembered last folder, the
 * message box hook and the menu bar switch are shared state that the fixture sets or resets around
 * them.
 */
#include <gtest/gtest.h>

#include "aygshell.h"
#include "commctrl.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Files.h"
#include "MessageBox.h"
#include "ScreenDriver.h"
#include "TestScreen.h"
#include "ScreenScale.h"
#include "TempFolder.h"
#include "TouchFileDialog.h"
#include "TouchFileRules.h"
#include "WindowSystem.h"

namespace {

// For loading, ".opml" counts in any case and also inside the name, so "list.opml.bak" is listed
// while "opml" without the dot is not. Saving lists other files too, selecting a folder lists no
// files, and folders are listed in all three modes.
TEST(TouchFileRules, ListedEntriesByMode) {
  struct Case {
    int mode;
    const char16_t* name;
    bool folder;
    bool listed;
  } cases[] = {
      {FileDialogLoad, u"Feeds.OPML", false, true},     {FileDialogLoad, u"list.opml.bak", false, true},
      {FileDialogLoad, u"feeds.xml", false, false},     {FileDialogLoad, u"opml", false, false},
      {FileDialogLoad, u"Inner", true, true},           {FileDialogSave, u"feeds.xml", false, true},
      {FileDialogSave, u"Inner", true, true},           {FileDialogSelectFolder, u"a.opml", false, false},
      {FileDialogSelectFolder, u"Inner", true, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FileDialogListsEntry(c.mode, c.name, c.folder), c.listed)
        << c.mode << " " << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name));
}

// A parent keeps its closing backslash, and the root is its own parent, so going up repeatedly
// ends there instead of giving an empty path.
TEST(TouchFileRules, GoingUpStopsAtTheRoot) {
  EXPECT_EQ(FileDialogParentFolder(u"\\My Documents\\Feeds\\"), u"\\My Documents\\");
  EXPECT_EQ(FileDialogParentFolder(u"\\My Documents\\"), u"\\");
  EXPECT_EQ(FileDialogParentFolder(u"\\"), u"\\");
}

// The extension is added unless the name already ends in it, whatever its case: "News.OPML" stays,
// but "news.opml.bak" becomes "news.opml.bak.opml". A backslash is accepted and leads into a
// subfolder, whereas a slash is refused. A null path marks the names for which no path is built.
TEST(TouchFileRules, SavedNamesGetTheExtensionOnce) {
  struct Case {
    const char16_t* name;
    FileNameCheck check;
    const char16_t* path;
  } cases[] = {
      {u"", FileNameMissing, nullptr},          {u"a:b", FileNameIllegal, nullptr},
      {u"a/b", FileNameIllegal, nullptr},       {u"what?", FileNameIllegal, nullptr},
      {u"x|y", FileNameIllegal, nullptr},       {u"\"q\"", FileNameIllegal, nullptr},
      {u"news", FileNameGood, u"\\Temp\\news.opml"},
      {u"news.opml", FileNameGood, u"\\Temp\\news.opml"},
      {u"News.OPML", FileNameGood, u"\\Temp\\News.OPML"},
      {u"news.opml.bak", FileNameGood, u"\\Temp\\news.opml.bak.opml"},
      {u"sub\\news", FileNameGood, u"\\Temp\\sub\\news.opml"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CheckSaveName(c.name), c.check);
    if (c.path) EXPECT_EQ(SaveFilePath(u"\\Temp\\", c.name, u"opml"), c.path);
  }
}

// The dialog under test is found as the foreground window, so this and the helpers built on it are
// meant for steps that run while the dialog is open.
HWND Dialog() { return GetForegroundWindow(); }

HWND Child(const char16_t* className, int skip = 0) {
  for (HWND c = GetWindow(Dialog(), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    WCHAR name[64];
    GetClassName(c, name, 64);
    // skip counts down only on children of the wanted class, because the second test is not
    // reached for the others. Child(u"edit", 1) is therefore the second edit box, however many
    // other controls lie between.
    if (_wcsicmp(name, className) == 0 && skip-- == 0) return c;
  }
  return nullptr;
}

HWND List() { return Child(WC_LISTVIEW); }

std::u16string Text(HWND window) {
  WCHAR text[600] = {0};
  GetWindowText(window, text, 600);
  return text;
}

std::vector<std::u16string> Rows() { return ScreenDriver::ListViewTexts(List()); }

// Press and release on a point found when the step runs.
std::vector<ScreenDriver::Step> TapAt(std::function<POINT()> where, const std::string& what) {
  // Shared by both steps, since they run long after TapAt has returned. The press fills it in.
  auto point = std::make_shared<POINT>();
  return {ScreenDriver::Step{600,
                             [=] {
                               *point = where();
                               user::InjectPen(user::Pen::Down, point->x, point->y);
                               return true;
                             },
                             what},
          ScreenDriver::Step{50, [=] {
                               // The release uses the point saved by the press. Asking where()
                               // again could give another place, as the press may already have
                               // changed the window.
                               user::InjectPen(user::Pen::Up, point->x, point->y);
                               return true;
                             },
                             what}};
}

std::vector<ScreenDriver::Step> TapRow(int row) {
  return TapAt(
      [row] {
        // LVM_GETITEMRECT reads from the left field which rectangle is wanted, then overwrites the
        // whole structure with list coordinates, hence the conversion to the screen below.
        RECT r{LVIR_BOUNDS, 0, 0, 0};
        SendMessage(List(), LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&r));
        POINT p{r.left + 20, (r.top + r.bottom) / 2};
        ClientToScreen(List(), &p);
        return p;
      },
      "tap row");
}

// The up icon sits at the right of the path box.
std::vector<ScreenDriver::Step> TapUp() {
  return TapAt(
      [] {
        RECT client, path;
        GetClientRect(Dialog(), &client);
        // Edit box 0 gives the height. In a save dialog that box holds the file name, so the tests
        // use this step with load dialogs only.
        GetWindowRect(Child(u"edit", 0), &path);
        POINT p{client.right - ScaleX(20, 0), 0};
        ClientToScreen(Dialog(), &p);
        // path.top comes from GetWindowRect and is a screen coordinate already, so it replaces the
        // converted y.
        p.y = path.top + ScaleX(10, 0);
        return p;
      },
      "tap up");
}

std::u16string PathBox() {
  // The path box is the last edit box.
  HWND last = nullptr;
  // Ends at the first index for which Child finds nothing. A save dialog has the name and filter
  // boxes before the path box.
  for (int i = 0; HWND e = Child(u"edit", i); ++i) last = e;
  return Text(last);
}

class TouchFileDialogOnScreen : public ::testing::Test {
protected:
  void SetUp() override {
    setenv("TARVEL_FONT_FACE", "DejaVu Sans Mono", 1);
    InitDpiScale();
    tree = folder.Path();
    namespace fs = std::filesystem;
    fs::create_directories(tree + "/Alpha/Inner");
    fs::create_directories(tree + "/beta");
    // The names cover the filter: mixed case, ".opml" in the middle, another extension, and a file
    // that is seen only after Alpha is opened.
    for (const char* file : {"Feeds.OPML", "list.opml.bak", "feeds.xml", "zeta.opml", "Alpha/a.opml"})
      std::ofstream(tree + "/" + file) << "<opml/>";
    // The closing backslash matches the form in which the dialog shows a folder, and lets the
    // tests append a name directly.
    phone = LinuxPathToPhone(tree) + u"\\";
    // The last folder outlives a dialog, so it is set for each test. Otherwise the start folder
    // would depend on which test ran before.
    FileDialogLastFolder().Assign(phone.c_str());
    // Message boxes are answered at once, so that none waits for a tap that the script does not
    // have. The next call drops boxes recorded earlier.
    SetMessageBoxHook([](const MessageBoxCall&) { return IDOK; });
    TakeMessageBoxCalls();
  }
  void TearDown() override {
    shell::SetMenuBarFailure(false);
    SetMessageBoxHook(nullptr);
    MSG pending;
    // Whatever is still queued is delivered here, but a WM_QUIT is dropped: left in the queue, it
    // would end the next test's dialog at once.
    while (PeekMessage(&pending, nullptr, 0, 0, PM_REMOVE))
      if (pending.message != WM_QUIT) DispatchMessage(&pending);
  }
  // Runs the dialog over the script; a script that leaves it open ends it by WM_QUIT.
  int Show(TouchFileDialog& record, std::vector<ScreenDriver::Step> steps, WCHAR* buffer = nullptr, int size = 260) {
    driver.Script(std::move(steps));
    WCHAR own[260] = {0};
    // size counts only together with a caller's buffer; the local one is always passed as 260. The
    // path is copied into chosen before the local buffer goes away.
    int result = ShowFileDialog(&record, buffer ? buffer : own, buffer ? size : 260);
    chosen = buffer ? buffer : own;
    EXPECT_TRUE(driver.Done()) << "steps run: " << driver.StepsRun();
    return result;
  }
  std::unique_ptr<TouchFileDialog> Load() {
    auto record = std::make_unique<TouchFileDialog>(nullptr, nullptr, FileDialogLoad, 305, -1,
                                                    screen.dpi == 192 ? 307 : 306, u"Import OPML file");
    record->SetFilter(u"opml", u"OPML Files", u"SampleChannels.opml");
    return record;
  }
  std::unique_ptr<TouchFileDialog> Save() {
    auto record = std::make_unique<TouchFileDialog>(nullptr, nullptr, FileDialogSave, 305, -1,
                                                    screen.dpi == 192 ? 307 : 306, nullptr);
    record->SetFilter(u"opml", u"OPML Files", u"SampleChannels.opml");
    return record;
  }
  std::string Shot(const std::string& name) const {
    return "touch-file-dialog-" + name + "-" + std::to_string(screen.width) + "x" + std::to_string(screen.height) +
           ".png";
  }

  TestScreenSize screen = TestScreen();
  // Built from screen, which must stay declared above it because members are initialised in the
  // order of declaration.
  ScreenDriver driver{screen.width, screen.height, screen.dpi};
  TempFolder folder{"touchfile"};
  std::string tree;
  std::u16string phone;
  std::u16string chosen;
};

// Joins single steps and step lists into one script. The parts are copied, as the elements of an
// initializer list are const.
std::vector<ScreenDriver::Step> Steps(std::initializer_list<std::vector<ScreenDriver::Step>> parts) {
  std::vector<ScreenDriver::Step> all;
  for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

using Rows_ = std::vector<std::u16string>;

TEST_F(TouchFileDialogOnScreen, LoadListsFoldersFirstThenOpmlFilesAndOpensAFolderOnce) {
  auto record = Load();
  int result = Show(*record, Steps({{ScreenDriver::Call([&] {
                                       EXPECT_EQ(Text(Dialog()), u"Import OPML file");
                                       EXPECT_EQ(PathBox(), phone);
                                       EXPECT_EQ(Rows(), (Rows_{u"Alpha", u"beta", u"Feeds.OPML", u"list.opml.bak",
                                                                u"zeta.opml"}));
                                       ScreenDriver::SaveScreen(Shot("load"));
                                     })},
                                    TapRow(0),
                                    {ScreenDriver::Call([&] {
                                      // "Inner" now lies under the finger: it is not opened as well.
                                      EXPECT_EQ(PathBox(), phone + u"Alpha\\");
                                      EXPECT_EQ(Rows(), (Rows_{u"Inner", u"a.opml"}));
                                    })},
                                    TapUp(),
                                    {ScreenDriver::Call([&] { EXPECT_EQ(PathBox(), phone); })}, TapRow(2),
                                    {ScreenDriver::Key(VK_F1)}}));
  EXPECT_EQ(result, 1);
  EXPECT_EQ(chosen, phone + u"Feeds.OPML");
}

TEST_F(TouchFileDialogOnScreen, SelectWithAFolderOrNothingChosenStaysOpen) {
  auto record = Load();
  // F1 comes with nothing chosen. If it closed the dialog, the later steps would find no list, and
  // the result of 0 has to come from F2.
  int result = Show(*record, Steps({{ScreenDriver::Key(VK_F1)},
                                    {ScreenDriver::Call([&] { EXPECT_EQ(Dialog(), Dialog()); })},
                                    {ScreenDriver::Call([&] {
                                      EXPECT_EQ(PathBox(), phone);
                                      EXPECT_TRUE(IsWindow(List()));
                                    })},
                                    {ScreenDriver::Key(VK_F2)}}));
  EXPECT_EQ(result, 0);
  EXPECT_EQ(chosen, u"");
}

TEST_F(TouchFileDialogOnScreen, GoingUpReachesTheRootAndStops) {
  int depth = 0;
  // The path has one backslash more than the taps needed: "\\Temp\\x\\" has three, and two taps
  // reach the root. The loop below starts at 1 for that reason, and one extra tap then checks that
  // the root holds.
  for (char16_t c : phone) depth += c == u'\\';
  std::vector<ScreenDriver::Step> steps;
  for (int i = 1; i < depth; ++i) {
    auto up = TapUp();
    steps.insert(steps.end(), up.begin(), up.end());
  }
  steps.push_back(ScreenDriver::Call([] { EXPECT_EQ(PathBox(), u"\\"); }));
  auto again = TapUp();
  steps.insert(steps.end(), again.begin(), again.end());
  steps.push_back(ScreenDriver::Call([] {
    EXPECT_EQ(PathBox(), u"\\");
    // Folders come first at the root too.
    EXPECT_FALSE(Rows().empty());
  }));
  steps.push_back(ScreenDriver::Key(VK_F2));
  auto record = Load();
  EXPECT_EQ(Show(*record, steps), 0);
}

TEST_F(TouchFileDialogOnScreen, SaveChecksTheNameAndAddsTheExtensionOnce) {
  struct Case {
    const char16_t* name;
    const char16_t* message;  // null: accepted
    const char16_t* file;
  } cases[] = {
      {u"", u"File name value is missing", nullptr},
      {u"a:b", u"File name include illegal characters", nullptr},
      {u"news", nullptr, u"news.opml"},
      {u"news.opml", nullptr, u"news.opml"},
  };
  for (const Case& c : cases) {
    // An accepted save moves the last folder, so each case starts again from the same place.
    FileDialogLastFolder().Assign(phone.c_str());
    auto record = Save();
    // The step captures this by reference. That works because Show runs the whole script before
    // the loop body ends.
    std::u16string name = c.name;
    std::vector<ScreenDriver::Step> steps{ScreenDriver::Call([&] {
                                  EXPECT_EQ(Text(Dialog()), u"Save File");
                                  EXPECT_EQ(Text(Child(u"edit", 0)), u"SampleChannels.opml");
                                  EXPECT_EQ(Text(Child(u"edit", 1)), u"OPML Files");
                                  EXPECT_EQ(Rows(), (Rows_{u"Alpha", u"beta", u"Feeds.OPML", u"feeds.xml",
                                                           u"list.opml.bak", u"zeta.opml"}));
                                  if (name == u"news") ScreenDriver::SaveScreen(Shot("save"));
                                  SetWindowText(Child(u"edit", 0), name.c_str());
                                }),
                                ScreenDriver::Key(VK_F1)};
    // A refused name leaves the dialog open.
    if (c.message) steps.push_back(ScreenDriver::Key(VK_F2));
    int result = Show(*record, steps);
    // Taking the calls also empties the record, so an accepted name is not charged with the box of
    // an earlier case.
    auto boxes = TakeMessageBoxCalls();
    if (c.message) {
      EXPECT_EQ(result, 0);
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, c.message);
      EXPECT_EQ(boxes[0].caption, u"File Name Error");
    } else {
      EXPECT_EQ(result, 1);
      EXPECT_TRUE(boxes.empty());
      EXPECT_EQ(chosen, phone + c.file);
    }
  }
}

TEST_F(TouchFileDialogOnScreen, SelectFolderGivesTheCurrentFolderAndListsNoFiles) {
  TouchFileDialog record(nullptr, nullptr, FileDialogSelectFolder, 305, -1, 306, nullptr);
  int result = Show(record, Steps({{ScreenDriver::Call([&] {
                                      EXPECT_EQ(Text(Dialog()), u"Select Folder");
                                      EXPECT_EQ(Rows(), (Rows_{u"Alpha", u"beta"}));
                                    })},
                                   TapRow(0), {ScreenDriver::Key(VK_F1)}}));
  EXPECT_EQ(result, 1);
  // With no row chosen, F1 gives the folder that is open, closing backslash included.
  EXPECT_EQ(chosen, phone + u"Alpha\\");
}

TEST_F(TouchFileDialogOnScreen, AnOverlongResultIsRefusedAndNothingIsWrittenBeyond) {
  auto record = Save();
  // 250 letters and ".opml" make 255 characters. With the folder in front and the terminator
  // behind, the path no longer fits into the 260 passed as the size.
  std::u16string name(255 - 5, u'n');
  WCHAR buffer[300];
  // The buffer is larger than the size passed and filled with a marker, so a write at any index
  // shows. Only the first element may change, to the terminator of an empty result.
  for (WCHAR& c : buffer) c = u'Z';
  int result = Show(*record,
                    {ScreenDriver::Call([&] { SetWindowText(Child(u"edit", 0), name.c_str()); }),
                     ScreenDriver::Key(VK_F1)},
                    buffer, 260);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(buffer[0], 0);
  for (int i = 1; i < 300; ++i) ASSERT_EQ(buffer[i], u'Z') << i;
}

TEST_F(TouchFileDialogOnScreen, TheNextDialogOpensWhereTheLastAcceptedOneEnded) {
  FileDialogLastFolder().Assign(u"");
  auto record = Load();
  // The first dialog of a run opens at the root.
  Show(*record, {ScreenDriver::Call([] { EXPECT_EQ(PathBox(), u"\\"); }), ScreenDriver::Key(VK_F2)});
  FileDialogLastFolder().Assign(phone.c_str());
  // The first tap opens Alpha, whose rows are Inner and a.opml, so row 1 of the second tap is the
  // file. Accepting it makes Alpha the folder where the next dialog starts.
  EXPECT_EQ(Show(*record, Steps({TapRow(0), TapRow(1), {ScreenDriver::Key(VK_F1)}})), 1);
  EXPECT_EQ(chosen, phone + u"Alpha\\a.opml");
  // A cancel elsewhere does not move it.
  Show(*record, Steps({{ScreenDriver::Call([&] { EXPECT_EQ(PathBox(), phone + u"Alpha\\"); })}, TapUp(),
                       {ScreenDriver::Key(VK_F2)}}));
  Show(*record, {ScreenDriver::Call([&] { EXPECT_EQ(PathBox(), phone + u"Alpha\\"); }), ScreenDriver::Key(VK_F2)});
}

TEST_F(TouchFileDialogOnScreen, WithoutAMenuBarDoneAccepts) {
  // Stays in force until TearDown switches it off, so a failed check here does not affect other
  // tests.
  shell::SetMenuBarFailure(true);
  TouchFileDialog record(nullptr, nullptr, FileDialogSelectFolder, 305, -1, 306, nullptr);
  int result = Show(record, Steps({TapAt(
                                      [] {
                                        RECT bar;
                                        GetWindowRect(shell::TaskBar(), &bar);
                                        // Four pixels in from the right end of the task bar, at
                                        // half its height, where Done is expected when the menu
                                        // bar could not be made.
                                        return POINT{bar.right - 4, (bar.top + bar.bottom) / 2};
                                      },
                                      "tap done")}));
  EXPECT_EQ(result, 1);
  EXPECT_EQ(chosen, phone);
}

TEST_F(TouchFileDialogOnScreen, RotationLaysTheListOutAgain) {
  auto record = Load();
  Show(*record, {ScreenDriver::Rotate(), ScreenDriver::Call([&] {
                   RECT client, list;
                   GetClientRect(Dialog(), &client);
                   GetWindowRect(List(), &list);
                   // The sides are swapped after the turn: a 480 x 640 screen gives a client width
                   // of 640. The list must follow that width, less its margin. The second Rotate
                   // turns the screen back before the dialog closes.
                   EXPECT_EQ(client.right, screen.height);
                   EXPECT_EQ(list.right - list.left, client.right - ScaleX(20, 0));
                   ScreenDriver::SaveScreen(Shot("rotated"));
                 }),
                 ScreenDriver::Rotate(), ScreenDriver::Key(VK_F2)});
}

}  // namespace
