/*
 * Tests the menus without the real program: language files, the about text buffer, and the channel
 * and news menus on a scripted screen. The screen tests queue steps in the driver first and then
 * enter a modal loop, which runs them; Finish works off what is left and ends the loop. Recording
 * windows catch the commands that rows send, and pages are compared with golden pictures chosen by
 * the screen's size and layout. One run covers one screen, taken from the environment.
 */
#include <gtest/gtest.h>

#include <aygshell.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "AboutBox.h"
#include "CChannelListMenuDlg.h"
#include "CNewsListMenuDlg.h"
#include "CTVTFullScreenMenu.h"
#include "PhoneFolder.h"
#include "RgbaImage.h"
#include "ScreenDriver.h"
#include "TarvelCommands.h"
#include "TouchEdition.h"

namespace fs = std::filesystem;

namespace {

class MenusTestApp : public CWinApp {
public:
  MenusTestApp() : CWinApp(u"Tarvel Touch") { SetRegistryKey(u"Ketterby"); }
};

// Writes UTF-16 with the low byte first, so 'D' (0x44) becomes 44 00. The mark needs the explicit
// length of 2, and leaving it out gives a file whose byte order is not announced.
std::string Utf16File(const std::u16string& text, bool mark = true) {
  std::string bytes = mark ? std::string("\xFF\xFE", 2) : std::string();
  for (char16_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

// Binary mode keeps the bytes as given; the cases depend on exact line ends and on zero bytes
// within the text.
void WriteLanguage(const std::string& program, const std::string& folder, const std::string& bytes) {
  fs::create_directories(program + "/Localization/" + folder);
  std::ofstream(program + "/Localization/" + folder + "/Default.txt", std::ios::binary) << bytes;
}

// One translation file and the name that must be read from it. The bytes are a std::string because
// UTF-16 text contains zeros, which would cut a plain C string short.
struct LanguageCase {
  const char* what;
  std::string bytes;
  const char16_t* name;  // null: no row
};

TEST(LanguageFiles, NameIsFoundOnlyInACompleteMarkedLine) {
  const LanguageCase cases[] = {
      {"plain", Utf16File(u"#Language:Deutsch\r\nOK=OK\n"), u"Deutsch"},
      {"leading blanks", Utf16File(u"a=b\n   \t#Language:  Deutsch  \r\n"), u"Deutsch"},
      {"last line without a line break", Utf16File(u"a=b\n#Language:Deutsch"), nullptr},
      {"no byte-order mark", Utf16File(u"#Language:Deutsch\n", false), nullptr},
      {"no language line", Utf16File(u"a=b\n"), nullptr},
      {"line beyond the first read piece", Utf16File(std::u16string(300, u'x') + u"\n#Language:Deutsch\n"),
       u"Deutsch"},
  };
  for (const LanguageCase& c : cases) {
    // A new folder for each case, so a language written by the case before cannot appear in the
    // list.
    PhoneFolder program{"tarvel-lang"};
    WriteLanguage(program.Path(), "deu", c.bytes);
    std::list<CString> names;
    std::map<CString, CString> folders;
    ReadLanguageFolders(program.Phone(), names, folders);
    // For these cases the file exists and is still left out of the list, without a fallback to the
    // folder's name.
    if (!c.name) {
      EXPECT_TRUE(names.empty()) << c.what;
      continue;
    }
    ASSERT_EQ(names.size(), 1u) << c.what;
    EXPECT_EQ(names.front(), CString(c.name)) << c.what;
    EXPECT_EQ(folders[c.name], CString(u"DEU")) << c.what << ": the folder in upper case";
  }
  // Here even the Localization folder is missing, which must give an empty list.
  PhoneFolder empty{"tarvel-lang"};
  std::list<CString> names;
  std::map<CString, CString> folders;
  ReadLanguageFolders(empty.Phone(), names, folders);
  EXPECT_TRUE(names.empty());
}

TEST(LanguageFiles, ShippedTranslationNamesItsLanguage) {
  std::list<CString> names;
  std::map<CString, CString> folders;
  // The reader looks for Localization below the folder it is given, so it gets the parent of the
  // shipped one.
  std::string parent = fs::path(MENUS_LOCALIZATION_DIR).parent_path().string();
  ReadLanguageFolders(PhoneFolder::PhonePath(parent), names, folders);
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(folders[u"Deutsch"], CString(u"DEU"));
}

// Sixty characters leave the capacity at 64; one more takes it to 125, which is 61 + 64 and not
// the next multiple of 64. The text is compared after the growth to show that it was copied whole.
TEST(AboutText, BufferGrowsInStepsOf64) {
  CWideStringBuffer buffer;
  buffer.Init();
  std::u16string sixty(60, u'a'), sixtyOne(61, u'a');
  buffer.Assign(sixty.c_str());
  EXPECT_EQ(buffer.m_nCapacity, 64);
  buffer.Assign(sixtyOne.c_str());
  EXPECT_EQ(buffer.m_nCapacity, 125);
  EXPECT_EQ(std::u16string(buffer.GetText()), sixtyOne);
  // Released by hand, as the counterpart of Init.
  buffer.Free();
}

// The screen of the run: MENUS_TEST_SCREEN=WxHxDPI and TARVEL_PLATFORM_TYPE.
struct Screen {
  // The values used when the environment says nothing: 480 by 640 at 192 dpi with touch, named
  // "480x640-touch". The name leaves out the dpi.
  int width = 480, height = 640, dpi = 192;
  bool touch = true;
  std::string Name() const {
    return std::to_string(width) + "x" + std::to_string(height) + (touch ? "-touch" : "-softkeys");
  }
};
// Fields that the text does not supply keep their defaults: "320x240" changes width and height and
// leaves 192 dpi. An unset platform type means touch, and anything other than "pocketpc" means
// soft keys. The call also sets the global g_bTouchEdition, so the code under test follows the
// same layout.
Screen TestScreen() {
  Screen screen;
  if (const char* text = std::getenv("MENUS_TEST_SCREEN"))
    std::sscanf(text, "%dx%dx%d", &screen.width, &screen.height, &screen.dpi);
  const char* type = std::getenv("TARVEL_PLATFORM_TYPE");
  screen.touch = !type || std::string(type) == "pocketpc";
  g_bTouchEdition = screen.touch ? 1 : 0;
  return screen;
}

// The main window: records the commands it receives.
class RecordingMain : public CWnd {
public:
  std::vector<UINT> commands;

protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // Only the low word is the command id. The message is still passed on, so recording does not
    // change how it is handled.
    if (message == WM_COMMAND) commands.push_back(LOWORD(wParam));
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// Sets up what a menu needs around it: an application object, a recording main window below the
// task bar, and a program folder with the shipped translations. RunMenu and Finish then drive one
// dialog from opening to the end of the message loop.
class MenuScreen : public ::testing::Test {
protected:
  void SetUp() override {
    // The golden pictures contain text, so the typeface is fixed before anything is drawn.
    setenv("TARVEL_FONT_FACE", "DejaVu Sans Mono", 1);
    StartImaging();
    shell::EnsureTaskBar();
    // Stays zero if there is no task bar, and the main window then covers the whole screen. With a
    // bar ending at 52 on a 640-pixel screen it starts at 52 and is 588 high.
    RECT bar{0, 0, 0, 0};
    if (HWND taskBar = shell::TaskBar()) ::GetWindowRect(taskBar, &bar);
    main.CreateEx(0, nullptr, u"Main", WS_POPUP | WS_VISIBLE, 0, bar.bottom, screen.width, screen.height - bar.bottom,
                  nullptr, nullptr);
    app.m_pMainWnd = &main;
    // The program folder with the shipped translations; Translate reads Settings "Root".
    fs::copy(MENUS_LOCALIZATION_DIR, program.File("Localization"), fs::copy_options::recursive);
    app.WriteProfileString(u"Settings", u"Root", program.Phone());
  }
  void TearDown() override {
    // Cleared first, so the application does not point at a window that is being destroyed.
    app.m_pMainWnd = nullptr;
    main.DestroyWindow();
  }
  CChannelListMenuDlg* Menu() const {
    return dynamic_cast<CChannelListMenuDlg*>(CWnd::FromHandlePermanent(GetForegroundWindow()));
  }
  // The screen's name is part of the file name, for example main-menu-480x640-touch.png, so each
  // layout has its own picture. A mismatch is reported without stopping the test.
  void Golden(const std::string& name) {
    std::string message;
    EXPECT_TRUE(ScreenDriver::MatchesGolden(std::string(MENUS_GOLDEN_DIR) + "/" + name + "-" + screen.Name() + ".png",
                                            &message))
        << message;
  }
  // Chooses a row by its id with the keys: selection, then Enter.
  static void Choose(CChannelListMenuDlg* menu, int id) {
    menu->CurrentMenu()->SelectById(id, true);
    MSG enter{menu->GetSafeHwnd(), WM_KEYDOWN, VK_RETURN, 0};
    menu->PreTranslateMessage(&enter);
  }
  // Runs the menu in a mode with the steps; the result of the dialog.
  INT_PTR RunMenu(int mode, const std::function<void(CChannelListMenuDlg*)>& check) {
    // DoModal does not return until the menu closes, so the steps must be queued before it. The
    // first one finds the menu and calls check, which may queue more; the closing step is added
    // only after that and therefore runs behind them.
    driver.Add(ScreenDriver::Advance(100));
    driver.Add(ScreenDriver::Call([&, check] {
      CChannelListMenuDlg* menu = Menu();
      ASSERT_NE(menu, nullptr);
      check(menu);
      // Closed after the steps the check added, unless a row closed it already.
      driver.Add(ScreenDriver::Advance(100));
      driver.Add(ScreenDriver::Call([&] {
        if (CChannelListMenuDlg* open = Menu()) open->PostMessage(WM_CLOSE, 0, 0);
      }));
    }));
    CChannelListMenuDlg dialog(&main, mode);
    // The language list takes its translations from this folder instead of one beside the test
    // program.
    dialog.m_strProgramFolder = program.Phone();
    INT_PTR result = dialog.DoModal();
    // Steps still waiting when the dialog ends early, as when a row closed it, are run here and
    // not left for the next menu.
    Finish();
    return result;
  }
  // Runs what is left of the steps, then ends the loop.
  void Finish() {
    // Quit makes GetMessage return 0, which ends the loop below. It is queued last, so the
    // remaining steps come first.
    driver.Add(ScreenDriver::Quit());
    MSG message;
    while (GetMessage(&message, nullptr, 0, 0)) DispatchMessage(&message);
    EXPECT_TRUE(driver.Done()) << driver.Failure();
  }
  // The order of these members matters, since they are built from top to bottom: the driver takes
  // its size from screen, and the configuration home is in place before the application object
  // exists.
  Screen screen = TestScreen();
  ScopedConfigHome home;
  MenusTestApp app;
  ScreenDriver driver{screen.width, screen.height, screen.dpi};
  RecordingMain main;
  PhoneFolder program{"tarvel-menus"};
};

TEST_F(MenuScreen, MainMenuAndSettingsPages) {
  RunMenu(CChannelListMenuDlg::MainMenu, [&](CChannelListMenuDlg* menu) {
    Golden("main-menu");
    if (screen.touch) {
      // The left tool-bar button opens the settings page.
      RECT client;
      menu->GetClientRect(&client);
      // The middle of the leftmost of five buttons: a tenth of the width across and 20 pixels at
      // 96 dpi up, so 48 and 40 pixels on a screen 480 wide at 192 dpi.
      POINT left{client.right / 10, client.bottom - 20 * screen.dpi / 96};
      menu->ClientToScreen(&left);
      driver.Add(ScreenDriver::Tap(left.x, left.y));
    } else {
      driver.Add(ScreenDriver::Call([menu] { menu->SwitchMode(CChannelListMenuDlg::SettingsMenu); }));
    }
    driver.Add(ScreenDriver::Advance(100));
    // Queued from within check, so it runs after the tap and the wait. The menu is looked up again
    // to show that the same window now displays the settings.
    driver.Add(ScreenDriver::Call([&] {
      CChannelListMenuDlg* shown = Menu();
      ASSERT_NE(shown, nullptr);
      EXPECT_EQ(shown->m_nMode, CChannelListMenuDlg::SettingsMenu);
      Golden("settings-menu");
      // Settings rows keep the menu open: several pages in turn.
      for (int id : {101, 102, 103, 104}) Choose(shown, id);
      EXPECT_EQ(main.commands, (std::vector<UINT>{ID_GENERAL, ID_AUTO_UPDATE, ID_DATA_STORAGE, ID_NETWORK}));
      EXPECT_EQ(Menu(), shown);
    }));
  });
}

// Returns 0 both for a row that is not checked and for one whose mark was not loaded, so a single
// number tests the mark and its size.
int CheckWidth(CTouchMenuItem* row) {
  const RgbaImage& image = static_cast<CTouchMenuBaseItem*>(row)->checkImage;
  return IsImageLoaded(image) && row->checked ? image.width : 0;
}

struct MainRow {
  int id;
  UINT command;
};

TEST_F(MenuScreen, MainRowsSendTheirCommandAndClose) {
  for (MainRow row : {MainRow{2, ID_NEW}, MainRow{9, ID_DELETE_ALL_DATA}, MainRow{3, ID_EXPORT}}) {
    // One main window serves all passes, so commands of the previous row are dropped first.
    // Comparing the whole vector then proves that the row sent its command once and nothing else.
    main.commands.clear();
    RunMenu(CChannelListMenuDlg::MainMenu, [&, row](CChannelListMenuDlg* menu) { Choose(menu, row.id); });
    EXPECT_EQ(main.commands, std::vector<UINT>{row.command}) << row.id;
  }
}

// Looks for the command three times. It is absent right after the key and still absent when
// RunChannelListMenu has returned, and it arrives only when Finish runs the message loop, so it
// was posted after the menu had ended.
TEST_F(MenuScreen, ExitRunsAfterTheMenuHasEnded) {
  driver.Add(ScreenDriver::Advance(100));
  driver.Add(ScreenDriver::Call([&] {
    CChannelListMenuDlg* menu = Menu();
    ASSERT_NE(menu, nullptr);
    Choose(menu, 1);
    EXPECT_TRUE(main.commands.empty());
  }));
  RunChannelListMenu(&main, CChannelListMenuDlg::MainMenu);
  EXPECT_TRUE(main.commands.empty());
  EXPECT_EQ(Menu(), nullptr);
  Finish();
  EXPECT_EQ(main.commands, std::vector<UINT>{ID_EXIT});
}

TEST_F(MenuScreen, GetMoreAppsOpensTheAddress) {
  TempFolder folder{"tarvel-open"};
  std::string record = folder.File("opened.txt"), script = folder.File("open.sh");
  // A small script takes the place of the system's opener and writes its first argument to a file.
  // It must be made executable, and the variable is removed again after the run so that later
  // tests are not affected.
  std::ofstream(script) << "#!/bin/sh\nprintf '%s' \"$1\" > " << record << "\n";
  fs::permissions(script, fs::perms::owner_all);
  setenv("TARVEL_XDG_OPEN", script.c_str(), 1);
  RunMenu(CChannelListMenuDlg::MainMenu, [&](CChannelListMenuDlg* menu) { Choose(menu, 10); });
  unsetenv("TARVEL_XDG_OPEN");
  std::string opened;
  // The script runs as a process of its own, so its file may appear late: up to 500 tries 10
  // milliseconds apart, about five seconds, and no wait once a line has been read.
  for (int i = 0; i < 500 && opened.empty(); ++i) {
    std::ifstream in(record);
    std::getline(in, opened);
    if (opened.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(opened, "https://www.ketterby.com/mobile_project_list.php?osid=1&referral_pid=64");
}

TEST_F(MenuScreen, LanguageListMarksAndStoresTheChoice) {
  app.WriteProfileString(u"Settings", u"Language", u"");
  RunMenu(CChannelListMenuDlg::LanguageList, [&](CChannelListMenuDlg* menu) {
    // Copied into a vector to reach the rows by index.
    std::vector<CTouchMenuItem*> rows(menu->m_pLanguageMenu->currentList->items.begin(),
                                      menu->m_pLanguageMenu->currentList->items.end());
    ASSERT_EQ(rows.size(), 2u);
    // English is the locale's language: it carries the mark (378 is the 16-pixel soft-key mark).
    int big = screen.dpi == 192 ? 48 : 24;
    EXPECT_EQ(rows[0]->commandId, 1000);
    EXPECT_EQ(CheckWidth(rows[0]), screen.touch ? big : 16);
    EXPECT_EQ(CheckWidth(rows[1]), 0);
    Golden("language-list");
    // The German row's id is taken from the row itself; 1000 is known to be the English one.
    Choose(menu, rows[1]->commandId);
    // Checked while the menu's run is still going: the choice is stored by the key itself, not
    // when the dialog ends.
    EXPECT_EQ(app.GetProfileString(u"Settings", u"Language", u""), CString(u"DEU"));
  });
  // Again in German: the German row is marked, the texts translated; English stores "ENU".
  EXPECT_EQ(RunMenu(CChannelListMenuDlg::LanguageList, [&](CChannelListMenuDlg* menu) {
    std::vector<CTouchMenuItem*> rows(menu->m_pLanguageMenu->currentList->items.begin(),
                                      menu->m_pLanguageMenu->currentList->items.end());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(CheckWidth(rows[0]), 0);
    // The German mark is expected in the large size in both layouts, unlike the English one above,
    // which is 16 pixels wide with soft keys.
    EXPECT_EQ(CheckWidth(rows[1]), screen.dpi == 192 ? 48 : 24);
    Golden("language-list-german");
    Choose(menu, 1000);
    EXPECT_EQ(app.GetProfileString(u"Settings", u"Language", u""), CString(u"ENU"));
  }), IDCANCEL);
}

TEST_F(MenuScreen, AboutBox) {
  // The box runs its own loop inside the Show call, so the steps that photograph and close it are
  // queued beforehand.
  driver.Add(ScreenDriver::Advance(100));
  driver.Add(ScreenDriver::Call([&] {
    ASSERT_NE(CurrentAboutBox(), nullptr);
    Golden("about");
    ::SendMessage(CurrentAboutBox(), WM_COMMAND, IDOK, 0);
  }));
  EXPECT_EQ(ShowProgramAboutBox(), IDOK);
  // No date line: "WM5/WM6 Build" alone.
  driver.Add(ScreenDriver::Advance(100));
  driver.Add(ScreenDriver::Call([&] {
    ASSERT_NE(CurrentAboutBox(), nullptr);
    Golden("about-no-date");
    ::SendMessage(CurrentAboutBox(), WM_COMMAND, IDOK, 0);
  }));
  HINSTANCE instance = AfxGetResourceHandle();
  AboutBoxInfo info(instance, instance, 9999, screen.dpi == 192 ? 302 : 227, 1, nullptr, u"Tarvel 1.3.2", nullptr,
                    u"2009");
  // No menu bar resource 9999: the box opens without a soft key and still closes.
  EXPECT_EQ(ShowAboutBox(&info), IDOK);
  Finish();
}

// The headline list as the menu's parent: records the commands that reach it, directly or by the command routing,
// and whether the menu was showing then.
class RecordingList : public CWnd {
public:
  std::vector<UINT> commands;
  bool menuShownAtCommand = false;
  // Takes a command only when it is really being dispatched; with a handler argument the framework
  // merely asks who would handle it. Returning TRUE ends the routing here, so a recorded command
  // does not travel on to the main window.
  BOOL OnCmdMsg(UINT id, int code, void* extra, void* handler) override {
    if (code == CN_COMMAND && !handler) {
      commands.push_back(id);
      HWND menu = ::GetForegroundWindow();
      // Both parts are needed: a menu can still be the foreground window while it is hidden, and
      // that must count as not shown.
      menuShownAtCommand = dynamic_cast<CNewsListMenuDlg*>(CWnd::FromHandlePermanent(menu)) && ::IsWindowVisible(menu);
      return TRUE;
    }
    return CWnd::OnCmdMsg(id, code, extra, handler);
  }
};

// Adds a headline list between the main window and the menu. Commands for the channel must arrive
// at that list and those for the options at the main window, so the tests check both recorders.
class NewsListMenuScreen : public MenuScreen {
protected:
  void SetUp() override {
    MenuScreen::SetUp();
    // The main window is its owner, which gives the menu the chain of windows it has in the
    // program.
    list.CreateEx(0, nullptr, u"List", WS_POPUP | WS_VISIBLE, 0, 0, screen.width, screen.height, main.GetSafeHwnd(),
                  nullptr);
  }
  void TearDown() override {
    // Goes before its owner, as destroying the main window would take the list's window with it.
    list.DestroyWindow();
    MenuScreen::TearDown();
  }
  static CNewsListMenuDlg* Shown() {
    return dynamic_cast<CNewsListMenuDlg*>(CWnd::FromHandlePermanent(GetForegroundWindow()));
  }
  static void Choose(CNewsListMenuDlg* menu, int id) {
    menu->CurrentMenu()->SelectById(id, true);
    MSG enter{menu->GetSafeHwnd(), WM_KEYDOWN, VK_RETURN, 0};
    menu->PreTranslateMessage(&enter);
  }
  // Screen point of a tool-bar button (0 left, 4 right).
  POINT BarButton(CNewsListMenuDlg* menu, int button) const {
    RECT client;
    menu->GetClientRect(&client);
    // Five equal buttons, aimed at their middles: on a width of 480 button 0 lies at 48 and button
    // 4 at 432.
    POINT point{client.right * (2 * button + 1) / 10, client.bottom - 20 * screen.dpi / 96};
    menu->ClientToScreen(&point);
    return point;
  }
  void NewsGolden(const std::string& name) {
    // The menu belongs to the touch layout, where the list's tool bar opens it.
    if (screen.touch) Golden(name);
  }
  // Runs the menu over the list with the steps; closed afterwards unless the steps closed it.
  INT_PTR RunNewsMenu(const std::function<void(CNewsListMenuDlg*)>& check) {
    // Works as RunMenu does: the steps go in before DoModal, and the closing step is queued behind
    // those that check adds.
    driver.Add(ScreenDriver::Advance(100));
    driver.Add(ScreenDriver::Call([&, check] {
      CNewsListMenuDlg* menu = Shown();
      ASSERT_NE(menu, nullptr);
      check(menu);
      driver.Add(ScreenDriver::Advance(100));
      driver.Add(ScreenDriver::Call([&] {
        if (CNewsListMenuDlg* open = Shown()) open->PostMessage(WM_CLOSE, 0, 0);
      }));
    }));
    CNewsListMenuDlg dialog(&list);
    INT_PTR result = dialog.DoModal();
    Finish();
    return result;
  }
  RecordingList list;
};

struct NewsRow {
  int id;
  UINT command;
};

TEST_F(NewsListMenuScreen, MainRowsReachTheListWhileTheMenuIsHiddenThenClose) {
  // Properties (5) goes to the menu itself and reaches the list through the command routing.
  const NewsRow rows[] = {{6, ID_MARK_ALL_READ}, {7, ID_MARK_ALL_UNREAD}, {2, 32864},         {3, ID_DELETE_CHANNEL},
                          {4, ID_CHANGE_CATEGORY}, {5, ID_PROPERTIES}};
  // The page looks the same for each row, so it is compared with its picture only once.
  bool first = true;
  for (NewsRow row : rows) {
    list.commands.clear();
    // Starts as true, so the false expected below can only come from a command that reached the
    // list while the menu was hidden.
    list.menuShownAtCommand = true;
    bool closed = false;
    RunNewsMenu([&, row](CNewsListMenuDlg* menu) {
      if (first) NewsGolden("news-menu");
      EXPECT_EQ(menu->m_nMode, CNewsListMenuDlg::MainMenu);
      Choose(menu, row.id);
      // Read directly after the key, without a wait: the command has run and the menu has left the
      // foreground before Choose returns.
      closed = Shown() == nullptr;
    });
    first = false;
    EXPECT_EQ(list.commands, std::vector<UINT>{row.command}) << row.id;
    EXPECT_FALSE(list.menuShownAtCommand) << row.id;
    EXPECT_TRUE(closed) << row.id << ": the menu closes once the command has run";
    EXPECT_TRUE(main.commands.empty()) << row.id;
  }
}

TEST_F(NewsListMenuScreen, OptionsPageKeysRunItsRowsAndTheMenuStaysOnIt) {
  RunNewsMenu([&](CNewsListMenuDlg* menu) {
    if (screen.touch) {
      driver.Add(ScreenDriver::Tap(BarButton(menu, 0).x, BarButton(menu, 0).y));
    } else {
      driver.Add(ScreenDriver::Call([menu] { menu->SwitchMode(CNewsListMenuDlg::OptionsMenu); }));
    }
    driver.Add(ScreenDriver::Advance(100));
    driver.Add(ScreenDriver::Call([&] {
      ASSERT_NE(Shown(), nullptr);
      EXPECT_EQ(Shown()->m_nMode, CNewsListMenuDlg::OptionsMenu);
      NewsGolden("news-options");
    }));
    // Down, right, down, down walk the four option rows (in the soft-key layout the first row starts selected);
    // left and up walk back; each Enter runs the row and the page stays.
    std::vector<BYTE> keys = screen.touch ? std::vector<BYTE>{VK_DOWN} : std::vector<BYTE>{};
    for (BYTE key : keys) driver.Add(ScreenDriver::Key(key));
    driver.Add(ScreenDriver::Key(VK_RETURN));
    for (BYTE key : {VK_RIGHT, VK_DOWN, VK_DOWN}) {
      driver.Add(ScreenDriver::Key(key));
      driver.Add(ScreenDriver::Key(VK_RETURN));
    }
    for (BYTE key : {VK_LEFT, VK_UP}) {
      driver.Add(ScreenDriver::Key(key));
      driver.Add(ScreenDriver::Key(VK_RETURN));
    }
    driver.Add(ScreenDriver::Advance(100));
    driver.Add(ScreenDriver::Call([&] {
      // Six Enters give six commands: four on the way through the rows, then left goes back to
      // Data Storage and up to Auto Update. They go to the main window, and the list receives
      // none.
      EXPECT_EQ(main.commands, (std::vector<UINT>{ID_GENERAL, ID_AUTO_UPDATE, ID_DATA_STORAGE, ID_NETWORK,
                                                  ID_DATA_STORAGE, ID_AUTO_UPDATE}));
      ASSERT_NE(Shown(), nullptr);
      EXPECT_EQ(Shown()->m_nMode, CNewsListMenuDlg::OptionsMenu);
      EXPECT_TRUE(list.commands.empty());
    }));
  });
}

TEST_F(NewsListMenuScreen, AboutRowShowsTheBoxAndTheOptionsPageStays) {
  HWND box = nullptr;
  RunNewsMenu([&](CNewsListMenuDlg* menu) {
    menu->SwitchMode(CNewsListMenuDlg::OptionsMenu);
    // The box runs its loop within this step, so closing it has to be a step of its own, which is
    // then run by that inner loop.
    driver.Add(ScreenDriver::Call([&, menu] { Choose(menu, 100); }));
    driver.Add(ScreenDriver::Advance(100));
    driver.Add(ScreenDriver::Call([&] {
      box = CurrentAboutBox();
      ASSERT_NE(box, nullptr);
      ::SendMessage(box, WM_COMMAND, IDOK, 0);
    }));
    driver.Add(ScreenDriver::Advance(100));
    driver.Add(ScreenDriver::Call([&] {
      EXPECT_EQ(CurrentAboutBox(), nullptr);
      ASSERT_NE(Shown(), nullptr);
      EXPECT_EQ(Shown()->m_nMode, CNewsListMenuDlg::OptionsMenu);
    }));
  });
  // Kept outside the run to show that the step which looked for the box was reached.
  EXPECT_NE(box, nullptr);
}

TEST_F(NewsListMenuScreen, ToolBarButtonsCloseAndABarPressEndsInTheBar) {
  if (!screen.touch) GTEST_SKIP() << "the tool bar is pressed by the pen of the touch layout";
  // Right button on the main page, left and right buttons on the options page: each ends the menu with IDOK.
  struct Case {
    int mode;
    int button;
  };
  // The left button on the main page is missing here because it opens the options instead of
  // ending the menu.
  for (Case c : {Case{CNewsListMenuDlg::MainMenu, 4}, Case{CNewsListMenuDlg::OptionsMenu, 0},
                 Case{CNewsListMenuDlg::OptionsMenu, 4}}) {
    EXPECT_EQ(RunNewsMenu([&, c](CNewsListMenuDlg* menu) {
      if (c.mode == CNewsListMenuDlg::OptionsMenu) menu->SwitchMode(c.mode);
      driver.Add(ScreenDriver::Tap(BarButton(menu, c.button).x, BarButton(menu, c.button).y));
    }), IDOK) << c.mode << " " << c.button;
  }
  // A press on the options button released over the rows chooses no row and opens no page.
  RunNewsMenu([&](CNewsListMenuDlg* menu) {
    POINT bar = BarButton(menu, 0);
    RECT client;
    menu->GetClientRect(&client);
    // Straight up from the button by half the page's height, which is well clear of the bar and
    // over the rows.
    POINT row{bar.x, bar.y - client.bottom / 2};
    driver.Add(ScreenDriver::Press(bar.x, bar.y));
    driver.Add(ScreenDriver::Move(row.x, row.y, 50));
    driver.Add(ScreenDriver::Release(row.x, row.y, 50));
    driver.Add(ScreenDriver::Advance(300));
    driver.Add(ScreenDriver::Call([&] {
      ASSERT_NE(Shown(), nullptr);
      EXPECT_EQ(Shown()->m_nMode, CNewsListMenuDlg::MainMenu);
      EXPECT_TRUE(list.commands.empty());
    }));
  });
}

TEST_F(NewsListMenuScreen, AHighlightChangeRelaysBothPages) {
  // Read before the driver changes it, as the test has to put the same value back.
  const COLORREF before = GetSysColor(COLOR_HIGHLIGHT);
  RunNewsMenu([&](CNewsListMenuDlg* menu) {
    driver.Add(ScreenDriver::SetColor(COLOR_HIGHLIGHT, RGB(160, 20, 20)));
    driver.Add(ScreenDriver::Advance(100));
    driver.Add(ScreenDriver::Call([&, menu] {
      EXPECT_EQ(menu->m_crHighlight, RGB(160, 20, 20));
      // The options page was laid out again as well: it shows in the new colour at once.
      menu->SwitchMode(CNewsListMenuDlg::OptionsMenu);
      NewsGolden("news-options-red");
    }));
  });
  // System colours are the process's: the later tests see the usual one.
  const int index = COLOR_HIGHLIGHT;
  SetSysColors(1, &index, &before);
}

TEST_F(NewsListMenuScreen, ARotationLaysThePageOutForTheTurnedScreen) {
  if (!screen.touch) GTEST_SKIP() << "the menu belongs to the touch layout";
  RunNewsMenu([&](CNewsListMenuDlg* menu) {
    // The screen turns while the menu is open, so the dialog must lay itself out again without
    // being reopened.
    driver.Add(ScreenDriver::Rotate());
    driver.Add(ScreenDriver::Advance(300));
    driver.Add(ScreenDriver::Call([&, menu] {
      RECT window;
      menu->GetWindowRect(&window);
      // The former height is the new width: a menu opened on 480 by 640 must now be 640 wide.
      EXPECT_EQ(window.right - window.left, screen.height);
      // As the menu opened on the turned screen shows it.
      Screen turned = screen;
      // With the sides exchanged the name becomes "640x480-touch", so the picture comes from a run
      // on that screen and the turned page must equal one opened there.
      std::swap(turned.width, turned.height);
      std::string message;
      EXPECT_TRUE(ScreenDriver::MatchesGolden(
          std::string(MENUS_GOLDEN_DIR) + "/news-menu-" + turned.Name() + ".png", &message))
          << message;
    }));
    // Turned back, so the menu is closed on the screen it was opened on.
    driver.Add(ScreenDriver::Rotate());
    driver.Add(ScreenDriver::Advance(300));
  });
}

}  // namespace
