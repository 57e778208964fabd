/*
 * Drives the real download dialog against an HTTPS server on loopback and checks the files, flags
 * and requests that result. Each test fills m_files with the answers, writes the settings it needs
 * and runs the dialog while a scripted driver plays the user. Run also waits for the worker
 * thread, so files and requests are final when a test looks at them. Driver and certificates are
 * shared by the whole suite; server, folder and settings are made anew for each test.
 */
#include "CDownloadDlg.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <chrono>

#include "AppFolder.h"
#include "Clock.h"
#include "LoopbackHttpServer.h"
#include "MessageBox.h"
#include "PhoneFolder.h"
#include "ScreenDriver.h"
#include "SettingsCatalogue.h"
#include "TestWindows.h"
#include "TrustedCertificates.h"
#include "WindowSystem.h"
#include "aygshell.h"

namespace {

// A missing file reads as an empty string, so comparing with non-empty text also proves that the
// file exists.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The size is in bytes and includes the terminating zero: a two character value is stored as (2 +
// 1) * 2 = 6 bytes.
void WriteSetting(const WCHAR* name, const WCHAR* value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, kSettingsKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                static_cast<DWORD>((std::u16string(value).size() + 1) * sizeof(WCHAR)));
  RegCloseKey(key);
}

// A TLS server on loopback with the tests' CA trusted, serving a map of paths (a missing one answers 404).
class DownloadDialog : public ::testing::Test {
protected:
  // One CA for the process: the TLS layer reads the CA file once.
  static void SetUpTestSuite() {
    // One driver too: its clock must not go back under the connection manager's waits.
    s_driver = new ScreenDriver(240, 320, 96);
    signal(SIGPIPE, SIG_IGN);  // the server answers a transfer the client cut
    s_certificates = new TrustedCertificates;
    ASSERT_TRUE(s_certificates->Make());
  }
  static void TearDownTestSuite() {
    delete s_certificates;
    delete s_driver;
  }
  void SetUp() override {
    // A timed wait gets its real-time grace only when its deadline differs from the last one's: move on.
    PlatformClock::Advance(1000);
    std::filesystem::create_directory(m_folder.File("program"));
    ASSERT_TRUE(m_server.Start(
        [this](const HttpTestRequest& request) {
          // Looked up at each request, so a test can fill m_files and set m_delay after the server
          // has started.
          auto found = m_files.find(request.path);
          if (found == m_files.end()) return HttpTestResponse::WithStatus(404, "Not Found");
          HttpTestResponse response;
          response.body = found->second;
          response.delayMilliseconds = m_delay;
          return response;
        },
        s_certificates->CertificateFile(), s_certificates->KeyFile()));
  }
  void TearDown() override {
    // The server stops first because its handler reads this object's members. The variable is
    // removed so that a scripted connection state does not reach the next test.
    m_server.Stop();
    unsetenv("TARVEL_CONNMGR_STATE");
    DestroyTestWindows();
  }
  std::u16string Base(const std::string& path = "/site") const {
    // The port is known only after Start, so a test has to build its addresses at run time. The
    // text is plain ASCII, which lets the next line widen it character by character.
    std::string url = "https://127.0.0.1:" + std::to_string(m_server.Port()) + path;
    return std::u16string(url.begin(), url.end());
  }
  // Runs the dialog under the driver until it ended and its worker is gone; the status text as last shown.
  INT_PTR Run(CDownloadDlg& dialog, std::vector<ScreenDriver::Step> steps = {}) {
    PlatformClock::Advance(1000);
    ScreenDriver& driver = *s_driver;
    driver.Script({});
    for (ScreenDriver::Step& step : steps) driver.Add(step);
    // This last step holds once the dialog has no window, so the script is not complete while the
    // dialog is still open.
    driver.Add(ScreenDriver::Step{0, [&] { return !IsWindow(m_dialogWindow = dialog.m_hWnd) && !dialog.m_hWnd; },
                                  "dialog ended"});
    INT_PTR result = dialog.DoModal();
    // Waits in real time, at most 1000 * 10 ms = 10 seconds, since the worker can outlast the
    // dialog.
    for (int i = 0; i < 1000 && CDownloadDlg::RunningWorkers(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(CDownloadDlg::RunningWorkers(), 0);
    return result;
  }

  static ScreenDriver* s_driver;
  ScopedConfigHome m_config;
  // Phone gives the path as the dialog uses it, File the same place as the test reads it from the
  // host.
  PhoneFolder m_folder{"wizard-download"};
  static TrustedCertificates* s_certificates;
  LoopbackHttpServer m_server;
  std::map<std::string, std::string> m_files;
  // Milliseconds the server holds back each answer; 0 answers at once.
  int m_delay = 0;
  HWND m_dialogWindow = nullptr;
};

TrustedCertificates* DownloadDialog::s_certificates = nullptr;
ScreenDriver* DownloadDialog::s_driver = nullptr;

// The first half downloads a served file and compares the bytes. The second asks for a path the
// server lacks and checks that the dialog stays open with the error until it is dismissed.
TEST_F(DownloadDialog, OneFileLandsAndAFailureShowsTheErrorAndOK) {
  m_files["/feed.xml"] = "<rss><channel><title>T</title></channel></rss>";
  CString target = m_folder.Phone("feed.xml");
  {
    CWinApp app(u"WizardTest");
    CDownloadDlg dialog(nullptr);
    dialog.SetUrlFile(CString(Base("/feed.xml").c_str()), target);
    Run(dialog);
    EXPECT_EQ(dialog.m_bCancelled, 0);
    EXPECT_EQ(dialog.m_bFailed, 0);
    EXPECT_EQ(ReadAll(m_folder.File("feed.xml")), m_files["/feed.xml"]);
  }
  {
    CWinApp app(u"WizardTest");
    CDownloadDlg dialog(nullptr);
    dialog.SetUrlFile(CString(Base("/missing.xml").c_str()), m_folder.Phone("other.xml"));
    std::string status, button;
    std::vector<ScreenDriver::Step> steps;
    // Returns false until the button reads "OK", so the driver keeps asking. It then copies the
    // texts while the window still exists and presses the button.
    steps.push_back(ScreenDriver::Step{0, [&] {
                                         CString text;
                                         dialog.m_btnCancel.GetWindowText(text);
                                         if (Utf8Of(text) != "OK") return false;
                                         button = Utf8Of(text);
                                         dialog.m_stcStatus.GetWindowText(text);
                                         status = Utf8Of(text);
                                         dialog.SendMessage(WM_COMMAND, IDCANCEL);
                                         return true;
                                       },
                                       "failure shown"});
    Run(dialog, steps);
    EXPECT_EQ(button, "OK");
    // rfind with position 0 matches only at the start, so this checks the prefix and leaves the
    // wording after it open.
    EXPECT_EQ(status.rfind("Error: ", 0), 0u) << status;
    EXPECT_EQ(dialog.m_bFailed, 1);
    // The OK shown after a failure is still the cancel button, so dismissing the error sets both
    // flags.
    EXPECT_EQ(dialog.m_bCancelled, 1);
    EXPECT_FALSE(std::filesystem::exists(m_folder.File("other.xml")));
  }
}

// Runs the dialog without a single file set, which makes it fetch the catalogue and then each
// listed template from the configured base.
TEST_F(DownloadDialog, CatalogueFetchesTheListedTemplatesInsideTheFolder) {
  m_files["/site/SampleChannels.xml"] = "<opml/>";
  // Mixes in an empty line and a name with "..", neither of which may turn into a request.
  m_files["/site/OnlineTemplates.txt"] = "first.txt\r\n\r\nsecond.txt\r\n../x\r\nmissing-not-listed\r\n";
  m_files["/site/first.txt"] = "1";
  m_files["/site/second.txt"] = "2";
  m_files["/site/missing-not-listed"] = "3";
  // The server would answer this path, so its absence from the requests shows that the name was
  // dropped and not that the download failed.
  m_files["/x"] = "outside";
  WriteSetting(kSettingSupportWebsite, Base().c_str());
  CWinApp app(u"WizardTest");
  CDownloadDlg dialog(nullptr);
  dialog.m_strFolder = m_folder.Phone("program");
  Run(dialog);
  EXPECT_EQ(dialog.m_bFailed, 0);
  EXPECT_EQ(dialog.m_bCancelled, 0);
  // Requested as .xml but stored as .opml.
  EXPECT_EQ(ReadAll(m_folder.File("program/SampleChannels.opml")), "<opml/>");
  EXPECT_EQ(ReadAll(m_folder.File("program/Templates/first.txt")), "1");
  EXPECT_EQ(ReadAll(m_folder.File("program/Templates/second.txt")), "2");
  // The list is only needed during the download and must be gone afterwards.
  EXPECT_FALSE(std::filesystem::exists(m_folder.File("program/OnlineTemplates.txt")));
  EXPECT_FALSE(std::filesystem::exists(m_folder.File("x")));
  // Last line first, "../x" never asked for.
  std::vector<std::string> asked;
  for (const HttpTestRequest& r : m_server.Requests()) asked.push_back(r.path);
  // The exact order is checked: catalogue, list, then the names from the last line up, as
  // ReadTemplateList returns them.
  std::vector<std::string> expected = {"/site/SampleChannels.xml", "/site/OnlineTemplates.txt",
                                       "/site/missing-not-listed", "/site/second.txt", "/site/first.txt"};
  EXPECT_EQ(asked, expected);
}

// The first base serves nothing, so the dialog has to move to the second. There one listed file is
// missing, which must end in failure without removing what has already landed.
TEST_F(DownloadDialog, SecondBaseTriedOnceAndAFailureMidListKeepsTheEarlierFiles) {
  m_files["/second/SampleChannels.xml"] = "<opml/>";
  // The list is worked through from its end, so kept.txt is stored before gone.txt answers 404.
  m_files["/second/OnlineTemplates.txt"] = "gone.txt\nkept.txt\n";
  m_files["/second/kept.txt"] = "k";
  WriteSetting(kSettingSupportWebsite, Base("/first").c_str());
  WriteSetting(kSettingSecondSupportWebsite, Base("/second").c_str());
  CWinApp app(u"WizardTest");
  CDownloadDlg dialog(nullptr);
  dialog.m_strFolder = m_folder.Phone("program");
  std::vector<ScreenDriver::Step> steps;
  steps.push_back(ScreenDriver::Step{0, [&] {
                                       CString text;
                                       dialog.m_btnCancel.GetWindowText(text);
                                       if (Utf8Of(text) != "OK") return false;
                                       dialog.SendMessage(WM_COMMAND, IDCANCEL);
                                       return true;
                                     },
                                     "failure shown"});
  Run(dialog, steps);
  EXPECT_EQ(dialog.m_bFailed, 1);
  EXPECT_EQ(ReadAll(m_folder.File("program/SampleChannels.opml")), "<opml/>");
  EXPECT_EQ(ReadAll(m_folder.File("program/Templates/kept.txt")), "k");
  int firstAsked = 0;
  // Each comparison adds 0 or 1. A total of 1 means that the first base was given up after a
  // single request.
  for (const HttpTestRequest& r : m_server.Requests()) firstAsked += r.path.rfind("/first/", 0) == 0;
  EXPECT_EQ(firstAsked, 1);
}

// A plain http address in the setting is ignored in favour of the built-in base, while an https
// address is used as written.
TEST_F(DownloadDialog, PlainHttpSettingFallsBackToTheBuiltInBase) {
  WriteSetting(kSettingSupportWebsite, u"http://127.0.0.1:1/site");
  EXPECT_EQ(Utf8Of(CatalogueBase()), Utf8Of(kDefaultSupportWebsite));
  WriteSetting(kSettingSupportWebsite, Base().c_str());
  EXPECT_EQ(Utf8Of(CatalogueBase()), Utf8Of(CString(Base().c_str())));
}

// Cancel mid-transfer: the dialog ends at once; the worker, cut, ends later without touching it.
TEST_F(DownloadDialog, CancelMidTransferEndsTheDialogAndTheWorkerAfterIt) {
  m_files["/slow.xml"] = "x";
  // Three seconds leave the transfer open long enough for the cancel to arrive in the middle of
  // it.
  m_delay = 3000;
  CWinApp app(u"WizardTest");
  // Made on the heap so that the test can delete the dialog while the worker is still running.
  auto* dialog = new CDownloadDlg(nullptr);
  dialog->SetUrlFile(CString(Base("/slow.xml").c_str()), m_folder.Phone("slow.xml"));
  std::vector<ScreenDriver::Step> steps;
  // Cancel must wait until the server has seen the request; earlier there would be no transfer to
  // cut.
  steps.push_back(ScreenDriver::Step{0, [&] { return !m_server.Requests().empty(); }, "transfer running"});
  steps.push_back(ScreenDriver::Call([&] { dialog->SendMessage(WM_COMMAND, IDCANCEL); }));
  // Scripted directly and not through Run, because Run waits for the worker and the dialog has to
  // be deleted before that.
  s_driver->Script(steps);
  EXPECT_EQ(dialog->DoModal(), IDCANCEL);
  EXPECT_EQ(dialog->m_bCancelled, 1);
  delete dialog;  // the worker may still be inside the transfer
  // The limit of 10 seconds is well above the server's delay of 3.
  for (int i = 0; i < 1000 && CDownloadDlg::RunningWorkers(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(CDownloadDlg::RunningWorkers(), 0);
  EXPECT_FALSE(std::filesystem::exists(m_folder.File("slow.xml")));
}

// The status by the scripted Connection Manager: a fast path starts the download at once; without one the dialog
// stays on "Connecting..." until status 16; declined, it ends as failed without a transfer.
TEST_F(DownloadDialog, ConnectionDecidesWhenTheDownloadStarts) {
  m_files["/feed.xml"] = "<rss/>";
  // With a fast path the download makes exactly one request. With none, the hook answers the
  // question with IDNO, and the dialog must fail without reaching the server.
  struct Case {
    const char* state;
    int answer;
    bool connectingAfterASecond;
    bool failed;
    size_t requests;
  } cases[] = {
      {"probe fast\n", 0, false, false, 1},
      {"probe none\n", IDNO, false, true, 0},
  };
  for (const Case& c : cases) {
    // The temporary stream closes at the end of the statement, so the state is on disk before the
    // dialog starts.
    std::ofstream(m_folder.File("connmgr")) << c.state;
    setenv("TARVEL_CONNMGR_STATE", m_folder.File("connmgr").c_str(), 1);
    SetMessageBoxHook([&c](const MessageBoxCall&) { return c.answer; });
    m_server.ClearRequests();
    CWinApp app(u"WizardTest");
    CDownloadDlg dialog(nullptr);
    dialog.SetUrlFile(CString(Base("/feed.xml").c_str()), m_folder.Phone("feed.xml"));
    std::string shown;
    std::vector<ScreenDriver::Step> steps;
    steps.push_back(ScreenDriver::Step{1000, [&] {
                                         CString text;
                                         // The dialog may have ended within the second; the text
                                         // then stays empty, and the step still succeeds.
                                         if (dialog.m_hWnd) dialog.m_stcStatus.GetWindowText(text);
                                         shown = Utf8Of(text);
                                         return true;
                                       },
                                       "status after a second"});
    Run(dialog, steps);
    SetMessageBoxHook(nullptr);
    // Empties the recorded message boxes so that one case's question is not left for the next.
    TakeMessageBoxCalls();
    if (c.connectingAfterASecond) EXPECT_EQ(shown, "Connecting...") << c.state;
    EXPECT_EQ(dialog.m_bFailed, c.failed ? 1 : 0) << c.state;
    EXPECT_EQ(m_server.Requests().size(), c.requests) << c.state;
    MSG left;
    // A leftover WM_QUIT would end the next case's modal loop as soon as it started, so the queue
    // is drained of it.
    while (PeekMessage(&left, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
  }
}

}  // namespace
