// A channel added from a site template, refreshed: the update runs the template's script in the fetcher and the
// page it extracts is stored beside the channel's articles.
#include <filesystem>

#include "CDownloadManager.h"
#include "Clock.h"
#include "CTVTFullScreenMenu.h"
#include "CUpdateEngine.h"
#include "FetcherLaunch.h"
#include "LoopbackHttpServer.h"
#include "PageTestSupport.h"
#include "TemplatesDisplayDlg.h"
#include "UpdateTesting.h"

#if defined(OMBRIN_PROGRAM) && defined(FETCHER_SCRIPTS)

namespace {

// The program's profile: the settings the update reads.
class ProgramApp : public CWinApp {
public:
  ProgramApp() : CWinApp(u"Tarvel Touch") { SetRegistryKey(u"Ketterby"); }
};

// The work has two halves joined by the files under one data root: the page adds the channel and
// writes its template file, then the update engine refreshes that channel from the loopback
// server. The stored article shows whether the script ran.
TEST(TemplateRefresh, TheFetcherRunsTheTemplatesScript) {
  // Declared first, so it is in place before the app sets its registry key and is destroyed last.
  ScopedConfigHome config;
  ProgramApp app;
  TempFolder folder{"tarvel-import-refresh"};
  TestDataRoot root{folder};
  LoopbackHttpServer server;
  ASSERT_TRUE(server.Start([&](const HttpTestRequest& request) {
    HttpTestResponse response;
    // Built for each request, since the handler is handed over before the server has started and
    // its port is known.
    std::string base = "http://127.0.0.1:" + std::to_string(server.Port());
    if (request.path == "/feed.xml")
      response.body = "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Site</title><link>" + base +
                      "/</link><item><title>Story</title><link>" + base + "/story.html</link><guid>s1</guid>"
                      "<description>short</description></item></channel></rss>";
    else if (request.path == "/story.html")
      response.body = "<html><body><div class=\"menu\">menu</div><div class=\"body\"><p>whole story</p></div>"
                      "</body></html>";
    else
      return HttpTestResponse::WithStatus(404, "Not Found");
    return response;
  }));
  std::string feed = "http://127.0.0.1:" + std::to_string(server.Port()) + "/feed.xml";
  std::filesystem::create_directories(folder.File("Templates"));
  // The script keeps the div of class "body" and leaves out the menu div, so its result differs
  // from both the whole page and the feed's short description.
  WriteText(folder.File("Templates/site.xml"),
            "<template version=\"1.0\" name=\"Site\"><channel><name>News</name><url>" + feed +
                "</url></channel><parse_article>var doc = new Document(article.url, \"utf-8\");\r\n"
                "var nodes = doc.getElementsByAttr(\"div\", \"class\", \"body\");\r\n"
                "if (nodes.length > 0) article.body = nodes[0].GetOuterHTML();\r\n</parse_article></template>");
  // The list must exist before the store loads it below.
  WriteText(root.Linux(root.ListFile()), COPMLXML::kEmptyChannelList);

  // The page adds the channel with its template file.
  {
    // This block ends before the refresh, so the page, its store and the screen driver are gone by
    // then.
    COPMLXML store(nullptr, nullptr, 1);
    store.SetPath(root.ListFile(), 0);
    ASSERT_EQ(store.LoadAndWalk(root.ListFile()), 1);
    g_bTouchEdition = 1;
    ScreenDriver driver(240, 320, 96);
    WizardStandIn wizard;
    CList<CString> marked;
    CTemplatesDisplayDlg page(Wide16(folder.File("Templates")), marked, nullptr);
    // The path arrives with forward slashes and is turned into the backslash form before the page
    // is created.
    for (int i = 0; i < page.m_strFolder.GetLength(); ++i)
      if (page.m_strFolder[i] == u'/') page.m_strFolder.SetAt(i, u'\\');
    page.SetStore(&store);
    ASSERT_TRUE(page.Create(IDD_TEMPLATES_DISPLAY, wizard.Wnd()));
    // Moves time on so that the page's timer reads the templates before the queued step taps a
    // row.
    driver.Add(ScreenDriver::Advance(150));
    driver.Add(ScreenDriver::Call([&] {
      auto choose = [&](const char* text) {
        for (CTouchMenuItem* item : page.Menu()->currentList->items)
          if (Narrow8(CString(item->rowText.GetText())) == text) {
            page.Menu()->SelectById(item->commandId, false);
            page.Menu()->InvokeCallback(page.m_hWnd);
            return true;
          }
        return false;
      };
      ASSERT_TRUE(choose("Site"));
      page.SendMessage(WM_TIMER, 2);
      ASSERT_TRUE(choose("News"));
      // OK is sent from inside the opened template, without going back first.
      page.SendMessage(WM_COMMAND, IDOK);
    }));
    RunWizardLoop(wizard.hwnd);
    page.DestroyWindow();
    EXPECT_EQ(wizard.messages, (std::vector<UINT>{WM_WIZARD_CHANNEL_ADDED, WM_CLOSE}));
  }
  // An empty list gives its first channel the number 100, which also names the article folder read
  // below.
  ASSERT_TRUE(Exists(root.Linux(root.Root() + u"\\Ch100.tpl")));
  PlatformClock::UseReal();  // the screen driver fixed it

  // The refresh of that channel.
  SetSetting(u"DownloadFulltext", 1);
  SetSetting(u"DownloadImage", 0);
  SetSetting(u"UseFreeConnections", 0);
  unsetenv("TARVEL_CONNMGR_STATE");
  std::u16string program;
  // Each byte is widened by itself, so the program's path has to be plain ASCII.
  for (char c : std::string(OMBRIN_PROGRAM)) program += c == '/' ? u'\\' : char16_t(c);
  SetFetcherProgram(CString(program.c_str()));
  TestMainWindow main;
  CDownloadManager manager;
  TestHost host(root.ListFile());
  ASSERT_EQ(host.rows.size(), 1u);
  host.thumbnailWindow = main.Handle();
  CUpdateEngine engine(&host, main.Handle(), &manager);
  // The engine takes the host and window in its constructor, so they can be given the engine only
  // afterwards, and must have it before the refresh starts.
  host.engine = &engine;
  main.engine = &engine;
  engine.OnRefreshAll();
  // Both conditions are needed: the headlines come from the feed, the article from a later
  // download.
  bool idle = PumpUntil([&] { return !engine.IsDownloading() && !engine.IsHeadlinePhase(); });
  // The requested paths, shown on failure to tell how far the refresh got.
  std::string asked;
  for (const HttpTestRequest& request : server.Requests()) asked += request.path + " ";
  ASSERT_TRUE(idle) << asked;
  std::string stored;
  for (const auto& entry : std::filesystem::directory_iterator(root.Linux(root.Channel(100))))
    if (entry.path().extension() == ".htm") stored = ReadText(entry.path().string());
  // An exact match: neither the menu div nor the feed's "short" may appear.
  EXPECT_EQ(stored, "<div class=\"body\"><p>whole story</p></div>");
  SetSetting(u"DownloadFulltext", 0);
}

}  // namespace

#endif
