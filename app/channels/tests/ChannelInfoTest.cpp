/*
 * Opens a channel's properties dialog and checks what it shows, how it renames the channel and how
 * it fetches a title over HTTP. InDialog wraps the steps of each test: it selects the row, posts
 * ID_PROPERTIES, runs the steps with the dialog in front and closes the dialog if it is still
 * open. Fetches go to a loopback server and run on worker threads, so the tests call
 * WaitForWorkers before they judge the outcome. Message boxes are collected in boxes once
 * RecordBoxes has been called, and their number is part of what is checked.
 */
#include <chrono>
#include <filesystem>
#include <thread>

#include "COPMLXML.h"
#include "COptionChannelInfoMainDialog.h"
#include "ChannelCommands.h"
#include "ChannelsTestSupport.h"
#include "LoopbackHttpServer.h"
#include "MessageBox.h"
#include "TarvelCommands.h"

namespace {

// Null when another window is in front, which the tests also use as the sign that the dialog has
// closed.
COptionChannelInfoMainDialog* InfoDialog() {
  return dynamic_cast<COptionChannelInfoMainDialog*>(CWnd::FromHandlePermanent(GetForegroundWindow()));
}

class ChannelInfo : public ChannelScreens {
protected:
  void SetUp() override {
    ChannelScreens::SetUp();
    InstallChannelScreens();
  }
  // Opens the properties of the row named name; then runs the steps in the dialog.
  void InDialog(const char16_t* name, std::vector<ScreenDriver::Step> steps) {
    std::vector<ScreenDriver::Step> script = {ScreenDriver::Advance(300), ScreenDriver::Call([this, name] {
                                                // With no row of that name the selection stays where
                                                // it was and the dialog would open for that row;
                                                // with two such rows the last one wins.
                                                for (int i = 0; i < Channels()->count; ++i)
                                                  if (Channels()->Row(i)->name == name) Channels()->selected = i;
                                                ::PostMessage(View()->m_hWnd, WM_COMMAND, ID_PROPERTIES, 0);
                                              }),
                                              ScreenDriver::Advance(300)};
    for (auto& step : steps) script.push_back(step);
    // Closes the dialog even when a step gave up early through a failed ASSERT. The check for null
    // covers tests that have closed it themselves.
    script.push_back(ScreenDriver::Call([] {
      if (InfoDialog()) ::SendMessage(InfoDialog()->m_hWnd, WM_COMMAND, ID_INFO_CANCEL, 0);
    }));
    Run(script);
  }
};

TEST_P(ChannelInfo, ShowsTheValuesWithTheAddressReadOnlyAndTheCaretAtTheEnd) {
  WriteChannels();
  Start();
  InDialog(u"beta world report", {ScreenDriver::Call([&] {
             COptionChannelInfoMainDialog* dialog = InfoDialog();
             ASSERT_NE(dialog, nullptr);
             EXPECT_EQ(Text(dialog->m_edtUrl), "http://127.0.0.1/beta.xml");
             EXPECT_EQ(Text(dialog->m_edtTitle), "beta world report");
             // The read-only style keeps the user from typing into the address; the tests can
             // still replace it with SetWindowText.
             EXPECT_TRUE(dialog->m_edtUrl.GetStyle() & ES_READONLY);
             EXPECT_FALSE(dialog->m_edtTitle.GetStyle() & ES_READONLY);
             DWORD start = 0, end = 0;
             dialog->m_edtTitle.SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
             // "beta world report" has 17 characters, so equal ends at 17 mean a caret behind the
             // last one with nothing selected.
             EXPECT_EQ(start, 17u);
             EXPECT_EQ(end, 17u);
             EXPECT_EQ(::GetFocus(), dialog->m_edtTitle.m_hWnd);
             SaveScreen("channel-info");
           })});
}

TEST_P(ChannelInfo, RenameTrimsStoresAndReloadsAndRefusesWhatItCannotStore) {
  // Blanks around a title are removed before it is stored, so "   " counts as empty and is
  // refused. On a refusal the box keeps the typed text and the row its old name. An address that
  // no channel has is refused too, because there is nothing to rename.
  struct {
    const char* what;
    const char16_t* url;  // put into the address box (null: the row's)
    const char16_t* title;
    const char* box;         // caption of the box shown
    const char* titleAfter;  // in the title box afterwards
    const char* row;         // the row's name afterwards
  } cases[] = {
      {"trimmed", nullptr, u"  Beta Renamed  ", "Information", "Beta Renamed", "Beta Renamed"},
      {"empty", nullptr, u"   ", "Error", "   ", "beta world report"},
      {"unknown address", u"http://127.0.0.1/none.xml", u"Other", "Error", "Other", "beta world report"},
  };
  for (const auto& c : cases) {
    WriteChannels();
    Start();
    RecordBoxes();
    std::string titleAfter;
    InDialog(u"beta world report", {ScreenDriver::Call([&] {
               COptionChannelInfoMainDialog* dialog = InfoDialog();
               ASSERT_NE(dialog, nullptr);
               if (c.url) dialog->m_edtUrl.SetWindowText(c.url);
               dialog->m_edtTitle.SetWindowText(c.title);
               ::SendMessage(dialog->m_hWnd, WM_COMMAND, ID_RENAME_CHANNEL, 0);
               // Can be read at once, as the rename command was sent and its handler has finished.
               titleAfter = Text(dialog->m_edtTitle);
             }),
             ScreenDriver::Advance(300)});
    ASSERT_EQ(boxes.size(), 1u) << c.what;
    // Only the beginning of the recorded text is compared, as long as the expected caption:
    // "Error" looks at five characters.
    EXPECT_EQ(Narrow(CString(boxes[0].c_str())).substr(0, std::string(c.box).size()), c.box) << c.what;
    EXPECT_EQ(titleAfter, c.titleAfter) << c.what;
    EXPECT_NE(Rows().find(c.row), std::string::npos) << c.what << ": " << Rows();
    std::string opml = ReadText(folder->Data("Channels.opml"));
    // The row alone would not prove the name was stored, so the file is searched as well. After a
    // refusal this finds the old name still in it.
    EXPECT_NE(opml.find(std::string("text=\"") + c.row + "\""), std::string::npos) << c.what;
    // The check for exactly one box needs an empty record at the start of each case.
    boxes.clear();
    TearDown();
    SetUp();
  }
}

TEST_P(ChannelInfo, BackErasesInTheTitleBoxOfTheSoftKeyLayoutAndCancelCloses) {
  WriteChannels();
  Start();
  bool open = false;
  std::string title;
  InDialog(u"delta", {ScreenDriver::Call([&] {
             ::SendMessage(InfoDialog()->m_hWnd, WM_COMMAND, IDCANCEL, 0);
             open = InfoDialog() != nullptr;
             if (open) title = Text(InfoDialog()->m_edtTitle);
           }),
           ScreenDriver::Advance(100), ScreenDriver::Call([&] {
             if (InfoDialog()) ::SendMessage(InfoDialog()->m_hWnd, WM_COMMAND, ID_INFO_CANCEL, 0);
           }),
           ScreenDriver::Advance(100), ScreenDriver::Call([&] { EXPECT_EQ(InfoDialog(), nullptr); })});
  // IDCANCEL depends on the layout: with touch it closes the dialog, and without touch it erases
  // one character, turning "delta" into "delt", and leaves the dialog open. ID_INFO_CANCEL closes
  // it in both.
  EXPECT_EQ(open, !layout.touch);
  if (!layout.touch) EXPECT_EQ(title, "delt");
}

TEST_P(ChannelInfo, TitleFetchFillsTheBoxOrReportsAndKeepsIt) {
  const std::string feed =
      "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Fetched Title</title><item><title>a</title>"
      "</item></channel></rss>";
  LoopbackHttpServer server;
  ASSERT_TRUE(server.Start([&](const HttpTestRequest& request) {
    HttpTestResponse response;
    if (request.path == "/feed.xml") response.body = feed;
    else if (request.path == "/page.html") response.body = "<html><body><p>no feed</p></body></html>";
    else if (request.path == "/untitled.xml") response.body = "<rss version=\"2.0\"><channel></channel></rss>";
    else if (request.path == "/cut.xml") {
      // Promises 5000 bytes but sends the five of "<rss>", so the transfer ends early and must
      // count as failed although the status is 200.
      response.raw = "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n<rss>";
    } else response = HttpTestResponse::WithStatus(404, "Not Found");
    return response;
  }));
  // A failure shows one box and keeps the typed title. A page that is no feed fails despite its
  // good status, whereas a feed without a title is no failure: the typed text stays and no box
  // appears.
  struct {
    const char* path;
    const char* title;
    bool failure;
  } cases[] = {{"/feed.xml", "Fetched Title", false}, {"/missing.xml", "typed", true},
               {"/cut.xml", "typed", true},          {"/page.html", "typed", true},
               {"/untitled.xml", "typed", false}};
  for (const auto& c : cases) {
    WriteChannels();
    Start();
    RecordBoxes();
    std::string title;
    CString address;
    // The blanks around the address are deliberate, as the fetch has to work without them being
    // removed by hand.
    address.Format(u"  http://127.0.0.1:%d%s ", server.Port(), CString(c.path).GetString());
    std::vector<ScreenDriver::Step> steps = {ScreenDriver::Call([&] {
      COptionChannelInfoMainDialog* dialog = InfoDialog();
      ASSERT_NE(dialog, nullptr);
      dialog->m_edtUrl.SetWindowText(address);
      dialog->m_edtTitle.SetWindowText(u"typed");
      ::SendMessage(dialog->m_hWnd, WM_COMMAND, ID_GET_TITLE, 0);
    })};
    // The worker is a real thread on a real socket: its end is waited for, serving its messages meanwhile.
    steps.push_back(ScreenDriver::Call([] { WaitForWorkers(); }));
    steps.push_back(ScreenDriver::Advance(100));
    steps.push_back(ScreenDriver::Call([&] {
      // If the dialog were gone, title would stay empty and match none of the expected values.
      if (InfoDialog()) title = Text(InfoDialog()->m_edtTitle);
    }));
    InDialog(u"Alpha Daily", steps);
    EXPECT_EQ(COptionChannelInfoMainDialog::RunningWorkers(), 0) << c.path;
    EXPECT_EQ(title, c.title) << c.path;
    EXPECT_EQ(boxes.size(), c.failure ? 1u : 0u) << c.path;
    // Nothing stored, no temporary file left.
    EXPECT_NE(ReadText(folder->Data("Channels.opml")).find("text=\"Alpha Daily\""), std::string::npos);
    // Holds for the failed and the cut transfers as well as for the good one.
    ExpectNoFetchFileIn(folder->Data());
    boxes.clear();
    TearDown();
    SetUp();
  }
}

// Closing during a fetch, and two fetches in a row: the workers end on their own, nothing is left behind.
TEST_P(ChannelInfo, ClosingDuringAFetchAndTwoQuickFetches) {
  LoopbackHttpServer server;
  ASSERT_TRUE(server.Start([](const HttpTestRequest&) {
    HttpTestResponse response;
    // The delay keeps a request unanswered while the second fetch and the cancel, sent in the same
    // step, arrive.
    response.delayMilliseconds = 200;
    response.body = "<rss version=\"2.0\"><channel><title>Late</title></channel></rss>";
    return response;
  }));
  WriteChannels();
  Start();
  RecordBoxes();
  CString address;
  address.Format(u"http://127.0.0.1:%d/feed.xml", server.Port());
  InDialog(u"Alpha Daily", {ScreenDriver::Call([&] {
             COptionChannelInfoMainDialog* dialog = InfoDialog();
             ASSERT_NE(dialog, nullptr);
             dialog->m_edtUrl.SetWindowText(address);
             ::SendMessage(dialog->m_hWnd, WM_COMMAND, ID_GET_TITLE, 0);
             ::SendMessage(dialog->m_hWnd, WM_COMMAND, ID_GET_TITLE, 0);
             ::SendMessage(dialog->m_hWnd, WM_COMMAND, ID_INFO_CANCEL, 0);
           })});
  // The workers outlive the dialog, so they are waited for before counting requests and looking
  // for files they might still be writing.
  WaitForWorkers();
  EXPECT_EQ(COptionChannelInfoMainDialog::RunningWorkers(), 0);
  // A worker that gets its turn after the dialog closed fetches nothing.
  EXPECT_LE(server.Requests().size(), 1u);
  // A fetch whose dialog has closed must end silently, with no box for a result nobody is waiting
  // for.
  EXPECT_TRUE(boxes.empty());
  ExpectNoFetchFileIn(folder->Data());
}

// Every test runs once in each layout, which is why the expectations for IDCANCEL branch on
// layout.touch.
INSTANTIATE_TEST_SUITE_P(Layouts, ChannelInfo, ::testing::ValuesIn(AllLayouts()), LayoutNamer());

}  // namespace
