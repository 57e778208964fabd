// The option pages from the main program's menu command: each opens, Cancel writes nothing, and a data move to
// another card keeps every channel and shows them again without a restart.
#include <unistd.h>

#include <filesystem>
#include <map>

#include "AppScreenTest.h"
#include "COPMLXML.h"
#include "LoopbackHttpServer.h"
#include "PeerProcess.h"
#include "TarvelCommands.h"
#include "TarvelMessages.h"
#include "UpdateFlags.h"

namespace {

using OptionsFromTheView = MainProgram;

// Returns the text of one control, cut to 127 characters. The buffer starts zeroed, so a control
// that is not there gives an empty string and a comparison fails plainly.
CString DialogText(HWND dialog, int id) {
  WCHAR text[128] = {};
  GetWindowText(GetDlgItem(dialog, id), text, 128);
  return text;
}

TEST_P(OptionsFromTheView, EachCommandOpensItsPage) {
  WriteChannels();
  Start();
  struct Page {
    UINT command;
    const char16_t* title;
    const char* shot;
  };
  const Page pages[] = {{ID_AUTO_UPDATE, u"Auto Update", "options-auto-update"},
                        {ID_GENERAL, u"General", "options-general"},
                        {ID_NETWORK, u"Network", "options-network"},
                        {ID_DATA_STORAGE, u"Data Storage", "options-storage"}};
  for (const Page& page : pages) {
    SCOPED_TRACE(page.shot);
    CString title;
    // The command is posted, not sent, so this step returns before the page opens and the later
    // steps can work on the open page.
    Run({ScreenDriver::Advance(300), ScreenDriver::Call([&] { ::PostMessage(Frame()->m_hWnd, WM_COMMAND, page.command, 0); }),
         ScreenDriver::Advance(100), ScreenDriver::Call([&] {
           // The page is the active window once it is open. Its title is only stored here and
           // compared after Run, when the page has been closed again.
           HWND active = GetActiveWindow();
           title = DialogText(active, 1006);
           SaveScreen(page.shot);
           ::SendMessage(active, WM_COMMAND, IDCANCEL, 0);
         })});
    EXPECT_EQ(title, CString(page.title));
  }
}

TEST_P(OptionsFromTheView, MovingToAnotherCardKeepsTheChannelsShown) {
  std::filesystem::create_directories(folder->Root() + "/Card2");
  // Two cards are named, separated by a colon, and the sizes below give each path its own pair of
  // numbers. Both variables are set before Start() so that the program finds them from its first
  // look on.
  std::string cards = folder->Root() + "/Card:" + folder->Root() + "/Card2";
  setenv("TARVEL_STORAGE_CARDS", cards.c_str(), 1);
  std::string sizes = folder->Root() + "/Card=134217728:67108864;" + folder->Root() + "/Card2=134217728:67108864";
  setenv("TARVEL_CARD_SIZES", sizes.c_str(), 1);
  WriteChannels();
  WriteText(folder->Data("Ch002/Ch002.bin"), "articles");
  Start();
  std::string before;
  Run({ScreenDriver::Advance(300), ScreenDriver::Call([&] {
         before = Rows();
         ::PostMessage(Frame()->m_hWnd, WM_COMMAND, ID_DATA_STORAGE, 0);
       }),
       ScreenDriver::Advance(100), ScreenDriver::Call([&] {
         HWND active = GetActiveWindow();
         HWND list = GetDlgItem(active, 1015);
         // The list holds card names without the leading character of the phone path, so Mid(1)
         // drops it. Otherwise the exact search below would find no entry.
         CString card2 = AppTestFolder::Phone(folder->Root() + "/Card2").Mid(1);
         // A start index of -1 searches the whole list from its first entry.
         int index = static_cast<int>(::SendMessage(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                    reinterpret_cast<LPARAM>(card2.GetString())));
         ::SendMessage(list, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
         ::SendMessage(GetDlgItem(active, 1016), BM_SETCHECK, BST_CHECKED, 0);
         SaveScreen("options-storage-two-cards");
         ::SendMessage(active, WM_COMMAND, IDOK, 0);
       }),
       ScreenDriver::Advance(300)});
  std::string moved = folder->Root() + "/Card2/Program Files/Tarvel/ChannelData";
  EXPECT_TRUE(std::filesystem::exists(moved + "/Channels.opml"));
  EXPECT_EQ(ReadText(moved + "/Ch002/Ch002.bin"), "articles");
  // The list is gone from the old place, so the data was moved and not merely copied.
  EXPECT_FALSE(std::filesystem::exists(folder->Data("Channels.opml")));
  // The running store has to point to the new card as well. If it kept the old path, the rows
  // could still look right while later saves went to the wrong place.
  EXPECT_NE(std::string(AppTestFolder::Linux(Screen()->m_pStore->GetPath())).find("Card2"), std::string::npos);
  EXPECT_NE(before.find("Alpha"), std::string::npos) << before;
  // The comparison with the earlier rows means something only because the check above showed that
  // they were not empty.
  EXPECT_EQ(Rows(), before);
  unsetenv("TARVEL_CARD_SIZES");
}

// The reading screens as they behave here: the headline list and the reader close by OK on WM_CHANNEL_CHANGED, a
// menu only by WM_CLOSE. Once shown, each opens the next over itself: list, reader, menu.
struct OpenReading {
  // Names in the order in which the screens received their closing message.
  std::vector<std::string> closes;
  // What each DoModal returned, by screen name; an entry appears only once that screen has closed.
  std::map<std::string, INT_PTR> results;
  // Handles are kept after their dialogs have gone, so the test can ask at the end whether the
  // windows still exist.
  std::map<std::string, HWND> windows;
};
// The runner is a plain function and the dialogs are created deep inside message handling, so they
// reach the test's record through this pointer. It must be set before a list opens and stay valid
// until the last screen has closed.
OpenReading* g_reading = nullptr;

// One class plays all three screens, told apart by name. Each instance is a local variable of the
// code that shows it, and its modal loop runs inside the handler of the screen below, so the
// screens can only finish from the top down: menu, reader, list.
class StandInReading : public CDialog {
public:
  StandInReading(CWnd* parent, const char* name) : CDialog(194, parent), m_name(name) {}

protected:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    g_reading->windows[m_name] = m_hWnd;
    // The next screen is opened by a posted message because this method must return before the
    // dialog is shown. Calling DoModal here would hold up this screen until the ones above it had
    // closed. The menu is the last and posts nothing.
    if (m_name != "menu") PostMessage(WM_APP + 1);
    return TRUE;
  }
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // The menu is left out on purpose: the message passes on to the base class and does not close
    // it, so a move has to close the menu in another way first.
    if (message == WM_CHANNEL_CHANGED && m_name != "menu") {
      g_reading->closes.push_back(m_name);
      OnOK();
      return 0;
    }
    // This only notes the close; the base class then handles it, which ends the menu with
    // IDCANCEL.
    if (message == WM_CLOSE) g_reading->closes.push_back(m_name);
    if (message == WM_APP + 1) {
      StandInReading next(this, m_name == "list" ? "reader" : "menu");
      // DoModal returns when the next screen closes, so the results are stored from the innermost
      // outwards. next must stay alive until then, as its name is the key.
      g_reading->results[next.m_name] = next.DoModal();
      return 0;
    }
    return CDialog::DefWindowProc(message, wParam, lParam);
  }

private:
  std::string m_name;
};

// Takes the place of the real headline list and, like a modal screen, returns only after it has
// closed. The result structure is left untouched.
bool RunStandInList(CWnd* parent, const CString&, const CString&, int, HeadlineListResult*) {
  StandInReading list(parent, "list");
  g_reading->results["list"] = list.DoModal();
  return true;
}

TEST_P(OptionsFromTheView, AMoveClosesAnOpenHeadlineListAndReader) {
  std::filesystem::create_directories(folder->Root() + "/Card2");
  std::string cards = folder->Root() + "/Card:" + folder->Root() + "/Card2";
  setenv("TARVEL_STORAGE_CARDS", cards.c_str(), 1);
  std::string sizes = folder->Root() + "/Card=134217728:67108864;" + folder->Root() + "/Card2=134217728:67108864";
  setenv("TARVEL_CARD_SIZES", sizes.c_str(), 1);
  OpenReading reading;
  g_reading = &reading;
  SetHeadlineListRunner(RunStandInList);
  WriteChannels();
  Start();
  bool openAfterSameRoot = false;
  // Builds the steps for one visit to the storage page. The steps run later, inside Run, so
  // toSecondCard is copied into the closure; a reference to the parameter would be dead by then.
  // The other captures are locals of the test and outlive Run.
  auto storage = [&](bool toSecondCard) {
    return std::vector<ScreenDriver::Step>{
        ScreenDriver::Call([&] { ::PostMessage(Frame()->m_hWnd, WM_COMMAND, ID_DATA_STORAGE, 0); }),
        ScreenDriver::Advance(100), ScreenDriver::Call([&, toSecondCard] {
          HWND page = GetActiveWindow();
          // Stops this step if another window is active, so that the messages below do not go to a
          // reading screen.
          ASSERT_EQ(DialogText(page, 1006), CString(u"Data Storage"));
          if (toSecondCard) {
            HWND list = GetDlgItem(page, 1015);
            CString card2 = AppTestFolder::Phone(folder->Root() + "/Card2").Mid(1);
            ::SendMessage(list, CB_SETCURSEL,
                          ::SendMessage(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                        reinterpret_cast<LPARAM>(card2.GetString())),
                          0);
            ::SendMessage(GetDlgItem(page, 1016), BM_SETCHECK, BST_CHECKED, 0);
          }
          ::SendMessage(page, WM_COMMAND, IDOK, 0);
        }),
        ScreenDriver::Advance(300)};
  };
  std::vector<ScreenDriver::Step> steps{ScreenDriver::Advance(300),
                                        ScreenDriver::Call([&] { Channels()->selected = 0; }),
                                        ScreenDriver::Key(VK_RETURN), ScreenDriver::Advance(300)};
  // OK on the same root moves nothing: all stay open.
  for (auto& step : storage(false)) steps.push_back(step);
  steps.push_back(ScreenDriver::Call([&] {
    // The result is stored here and checked after Run, because by then the second visit has closed
    // all three windows.
    openAfterSameRoot = reading.closes.empty() && reading.windows.size() == 3;
    for (const auto& [name, window] : reading.windows) openAfterSameRoot &= ::IsWindowVisible(window) != 0;
  }));
  for (auto& step : storage(true)) steps.push_back(step);
  Run(steps);
  g_reading = nullptr;
  EXPECT_TRUE(openAfterSameRoot);
  // The order shows that each screen was closed before the one below it. The menu ends by Cancel
  // and the other two by OK, as the results below confirm.
  EXPECT_EQ(reading.closes, std::vector<std::string>({"menu", "reader", "list"}));
  EXPECT_EQ(reading.results["menu"], IDCANCEL);
  EXPECT_EQ(reading.results["reader"], IDOK);
  EXPECT_EQ(reading.results["list"], IDOK);
  for (const auto& [name, window] : reading.windows) EXPECT_FALSE(::IsWindow(window)) << name;
  EXPECT_TRUE(std::filesystem::exists(folder->Root() + "/Card2/Program Files/Tarvel/ChannelData/Channels.opml"));
  EXPECT_NE(Rows().find("Alpha"), std::string::npos);
  unsetenv("TARVEL_CARD_SIZES");
}

TEST_P(OptionsFromTheView, TheNetworkPagesProxyCarriesTheNextUpdate) {
  std::string program = PeerProcess::Find("tinyproxy");
  REQUIRE_PROGRAM(program, "tinyproxy");
  // The feed server counts the requests and keeps their headers, which is how the end of the test
  // can tell whether the fetch came through the proxy.
  LoopbackHttpServer feeds;
  ASSERT_TRUE(feeds.Start([](const HttpTestRequest&) {
    HttpTestResponse response;
    response.body = "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Alpha</title>"
                    "<item><title>a1</title><link>http://127.0.0.1:1/a1</link><guid>a1</guid></item></channel></rss>";
    return response;
  }));
  int port = PeerProcess::FreePort();
  std::string base = folder->Root() + "/tinyproxy";
  std::filesystem::create_directories(base);
  // When started as root the proxy is configured to run as another user, who must still be able to
  // write its log in this folder.
  std::filesystem::permissions(base, std::filesystem::perms::all);
  std::string config = (geteuid() == 0 ? std::string("User nobody\nGroup nogroup\n") : std::string()) + "Port " +
                       std::to_string(port) + "\nListen 127.0.0.1\nTimeout 60\nAllow 127.0.0.1\nLogFile \"" + base +
                       "/tinyproxy.log\"\nLogLevel Connect\n";
  WriteText(base + "/tinyproxy.conf", config);
  PeerProcess proxy;
  ASSERT_TRUE(proxy.Start({program, "-d", "-c", base + "/tinyproxy.conf"}, {port}, base + "/output.log"));
  g_bDownloadAborted = 0;  // an earlier program of this process ended with its update aborted
  // With full texts and images off, the feed itself is the only thing to fetch, which the check
  // for exactly one request depends on.
  for (const char16_t* name : {u"UseFreeConnections", u"DownloadFulltext", u"DownloadImage"})
    AppTestFolder::SetSettingNumber(name, 0);
  // The list holds a single channel and is written here because the server's port is known only
  // once it has started.
  WriteChannels("<opml version=\"1.0\"><head/><body><outline text=\"News\"><outline text=\"Alpha\" xmlUrl=\"http://"
                "127.0.0.1:" + std::to_string(feeds.Port()) + "/alpha.xml\" uniqueID=\"1\"/></outline></body></opml>");
  Start();
  std::string typed = "127.0.0.1:" + std::to_string(port);
  // Widening character by character is enough, as the address holds only digits, dots and a colon.
  std::u16string address(typed.begin(), typed.end());
  Run({ScreenDriver::Advance(300),
       ScreenDriver::Call([&] { ::PostMessage(Frame()->m_hWnd, WM_COMMAND, ID_NETWORK, 0); }),
       ScreenDriver::Advance(100), ScreenDriver::Call([&] {
         // BM_SETCHECK changes the box without telling its parent, so the click notice is sent by
         // hand, and only then is the address written to field 1033.
         HWND page = GetActiveWindow();
         ASSERT_EQ(DialogText(page, 1006), CString(u"Network"));
         ::SendMessage(GetDlgItem(page, 1031), BM_SETCHECK, BST_CHECKED, 0);
         ::SendMessage(page, WM_COMMAND, MAKEWPARAM(1031, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(page, 1031)));
         ::SetWindowText(GetDlgItem(page, 1033), address.c_str());
         ::SendMessage(page, WM_COMMAND, IDOK, 0);
       }),
       ScreenDriver::Advance(100),
       ScreenDriver::Call([&] { ::PostMessage(Frame()->m_hWnd, WM_COMMAND, ID_REFRESH, 0); }),
       // Until the update has fetched the feed and ended (real time: the proxy and the server are other threads).
       ScreenDriver::Step{100, [&] {
                            // The requests are looked at first because the downloading flag is
                            // also 0 before the update begins; the flag alone would end the wait
                            // too early.
                            if (!feeds.Requests().empty() && !View()->m_bDownloading) return true;
                            PlatformClock::Advance(50);  // the program's timers go on meanwhile
                            return false;
                          },
                          "update"}});
  // A wait that never came true is reported here, before the checks on the request.
  EXPECT_TRUE(driver->Failure().empty()) << driver->Failure();
  auto requests = feeds.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/alpha.xml");
  // A proxy adds its name to the Via header, so this shows the way the request took. A direct
  // fetch would have the same path but no such entry.
  EXPECT_NE(requests[0].Header("Via").find("tinyproxy"), std::string::npos) << requests[0].raw;
}

INSTANTIATE_TEST_SUITE_P(Layouts, OptionsFromTheView, ::testing::ValuesIn(AllLayouts()), LayoutNamer());

}  // namespace
