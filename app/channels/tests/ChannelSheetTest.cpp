/*
 * Drives the channel properties window with scripts of steps and checks what it shows, what it
 * stores and how it closes. InProperties opens the window from inside one step; that call is
 * modal, so the steps after it run while the window is still open. Steps look the sheet up again
 * through Sheet() instead of keeping a pointer, and copy results into the test's locals, which are
 * compared after the run. Channels are written and the program started before the window opens.
 * Tests that loop over cases end each round with TearDown and SetUp, so no case sees the files of
 * the one before.
 */
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "COPMLXML.h"
#include "COptionChannelInfoDlg.h"
#include "ChannelsTestSupport.h"
#include "LoopbackHttpServer.h"
#include "MessageBox.h"
#include "PeerProcess.h"
#include "TempFolder.h"
#include "WindowSystem.h"
#include "htmlctrl.h"

namespace {

// Null when the foreground window is something else, such as the main window, a message box or the
// soft-key dialog. Steps use that both as a guard and as the sign that the sheet has closed.
COptionChannelInfoDlg* Sheet() {
  return dynamic_cast<COptionChannelInfoDlg*>(CWnd::FromHandlePermanent(GetForegroundWindow()));
}

std::string TabText(CTabCtrl* tab, int index) {
  // The zeroed buffer makes an index without a tab read as "". The limit of 64 includes the
  // terminator, so 63 characters fit.
  WCHAR text[64] = {};
  TCITEM item{};
  item.mask = TCIF_TEXT;
  item.pszText = text;
  item.cchTextMax = 64;
  tab->GetItem(index, &item);
  return Narrow(CString(text));
}

// The title goes into the XML unescaped, so it must hold no "&" or "<". The description carries an
// escaped ampersand that the details test looks for in the page.
std::string Feed(const std::string& title) {
  return "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>" + title +
         "</title><link>http://127.0.0.1/site</link><description>Header &amp; fields</description>"
         "<item><title>a</title></item></channel></rss>";
}

class ChannelSheet : public ChannelScreens {
protected:
  // A language "Test" in a program folder of the test's own, chosen after start-up.
  void ChooseTestLanguage() {
    std::string program = folder->Root() + "/program";
    // The file is UTF-16 with a byte order mark. A hex escape takes in every hex digit that
    // follows, so it ends here only because "T" is none; a first key starting with A to F would be
    // swallowed into it.
    std::u16string lines = u"\xFEFFTitle=Titel\r\nDetails=Einzelheiten\r\nChannel Properties=Kanal\r\n";
    // The length is passed because the text holds zero bytes, two bytes to each character; a plain
    // C string would end at the first of them.
    WriteText(program + "/Localization/Test/Default.txt",
              std::string(reinterpret_cast<const char*>(lines.data()), lines.size() * 2));
    AppTestFolder::SetSettingString(u"Root", AppTestFolder::Phone(program));
    AppTestFolder::SetSettingString(u"Language", u"Test");
  }
  // Shows the properties of a channel of the fixture; runs the steps in it, then closes what is still open.
  void InProperties(int channel, const CString& url, const CString& title, std::vector<ScreenDriver::Step> steps) {
    // The opening Advance gives the window time to appear, so the caller's first step already
    // finds it in the foreground.
    std::vector<ScreenDriver::Step> script = {ScreenDriver::Advance(300)};
    for (auto& step : steps) script.push_back(step);
    // Ends the modal loop; without it the step that opened the window would not return. If the
    // caller's steps have closed the window, the main window is in front and nothing is sent.
    script.push_back(ScreenDriver::Call([] {
      if (CWnd* top = CWnd::FromHandlePermanent(GetForegroundWindow()); top && top != AfxGetMainWnd())
        ::SendMessage(top->m_hWnd, WM_COMMAND, IDCANCEL, 0);
    }));
    std::vector<ScreenDriver::Step> outer = {ScreenDriver::Advance(300), ScreenDriver::Call([=] {
                                               ShowChannelProperties(View(), channel, url, title);
                                             })};
    // The steps run inside the modal loop that the call opens.
    outer.insert(outer.end(), script.begin(), script.end());
    Run(outer);
  }
  // The pen works in screen coordinates, which GetWindowRect delivers. The tap lands on whatever
  // lies at that point, so the control has to be visible and uncovered.
  void Tap(CWnd& control) {
    CRect r;
    control.GetWindowRect(&r);
    CPoint c = r.CenterPoint();
    user::InjectPen(user::Pen::Down, c.x, c.y);
    user::InjectPen(user::Pen::Up, c.x, c.y);
  }
  // A feed with this channel title, or text starting with "<" as it stands.
  void WriteFeedFile(int channel, const std::string& title) {
    // The width of 3 is a minimum: channel 7 gives Ch007/Ch007.xml, channel 1000 gives
    // Ch1000/Ch1000.xml.
    char name[32];
    snprintf(name, sizeof name, "Ch%03d/Ch%03d.xml", channel, channel);
    std::filesystem::create_directories(std::filesystem::path(folder->Data(name)).parent_path());
    // An empty title is fine here: title[0] is then the terminating zero, and a feed with an empty
    // title is written.
    WriteText(folder->Data(name), title[0] == '<' ? title : Feed(title));
  }
};

// The sheet in both layouts; the entry in the touch layout and the soft-key layout.
using ChannelProperties = ChannelSheet;

// The touch layout shows the sheet with translated tabs, the soft-key layout the dialog; the values reach both.
TEST_P(ChannelProperties, TouchLayoutShowsTheSheetWithTranslatedTabsOthersTheDialog) {
  WriteChannels();
  Start();
  ChooseTestLanguage();
  WriteFeedFile(2, "Beta From The Feed");
  // Both flags start false, so the comparison with the layout after the run also fails when the
  // step never ran or met neither window.
  bool sawSheet = false, sawDialog = false;
  InProperties(2, u"http://127.0.0.1/beta.xml", u"beta world report",
               {ScreenDriver::Call([&] {
                  CWnd* top = CWnd::FromHandlePermanent(GetForegroundWindow());
                  // The sheet's title page and the dialog share this base, so the checks of the
                  // values below are written once for both layouts.
                  ChannelInfoForm* form = nullptr;
                  if (auto* sheet = dynamic_cast<COptionChannelInfoDlg*>(top)) {
                    sawSheet = true;
                    form = &sheet->m_pageTitle;
                    EXPECT_EQ(Text(*sheet), "Tarvel Touch");
                    CTabCtrl* tab = sheet->GetTabControl();
                    // A failed ASSERT leaves only this lambda, not the test. The later steps still
                    // run, which is why they check Sheet() again for themselves.
                    ASSERT_NE(tab, nullptr);
                    EXPECT_EQ(TabText(tab, 0), "Titel");
                    EXPECT_EQ(TabText(tab, 1), "Einzelheiten");
                    EXPECT_EQ(sheet->GetActiveIndex(), 0);
                    // The page's own buttons give the commands.
                    EXPECT_TRUE(sheet->m_pageTitle.m_btnGetTitle.IsWindowVisible());
                    EXPECT_TRUE(sheet->m_pageTitle.m_btnRename.IsWindowVisible());
                    EXPECT_EQ(Text(sheet->m_pageTitle.m_stcTitle), "Kanal");
                    EXPECT_EQ(Text(sheet->m_pageTitle.m_stcTitleLabel), "Titel:");
                    EXPECT_EQ(sheet->m_pageDetails.m_hWnd, nullptr);  // made when first shown
                    SaveScreen("channel-sheet-title");
                  } else if (auto* dialog = dynamic_cast<COptionChannelInfoMainDialog*>(top)) {
                    sawDialog = true;
                    form = dialog;
                    EXPECT_FALSE(dialog->m_btnRename.IsWindowVisible());
                  }
                  ASSERT_NE(form, nullptr);
                  EXPECT_EQ(Text(form->m_edtUrl), "http://127.0.0.1/beta.xml");
                  EXPECT_EQ(Text(form->m_edtTitle), "beta world report");
                  EXPECT_TRUE(form->m_edtUrl.GetStyle() & ES_READONLY);
                  DWORD start = 0, end = 0;
                  form->m_edtTitle.SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                                               reinterpret_cast<LPARAM>(&end));
                  // "beta world report" has 4 + 1 + 5 + 1 + 6 = 17 characters, so the selection
                  // must end behind the last one.
                  EXPECT_EQ(end, 17u);
                  EXPECT_EQ(::GetFocus(), form->m_edtTitle.m_hWnd);
                }),
                ScreenDriver::Call([&] {
                  // In the soft-key layout there is no sheet, so this step and the next check pass
                  // without doing anything.
                  if (!Sheet()) return;
                  // The details tab by the pen.
                  CRect r;
                  // The tab's rectangle is relative to the tab control and must be turned into
                  // screen coordinates before the pen can use it.
                  Sheet()->GetTabControl()->GetItemRect(1, &r);
                  Sheet()->GetTabControl()->ClientToScreen(&r);
                  user::InjectPen(user::Pen::Down, r.CenterPoint().x, r.CenterPoint().y);
                  user::InjectPen(user::Pen::Up, r.CenterPoint().x, r.CenterPoint().y);
                }),
                ScreenDriver::Advance(300), ScreenDriver::Call([&] {
                  if (!Sheet()) return;
                  COptionChannelInfoDetailsDlg& details = Sheet()->m_pageDetails;
                  EXPECT_EQ(Sheet()->GetActiveIndex(), 1);
                  ASSERT_NE(details.m_desc.m_hWnd, nullptr);
                  EXPECT_TRUE(details.m_desc.IsWindowVisible());
                  EXPECT_EQ(Text(details.m_stcTitle), "Kanal");
                  // This title stands only in the feed file; the sheet was given "beta world
                  // report". Finding it shows that the page read the file.
                  EXPECT_NE(Narrow(details.m_desc.m_strHtml).find("Beta From The Feed"), std::string::npos);
                  // The description fills the page under its title, the viewers' borders outside.
                  CRect page, desc, view;
                  details.GetClientRect(&page);
                  details.m_desc.GetWindowRect(&desc);
                  details.ScreenToClient(&desc);
                  EXPECT_EQ(desc.top, Scaled(28) - 2);
                  EXPECT_EQ(desc.Width(), page.Width());
                  ::GetWindowRect(details.m_desc.CurrentView(), &view);
                  details.m_desc.ScreenToClient(&view);
                  // The window rectangle includes the border, so a left edge of -2 in the parent's
                  // client area means that two pixels of it are clipped away.
                  EXPECT_EQ(view.left, -2);
                  SaveScreen("channel-sheet-details");
                })});
  EXPECT_EQ(sawSheet, layout.touch);
  EXPECT_EQ(sawDialog, !layout.touch);
}

// The details page reads ChNNN.xml of the channel number given as "UniqueID" in any case; no file: an empty page.
TEST_P(ChannelSheet, DetailsComeFromTheChannelsFeedFile) {
  struct {
    const char16_t* name;
    const char16_t* number;
    int written;         // the channel whose file exists (0: none)
    const char* feed;    // the file's channel title, or its text when not a feed
    const char* shown;   // in the page (null: the page is empty)
  } cases[] = {
      {u"uniqueid", u"105", 105, "Hundred Five", "Hundred Five"},
      {u"UniqueID", u"1000", 1000, "One Thousand", "One Thousand"},
      {u"UNIQUEID", u"7", 7, "Seven", "Seven"},
      {u"UniqueID", u"105", 0, nullptr, nullptr},
      {u"Unique", u"105", 105, "Hundred Five", nullptr},  // another name: the channel stays 0, whose file is missing
      {u"UniqueID", u"105", 105, "<rss><chan", "No details Available"},  // a file that cannot be read as XML
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(CString(c.name)) + " " + Narrow(CString(c.number)) + " " + (c.feed ? c.feed : "no file"));
    WriteChannels();
    Start();
    // The case without a file has a null feed, which must not reach WriteFeedFile, as a
    // std::string cannot be built from null.
    if (c.written) WriteFeedFile(c.written, c.feed);
    // A decoy: the channel number without padding is no folder the page reads.
    WriteText(folder->Data("Ch7.xml"), Feed("Decoy"));
    std::string html;
    // Starts below zero so that a height that was never measured fails the later check for more
    // than 0.
    LONG height = -1;
    Run({ScreenDriver::Advance(300), ScreenDriver::Call([&] {
           // The sheet lives on this step's stack. DoModal returns only after the last step sends
           // IDCANCEL, so the steps between may use the sheet, and the values have to be set
           // before it.
           COptionChannelInfoDlg sheet(View());
           sheet.SetValue(c.name, c.number);
           sheet.SetValue(u"URL", u"http://127.0.0.1/beta.xml");
           sheet.DoModal();
         }),
         ScreenDriver::Advance(300), ScreenDriver::Call([] {
           ASSERT_NE(Sheet(), nullptr);
           // Switching to the page creates it; the Advance that follows gives it time to load
           // before its text is read.
           Sheet()->SetActivePage(1);
         }), ScreenDriver::Advance(300),
         ScreenDriver::Call([&] {
           ASSERT_NE(Sheet(), nullptr);
           COptionChannelInfoDescDlg& desc = Sheet()->m_pageDetails.m_desc;
           html = Narrow(desc.m_strHtml);
           height = static_cast<LONG>(::SendMessage(desc.CurrentView(), DTM_LAYOUTHEIGHT, 0, 0));
           ::SendMessage(Sheet()->m_hWnd, WM_COMMAND, IDCANCEL, 0);
         })});
    if (c.shown) {
      EXPECT_NE(html.find(c.shown), std::string::npos) << html;
      // The broken file starts with "<" and has no description to find. The ampersand is expected
      // still escaped, since this is the page's HTML and not its visible text.
      if (c.feed[0] != '<') EXPECT_NE(html.find("Header &amp; fields"), std::string::npos) << html;
      EXPECT_GT(height, 0);
    } else {
      EXPECT_EQ(html, "");
    }
    EXPECT_EQ(html.find("Decoy"), std::string::npos);
    // The test framework calls SetUp before the body and TearDown after it. This reversed pair
    // keeps the calls balanced: the SetUp of the last round is matched by the framework's own
    // TearDown.
    TearDown();
    SetUp();
  }
}

// A web link on the details page goes to the browser (xdg-open with BROWSER set) and the sheet closes.
TEST_P(ChannelSheet, AWebLinkOnTheDetailsPageOpensInTheBrowser) {
  TempFolder temp{"tarvel-props"};
  std::string record = temp.File("opened.txt");
  std::string browser = temp.File("browser.sh");
  // The script stores its first argument, without a newline and without reading "%" as a format.
  // The temporary stream closes at the end of the statement, so the script is complete before
  // anything runs it.
  std::ofstream(browser) << "#!/bin/sh\nprintf '%s' \"$1\" > " << record << "\n";
  std::filesystem::permissions(browser, std::filesystem::perms::owner_all);
  unsetenv("TARVEL_XDG_OPEN");
  setenv("BROWSER", browser.c_str(), 1);
  // With a desktop named here, xdg-open may hand the link to that desktop's own opener and not
  // look at BROWSER.
  unsetenv("XDG_CURRENT_DESKTOP");
  WriteChannels();
  Start();
  WriteFeedFile(2, "Beta");
  bool closed = false;
  InProperties(2, u"http://127.0.0.1/beta.xml", u"beta world report",
               {ScreenDriver::Call([] {
           ASSERT_NE(Sheet(), nullptr);
           Sheet()->SetActivePage(1);
         }), ScreenDriver::Advance(300),
                ScreenDriver::Call([] {
                  ASSERT_NE(Sheet(), nullptr);
                  COptionChannelInfoDescDlg& desc = Sheet()->m_pageDetails.m_desc;
                  // Stands in for the viewer's notice of a tapped link. It is sent, not posted,
                  // because it lives on this stack and must stay valid until it has been handled.
                  NM_HTMLVIEW notice{};
                  notice.hdr.hwndFrom = desc.CurrentView();
                  notice.hdr.code = NM_HOTSPOT;
                  // The "&" would cut the address short if it passed unquoted through a shell; the
                  // comparison at the end expects it whole.
                  notice.szTarget = "http://127.0.0.1/site?a=1&b=2";
                  desc.SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notice));
                }),
                ScreenDriver::Advance(300), ScreenDriver::Call([&] { closed = Sheet() == nullptr; })});
  unsetenv("BROWSER");
  EXPECT_TRUE(closed);
  std::string opened;
  // The browser is a process of its own and may write later than the sheet closes. The loop waits
  // up to 500 times 10 ms, about 5 seconds, for a first line.
  for (int i = 0; i < 500 && opened.empty(); ++i) {
    std::ifstream in(record);
    std::getline(in, opened);
    if (opened.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(opened, "http://127.0.0.1/site?a=1&b=2");
}

// nginx on loopback serving a feed, a feed without a title and an HTML page from a folder of the test's own.
class FeedSite {
public:
  // Returns false with the reason in error. The assignment binds tighter than the comma, so the
  // returns below store the text first and then yield false.
  bool Start(std::string* error) {
    std::string program = PeerProcess::Find("nginx");
    if (program.empty()) return *error = "nginx is not installed", false;
    std::string base = m_folder.Path(), www = base + "/www";
    std::filesystem::create_directories(www);
    std::filesystem::create_directories(base + "/temp");
    WriteText(www + "/beta.xml", Feed("Fetched Beta"));
    WriteText(www + "/untitled.xml", "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel></channel></rss>");
    WriteText(www + "/page.html", "<html><body><p>no feed here</p></body></html>");
    m_port = PeerProcess::FreePort();
    std::ostringstream config;
    // Without daemon and master process nginx stays the one process that was started. The pid
    // file, logs and temp folders all lie under the test's folder, so no system folder has to be
    // writable.
    config << "daemon off;\nmaster_process off;\nworker_processes 1;\npid " << base << "/nginx.pid;\n"
           << "error_log " << base << "/error.log;\nevents { worker_connections 64; }\n"
           << "http {\n  access_log off;\n  types { text/xml xml; text/html html; }\n"
           << "  client_body_temp_path " << base << "/temp/body;\n  proxy_temp_path " << base << "/temp/proxy;\n"
           << "  fastcgi_temp_path " << base << "/temp/fastcgi;\n  uwsgi_temp_path " << base << "/temp/uwsgi;\n"
           << "  scgi_temp_path " << base << "/temp/scgi;\n"
           << "  server {\n    listen 127.0.0.1:" << m_port << ";\n    root " << www << ";\n  }\n}\n";
    WriteText(base + "/nginx.conf", config.str());
    if (!m_nginx.Start({program, "-p", base, "-c", base + "/nginx.conf"}, {m_port}, base + "/output.log"))
      return *error = "nginx did not start: " + ReadText(base + "/error.log"), false;
    return true;
  }
  CString Address(const char* path) const {
    CString address;
    address.Format(u"http://127.0.0.1:%d%s", m_port, CString(path).GetString());
    return address;
  }

private:
  // Declared before m_nginx and therefore destroyed after it, so the folder outlasts the process
  // object that uses its files.
  TempFolder m_folder{"tarvel-props-nginx"};
  PeerProcess m_nginx;
  int m_port = 0;
};

// The title page's buttons, by the pen: Get Channel's Title fills the box or reports and keeps it; Rename stores
// the trimmed title and refuses an empty one.
TEST_P(ChannelSheet, TheTitlePagesButtonsFetchAndRename) {
  FeedSite site;
  std::string error;
  if (!site.Start(&error)) {
    // A missing nginx fails the test in CI, so the coverage cannot vanish there unnoticed;
    // elsewhere the test is skipped.
    if (InCi()) FAIL() << error;
    GTEST_SKIP() << error;
  }
  struct {
    const char* path;
    const char16_t* typed;
    bool rename;
    const char* title;  // in the box afterwards
    const char* box;    // caption of the box shown (null: none)
    const char* row;    // the row's name afterwards
  } cases[] = {
      {"/beta.xml", u"typed", false, "Fetched Beta", nullptr, "beta world report"},
      {"/untitled.xml", u"typed", false, "typed", nullptr, "beta world report"},
      {"/page.html", u"typed", false, "typed", "Error", "beta world report"},
      {"/missing.xml", u"typed", false, "typed", "Error", "beta world report"},
      {"/beta.xml", u"  Beta Renamed  ", true, "Beta Renamed", "Information", "Beta Renamed"},
      {"/beta.xml", u"   ", true, "   ", "Error", "beta world report"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + (c.rename ? " rename" : " fetch"));
    CString address = site.Address(c.path);
    std::string opml = kFixtureChannels;
    // The replaced address is 7 + 9 + 9 = 25 characters long. The new one carries nginx's port, so
    // the channel's row and the sheet hold the same address.
    opml.replace(opml.find("http://127.0.0.1/beta.xml"), 25, Narrow(address));
    WriteChannels(opml);
    Start();
    // Needed in every round, because TearDown removes the message box hook.
    RecordBoxes();
    std::string title;
    bool buttonsShown = false;
    InProperties(2, address, u"beta world report",
                 {ScreenDriver::Call([&] {
                    ASSERT_NE(Sheet(), nullptr);
                    Sheet()->m_pageTitle.m_edtTitle.SetWindowText(c.typed);
                  }),
                  ScreenDriver::Call([&] {
                    ASSERT_NE(Sheet(), nullptr);
                    COptionChannelInfoMainDlg& page = Sheet()->m_pageTitle;
                    Tap(c.rename ? static_cast<CWnd&>(page.m_btnRename) : page.m_btnGetTitle);
                  }),
                  ScreenDriver::Advance(100), ScreenDriver::Call([] { WaitForWorkers(); }),
                  ScreenDriver::Advance(100), ScreenDriver::Call([&] {
                    // The first Advance lets the tap start the worker, as WaitForWorkers returns
                    // at once when none runs; the second gives the page time to take the result.
                    COptionChannelInfoMainDlg& page = Sheet()->m_pageTitle;
                    title = Text(page.m_edtTitle);
                    buttonsShown = page.m_btnGetTitle.IsWindowVisible() && page.m_btnRename.IsWindowVisible();
                  })});
    EXPECT_EQ(title, c.title);
    EXPECT_TRUE(buttonsShown);
    // An ASSERT, because the next line reads boxes[0] and must not do so when the list is empty.
    ASSERT_EQ(boxes.size(), c.box ? 1u : 0u);
    if (c.box) EXPECT_EQ(Narrow(CString(boxes[0].c_str())).rfind(c.box, 0), 0u) << Narrow(CString(boxes[0].c_str()));
    // A fetch changes only the edit box, so after "Fetched Beta" the stored name is still "beta
    // world report"; only a rename reaches the file and the row.
    EXPECT_NE(ReadText(folder->Data("Channels.opml")).find(std::string("text=\"") + c.row + "\""), std::string::npos);
    EXPECT_NE(Rows().find(c.row), std::string::npos) << Rows();
    ExpectNoFetchFileIn(folder->Data());
    // The list belongs to the fixture object, which TearDown and SetUp do not replace, so it would
    // carry over into the next case.
    boxes.clear();
    TearDown();
    SetUp();
  }
}

// Closing the sheet while its page's fetch runs: the worker ends on its own and touches nothing of the sheet.
TEST_P(ChannelSheet, ClosingTheSheetDuringAFetch) {
  LoopbackHttpServer server;
  ASSERT_TRUE(server.Start([](const HttpTestRequest&) {
    HttpTestResponse response;
    // The delay keeps the fetch unfinished while the sheet closes: the click and the cancel are
    // sent directly after each other in one step.
    response.delayMilliseconds = 200;
    response.body = Feed("Late");
    return response;
  }));
  WriteChannels();
  Start();
  RecordBoxes();
  CString address;
  address.Format(u"http://127.0.0.1:%d/feed.xml", server.Port());
  InProperties(1, address, u"Alpha Daily", {ScreenDriver::Call([] {
                 ASSERT_NE(Sheet(), nullptr);
                 ::SendMessage(Sheet()->m_pageTitle.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_GET_TITLE, BN_CLICKED), 0);
                 ::SendMessage(Sheet()->m_hWnd, WM_COMMAND, IDCANCEL, 0);
               })});
  WaitForWorkers();
  // WaitForWorkers gives up after 1000 rounds of 10 ms, so this check is what reports a worker
  // that never ended.
  EXPECT_EQ(ChannelInfoForm::RunningWorkers(), 0);
  EXPECT_TRUE(boxes.empty());
  ExpectNoFetchFileIn(folder->Data());
}

// The alias gives the first test a suite name of its own, so it runs in all layouts. The other
// tests need a sheet and run only in the touch layouts below.
INSTANTIATE_TEST_SUITE_P(Layouts, ChannelProperties, ::testing::ValuesIn(AllLayouts()), LayoutNamer());
INSTANTIATE_TEST_SUITE_P(TouchLayouts, ChannelSheet,
                         ::testing::Values(ScreenLayout{480, 640, 192, true}, ScreenLayout{240, 320, 96, true}),
                         LayoutNamer());

}  // namespace
