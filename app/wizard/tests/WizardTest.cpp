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
#include "Clock.h"
#include "LoopbackHttpServer.h"
#include "MessageBox.h"
#include "PellumPassword.h"
#include "PhoneFolder.h"
#include "RgbaImage.h"
#include "ScreenDriver.h"
#include "SettingsCatalogue.h"
#include "TarvelMessages.h"
#include "TestCertificates.h"
#include "TouchEdition.h"
#include "TouchFileRules.h"
#include "WindowSystem.h"

namespace fs = std::filesystem;

namespace {

struct Screen {
  int width = 480, height = 640, dpi = 192;
  bool touch = true;
  std::string Name() const {
    return std::to_string(width) + "x" + std::to_string(height) + (touch ? "-touch" : "-softkeys");
  }
};
Screen TestScreen() {
  Screen screen;
  if (const char* text = std::getenv("WIZARD_TEST_SCREEN"))
    std::sscanf(text, "%dx%dx%d", &screen.width, &screen.height, &screen.dpi);
  const char* type = std::getenv("TARVEL_PLATFORM_TYPE");
  screen.touch = !type || std::string(type) == "pocketpc";
  g_bTouchEdition = screen.touch ? 1 : 0;
  return screen;
}

class WizardTestApp : public CWinApp {
public:
  WizardTestApp() : CWinApp(u"Tarvel Touch") { SetRegistryKey(u"Ketterby"); }
};

using Steps = std::vector<ScreenDriver::Step>;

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
  std::string all;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) all += ReadText(entry.path().string());
  return all;
}

std::string Utf16Bytes(const std::string& ascii) {
  std::string bytes;
  for (char c : ascii) {
    bytes += c;
    bytes += '\0';
  }
  return bytes;
}

class WizardScreen : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    signal(SIGPIPE, SIG_IGN);
    s_pki = new PhoneFolder("wizard-pki");
    s_certificates = new TestCertificates;
    ASSERT_TRUE(s_certificates->Make(s_pki->Path()));
    setenv("TARVEL_CA_FILE", s_certificates->CaFile().c_str(), 1);
  }
  static void TearDownTestSuite() {
    unsetenv("TARVEL_CA_FILE");
    delete s_certificates;
    delete s_pki;
  }
  void SetUp() override {
    setenv("TARVEL_FONT_FACE", "DejaVu Sans Mono", 1);
    StartImaging();
    SHInitExtraControls();
    shell::EnsureTaskBar();
    PlatformClock::Advance(1000);
    store.SetPath(folder.DataPhone("Channels.opml"), 0);
    store.CreateDefault();
    ASSERT_TRUE(server.Start(
        [this](const HttpTestRequest& request) {
          auto found = files.find(request.path);
          if (found == files.end()) return HttpTestResponse::WithStatus(404, "Not Found");
          HttpTestResponse response;
          response.body = found->second;
          return response;
        },
        s_certificates->CertificateFile(), s_certificates->KeyFile()));
    SetMessageBoxHook([](const MessageBoxCall&) { return IDOK; });
    TakeMessageBoxCalls();
  }
  void TearDown() override {
    SetMessageBoxHook(nullptr);
    server.Stop();
    for (HWND h : user::TopLevelWindows())
      if (IsWindow(h)) DestroyWindow(h);
    MSG left;
    while (PeekMessage(&left, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    if (HWND bar = shell::TaskBar()) DestroyWindow(bar);
    CWnd::DeleteTempMap();
  }
  CString Url(const std::string& path) const {
    std::string url = "https://127.0.0.1:" + std::to_string(server.Port()) + path;
    return CString(std::u16string(url.begin(), url.end()).c_str());
  }
  void Golden(const std::string& name) {
    std::string message;
    EXPECT_TRUE(ScreenDriver::MatchesGolden(std::string(WIZARD_GOLDEN_DIR) + "/" + name + "-" + screen.Name() + ".png",
                                            &message))
        << message;
  }
  // Runs the wizard over the steps (a wizard still open after them is ended with 99); its end code.
  INT_PTR Run(CNewWizardDlg& wizard, Steps steps) {
    PlatformClock::Advance(1000);
    driver.Script({ScreenDriver::Advance(100)});
    size_t given = steps.size() + 1;
    for (auto& step : steps) driver.Add(step);
    driver.Add(ScreenDriver::Advance(100));
    driver.Add(ScreenDriver::Call([&wizard] {
      if (wizard.m_hWnd) wizard.EndDialog(99);
    }));
    INT_PTR result = wizard.DoModal();
    // The given steps all ran (the wizard may have ended at the last of them).
    EXPECT_GE(driver.StepsRun(), given) << driver.Failure() << " result " << result;
    MSG left;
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
    int bar = 40 * screen.dpi / 96;
    int x = index == 0 ? screen.width / 10 : screen.width - screen.width / 10;
    return ScreenDriver::Tap(x, screen.height - bar / 2);
  }
  static void Append(Steps& steps, const Steps& more) { steps.insert(steps.end(), more.begin(), more.end()); }

  static PhoneFolder* s_pki;
  static TestCertificates* s_certificates;
  Screen screen = TestScreen();
  AppTestFolder folder;
  WizardTestApp app;
  ScreenDriver driver{screen.width, screen.height, screen.dpi};
  COPMLXML store{nullptr, nullptr, 0};
  LoopbackHttpServer server;
  std::map<std::string, std::string> files;
};

PhoneFolder* WizardScreen::s_pki = nullptr;
TestCertificates* WizardScreen::s_certificates = nullptr;

// The first page: its seven rows in order, the mode and page each leads to, the keys, and the two ways out.
TEST_F(WizardScreen, FirstPageRowsLeadToTheirModes) {
  {
    CNewWizardDlg wizard(&store, nullptr);
    Steps steps{ScreenDriver::Call([&] {
      ASSERT_NE(wizard.m_pFirstPage, nullptr);
      CNewChannelDlg* page = wizard.m_pFirstPage;
      EXPECT_EQ(RowIds(page->m_pMenu), (std::vector<int>{7, 3, 4, 8, 10, 5, 6}));
      EXPECT_EQ(RowTexts(page->m_pMenu),
                (std::vector<std::string>{"Configure Google Reader syncing", "Browse Tarvel channels catalog",
                                          "Add specific RSS URL", "Import OPML file", "Search online for channels",
                                          "Choose from installed templates", "Download Tarvel online channels"}));
      EXPECT_EQ(page->m_nMode, kModeNothingChosen);
      // Outside the touch layout the first row is selected once.
      EXPECT_EQ(SelectedId(page->m_pMenu), screen.touch ? 0 : 7);
      if (!screen.touch) {
        EXPECT_TRUE(::SendMessage(SHFindMenuBar(wizard.m_hWnd), TB_ISBUTTONHIDDEN, IDOK, 0));
        EXPECT_FALSE(::SendMessage(SHFindMenuBar(wizard.m_hWnd), TB_ISBUTTONHIDDEN, IDCANCEL, 0));
      }
      Golden("first-page");
    })};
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
    CNewWizardDlg wizard(&store, nullptr);
    Steps steps;
    int mode = -1;
    Append(steps, {ScreenDriver::Call([&] {
                     wizard.m_pFirstPage->m_pMenu->SelectById(c.row, true);
                     CNewChannelDlg::OnMenuItem(wizard.m_pFirstPage->m_hWnd, 0, c.row, nullptr);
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

}  // namespace
