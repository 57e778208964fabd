// The wizard, its first page and the address and account page on the headless screen, in the screen and layout of
// the run (WIZARD_TEST_SCREEN=WxHxDPI, TARVEL_PLATFORM_TYPE).
#include <gtest/gtest.h>

#include <aygshell.h>
#include <commctrl.h>
#include <commdlg.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "CDownloadDlg.h"
#include "CEditorDlg.h"
#include "CNewChannelDlg.h"
#include "CNewInputUrlDlg.h"
#include "CNewWizardDlg.h"
#include "COPMLXML.h"
#include "CTVTFullScreenMenu.h"
#include "CTouchMenuItem.h"
#include "FeedSearch.h"
#include "Clock.h"
#include "LoopbackHttpServer.h"
#include "MessageBox.h"
#include "OpmlDisplayDlg.h"
#include "PellumPassword.h"
#include "PhoneFolder.h"
#include "RgbaImage.h"
#include "RunScreen.h"
#include "ScreenDriver.h"
#include "SettingsCatalogue.h"
#include "TarvelMessages.h"
#include "TestWindows.h"
#include "TrustedCertificates.h"
#include "TouchEdition.h"
#include "TouchFileRules.h"
#include "WindowSystem.h"

namespace fs = std::filesystem;

namespace {

using Screen = RunScreen;
// The screen comes from the environment, so one run of the program covers one screen; other sizes
// need further runs.
Screen TestScreen() { return ReadRunScreen("WIZARD_TEST_SCREEN"); }

// SetRegistryKey makes the profile calls, such as GetProfileString, use the registry instead of an
// .ini file. The account tests below read their values back through these calls and search the
// stored bytes in the folder's "config" directory.
class WizardTestApp : public CWinApp {
public:
  WizardTestApp() : CWinApp(u"Tarvel Touch") { SetRegistryKey(u"Ketterby"); }
};

using Steps = std::vector<ScreenDriver::Step>;

// The command ids of the rows in the menu's current list, from top to bottom. Without a menu or a
// list the result is empty, so a comparison fails with a message instead of a crash.
std::vector<int> RowIds(CTouchMenu* menu) {
  std::vector<int> ids;
  if (menu && menu->currentList)
    for (CTouchMenuItem* row : menu->currentList->items) ids.push_back(row->commandId);
  return ids;
}

std::vector<std::string> RowTexts(CTouchMenu* menu) {
  std::vector<std::string> texts;
  if (menu && menu->currentList)
    for (CTouchMenuItem* row : menu->currentList->items) texts.push_back(Utf8Of(CString(row->rowText.GetText())));
  return texts;
}

// 0 stands for no selected row and for no menu. The row ids compared in these tests are above 0,
// so the two cannot be confused.
int SelectedId(CTouchMenu* menu) {
  CTouchMenuItem* row = menu ? menu->ValidSelected() : nullptr;
  return row ? row->commandId : 0;
}

CString EditText(CWnd& edit) {
  CString text;
  edit.GetWindowText(text);
  return text;
}

// The foreground dialog object of a class, null when another one is in front.
template <class T> T* Front() { return dynamic_cast<T*>(CWnd::FromHandlePermanent(GetForegroundWindow())); }

// Asks the wizard's menu bar for the state of one button. False also means that there is no bar or
// no button with this command, so a false result alone does not prove that the button is there and
// greyed.
bool SoftKeyEnabled(HWND wizard, int command) {
  HWND bar = SHFindMenuBar(wizard);
  TBBUTTONINFO info{};
  info.cbSize = sizeof info;
  info.dwMask = TBIF_STATE;
  if (!bar || ::SendMessage(bar, TB_GETBUTTONINFO, command, reinterpret_cast<LPARAM>(&info)) < 0) return false;
  return (info.fsState & TBSTATE_ENABLED) != 0;
}

// Every byte of the files under a folder.
std::string AllBytes(const std::string& folder) {
  // The files are joined in the order the directory walk gives, which is not fixed. That is enough
  // for searching the text, and for nothing that depends on the order.
  std::string all;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) all += ReadText(entry.path().string());
  return all;
}

// The little-endian UTF-16 bytes of an ASCII text: "ab" becomes 61 00 62 00. It is used to find
// text in the settings files, where the 8-bit form would miss a value stored in wide characters.
std::string Utf16Bytes(const std::string& ascii) {
  std::string bytes;
  for (char c : ascii) {
    bytes += c;
    bytes += '\0';
  }
  return bytes;
}

// The wizard runs in this process against a channel list in the test's own folder and an HTTPS
// server on the loopback address. A test fills files with what the server shall answer, queues its
// steps and passes them to Run, which plays them inside the wizard's modal loop and returns its
// end code.
class WizardScreen : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    // A download that is cancelled closes its connection while the server may still be writing.
    // The default action of SIGPIPE would end the whole test program.
    signal(SIGPIPE, SIG_IGN);
    // Shared by all tests of the suite, because the TLS layer reads the CA file once: certificates
    // made anew for each test would not match the CA already loaded.
    s_certificates = new TrustedCertificates;
    ASSERT_TRUE(s_certificates->Make());
  }
  static void TearDownTestSuite() {
    delete s_certificates;
  }
  void SetUp() override {
    setenv("TARVEL_FONT_FACE", "DejaVu Sans Mono", 1);
    StartImaging();
    SHInitExtraControls();
    shell::EnsureTaskBar();
    PlatformClock::Advance(1000);
    // The path is set before the default list is made, so that what the store writes stays inside
    // the test's folder.
    store.SetPath(folder.DataPhone("Channels.opml"), 0);
    store.CreateDefault();
    ASSERT_TRUE(server.Start(
        [this](const HttpTestRequest& request) {
          // rfind with position 0 tests for a prefix. Such a request is answered after three
          // seconds, long enough for a step to cancel the download while it is still waiting.
          if (request.path.rfind("/slow/", 0) == 0) {
            HttpTestResponse slow;
            slow.body = "<opml/>";
            slow.delayMilliseconds = 3000;
            return slow;
          }
          // The map is looked up for each request, so a test can add or clear answers after the
          // server has started. A path that is not in it gets a 404.
          auto found = files.find(request.path);
          if (found == files.end()) return HttpTestResponse::WithStatus(404, "Not Found");
          HttpTestResponse response;
          response.body = found->second;
          return response;
        },
        s_certificates->CertificateFile(), s_certificates->KeyFile()));
    // Message boxes are answered with OK, so none of them stops a script. The call after this
    // empties the record of boxes, and a test then counts only its own.
    SetMessageBoxHook([](const MessageBoxCall&) { return IDOK; });
    TakeMessageBoxCalls();
  }
  void TearDown() override {
    SetMessageBoxHook(nullptr);
    // The server has to be stopped here and not in its destructor: files is declared after server
    // and is therefore destroyed before it, while the handler could still be reading the map.
    server.Stop();
    DestroyTestWindows();
  }
  // The port is known once the server runs, so this works only after SetUp has started it. The
  // text is widened character by character, which is right for ASCII paths only.
  CString Url(const std::string& path) const {
    std::string url = "https://127.0.0.1:" + std::to_string(server.Port()) + path;
    return CString(std::u16string(url.begin(), url.end()).c_str());
  }
  // The screen's name is part of the file name, so each screen size is compared with a picture of
  // its own.
  void Golden(const std::string& name) {
    std::string message;
    EXPECT_TRUE(ScreenDriver::MatchesGolden(std::string(WIZARD_GOLDEN_DIR) + "/" + name + "-" + screen.Name() + ".png",
                                            &message))
        << message;
  }
  // Runs the wizard over the steps (a wizard still open after them is ended with 99); its end code.
  INT_PTR Run(CNewWizardDlg& wizard, Steps steps) {
    // Moves the simulated clock on between two wizards of one test, so that a download gets a
    // connection probe of its own and does not depend on the run before.
    PlatformClock::Advance(1000);
    driver.Script({ScreenDriver::Advance(100)});
    // One more than the caller's steps, for the pause the script starts with: with 3 steps given,
    // at least 4 must have run when the wizard is still open at the end.
    size_t given = steps.size() + 1;
    for (auto& step : steps) driver.Add(step);
    driver.Add(ScreenDriver::Advance(100));
    driver.Add(ScreenDriver::Call([&wizard] {
      // A wizard that its own steps have closed has no window any more, so the code it ended with
      // is kept; 99 marks one that was still open.
      if (wizard.m_hWnd) wizard.EndDialog(99);
    }));
    INT_PTR result = wizard.DoModal();
    // A wizard still open ran all the given steps.
    if (result == 99) EXPECT_GE(driver.StepsRun(), given) << driver.Failure();
    MSG left;
    // Takes the driver's quit message out of the queue. The next wizard's loop would otherwise
    // fetch it and end at once.
    while (PeekMessage(&left, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    return result;
  }
  // A row of the first page chosen with the keys: selected, then Enter.
  static Steps Choose(CNewWizardDlg& wizard, int row) {
    return {ScreenDriver::Call([&wizard, row] {
              ASSERT_NE(wizard.m_pFirstPage, nullptr);
              wizard.m_pFirstPage->m_pMenu->SelectById(row, true);
            }),
            ScreenDriver::Key(VK_RETURN), ScreenDriver::Advance(50)};
  }
  // The touch tool bar's button at index (0 left, 4 right).
  std::vector<ScreenDriver::Step> TapBar(int index) const {
    // The bar is 40 pixels high at 96 dpi and 80 at 192, and the tap goes to half its height. On a
    // screen 240 wide, index 0 taps at x = 24 and any other index at x = 216.
    int bar = 40 * screen.dpi / 96;
    int x = index == 0 ? screen.width / 10 : screen.width - screen.width / 10;
    return ScreenDriver::Tap(x, screen.height - bar / 2);
  }
  static void Append(Steps& steps, const Steps& more) { steps.insert(steps.end(), more.begin(), more.end()); }

  static TrustedCertificates* s_certificates;
  // Has to stay above driver, whose initializer reads it: members are initialized in the order of
  // their declaration.
  Screen screen = TestScreen();
  AppTestFolder folder;
  WizardTestApp app;
  ScreenDriver driver{screen.width, screen.height, screen.dpi};
  COPMLXML store{nullptr, nullptr, 0};
  LoopbackHttpServer server;
  std::map<std::string, std::string> files;
};

TrustedCertificates* WizardScreen::s_certificates = nullptr;

// The first page: its seven rows in order, the mode and page each leads to, the keys, and the two ways out.
TEST_F(WizardScreen, FirstPageRowsLeadToTheirModes) {
  {
    CNewWizardDlg wizard(&store, nullptr);
    Steps steps{ScreenDriver::Call([&] {
      ASSERT_NE(wizard.m_pFirstPage, nullptr);
      CNewChannelDlg* page = wizard.m_pFirstPage;
      // The ids do not follow the positions: 7 is the top row and 6 the bottom one, which is why
      // the key checks below expect 7 and 6 at the ends.
      EXPECT_EQ(RowIds(page->m_pMenu), (std::vector<int>{7, 3, 4, 8, 10, 5, 6}));
      EXPECT_EQ(RowTexts(page->m_pMenu),
                (std::vector<std::string>{"Configure Google Reader syncing", "Browse Tarvel channels catalog",
                                          "Add specific RSS URL", "Import OPML file", "Search online for channels",
                                          "Choose from installed templates", "Download Tarvel online channels"}));
      EXPECT_EQ(page->m_nMode, kModeNothingChosen);
      // Outside the touch layout the first row is selected once.
      EXPECT_EQ(SelectedId(page->m_pMenu), screen.touch ? 0 : 7);
      if (!screen.touch) {
        // The first page has nothing to confirm, so the bar's OK button is hidden while Cancel
        // stays.
        EXPECT_TRUE(::SendMessage(SHFindMenuBar(wizard.m_hWnd), TB_ISBUTTONHIDDEN, IDOK, 0));
        EXPECT_FALSE(::SendMessage(SHFindMenuBar(wizard.m_hWnd), TB_ISBUTTONHIDDEN, IDCANCEL, 0));
      }
      Golden("first-page");
    })};
    // The Down at the end of these steps selects row 7, the state in which the soft key layout
    // already starts. The wrapping checks after it can then be the same for both layouts.
    if (screen.touch) {
      // Enter with no row selected does nothing.
      Append(steps, {ScreenDriver::Key(VK_RETURN), ScreenDriver::Advance(50), ScreenDriver::Call([&] {
                       ASSERT_NE(wizard.m_pFirstPage, nullptr);
                       EXPECT_EQ(wizard.m_pFirstPage->m_nMode, kModeNothingChosen);
                       EXPECT_EQ(wizard.CurrentPage(), wizard.m_pFirstPage);
                     }),
                     ScreenDriver::Key(VK_DOWN),
                     ScreenDriver::Call([&] { EXPECT_EQ(SelectedId(wizard.m_pFirstPage->m_pMenu), 7); })});
    }
    // Up from the first row wraps to the last, Down from the last to the first.
    Append(steps, {ScreenDriver::Key(VK_UP), ScreenDriver::Call([&] {
                     EXPECT_EQ(SelectedId(wizard.m_pFirstPage->m_pMenu), 6);
                   }),
                   ScreenDriver::Key(VK_DOWN), ScreenDriver::Call([&] {
                     EXPECT_EQ(SelectedId(wizard.m_pFirstPage->m_pMenu), 7);
                   })});
    // None of the steps leaves the page, so the wizard must still be open and end with Run's own
    // code.
    EXPECT_EQ(Run(wizard, steps), 99);
  }
  struct Case {
    int row;
    int mode;
    int inputMode;  // the input page's mode, 0: no input page
  } cases[] = {{kRowGoogleReader, kModeGoogleReader, 4},
               {kRowFeedAddress, kModeFeedAddress, 1},
               {kRowSearch, kModeKeywordSearch, 5}};
  for (const Case& c : cases) {
    // A new wizard for each row, since choosing a row replaces the first page.
    CNewWizardDlg wizard(&store, nullptr);
    Steps steps;
    int mode = -1;
    Append(steps, {ScreenDriver::Call([&] {
                     wizard.m_pFirstPage->m_pMenu->SelectById(c.row, true);
                     CNewChannelDlg::OnMenuItem(wizard.m_pFirstPage->m_hWnd, 0, c.row, nullptr);
                     // Read at once, while the page still exists; the next step expects
                     // m_pFirstPage to be null.
                     mode = wizard.m_pFirstPage->m_nMode;
                   }),
                   ScreenDriver::Advance(50), ScreenDriver::Call([&] {
                     EXPECT_EQ(wizard.m_pFirstPage, nullptr) << c.row;
                     ASSERT_NE(wizard.m_pInputPage, nullptr) << c.row;
                     EXPECT_EQ(wizard.m_pInputPage->m_nMode, c.inputMode);
                     EXPECT_EQ(wizard.CurrentPage(), wizard.m_pInputPage);
                   })});
    Run(wizard, steps);
    EXPECT_EQ(mode, c.mode) << c.row;
  }
  // The right soft key, or the bar's cross, ends the wizard with IDCANCEL.
  CNewWizardDlg wizard(&store, nullptr);
  Steps steps;
  if (screen.touch) Append(steps, TapBar(4));
  else steps.push_back(ScreenDriver::Key(VK_F2));
  EXPECT_EQ(Run(wizard, steps), IDCANCEL);
  EXPECT_EQ(wizard.m_bChannelsAdded, 0);
}

// A step for the download dialog in front: a failure's "OK" is pressed; done once no download dialog is up.
ScreenDriver::Step PressOkOfAFailedDownload() {
  // The function is called again until it returns true. It does so as soon as the window in front
  // is no download dialog, so the step also passes when the download has ended by itself.
  return ScreenDriver::Step{0, [] {
                              CDownloadDlg* download = Front<CDownloadDlg>();
                              if (!download) return true;
                              CString text;
                              download->m_btnCancel.GetWindowText(text);
                              // The button reads "OK" only when the download has failed; until
                              // then the step just waits. False is returned after the press too,
                              // so that the next call confirms that the dialog has gone.
                              if (text == u"OK") download->SendMessage(WM_COMMAND, IDCANCEL);
                              return false;
                            },
                            "download ended"};
}

// The steps to the input page of a mode: its row chosen on the first page.
Steps ToInputPage(CNewWizardDlg& wizard, int row) {
  // The steps hold the wizard by reference, so it must live until Run has returned. The pause lets
  // the wizard change pages before the caller's next step looks for the new one.
  return {ScreenDriver::Call([&wizard, row] {
            ASSERT_NE(wizard.m_pFirstPage, nullptr);
            CNewChannelDlg::OnMenuItem(wizard.m_pFirstPage->m_hWnd, 0, row, nullptr);
          }),
          ScreenDriver::Advance(200)};
}

// One table of the wizard's moves: the page and what it gets; the first page's selected row and the end code.
TEST_F(WizardScreen, Transitions) {
  files["/site/SampleChannels.xml"] = "<opml/>";
  // The last two members have defaults that suit most cases: a fast connection, and IDOK as the
  // answer to message boxes. A case that needs other values lists them at its end.
  struct Case {
    const char* what;
    int row;                  // chosen on the first page
    ScreenDriver::Step action;  // then, on the page shown (or in the download dialog)
    int selected;             // the new first page's row; -1: no first page
    INT_PTR end;              // 99: still open
    int added;
    const char* connection = "probe fast\n";
    int answer = IDOK;
  };
  // The actions are built once, before there is a wizard. They reach it through this pointer,
  // which each pass of the loop below sets to its own wizard.
  CNewWizardDlg* shown = nullptr;
  auto on = [&shown](std::function<void(CNewWizardDlg&)> action) {
    return ScreenDriver::Call([&shown, action] { action(*shown); });
  };
  auto back = on([](CNewWizardDlg& w) { w.SendMessage(WM_COMMAND, ID_WIZARD_BACK_TO_FIRST); });
  // The note that a channel was added has to outlast the change back to the first page. The wizard
  // still ends with IDCANCEL, so the caller learns of the channel from m_bChannelsAdded and not
  // from the end code.
  auto added = on([](CNewWizardDlg& w) {
    w.SendMessage(WM_WIZARD_CHANNEL_ADDED);
    w.SendMessage(WM_COMMAND, ID_WIZARD_BACK_TO_FIRST);
    w.SendMessage(WM_COMMAND, IDCANCEL);
  });
  // Fills both values, builds the menu again so that the Save row exists, and chooses that row. A
  // successful save closes the wizard with IDCANCEL and m_bChannelsAdded set, as the table's last
  // case expects.
  auto save = on([](CNewWizardDlg& w) {
    ASSERT_NE(w.m_pInputPage, nullptr);
    w.m_pInputPage->m_strUrl = u"https://example.org/feed.xml";
    w.m_pInputPage->m_strTitle = u"Example";
    w.m_pInputPage->BuildMenu(1);
    CNewInputUrlDlg::OnMenuItem(w.m_pInputPage->m_hWnd, 0, kInputRowAction, nullptr);
  });
  // Does nothing when no download dialog is in front, so the case then fails at its expected
  // values and not at a null pointer.
  auto cancelDownload = ScreenDriver::Call([] {
    if (CDownloadDlg* download = Front<CDownloadDlg>()) download->SendMessage(WM_COMMAND, IDCANCEL);
  });
  std::vector<Case> cases = {
      {"back from the address page", kRowFeedAddress, back, kRowFeedAddress, 99, 0},
      {"back from the account page", kRowGoogleReader, back, kRowGoogleReader, 99, 0},
      {"a channel added, then closed", kRowGoogleReader, added, -1, IDCANCEL, 1},
      {"back from the templates page", kRowTemplates,
       on([](CNewWizardDlg& w) {
         EXPECT_NE(w.m_pTemplatesPage, nullptr);
         w.SendMessage(WM_WIZARD_BACK_TEMPLATES);
       }),
       kRowTemplates, 99, 0},
      {"back from a chosen file's start menu", kRowImportOpml,
       on([](CNewWizardDlg& w) {
         ASSERT_NE(w.m_pOpmlPage, nullptr);
         EXPECT_TRUE(w.m_pOpmlPage->IsStartMenuOfChosenFile());
         w.SendMessage(WM_WIZARD_BACK_OPML);
       }),
       kRowImportOpml, 99, 0},
      {"leaving the templates page with OK", kRowTemplates,
       on([](CNewWizardDlg& w) { w.SendMessage(WM_WIZARD_BACK_TEMPLATES, 1, 1); }), -1, IDOK, 0},
      {"catalogue declined", kRowOnlineDownload, ScreenDriver::Advance(0), kRowOnlineDownload, 99, 0, "probe none\n",
       IDNO},
      {"catalogue failed", kRowOnlineDownload, PressOkOfAFailedDownload(), kRowOnlineDownload, 99, 0},
      {"catalogue cancelled", kRowOnlineDownload, cancelDownload, kRowOnlineDownload, 99, 0},
  };
  // These cases exist only on touch, because the soft key layout handles Cancel and Save on this
  // page in another way.
  if (screen.touch) {
    // The page's Cancel (the bar's cross); with soft keys it deletes a character of the edit box instead.
    cases.push_back({"Cancel on the address page", kRowFeedAddress,
                     on([](CNewWizardDlg& w) { w.SendMessage(WM_COMMAND, IDCANCEL); }), kRowFeedAddress, 99, 0});
    cases.push_back({"Save on the address page", kRowFeedAddress, save, -1, IDCANCEL, 1});
  }
  std::ofstream(folder.Data("chosen.opml"))
      << "<opml><body><outline text=\"News\"><outline text=\"A\" xmlUrl=\"https://a.example/\"/></outline></body></opml>";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Written again for each case. "probe none" belongs to the declined catalogue, where the
    // message box is answered with IDNO; the other cases have "probe fast" and get as far as the
    // download.
    std::ofstream(folder.Root() + "/connmgr") << c.connection;
    setenv("TARVEL_CONNMGR_STATE", (folder.Root() + "/connmgr").c_str(), 1);
    int answer = c.answer;
    // answer is copied into the hook, which stays installed after this pass of the loop until
    // another one replaces it.
    SetMessageBoxHook([answer](const MessageBoxCall&) { return answer; });
    // The failed catalogue: nothing at the base; the cancelled one answers too late.
    bool slow = std::string(c.what) == "catalogue cancelled";
    // Nothing is served under "/none", so the download gets a 404. An address below "/slow/" gets
    // the three-second answer, which leaves time for the Cancel step.
    AppTestFolder::SetSettingString(kSettingSupportWebsite, Url(slow ? "/slow" : "/none"));
    CNewWizardDlg wizard(&store, nullptr);
    shown = &wizard;
    // -2 means that the step reading the selection was not reached, as opposed to -1 for a wizard
    // that shows no first page.
    int selected = -2;
    Steps steps = ToInputPage(wizard, c.row);
    if (c.row == kRowImportOpml) {
      // As the file chooser leaves it: mode 0 with the chosen file.
      steps = {ScreenDriver::Call([&] {
                 wizard.m_pFirstPage->m_nMode = kModeOpmlList;
                 wizard.m_pFirstPage->m_strOpmlPath = folder.DataPhone("chosen.opml");
                 wizard.SendMessage(WM_WIZARD_NEXT, 1);
               }),
               ScreenDriver::Advance(200)};
    }
    steps.push_back(c.action);
    steps.push_back(ScreenDriver::Advance(300));
    steps.push_back(ScreenDriver::Call([&] {
      selected = wizard.m_pFirstPage ? SelectedId(wizard.m_pFirstPage->m_pMenu) : -1;
    }));
    INT_PTR end = Run(wizard, steps);
    EXPECT_EQ(end, c.end);
    // A wizard that has ended does not reach the step that reads the selection, so the row is
    // compared only for those still open.
    if (c.end == 99) EXPECT_EQ(selected, c.selected);
    EXPECT_EQ(wizard.m_bChannelsAdded, c.added);
  }
  // The cancelled download's worker can still be waiting for its answer. This allows it 500 times
  // 10 milliseconds, five seconds in all, which is longer than the server's delay of three, so
  // that it is not left running when the server stops.
  for (int i = 0; i < 500 && CDownloadDlg::RunningWorkers(); ++i) Sleep(10);
  unsetenv("TARVEL_CONNMGR_STATE");
}

// The address page: its rows and the left soft key follow both values, empty or blank, both ways.
TEST_F(WizardScreen, AddressPageRowsFollowTheValues) {
  CNewWizardDlg wizard(&store, nullptr);
  // Row 7 appears as soon as one value is not blank. Row 6, Save, needs both and exists on touch
  // only; with soft keys the left key is enabled instead. A title of a space and a tab counts as
  // empty. The cases run one after another on the same page, so rows have to vanish as well as
  // appear.
  struct Case {
    const char16_t* url;
    const char16_t* title;
    std::vector<int> touchRows, keyRows;
    bool leftKey;
  } cases[] = {
      {u"", u"", {4, 5}, {4, 5}, false},
      {u"https://a.example/feed", u"", {4, 5, 7}, {4, 5, 7}, false},
      {u"", u"Title", {4, 5, 7}, {4, 5, 7}, false},
      {u"https://a.example/feed", u"Title", {4, 5, 7, 6}, {4, 5, 7}, true},
      {u"  ", u"Title", {4, 5, 7}, {4, 5, 7}, false},
      {u"https://a.example/feed", u" \t", {4, 5, 7}, {4, 5, 7}, false},
      {u"", u"", {4, 5}, {4, 5}, false},
  };
  Steps steps = ToInputPage(wizard, kRowFeedAddress);
  steps.push_back(ScreenDriver::Call([&] {
    CNewInputUrlDlg* page = wizard.m_pInputPage;
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(RowTexts(page->m_pMenu),
              screen.touch ? (std::vector<std::string>{"[ Tap for editing url... ]", "[ Tap for editing title... ]"})
                           : (std::vector<std::string>{"[ url ]", "[ title ]"}));
    if (!screen.touch) {
      // The edit box lies over the address row and holds "http://" for an empty address.
      EXPECT_TRUE(page->m_Edit.IsWindowVisible());
      EXPECT_EQ(Utf8Of(EditText(page->m_Edit)), "http://");
      page->m_Edit.ShowWindow(SW_HIDE);
    }
    for (const auto& c : cases) {
      page->m_strUrl = c.url;
      page->m_strTitle = c.title;
      page->BuildMenu(1);
      EXPECT_EQ(RowIds(page->m_pMenu), screen.touch ? c.touchRows : c.keyRows) << Utf8Of(c.url) << Utf8Of(c.title);
      if (!screen.touch) EXPECT_EQ(SoftKeyEnabled(wizard.m_hWnd, IDOK), c.leftKey) << Utf8Of(c.url) << Utf8Of(c.title);
    }
    page->m_strUrl = u"";
    page->m_strTitle = u"";
    page->BuildMenu(1);
    // The soft key steps that follow type into the edit box and expect it on the address row, so
    // the selection is put back there.
    if (!screen.touch) page->m_pMenu->SelectById(kInputRowFirst, true);
  }));
  if (screen.touch) {
    // The address row opens the editor on "http://"; Cancel keeps the value. (Steps after the one that opens a
    // modal dialog run inside its loop.)
    steps.push_back(ScreenDriver::Call([&] {
      CNewInputUrlDlg::OnMenuItem(wizard.m_pInputPage->m_hWnd, 0, kInputRowFirst, nullptr);
      EXPECT_EQ(Utf8Of(wizard.m_pInputPage->m_strUrl), "http://");
    }));
    steps.push_back(ScreenDriver::Call([&] {
      CEditorDlg* editor = Front<CEditorDlg>();
      ASSERT_NE(editor, nullptr);
      EXPECT_EQ(Utf8Of(EditText(editor->m_editText)), "http://");
      editor->SendMessage(WM_COMMAND, ID_EDITOR_CANCEL);
    }));
  } else {
    // Typed text is kept while the selection moves; Cancel deletes one character, OK takes the text.
    steps.push_back(ScreenDriver::Call([&] {
      CNewInputUrlDlg* page = wizard.m_pInputPage;
      page->m_Edit.SetWindowText(u"http://a.example/x");
      // The box needs the focus so that the Down key of the next step reaches it.
      page->m_Edit.SetFocus();
    }));
    steps.push_back(ScreenDriver::Key(VK_DOWN));
    steps.push_back(ScreenDriver::Call([&] {
      CNewInputUrlDlg* page = wizard.m_pInputPage;
      EXPECT_EQ(Utf8Of(page->m_strUrl), "http://a.example/x");
      EXPECT_EQ(SelectedId(page->m_pMenu), kInputRowSecond);
      // The box has moved on to the title row and shows that row's value, which is still empty;
      // the address typed before is in m_strUrl.
      EXPECT_EQ(Utf8Of(EditText(page->m_Edit)), "");
      page->m_Edit.SetWindowText(u"  Mine ");
    }));
    steps.push_back(ScreenDriver::Key(VK_UP));
    steps.push_back(ScreenDriver::Call([&] {
      CNewInputUrlDlg* page = wizard.m_pInputPage;
      // The text "  Mine " was stored without its outer spaces when the selection left the row.
      EXPECT_EQ(Utf8Of(page->m_strTitle), "Mine");
      EXPECT_EQ(SelectedId(page->m_pMenu), kInputRowFirst);
      EXPECT_EQ(Utf8Of(EditText(page->m_Edit)), "http://a.example/x");
      EXPECT_TRUE(SoftKeyEnabled(wizard.m_hWnd, IDOK));
      // The edit box covers the selected row.
      CTouchMenuItem* row = page->m_pMenu->ValidSelected();
      RECT box;
      page->m_Edit.GetWindowRect(&box);
      page->ScreenToClient(&box);
      // The gap of 3 pixels grows with the resolution, to 6 at 192 dpi, while the 29 is added
      // unscaled. The scroll offset is part of the sum because the row's top is a position in the
      // list and not on the screen.
      EXPECT_EQ(box.top, row->top + page->m_pMenu->scroller.offset + 3 * screen.dpi / 96 + 29);
      wizard.SendMessage(WM_COMMAND, IDCANCEL);
      EXPECT_EQ(Utf8Of(EditText(page->m_Edit)), "http://a.example/");
      EXPECT_EQ(wizard.m_pInputPage, page);
      // Empties the box and then leaves the row, which has to carry the empty text into the
      // address and disable the left key again.
      page->m_Edit.SetWindowText(u"");
      page->m_Edit.SetFocus();
    }));
    steps.push_back(ScreenDriver::Key(VK_DOWN));
    steps.push_back(ScreenDriver::Call([&] {
      EXPECT_EQ(Utf8Of(wizard.m_pInputPage->m_strUrl), "");
      EXPECT_FALSE(SoftKeyEnabled(wizard.m_hWnd, IDOK)) << "an emptied address disables the key again";
    }));
  }
  steps.push_back(ScreenDriver::Call([&] {
    // Brings the page to one fixed state for the picture, whichever layout's steps ran before: no
    // values, no edit box, and the whole window painted again before the comparison.
    CNewInputUrlDlg* page = wizard.m_pInputPage;
    page->m_strUrl = u"";
    page->m_strTitle = u"";
    page->BuildMenu(1);
    if (!screen.touch) page->m_Edit.ShowWindow(SW_HIDE);
    wizard.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  }));
  steps.push_back(ScreenDriver::Advance(100));
  steps.push_back(ScreenDriver::Call([&] { Golden("address-page"); }));
  Run(wizard, steps);
}

// Save: a channel of both values lands in "Others" and the wizard ends; blank values or a title the category
// holds add nothing and keep the page.
TEST_F(WizardScreen, SaveAddsTheChannelOrKeepsThePage) {
  // The fourth case uses this title with another address. Its save has to fail on the title alone,
  // within the category that the page saves into.
  ASSERT_TRUE(store.AddChannel(u"Others", u"Taken", u"https://taken.example/feed"));
  struct Case {
    const char16_t* url;
    const char16_t* title;
    bool added;
    bool error;
  } cases[] = {
      {u"https://new.example/feed", u"New one", true, false},
      {u"https://blank.example/feed", u"   ", false, false},
      {u" ", u"Blank address", false, false},
      {u"https://other.example/feed", u"Taken", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8Of(c.title));
    // Drops the boxes of the case before, so that the count below belongs to this case.
    TakeMessageBoxCalls();
    CNewWizardDlg wizard(&store, nullptr);
    bool pageStays = false;
    Steps steps = ToInputPage(wizard, kRowFeedAddress);
    steps.push_back(ScreenDriver::Call([&] {
      CNewInputUrlDlg* page = wizard.m_pInputPage;
      ASSERT_NE(page, nullptr);
      page->m_strUrl = c.url;
      page->m_strTitle = c.title;
      page->BuildMenu(1);
      // The values are set directly, so the box must not bring in its own text when OK is sent.
      if (!screen.touch) page->m_Edit.ShowWindow(SW_HIDE);
      // Touch: the page's Save (its row when both are filled). Soft keys: the wizard's OK, as the left key sends.
      if (screen.touch) CNewInputUrlDlg::OnMenuItem(page->m_hWnd, 0, kInputRowAction, nullptr);
      else wizard.SendMessage(WM_COMMAND, IDOK);
    }));
    steps.push_back(ScreenDriver::Advance(200));
    // When the save succeeds the wizard ends before this step, and pageStays keeps its false,
    // which is what the check below expects for an added channel.
    steps.push_back(ScreenDriver::Call([&] { pageStays = wizard.m_pInputPage != nullptr; }));
    INT_PTR end = Run(wizard, steps);
    EXPECT_EQ(end, c.added ? IDCANCEL : 99);
    EXPECT_EQ(wizard.m_bChannelsAdded, c.added ? 1 : 0);
    EXPECT_EQ(pageStays, !c.added);
    EXPECT_EQ(store.HasChannel(c.url) != 0, c.added);
    std::vector<MessageBoxCall> boxes = TakeMessageBoxCalls();
    ASSERT_EQ(boxes.size(), c.error ? 1u : 0u);
    if (c.error) {
      EXPECT_EQ(boxes[0].text, u"Insert Channel failed. Please check whether the channel exists or not.");
      EXPECT_EQ(boxes[0].caption, u"Error");
      // Only the icon bits are compared, since the type can carry other flags, such as the choice
      // of buttons.
      EXPECT_EQ(boxes[0].type & MB_ICONERROR, static_cast<UINT>(MB_ICONERROR));
    }
  }
  // Saved into the channel list file.
  EXPECT_NE(ReadText(folder.Data("Channels.opml")).find("https://new.example/feed"), std::string::npos);
}

// The title download: the feed's title, trimmed, becomes the title; a feed without one gives the placeholder; a
// failure keeps the title. The temporary file is gone in every case.
TEST_F(WizardScreen, TitleDownloadFillsTheTitle) {
  // The title has spaces and a line end around it, so that the trimming shows: the page must end
  // up with "Feed Title".
  files["/feed.xml"] = "<rss version=\"2.0\"><channel><title>  Feed Title \n</title></channel></rss>";
  files["/untitled.xml"] = "<rss version=\"2.0\"><channel><link>https://x.example/</link></channel></rss>";
  // A feed that was read but has no title replaces "Old" with an empty title, while a feed that
  // could not be fetched leaves "Kept" alone.
  struct Case {
    const char* path;
    const char16_t* before;
    const char* after;
  } cases[] = {{"/feed.xml", u"", "Feed Title"}, {"/untitled.xml", u"Old", ""}, {"/missing.xml", u"Kept", "Kept"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::ofstream(folder.Root() + "/connmgr") << "probe fast\n";
    setenv("TARVEL_CONNMGR_STATE", (folder.Root() + "/connmgr").c_str(), 1);
    CNewWizardDlg wizard(&store, nullptr);
    std::string title, secondRow;
    int selected = 0;
    Steps steps = ToInputPage(wizard, kRowFeedAddress);
    steps.push_back(ScreenDriver::Call([&] {
      CNewInputUrlDlg* page = wizard.m_pInputPage;
      ASSERT_NE(page, nullptr);
      page->m_strUrl = Url(c.path);
      page->m_strTitle = c.before;
      page->BuildMenu(1);
      // The download runs in a modal dialog inside this call, and the step queued after this one
      // closes it on failure. The values can therefore be read straight after the call returns.
      CNewInputUrlDlg::OnMenuItem(page->m_hWnd, 0, kInputRowThird, nullptr);
      title = Utf8Of(page->m_strTitle);
      secondRow = RowTexts(page->m_pMenu)[1];
      selected = SelectedId(page->m_pMenu);
    }));
    steps.push_back(PressOkOfAFailedDownload());
    Run(wizard, steps);
    EXPECT_EQ(title, c.after);
    if (c.after[0] == 0) EXPECT_EQ(secondRow, screen.touch ? "[ Tap for editing title... ]" : "[ title ]");
    // After a download that worked, the selection is on the title row, ready for a correction. The
    // failed case is left out of this check.
    if (std::string(c.path) != "/missing.xml") EXPECT_EQ(selected, kInputRowSecond);
    EXPECT_FALSE(fs::exists(folder.Data("Validate~.xml")));
  }
  unsetenv("TARVEL_CONNMGR_STATE");
}

// The account page: every value is in the settings as soon as it is edited (also when the wizard is then
// cancelled), the password only protected; the sync row appears with both values and its mark follows "Sync".
TEST_F(WizardScreen, AccountValuesAreStoredAtOnce) {
  CNewWizardDlg wizard(&store, nullptr);
  std::vector<int> rowsBefore, rowsAfter;
  // Both start as the opposite of what is expected at the end. If the sync row is missing and they
  // are not set, the checks fail.
  bool checkedBefore = true, checkedAfter = false;
  Steps steps = ToInputPage(wizard, kRowGoogleReader);
  steps.push_back(ScreenDriver::Call([&] {
    CNewInputUrlDlg* page = wizard.m_pInputPage;
    ASSERT_NE(page, nullptr);
    rowsBefore = RowIds(page->m_pMenu);
    EXPECT_EQ(page->m_bOkFinishes, 1);
  }));
  // Three values: touch through the editor, soft keys through the edit box and Down.
  const char16_t* values[] = {u"reader.user", u"s3cret-pass", u"news;tech"};
  int rows[] = {kInputRowFirst, kInputRowSecond, kInputRowThird};
  // Each pass queues the steps for one value. value and row are captured by value, since these
  // locals are gone when the script runs.
  for (int i = 0; i < 3; ++i) {
    const char16_t* value = values[i];
    int row = rows[i];
    if (screen.touch) {
      steps.push_back(ScreenDriver::Call(
          [&, row] { CNewInputUrlDlg::OnMenuItem(wizard.m_pInputPage->m_hWnd, 0, row, nullptr); }));
      steps.push_back(ScreenDriver::Call([value, row] {
        CEditorDlg* editor = Front<CEditorDlg>();
        ASSERT_NE(editor, nullptr);
        // Only the second row holds the password, so only there may the editor open in its masked
        // mode.
        EXPECT_EQ(editor->m_bPassword, row == kInputRowSecond ? TRUE : FALSE);
        (editor->m_bPassword ? editor->m_editPassword : editor->m_editText).SetWindowText(value);
        editor->SendMessage(WM_COMMAND, ID_EDITOR_SAVE);
      }));
    } else {
      steps.push_back(ScreenDriver::Call([&, value, row] {
        CNewInputUrlDlg* page = wizard.m_pInputPage;
        // The Down key of the pass before must have brought the selection to this row. On the
        // first pass it is the row the page starts with.
        EXPECT_EQ(SelectedId(page->m_pMenu), row);
        if (row == kInputRowSecond) EXPECT_EQ(page->m_Edit.SendMessage(EM_GETPASSWORDCHAR), u'*');
        page->m_Edit.SetWindowText(value);
        page->m_Edit.SetFocus();
      }));
      steps.push_back(ScreenDriver::Key(VK_DOWN));
    }
  }
  steps.push_back(ScreenDriver::Call([&] {
    CNewInputUrlDlg* page = wizard.m_pInputPage;
    rowsAfter = RowIds(page->m_pMenu);
    // The row shows stars instead of the text; "s3cret-pass" has 11 characters.
    EXPECT_EQ(RowTexts(page->m_pMenu)[1], "***********");
    // Read while the page is still open and before anything was confirmed, which shows that each
    // value is stored when it is edited.
    EXPECT_EQ(app.GetProfileString(kSectionPellum, kPellumUsername, u""), CString(u"reader.user"));
    EXPECT_EQ(app.GetProfileString(kSectionPellum, kPellumLabel, u""), CString(u"news;tech"));
    EXPECT_EQ(ReadPellumPassword(), CString(u"s3cret-pass"));
    // The action row's mark is read, the row is chosen once, and the mark is read again. The list
    // is walked anew the second time, so that no row pointer is kept across the choice.
    for (CTouchMenuItem* row : page->m_pMenu->currentList->items)
      if (row->commandId == kInputRowAction) checkedBefore = row->checked;
    CNewInputUrlDlg::OnMenuItem(page->m_hWnd, 0, kInputRowAction, nullptr);
    for (CTouchMenuItem* row : page->m_pMenu->currentList->items)
      if (row->commandId == kInputRowAction) checkedAfter = row->checked;
    EXPECT_EQ(app.GetProfileInt(kSectionPellum, kPellumSync, 0), 1);
    wizard.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  }));
  steps.push_back(ScreenDriver::Advance(100));
  steps.push_back(ScreenDriver::Call([&] { ScreenDriver::SaveScreen("wizard-account-page-" + screen.Name() + ".png"); }));
  // Cancelled: back to the first page; the values stay.
  steps.push_back(ScreenDriver::Call([&] { wizard.SendMessage(WM_COMMAND, ID_WIZARD_BACK_TO_FIRST); }));
  Run(wizard, steps);
  EXPECT_EQ(rowsBefore, (std::vector<int>{4, 5, 7}));
  EXPECT_EQ(rowsAfter, (std::vector<int>{4, 5, 7, 6}));
  EXPECT_FALSE(checkedBefore);
  EXPECT_TRUE(checkedAfter);
  EXPECT_EQ(ReadPellumPassword(), CString(u"s3cret-pass"));
  // Both the 8-bit and the wide form of the password are looked for in the settings files, because
  // either could be the form on disk.
  std::string hive = AllBytes(folder.Root() + "/config");
  EXPECT_EQ(hive.find("s3cret-pass"), std::string::npos);
  EXPECT_EQ(hive.find(Utf16Bytes("s3cret-pass")), std::string::npos);
  // Without this the two searches above would also pass if they looked in the wrong folder: the
  // user name has to be found where the password is not.
  EXPECT_TRUE(hive.find("reader.user") != std::string::npos || hive.find(Utf16Bytes("reader.user")) != std::string::npos)
      << "the hive is where the values are";
}

// A clear password left by an older version is used and protected when the page reads it.
TEST_F(WizardScreen, ClearLegacyPasswordIsProtectedOnRead) {
  // These are written before the wizard exists, because the account page takes its values from the
  // settings when it opens.
  app.WriteProfileString(kSectionPellum, kPellumPassword, u"legacy-clear");
  app.WriteProfileString(kSectionPellum, kPellumUsername, u"someone");
  app.WriteProfileInt(kSectionPellum, kPellumSync, 1);
  CNewWizardDlg wizard(&store, nullptr);
  bool checked = false;
  std::vector<int> rows;
  Steps steps = ToInputPage(wizard, kRowGoogleReader);
  steps.push_back(ScreenDriver::Call([&] {
    CNewInputUrlDlg* page = wizard.m_pInputPage;
    ASSERT_NE(page, nullptr);
    // On the account page m_strTitle, the second row's value, holds the password. It must be the
    // clear text here, although the stored value has been changed by then.
    EXPECT_EQ(page->m_strTitle, CString(u"legacy-clear"));
    rows = RowIds(page->m_pMenu);
    for (CTouchMenuItem* row : page->m_pMenu->currentList->items)
      if (row->commandId == kInputRowAction) checked = row->checked;
  }));
  Run(wizard, steps);
  EXPECT_EQ(rows, (std::vector<int>{4, 5, 7, 6}));
  // The mark comes from the stored sync setting of 1, without the row having been chosen in this
  // test.
  EXPECT_TRUE(checked);
  // Find gives the position of the match: 0 means that the stored value starts with the prefix,
  // and a value without it would give -1.
  EXPECT_EQ(app.GetProfileString(kSectionPellum, kPellumPassword, u"").Find(kProtectedPasswordPrefix), 0);
  EXPECT_EQ(AllBytes(folder.Root() + "/config").find(Utf16Bytes("legacy-clear")), std::string::npos);
}

// Looks through the direct children of the dialog for a list view, comparing the class name
// without regard to case. Null when there is none.
HWND ListIn(HWND dialog) {
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    WCHAR name[64];
    GetClassName(c, name, 64);
    if (_wcsicmp(name, WC_LISTVIEW) == 0) return c;
  }
  return nullptr;
}

std::vector<std::string> ListRows(HWND dialog) {
  std::vector<std::string> rows;
  for (const std::u16string& text : ScreenDriver::ListViewTexts(ListIn(dialog)))
    rows.push_back(Utf8Of(CString(text.c_str())));
  return rows;
}

// "Import OPML file": the layout's file chooser with its filter; cancelled, the page stays with mode 0 and no
// file, and the catalogue row then empties the path; a chosen file leads to the OPML page of that file.
TEST_F(WizardScreen, ImportRowAsksForAnOpmlFile) {
  // This local name hides the fixture's map of server answers: here files is a folder on disk with
  // one file of each kind, to show what the chooser's filter lets through.
  PhoneFolder files{"wizard-opml"};
  for (const char* name : {"feeds.opml", "other.xml", "notes.txt"})
    std::ofstream(files.File(name)) << "<opml><body><outline text=\"A\" xmlUrl=\"https://a.example/\"/></body></opml>";
  CString folderPath = files.Phone() + u"\\";
  // The touch chooser opens in the folder used last, so setting that folder saves the steps
  // through the directories.
  if (screen.touch) FileDialogLastFolder().Assign(folderPath);
  CNewWizardDlg wizard(&store, nullptr);
  int modeAfterCancel = -1;
  // "unset" differs from the empty path expected at the end, so a step that was not reached cannot
  // pass for an emptied path.
  std::string pathAfterCancel = "unset", pathAfterCatalogue = "unset";
  auto openChooser = ScreenDriver::Call([&] {
    CNewChannelDlg* page = wizard.m_pFirstPage;
    ASSERT_NE(page, nullptr);
    // A path is put in beforehand so that the test can tell an emptied path from one that was
    // empty all along.
    page->m_strOpmlPath = u"left over";
    CNewChannelDlg::OnMenuItem(page->m_hWnd, 0, kRowImportOpml, nullptr);
  });
  // Soft keys: the shell's dialog starts at the root; each folder of the path is opened by its name.
  auto toFolder = [&](Steps& steps) {
    if (screen.touch) return;
    std::string linux = files.Path();
    // Starts after the leading slash. For "/tmp/x" the first pass finds the slash at 4 and takes
    // "tmp", and the second starts at 5, finds no further slash, takes "x" and stops. Each part is
    // typed into the name box and confirmed with the left soft key.
    size_t start = 1;
    while (start < linux.size()) {
      size_t slash = linux.find('/', start);
      std::string part = linux.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
      steps.push_back(ScreenDriver::Call([part] {
        SetDlgItemText(GetForegroundWindow(), IDC_FILEDLG_NAME, CString(std::u16string(part.begin(), part.end()).c_str()));
      }));
      steps.push_back(ScreenDriver::Key(VK_F1));
      if (slash == std::string::npos) break;
      start = slash + 1;
    }
  };
  Steps steps{openChooser};
  toFolder(steps);
  steps.push_back(ScreenDriver::Call([&] {
    HWND dialog = GetForegroundWindow();
    WCHAR title[64] = {};
    GetWindowText(dialog, title, 64);
    EXPECT_EQ(Utf8Of(CString(title)), "Import OPML file");
    // Touch: folders and ".opml" files; soft keys: "Opml Files" with ".opml" and ".xml".
    EXPECT_EQ(ListRows(dialog), screen.touch ? (std::vector<std::string>{"feeds.opml"})
                                              : (std::vector<std::string>{"feeds.opml", "other.xml"}));
    if (!screen.touch) {
      WCHAR filter[64] = {};
      SendDlgItemMessage(dialog, IDC_FILEDLG_FILTER, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(filter));
      EXPECT_EQ(Utf8Of(CString(filter)), "Opml Files");
    }
  }));
  // The right soft key cancels the chooser; the left one, used further down, confirms it.
  steps.push_back(ScreenDriver::Key(VK_F2));
  steps.push_back(ScreenDriver::Advance(100));
  steps.push_back(ScreenDriver::Call([&] {
    ASSERT_NE(wizard.m_pFirstPage, nullptr);
    modeAfterCancel = wizard.m_pFirstPage->m_nMode;
    pathAfterCancel = Utf8Of(wizard.m_pFirstPage->m_strOpmlPath);
    // The catalogue row: mode 0 again, and no file.
    wizard.m_pFirstPage->m_strOpmlPath = u"left over";
    CNewChannelDlg::OnMenuItem(wizard.m_pFirstPage->m_hWnd, 0, kRowBrowseCatalog, nullptr);
    pathAfterCatalogue = Utf8Of(wizard.m_pFirstPage->m_strOpmlPath);
    // Stops the page's timer before the next steps, so that the wizard stays on its first page for
    // the second visit to the chooser.
    wizard.m_pFirstPage->KillTimer(1);
  }));
  steps.push_back(openChooser);
  toFolder(steps);
  if (screen.touch) {
    steps.push_back(ScreenDriver::Step{0, [] {
                                         HWND list = ListIn(GetForegroundWindow());
                                         // LVM_GETITEMRECT takes the kind of rectangle in the left
                                         // member and puts the result into the same struct, hence
                                         // the LVIR_BOUNDS here. The item is number 0, the first
                                         // in the list.
                                         RECT r{LVIR_BOUNDS, 0, 0, 0};
                                         SendMessage(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
                                         // A point 20 pixels into the row at half its height. The
                                         // pen works in screen coordinates, so the point is
                                         // converted from the list's own first.
                                         POINT p{r.left + 20, (r.top + r.bottom) / 2};
                                         ClientToScreen(list, &p);
                                         user::InjectPen(user::Pen::Down, p.x, p.y);
                                         user::InjectPen(user::Pen::Up, p.x, p.y);
                                         return true;
                                       },
                                       "tap the file"});
    steps.push_back(ScreenDriver::Advance(100));
  } else {
    steps.push_back(ScreenDriver::Call(
        [] { SetDlgItemText(GetForegroundWindow(), IDC_FILEDLG_NAME, u"feeds.opml"); }));
  }
  steps.push_back(ScreenDriver::Key(VK_F1));
  steps.push_back(ScreenDriver::Advance(300));
  bool opmlPage = false, startMenu = false;
  steps.push_back(ScreenDriver::Call([&] {
    opmlPage = wizard.m_pOpmlPage != nullptr;
    // The page pointer is tested first, so a missing page gives false here and a failed check
    // after the run instead of a crash.
    startMenu = opmlPage && wizard.m_pOpmlPage->IsStartMenuOfChosenFile();
  }));
  Run(wizard, steps);
  EXPECT_EQ(modeAfterCancel, kModeOpmlList);
  EXPECT_EQ(pathAfterCancel, "");
  EXPECT_EQ(pathAfterCatalogue, "");
  EXPECT_TRUE(opmlPage);
  EXPECT_TRUE(startMenu);
}

// Keyword search (mode 5): the query's bytes, the answer's rows with their titles, ticks dropped by "Redefine
// search", the ticked results added under the trimmed keywords with a known address skipped and counted.
TEST_F(WizardScreen, KeywordSearchFindsTicksAndAdds) {
  // Each entry tests something else in the answer: entities and tags in a title, field names in
  // capitals, and escaped characters. The rows must then read "A & B", "Known" and, with the
  // accent and the quotes, the third title.
  files["/ajax/services/feed/find"] =
      "{\"responseData\":{\"entries\":[{\"url\":\"https://a.example/feed\",\"title\":\"A &amp; <b>B</b>\",\"x\":1},"
      "{\"URL\":\"https://known.example/feed\",\"Title\":\"Known\",\"x\":1},"
      "{\"url\":\"https://c.example/feed\",\"title\":\"caf\\u00e9 \\\"C\\\"\",\"x\":1}]}}";
  // This address is already held, under another category and another title. The search still lists
  // it, but adding it has to be skipped.
  ASSERT_GT(store.AddChannel(u"Others", u"Held", u"https://known.example/feed"), 0);
  app.WriteProfileString(u"Settings", kFeedSearchBaseSetting, Url(""));
  std::ofstream(folder.Root() + "/connmgr") << "probe fast\n";
  setenv("TARVEL_CONNMGR_STATE", (folder.Root() + "/connmgr").c_str(), 1);
  CNewWizardDlg wizard(&store, nullptr);
  std::vector<int> keywordRows, resultRows, redefinedRows;
  std::vector<std::string> resultTexts;
  std::string titleBefore, titleAfter, leftKeyBefore, leftKeyAfter;
  // The caption of the bar's OK button, read into a buffer of 64 characters. Without a bar the
  // buffer keeps its zeros and the result is empty.
  auto leftKey = [&] {
    HWND bar = SHFindMenuBar(wizard.m_hWnd);
    WCHAR text[64] = {};
    TBBUTTONINFO info{};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_TEXT;
    info.pszText = text;
    info.cchText = 64;
    if (bar) ::SendMessage(bar, TB_GETBUTTONINFO, IDOK, reinterpret_cast<LPARAM>(&info));
    return Utf8Of(CString(text));
  };
  Steps steps = ToInputPage(wizard, kRowSearch);
  // Keywords typed with spaces around them; the search started.
  auto typeAndSearch = [&](const char16_t* keywords) {
    steps.push_back(ScreenDriver::Advance(1000));  // a connection probe of its own for each download
    if (screen.touch) {
      steps.push_back(ScreenDriver::Call(
          [&] { CNewInputUrlDlg::OnMenuItem(wizard.m_pInputPage->m_hWnd, 0, kInputRowFirst, nullptr); }));
      steps.push_back(ScreenDriver::Call([keywords] {
        CEditorDlg* editor = Front<CEditorDlg>();
        ASSERT_NE(editor, nullptr);
        editor->m_editText.SetWindowText(keywords);
        editor->SendMessage(WM_COMMAND, ID_EDITOR_SAVE);
      }));
      steps.push_back(ScreenDriver::Call([&] { CNewInputUrlDlg::OnMenuItem(wizard.m_pInputPage->m_hWnd, 0, 7, nullptr); }));
    } else {
      steps.push_back(ScreenDriver::Call([&, keywords] {
        CNewInputUrlDlg* page = wizard.m_pInputPage;
        // The second search follows "Redefine search", so the keyword row is selected and the box
        // shown again before the text goes in.
        page->m_pMenu->SelectById(kInputRowFirst, false);
        page->m_Edit.ShowWindow(SW_SHOW);
        page->m_Edit.SetWindowText(keywords);
        page->SendMessage(WM_COMMAND, IDOK);
      }));
    }
    steps.push_back(PressOkOfAFailedDownload());
  };
  steps.push_back(ScreenDriver::Call([&] {
    CNewInputUrlDlg* page = wizard.m_pInputPage;
    ASSERT_NE(page, nullptr);
    keywordRows = RowIds(page->m_pMenu);
    titleBefore = Utf8Of(page->PageTitle());
    leftKeyBefore = leftKey();
    EXPECT_EQ(page->m_bOkFinishes, 0);
    ScreenDriver::SaveScreen("wizard-search-keywords-" + screen.Name() + ".png");
  }));
  typeAndSearch(u"  tech news ");
  steps.push_back(ScreenDriver::Call([&] {
    CNewInputUrlDlg* page = wizard.m_pInputPage;
    resultRows = RowIds(page->m_pMenu);
    resultTexts = RowTexts(page->m_pMenu);
    titleAfter = Utf8Of(page->PageTitle());
    leftKeyAfter = leftKey();
    EXPECT_EQ(page->m_bOkFinishes, 1);
    EXPECT_EQ(Utf8Of(page->m_strUrl), "tech news");
    // The results have ids from 100 on, in the order of the answer; choosing a row ticks it.
    for (int row : {100, 101}) CNewInputUrlDlg::OnMenuItem(page->m_hWnd, 0, row, nullptr);
    EXPECT_EQ(page->m_ChosenUrls.GetCount(), 2);
    ScreenDriver::SaveScreen("wizard-search-results-" + screen.Name() + ".png");
    // "Redefine search": back to the keywords, the ticks gone.
    CNewInputUrlDlg::OnMenuItem(page->m_hWnd, 0, 8, nullptr);
    redefinedRows = RowIds(page->m_pMenu);
    EXPECT_EQ(page->m_ChosenUrls.GetCount(), 0);
    EXPECT_EQ(Utf8Of(page->m_strUrl), "tech news");
  }));
  typeAndSearch(u" tech news  ");
  steps.push_back(ScreenDriver::Call([&] {
    CNewInputUrlDlg* page = wizard.m_pInputPage;
    // The ticks are set in the order known, third, first, which is not the order of the rows. The
    // list file can then show which of the two orders the adding follows.
    for (int row : {101, 102, 100}) CNewInputUrlDlg::OnMenuItem(page->m_hWnd, 0, row, nullptr);
    page->SendMessage(WM_COMMAND, IDOK);
  }));
  Run(wizard, steps);
  unsetenv("TARVEL_CONNMGR_STATE");
  EXPECT_EQ(keywordRows, screen.touch ? (std::vector<int>{4, 7}) : (std::vector<int>{4}));
  EXPECT_EQ(titleBefore, "Enter keywords to search");
  EXPECT_EQ(titleAfter, "Select channels to add");
  if (!screen.touch) {
    EXPECT_EQ(leftKeyBefore, "Search");
    EXPECT_EQ(leftKeyAfter, "Add Channels");
  }
  EXPECT_EQ(resultRows, (std::vector<int>{8, 100, 101, 102}));
  EXPECT_EQ(resultTexts, (std::vector<std::string>{"Redefine search", "A & B", "Known", "caf\xc3\xa9 \"C\""}));
  EXPECT_EQ(redefinedRows, keywordRows);
  // The query: keywords as typed but trimmed, "+" for the space.
  std::vector<std::string> queries;
  for (const HttpTestRequest& request : server.Requests())
    if (request.path == "/ajax/services/feed/find") queries.push_back(request.query);
  EXPECT_EQ(queries, (std::vector<std::string>{"v=1.0&q=tech+news", "v=1.0&q=tech+news"}));
  // Two added under the trimmed keywords in the order ticked; the known one counted in one message.
  std::string list = ReadText(folder.Data("Channels.opml"));
  size_t category = list.find("text=\"tech news\"");
  ASSERT_NE(category, std::string::npos);
  size_t c = list.find("https://c.example/feed"), a = list.find("https://a.example/feed");
  // Positions in the file stand for the order: first the category, then the channel ticked before,
  // then the one ticked after it.
  EXPECT_TRUE(c != std::string::npos && a != std::string::npos && category < c && c < a);
  EXPECT_EQ(wizard.m_bChannelsAdded, 1);
  std::vector<MessageBoxCall> boxes = TakeMessageBoxCalls();
  ASSERT_EQ(boxes.size(), 1u);
  // Three were ticked: the first and the third are added, and the second is held under "Others"
  // already.
  EXPECT_EQ(Utf8Of(CString(boxes[0].text.c_str())), "2 channels added, 1 skipped:\n1 already subscribed");
  EXPECT_FALSE(fs::exists(folder.Data("Validate~.xml")));
}

// A failed search and an empty answer keep the keyword stage with the keywords; the empty one says so.
TEST_F(WizardScreen, KeywordSearchWithoutResultsKeepsTheKeywords) {
  // An error status is a failed download, which shows its own dialog and no message box. An entry
  // whose address is null is dropped, so the third answer counts as empty too and gives the same
  // message.
  struct Case {
    const char* what;
    bool served;
    const char* answer;
    int boxes;
  } cases[] = {{"error status", false, "", 0},
               {"empty answer", true, "", 1},
               {"no complete entry", true, "{\"entries\":[{\"url\":null,\"title\":\"T\",\"x\":1}]}", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes the answer of the case before; without one the server replies with a 404, which is
    // the error status of the first case.
    files.clear();
    if (c.served) files["/ajax/services/feed/find"] = c.answer;
    app.WriteProfileString(u"Settings", kFeedSearchBaseSetting, Url(""));
    std::ofstream(folder.Root() + "/connmgr") << "probe fast\n";
    setenv("TARVEL_CONNMGR_STATE", (folder.Root() + "/connmgr").c_str(), 1);
    TakeMessageBoxCalls();
    CNewWizardDlg wizard(&store, nullptr);
    std::vector<int> rows;
    std::string keywords;
    Steps steps = ToInputPage(wizard, kRowSearch);
    steps.push_back(ScreenDriver::Call([&] {
      CNewInputUrlDlg* page = wizard.m_pInputPage;
      ASSERT_NE(page, nullptr);
      if (screen.touch) {
        page->m_strUrl = u"rare words";
        page->BuildMenu(1);
        CNewInputUrlDlg::OnMenuItem(page->m_hWnd, 0, 7, nullptr);
      } else {
        // Typed with a space at the end, which must be gone from the field and from the edit box
        // after the search.
        page->m_Edit.SetWindowText(u"rare words ");
        page->SendMessage(WM_COMMAND, IDOK);
      }
    }));
    // Presses OK for the failed download of the first case and passes as soon as no download
    // dialog is in front for the other two.
    steps.push_back(PressOkOfAFailedDownload());
    steps.push_back(ScreenDriver::Call([&] {
      CNewInputUrlDlg* page = wizard.m_pInputPage;
      rows = RowIds(page->m_pMenu);
      keywords = Utf8Of(page->m_strUrl);
      if (!screen.touch) EXPECT_EQ(Utf8Of(EditText(page->m_Edit)), "rare words");
      ScreenDriver::SaveScreen(std::string("wizard-search-") + (c.served ? "empty-" : "failed-") + screen.Name() + ".png");
    }));
    Run(wizard, steps);
    unsetenv("TARVEL_CONNMGR_STATE");
    EXPECT_EQ(rows, screen.touch ? (std::vector<int>{4, 7}) : (std::vector<int>{4}));
    EXPECT_EQ(keywords, "rare words");
    std::vector<MessageBoxCall> boxes = TakeMessageBoxCalls();
    EXPECT_EQ(static_cast<int>(boxes.size()), c.boxes);
    if (c.boxes) EXPECT_EQ(Utf8Of(CString(boxes[0].text.c_str())), "No channels found.");
    EXPECT_EQ(wizard.m_bChannelsAdded, 0);
    // The downloaded answer must not be left behind, whether the download failed or the answer
    // held nothing.
    EXPECT_FALSE(fs::exists(folder.Data("Validate~.xml")));
  }
}

}  // namespace
