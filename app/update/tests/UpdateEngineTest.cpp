/*
 * Runs the update engine inside the test process against local servers and checks what it leaves
 * behind. The first three tests check single functions with tables of cases. The others put feed
 * texts on a server, write a channel list, call the engine as the window would and pump messages
 * until it is idle. They then read the stored article files, the row states, the messages the main
 * window got and the requests the server saw. Settings, environment variables and the abort flag
 * belong to the whole process, so the fixtures set them before a test, and many checks depend on
 * the order of calls.
 */
#include <gtest/gtest.h>

#include <MessageBox.h>
#include <WinUser.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "ArticleRecord.h"
#include "CDownloadManager.h"
#include "CRSSBinFile.h"
#include "CUpdateEngine.h"
#include "ChannelDownload.h"
#include "LoopbackHttpServer.h"
#include "OwnProgramFolder.h"
#include "PeerProcess.h"
#include "PellumPassword.h"
#include "ReaderTestServer.h"
#include "SubscriptionSync.h"
#include "TempFolder.h"
#include "TestCertificates.h"
#include "UpdateFlags.h"
#include "UpdateMessages.h"
#include "UpdateTesting.h"

namespace fs = std::filesystem;

namespace {

// The application object behind the profile calls: settings are read and written through the
// current CWinApp, so one must exist before a fixture touches a setting.
class TestApp : public CWinApp {
public:
  TestApp() : CWinApp(u"Tarvel Touch") { SetRegistryKey(u"Ketterby"); }
};
// Being a global, it is built before main runs, and so before the first test.
TestApp theTestApp;

// One word per item serves as its title, its guid and the end of its link, so a new word makes a
// new article and the same word the same one. Nothing is escaped: titles and items must be free of
// XML signs, while extra goes in as ready XML before the items. The site link names port 1, not
// the feed server's port, so an icon request for such a channel does not show in the feed server's
// counts.
std::string Rss(const std::string& title, const std::vector<std::string>& items, const std::string& extra = "") {
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\"><channel><title>" + title +
                     "</title><link>http://127.0.0.1:1/site/</link>" + extra;
  for (const std::string& item : items)
    text += "<item><title>" + item + "</title><link>http://127.0.0.1:1/" + item + "</link><guid>" + item +
            "</guid><description>About " + item + "</description></item>";
  return text + "</channel></rss>\n";
}

// The bool of a pair adds the category that marks an entry as read. The entry id and the link
// differ on purpose: the tests find a stored article by its link but expect the server to be told
// the id.
std::string Atom(const std::vector<std::pair<std::string, bool>>& entries) {
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<feed xmlns=\"http://www.w3.org/2005/Atom\">"
                     "<title>Reader feed</title>";
  for (const auto& [name, read] : entries)
    text += "<entry><id>tag:google.com,2005:reader/item/" + name + "</id><title>" + name +
            "</title><link rel=\"alternate\" href=\"http://reader.example.com/" + name + "\"/>" +
            (read ? "<category term=\"user/-/state/com.google/read\" label=\"read\"/>" : "") +
            "<summary>Entry " + name + "</summary></entry>";
  return text + "</feed>\n";
}

// The channel list: (category, title, number, address).
std::string ChannelList(const std::vector<std::tuple<std::string, std::string, int, std::string>>& channels) {
  // Channels are gathered by category, and order keeps the categories as they first came, because
  // the map alone would sort them by name. Row numbers in the tests follow this grouping: News,
  // Sport, News in the argument gives both News channels first and the Sport channel as the third.
  std::map<std::string, std::string> categories;
  std::vector<std::string> order;
  for (const auto& [category, title, number, url] : channels) {
    if (!categories.count(category)) order.push_back(category);
    std::string escaped;
    // A bare ampersand would make the attribute malformed XML, so a=1&b=2 is written as
    // a=1&amp;b=2. Other signs pass unchanged, and the titles are not escaped at all.
    for (char c : url) escaped += c == '&' ? std::string("&amp;") : std::string(1, c);
    categories[category] += "<outline text=\"" + title + "\" type=\"rss\" uniqueID=\"" + std::to_string(number) +
                            "\" xmlUrl=\"" + escaped + "\"/>";
  }
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<opml version=\"1.0\"><head/><body>";
  for (const std::string& category : order)
    text += "<outline text=\"" + category + "\" type=\"rss\">" + categories[category] + "</outline>";
  return text + "</body></opml>\n";
}

// Holds copies of the record's fields, so an article can be looked at after the file object that
// read it is gone.
struct StoredArticle {
  std::string link, description;
  DWORD type, readFlag;
  std::string id;
};

// Reads the stored file from the first record to the last. The file object lives only inside this
// call, so the tests can run another update on the same channel after it.
std::vector<StoredArticle> Articles(const CString& binFile) {
  std::vector<StoredArticle> articles;
  CRSSBinFile file(0, 0, 1);
  file.Open(binFile, 0, 1);
  file.Reset();
  while (file.MoveNext())
    articles.push_back({Narrow8(file.link), Narrow8(file.description), file.Type, file.ReadFlag, Narrow8(file.id)});
  return articles;
}

// The error article is known by its fixed link, not by its text. The result points into the vector
// passed in, so a caller that reads it must keep that vector in a variable; a temporary will do
// only for a comparison with null.
const StoredArticle* ErrorArticle(const std::vector<StoredArticle>& articles) {
  for (const StoredArticle& article : articles)
    if (article.link == Narrow8(CString(ErrorArticleLink))) return &article;
  return nullptr;
}

// The certificates are made at the first call and shared by the later ones. The folder is declared
// first, so it is destroyed after the certificates that were written into it. If making them
// failed, each call reports it again, since the check is not part of the static.
TestCertificates& Certificates() {
  static TempFolder folder("tarvel-update-pki");  // removed at exit
  static TestCertificates certificates;
  static bool made = certificates.Make(folder.Path());
  EXPECT_TRUE(made);
  return certificates;
}

// Feeds over plain HTTP; a held path answers after a minute, or when the client goes away.
class FeedServer {
public:
  // The handler can run while a test changes the maps, so both sides take the same lock. The delay
  // is only noted in the response here, and the lock is released when the handler returns, so Set,
  // Remove and Hold need not wait for the handler to serve out a held path's minute.
  FeedServer() {
    m_server.Start([this](const HttpTestRequest& request) {
      std::lock_guard<std::mutex> guard(m_lock);
      HttpTestResponse response;
      // The delay belongs to this response object, so a held path that has no body still gets its
      // 404 without the delay. A test must therefore both Set and Hold a path to keep a transfer
      // open.
      if (held.count(request.path)) response.delayMilliseconds = 60000;
      auto found = bodies.find(request.path);
      if (found == bodies.end()) return HttpTestResponse::WithStatus(404, "Not Found");
      response.body = found->second;
      return response;
    });
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_server.Port()) + path; }
  void Set(const std::string& path, const std::string& body) {
    std::lock_guard<std::mutex> guard(m_lock);
    bodies[path] = body;
  }
  void Remove(const std::string& path) {
    std::lock_guard<std::mutex> guard(m_lock);
    bodies.erase(path);
  }
  void Hold(const std::string& path) {
    std::lock_guard<std::mutex> guard(m_lock);
    held.insert(path);
  }
  // Counts the requests the server has recorded, which include those still waiting for an answer;
  // that is how a test knows that a held transfer has begun. The path is compared without its
  // query, so /pic?p1 and /pic?p2 both count as /pic. The counts run on through the whole test and
  // are not reset between updates.
  int Count(const std::string& path) {
    int count = 0;
    for (const HttpTestRequest& request : m_server.Requests()) count += request.path == path;
    return count;
  }
  std::vector<HttpTestRequest> Requests() { return m_server.Requests(); }
  void Stop() { m_server.Stop(); }

private:
  // The server is declared last and so is destroyed first, while the lock and the maps its handler
  // uses still exist.
  std::mutex m_lock;
  std::map<std::string, std::string> bodies;
  std::set<std::string> held;
  LoopbackHttpServer m_server;
};

class UpdateEngineTest : public ::testing::Test {
protected:
  // Starts from the same point whatever ran before: no cancel pending, full texts and pictures
  // off, and no connection script. A test that wants one of these turns it on after this.
  void SetUp() override {
    g_bDownloadAborted = 0;
    SetSetting(u"DownloadFulltext", 0);
    SetSetting(u"DownloadImage", 0);
    SetSetting(u"UseFreeConnections", 0);
    unsetenv("TARVEL_CONNMGR_STATE");
  }
  void TearDown() override {
    // The engine goes before the host because it was given a plain pointer to it. Both go before
    // the message box hook is taken away, so a box shown while the engine ends still meets the
    // hook.
    engine.reset();
    host.reset();
    SetMessageBoxHook(nullptr);
    unsetenv("TARVEL_CONNMGR_STATE");
    g_bDownloadAborted = 0;
  }
  // The channel list file and the engine over it.
  void Start(const std::string& list) {
    // The order matters: the list must be on disk before the host is built from its path, and the
    // host must exist before the engine gets its pointer. The last two lines give the host and the
    // window their way back to the engine. Feed bodies may be set after this, as long as they are
    // there before the refresh.
    WriteText(root.Linux(root.ListFile()), list);
    host = std::make_unique<TestHost>(root.ListFile());
    host->thumbnailWindow = main.Handle();
    engine = std::make_unique<CUpdateEngine>(host.get(), main.Handle(), &manager);
    host->engine = engine.get();
    main.engine = engine.get();
  }
  // Waits for both conditions, because downloads can go on after the headlines are done. The
  // result is false if the wait gave up, so callers assert it before they look at files or counts.
  bool RunToIdle() {
    return PumpUntil([&] { return !engine->IsDownloading() && !engine->IsHeadlinePhase(); });
  }
  // Writes the script and points the environment variable at it. Removing the variable is enough
  // to end its effect on later refreshes; the file itself may stay.
  void ScriptConnection(const std::string& script) {
    WriteText(folder.File("connmgr"), script);
    setenv("TARVEL_CONNMGR_STATE", folder.File("connmgr").c_str(), 1);
  }
  // The number is padded to three digits: channel 4 gives \Ch004.bin inside the folder of channel
  // 4.
  CString BinFile(int number) const {
    CString name;
    name.Format(u"\\Ch%03d.bin", number);
    return root.Channel(number) + name;
  }
  std::string Attribute(const CString& url, const WCHAR* name) {
    CString value;
    host->store.GetChannelAttribute(url, name, value);
    return Narrow8(value);
  }

  // Members are built from the top down and destroyed from the bottom up. The data root needs the
  // folder, and the engine holds pointers to the host and the manager, so it stands last. A member
  // moved in this list may outlive something it uses.
  ScopedConfigHome config;
  TempFolder folder{"tarvel-update"};
  TestDataRoot root{folder};
  TestMainWindow main;
  CDownloadManager manager;
  FeedServer feeds;
  std::unique_ptr<TestHost> host;
  std::unique_ptr<CUpdateEngine> engine;
};

// A channel or a job weighs three and a picture one, and the percentage is the weight left over
// the whole weight. With 4 channels queued and 2 done that is (2*3)*100/(4*3) = 50. The value
// falls from 100 to 0 as the work gets done.
TEST(UpdateProgress, PercentOfTheWorkLeft) {
  struct Case {
    int pending, atStart, queued, done, total, fetched;
    bool shown;
    int percent;
  } cases[] = {
      {0, 0, 0, 0, 0, 0, false, 0},   // nothing queued, no job, no image: nothing to show
      {0, 0, 4, 4, 6, 6, true, 0},    // all done
      {0, 0, 4, 0, 0, 0, true, 100},  // nothing done yet
      {0, 0, 4, 2, 0, 0, true, 50},
      {3, 3, 2, 2, 0, 0, true, 60},   // the jobs of the full-text phase: (3*3)*100/((2+3)*3)
      {0, 0, 2, 1, 4, 1, true, 60},   // ((1*3) - 1 + 4) * 100 / (2*3 + 4)
  };
  for (const Case& c : cases) {
    // The percentage is compared only where something is to be shown; for the case with no work
    // only the returned false counts.
    int percent = -1;
    EXPECT_EQ(DownloadProgressPercent(c.pending, c.atStart, c.queued, c.done, c.total, c.fetched, &percent), c.shown)
        << c.queued << "/" << c.done;
    if (c.shown) EXPECT_EQ(percent, c.percent) << c.queued << "/" << c.done << " " << c.total << "/" << c.fetched;
  }
}

TEST(SubscriptionFilter, LabelsAsWholeWords) {
  // The filter is a list parted by semicolons, compared without regard to case; an empty filter
  // takes everything, and a filter that is set refuses a channel without labels. The pair
  // newsy;news against news matters most: a plain search finds news inside newsy first and must go
  // on to the whole word behind it. The labels can be a list too, and one match is enough.
  struct Case {
    const char16_t* filter;
    const char16_t* labels;
    bool taken;
  } cases[] = {
      {u"", u"anything", true},       {u"news;sport", u"News", true},  {u"news;sport", u"sport", true},
      {u"news;sport", u"new", false}, {u"newsy;news", u"news", true},  {u"newsy;news", u"newsy", true},
      {u"newsy;news", u"new", false}, {u"news;sport", u"Tech;SPORT", true}, {u"news", u"", false},
      {u"news;sport", u"ews", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LabelFilterTakes(c.filter, c.labels), c.taken) << Narrow8(c.filter) << " / " << Narrow8(c.labels);
}

// Scheme and host are kept and the whole path is replaced, however deep it is. A link without a
// scheme gives an empty address, not a guess at one.
TEST(SiteIcon, RootOfTheChannelLink) {
  struct Case {
    const char16_t* link;
    const char16_t* icon;
  } cases[] = {
      {u"http://example.com", u"http://example.com/favicon.ico"},
      {u"http://example.com/", u"http://example.com/favicon.ico"},
      {u"https://example.com/news/today.html", u"https://example.com/favicon.ico"},
      {u"example.com/news", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(Narrow8(SiteIconUrl(c.link)), Narrow8(c.icon)) << Narrow8(c.link);
}

TEST_F(UpdateEngineTest, RefreshAllStoresFeedsAndKeepsOldArticlesOnFailure) {
  feeds.Set("/one", Rss("One", {"a1", "a2"}));
  feeds.Set("/two", Rss("Two", {"b1", "b2", "b3"}));
  feeds.Set("/three", Rss("Three", {"c1"}));
  Start(ChannelList({{"News", "One", 1, feeds.Url("/one")}, {"News", "Two", 2, feeds.Url("/two")},
                     {"Sport", "Three", 3, feeds.Url("/three")}}));
  engine->OnRefreshAll();
  ASSERT_TRUE(RunToIdle());
  EXPECT_EQ(Articles(BinFile(1)).size(), 2u);
  EXPECT_EQ(Articles(BinFile(2)).size(), 3u);
  EXPECT_EQ(Attribute(Wide16(feeds.Url("/two")), u"itemCount"), "3");
  EXPECT_EQ(Attribute(Wide16(feeds.Url("/two")), u"newItemCount"), "3");
  EXPECT_FALSE(Attribute(Wide16(feeds.Url("/one")), u"lastUpdateTime").empty());
  // There is one message for each channel, in list order. The first value is the channel number,
  // and the second packs the item count into the low 16 bits and the new items above them: 3
  // items, all new, give 3 + 3*65536 = 196611.
  auto counts = main.Messages(WM_CHANNEL_ITEM_COUNTS);
  ASSERT_EQ(counts.size(), 3u);
  EXPECT_EQ(counts[1].first, 2u);
  EXPECT_EQ(counts[1].second, (3 | (3 << 16)));
  EXPECT_EQ(main.CountRegistered(DOWNLOAD_FINISHED_MESSAGE), 1);
  EXPECT_TRUE(Exists(root.Linux(root.Channel(1) + u"\\Ch001.xml")));

  // The second time one answers 404 and one is not a feed: error articles, the old articles and feeds stay.
  feeds.Remove("/two");
  // This body arrives with a good status but does not parse, so it takes a different way to
  // failure than the 404. Both must add one error article to what was stored: channel 2 goes from
  // 3 to 4 articles and channel 3 from 1 to 2.
  feeds.Set("/three", "this is <not a feed");
  engine->OnRefreshAll();
  ASSERT_TRUE(RunToIdle());
  auto two = Articles(BinFile(2));
  EXPECT_EQ(two.size(), 4u);
  ASSERT_NE(ErrorArticle(two), nullptr);
  EXPECT_NE(ErrorArticle(two)->description.find("(12003)"), std::string::npos) << ErrorArticle(two)->description;
  auto three = Articles(BinFile(3));
  EXPECT_EQ(three.size(), 2u);
  ASSERT_NE(ErrorArticle(three), nullptr);
  EXPECT_NE(ErrorArticle(three)->description.find("The file is not a feed"), std::string::npos);
  EXPECT_NE(ReadText(root.Linux(root.Channel(3) + u"\\Ch003.xml")).find("c1"), std::string::npos);
  for (const TestRow& row : host->rows) EXPECT_EQ(row.state, 0);
  EXPECT_EQ(engine->GetSingleChannel(), -1);
  // One pair for each of the two updates so far, 1 at the start and 0 at the end; a failed channel
  // must not end the update early or report it twice.
  EXPECT_EQ(host->stateChanges, (std::vector<int>{1, 0, 1, 0}));

  // A good feed again replaces the error article.
  feeds.Set("/two", Rss("Two", {"b1", "b2", "b3"}));
  // The error article is found again by its link, so this check holds whatever its text was.
  engine->OnRefreshAll();
  ASSERT_TRUE(RunToIdle());
  EXPECT_EQ(ErrorArticle(Articles(BinFile(2))), nullptr);
}

TEST_F(UpdateEngineTest, RefreshChannelUpdatesThatRowOnly) {
  feeds.Set("/one", Rss("One", {"a1"}));
  feeds.Set("/two", Rss("Two", {"b1"}));
  Start(ChannelList({{"News", "One", 1, feeds.Url("/one")}, {"News", "Two", 2, feeds.Url("/two")}}));
  // The argument is a row counted from zero, not a channel number: row 1 is the channel with
  // number 2.
  engine->OnRefreshChannel(1);
  ASSERT_TRUE(RunToIdle());
  EXPECT_EQ(feeds.Count("/one"), 0);
  EXPECT_EQ(feeds.Count("/two"), 1);
  EXPECT_EQ(engine->GetSingleChannel(), -1);
  // A full refresh after the single one proves that the row was forgotten. Had it been kept, /one
  // would stay at 0; instead /one comes to 1 and /two to 2.
  engine->OnRefreshAll();
  ASSERT_TRUE(RunToIdle());
  EXPECT_EQ(feeds.Count("/one"), 1);
  EXPECT_EQ(feeds.Count("/two"), 2);
}

TEST_F(UpdateEngineTest, AnExceptionStillRunsTheEndSteps) {
  feeds.Set("/one", Rss("One", {"a1"}));
  Start(ChannelList({{"News", "One", 1, feeds.Url("/one")}}));
  // The throw comes from the host, in the middle of the engine's own work. The update must turn it
  // into one message box and still send both finish messages, or the window would go on waiting
  // for the end.
  host->onGetRows = [] { throw std::runtime_error("rows are gone"); };
  engine->OnRefreshAll();
  ASSERT_TRUE(RunToIdle());
  // Being idle does not mean that the last posted messages were handled, so they get a moment
  // before the boxes and messages are counted.
  PumpBriefly();
  auto boxes = TakeMessageBoxCalls();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(Narrow8(CString(boxes[0].text.c_str())), "Error occured while downloading - rows are gone");
  EXPECT_EQ(main.CountRegistered(DOWNLOAD_HEADLINES_FINISHED_MESSAGE), 1);
  EXPECT_EQ(main.CountRegistered(DOWNLOAD_FINISHED_MESSAGE), 1);
  EXPECT_EQ(engine->GetSingleChannel(), -1);
}

TEST_F(UpdateEngineTest, CancelWhileAFeedIsHeldRequestsNothingFurther) {
  feeds.Set("/held", Rss("Held", {"h1"}));
  feeds.Hold("/held");
  feeds.Set("/next", Rss("Next", {"n1"}));
  Start(ChannelList({{"News", "Held", 1, feeds.Url("/held")}, {"News", "Next", 2, feeds.Url("/next")}}));
  engine->OnRefreshAll();
  // Waits until the server has seen the request, so that the cancel falls into an open transfer
  // and not before it. The held channel stands first in the list, which leaves /next still to be
  // asked for.
  ASSERT_TRUE(PumpUntil([&] { return feeds.Count("/held") == 1; }));
  engine->OnRefreshAll();  // "Cancel"
  ASSERT_TRUE(RunToIdle());
  EXPECT_EQ(feeds.Count("/next"), 0);
  EXPECT_EQ(Articles(BinFile(1)).size(), 0u);  // a cancelled transfer leaves no error article
  for (const TestRow& row : host->rows) EXPECT_EQ(row.state, 0);
  EXPECT_EQ(main.CountRegistered(DOWNLOAD_HEADLINES_FINISHED_MESSAGE), 1);
  // The flag is lowered again at the end of the cancelled update; left set, it would stop the next
  // one as well.
  EXPECT_EQ(g_bDownloadAborted.load(), 0);
  EXPECT_EQ(engine->GetSingleChannel(), -1);
}

TEST_F(UpdateEngineTest, ExitDuringAnUpdateStopsAndWaits) {
  feeds.Set("/held", Rss("Held", {"h1"}));
  feeds.Hold("/held");
  feeds.Set("/next", Rss("Next", {"n1"}));
  feeds.Set("/jobs", Rss("Jobs", {"j1", "j2"}));
  SetSetting(u"DownloadFulltext", 1);
  // Channel 3 has a template in the data root and full texts are on, so its articles become jobs.
  // It is listed before the held channel, so that its jobs are queued by the time the update hangs
  // and the exit has both kinds of work to stop.
  WriteText(root.Linux(root.Root() + u"\\Ch003.tpl"), "<template name=\"t\"/>");
  Start(ChannelList({{"News", "Jobs", 3, feeds.Url("/jobs")}, {"News", "Held", 1, feeds.Url("/held")},
                     {"News", "Next", 2, feeds.Url("/next")}}));
  engine->OnRefreshAll();
  ASSERT_TRUE(PumpUntil([&] { return feeds.Count("/held") == 1; }));
  // No pumping comes before the checks below: the call itself must return only when the work has
  // ended.
  EXPECT_TRUE(engine->Shutdown());
  EXPECT_FALSE(engine->IsHeadlinePhase());
  EXPECT_TRUE(manager.IsIdle());  // the jobs the update queued do not run on
  EXPECT_EQ(feeds.Count("/next"), 0);
}

// The connection statuses in each state of the view: (status, state) -> waiting, updating, single row after.
TEST_F(UpdateEngineTest, ConnectionStatusMatrix) {
  feeds.Set("/one", Rss("One", {"a1"}));
  feeds.Set("/held", Rss("Held", {"h1"}));
  feeds.Hold("/held");
  Start(ChannelList({{"News", "Held", 1, feeds.Url("/held")}, {"News", "One", 2, feeds.Url("/one")}}));
  enum State { Idle, Waiting, Updating };
  // The wait is entered by refreshing row 1, so singleAfter is 1 as long as that row is still
  // wanted: while the wait goes on, and when status 16 turns it into an update. Status 32 ends the
  // wait and forgets the row. A cancelled update still counts as updating right after the call,
  // because its transfer has yet to stop; that is why both columns are true there.
  struct Case {
    int status;
    State state;
    bool waitingAfter, updatingAfter, cancelled;
    int singleAfter;
  } cases[] = {
      {16, Idle, false, false, false, -1},    {32, Idle, false, false, false, -1},
      {36, Idle, false, false, false, -1},    {41, Idle, false, false, false, -1},
      {16, Waiting, false, true, false, 1},   {32, Waiting, false, false, false, -1},
      {36, Waiting, true, false, false, 1},   {41, Waiting, true, false, false, 1},
      {16, Updating, false, true, false, -1}, {32, Updating, false, true, true, -1},
      {36, Updating, false, true, true, -1},  {41, Updating, false, true, true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.status << " in state " << c.state);
    if (c.state == Waiting) {
      ScriptConnection("probe none\nstatus 600000 16\n");
      engine->OnRefreshChannel(1);
      ASSERT_TRUE(engine->IsWaitingForConnection());
      // The script has done its work once the engine waits; from here the test hands over the
      // status itself. Left in place, it would also steer the refreshes of the later cases.
      unsetenv("TARVEL_CONNMGR_STATE");
    } else if (c.state == Updating) {
      engine->OnRefreshAll();
      // The counts add up over the cases, so a request from an earlier case would satisfy the
      // first condition alone; the headline phase shows that this update is running.
      ASSERT_TRUE(PumpUntil([&] { return feeds.Count("/held") > 0 && engine->IsHeadlinePhase(); }));
    }
    // Taken anew in each case, since only the growth from here on tells whether a status started
    // another update.
    int heldBefore = feeds.Count("/held");
    engine->OnConnectionStatus(c.status);
    EXPECT_EQ(engine->IsWaitingForConnection() != 0, c.waitingAfter);
    EXPECT_EQ(engine->IsDownloading() != 0, c.updatingAfter);
    EXPECT_EQ(g_bDownloadAborted.load() != 0, c.cancelled);
    if (c.state != Updating || c.status != 16) EXPECT_EQ(engine->GetSingleChannel(), c.singleAfter);
    if (c.state == Updating && c.status == 16) {
      PumpBriefly();
      EXPECT_EQ(feeds.Count("/held"), heldBefore);  // no second update
      // The update was rightly left running, and its held feed would keep it busy for a minute, so
      // the test ends it by a cancel.
      engine->OnRefreshAll();                       // cancel
    }
    if (c.state == Waiting && c.status == 16) {
      ASSERT_TRUE(PumpUntil([&] { return feeds.Count("/one") > 0 || engine->IsHeadlinePhase() == 0; }));
      EXPECT_EQ(feeds.Count("/held"), heldBefore);  // the single row only
    }
    // Statuses 36 and 41 leave the engine waiting. Status 32 ends that wait, so that the next case
    // begins from idle and with no single row.
    if (engine->IsWaitingForConnection()) engine->OnConnectionStatus(32);
    ASSERT_TRUE(RunToIdle());
    EXPECT_EQ(engine->GetSingleChannel(), -1);
  }
}

TEST_F(UpdateEngineTest, DeclinedRefreshForgetsTheSingleRow) {
  feeds.Set("/one", Rss("One", {"a1"}));
  feeds.Set("/two", Rss("Two", {"b1"}));
  Start(ChannelList({{"News", "One", 1, feeds.Url("/one")}, {"News", "Two", 2, feeds.Url("/two")}}));
  ScriptConnection("probe none\n");
  SetSetting(u"UseFreeConnections", 1);
  // Answers each box with No, which turns the refresh of row 1 down before anything starts. The
  // row was already noted by then and has to be dropped again.
  SetMessageBoxHook([](const MessageBoxCall&) { return IDNO; });
  engine->OnRefreshChannel(1);
  EXPECT_FALSE(engine->IsWaitingForConnection());
  EXPECT_FALSE(engine->IsDownloading());
  EXPECT_EQ(engine->GetSingleChannel(), -1);
  // Without the script the full refresh starts, although the hook would still answer No. One
  // request for each feed shows that the declined row no longer narrows the update.
  unsetenv("TARVEL_CONNMGR_STATE");
  engine->OnRefreshAll();
  ASSERT_TRUE(RunToIdle());
  EXPECT_EQ(feeds.Count("/one"), 1);
  EXPECT_EQ(feeds.Count("/two"), 1);
}

TEST_F(UpdateEngineTest, UpdateModeUpdatesOnceThenEndsWhenNothingStarts) {
  feeds.Set("/held", Rss("Held", {"h1"}));
  feeds.Hold("/held");
  Start(ChannelList({{"News", "Held", 1, feeds.Url("/held")}}));
  host->updateMode = true;
  // In update mode the loaded list starts the update by itself. OnRefreshAll during an update is a
  // cancel, so the second load below must not simply lead to the same call.
  engine->OnChannelsLoaded();
  ASSERT_TRUE(PumpUntil([&] { return feeds.Count("/held") == 1; }));
  engine->OnChannelsLoaded();  // a reload during the update does not cancel it
  EXPECT_EQ(g_bDownloadAborted.load(), 0);
  engine->OnRefreshAll();
  ASSERT_TRUE(RunToIdle());
  // An update that did start does not send the exit command from here, even when it was cancelled.
  // Only the two attempts below that start nothing send it, and the count runs on: 1 after the
  // first, 2 after the second.
  EXPECT_EQ(main.CountCommand(ID_APP_EXIT_COMMAND), 0);

  // A connection wait that the connection's end cuts short, and a declined start, end the program.
  ScriptConnection("probe none\nstatus 600000 16\n");
  engine->OnRefreshAll();
  ASSERT_TRUE(engine->IsWaitingForConnection());
  engine->OnConnectionStatus(32);
  PumpBriefly();
  EXPECT_EQ(main.CountCommand(ID_APP_EXIT_COMMAND), 1);
  ScriptConnection("probe none\n");
  SetSetting(u"UseFreeConnections", 1);
  SetMessageBoxHook([](const MessageBoxCall&) { return IDNO; });
  engine->OnRefreshAll();
  PumpBriefly();
  EXPECT_EQ(main.CountCommand(ID_APP_EXIT_COMMAND), 2);
}

TEST_F(UpdateEngineTest, ReloadDuringTheUpdateKeepsTheQueuedMarks) {
  feeds.Set("/held", Rss("Held", {"h1"}));
  feeds.Hold("/held");
  feeds.Set("/two", Rss("Two", {"b1"}));
  Start(ChannelList({{"News", "Held", 1, feeds.Url("/held")}, {"News", "Two", 2, feeds.Url("/two")}}));
  engine->OnRefreshAll();
  ASSERT_TRUE(PumpUntil([&] { return feeds.Count("/held") == 1; }));
  host->ReloadChannels();
  // Both rows must carry 2 after the reload: the one whose feed is held and the one not reached
  // yet. Rows rebuilt from the list alone would have lost the mark.
  EXPECT_EQ(host->queuedAfterReload, (std::vector<int>{2, 2}));
  engine->OnRefreshAll();
  ASSERT_TRUE(RunToIdle());
}

TEST_F(UpdateEngineTest, PicturesAndTheirPreviews) {
  SetSetting(u"DownloadImage", 1);
  std::string picture = feeds.Url("/pic");
  feeds.Set("/pic", "GIF89a-picture");
  // Each item has the same picture path with its own query, so there are three different addresses
  // but one body on the server, and /pic is counted three times.
  std::vector<std::string> items = {"p1", "p2", "p3"};
  // The channel link is on the feed server, unlike the one Rss writes, so the icon request for
  // /favicon.ico at its root can be answered and counted.
  std::string text = "<?xml version=\"1.0\"?>\n<rss version=\"2.0\"><channel><title>Pics</title><link>" +
                     feeds.Url("/site/page") + "</link>";
  for (const std::string& item : items)
    text += "<item><title>" + item + "</title><link>http://127.0.0.1:1/" + item + "</link><description>&lt;img src=\"" +
            picture + "?" + item + "\"/&gt;</description></item>";
  text += "</channel></rss>\n";
  feeds.Set("/pics", text);
  feeds.Set("/favicon.ico", "icon");
  Start(ChannelList({{"News", "Pics", 4, feeds.Url("/pics")}}));
  engine->OnRefreshAll();
  ASSERT_TRUE(RunToIdle());
  EXPECT_EQ(feeds.Count("/pic"), 3);
  EXPECT_EQ(main.thumbnails.size(), 3u);
  for (const StoredArticle& article : Articles(BinFile(4))) EXPECT_EQ(article.type, 1u) << article.link;
  EXPECT_EQ(feeds.Count("/favicon.ico"), 1);
  int percent = -1;
  // This form takes the channel and picture numbers from the update's own counters. A picture
  // counted but not marked as fetched would leave the value above 0 after the end.
  ASSERT_TRUE(DownloadProgressPercent(0, 0, &percent));
  EXPECT_EQ(percent, 0);

  // With a template only the first picture is fetched here, and the progress still ends at 0.
  SetSetting(u"DownloadFulltext", 1);
  WriteText(root.Linux(root.Root() + u"\\Ch004.tpl"), "<template name=\"t\"/>");
  // The names p1 to p3 become q1 to q3 in title, link and picture query, so the items are new
  // articles with new picture addresses. The path of the channel link changes as well, from
  // /site/page to /site/qage, but the icon address depends on its root and stays the same.
  std::string again = text;
  for (size_t at = again.find(">p"); at != std::string::npos; at = again.find(">p", at)) again[at + 1] = 'q';
  // This search must step past each find, because /pic is left as it is and would be found again
  // for ever. In the other two loops the changed letter no longer matches, so they can go on from
  // the same place.
  for (size_t at = again.find("/p"); at != std::string::npos; at = again.find("/p", at + 1))
    if (again.compare(at, 4, "/pic") != 0) again[at + 1] = 'q';
  for (size_t at = again.find("?p"); at != std::string::npos; at = again.find("?p", at)) again[at + 1] = 'q';
  feeds.Set("/pics", again);
  engine->OnRefreshAll();
  ASSERT_TRUE(PumpUntil([&] { return !engine->IsHeadlinePhase(); }));
  // Three pictures from the first update and one from this: of the three new items only one
  // picture is fetched in the headline phase.
  EXPECT_EQ(feeds.Count("/pic"), 4);
  ASSERT_TRUE(DownloadProgressPercent(0, 0, &percent));
  EXPECT_EQ(percent, 0);
  EXPECT_EQ(feeds.Count("/favicon.ico"), 1);  // fetched once
  engine->OnRefreshAll();
  ASSERT_TRUE(RunToIdle());
}

TEST_F(UpdateEngineTest, PicturesOffStillFetchTheSiteIconAndOneAddressUsesItsFirstRow) {
  std::string text = "<?xml version=\"1.0\"?>\n<rss version=\"2.0\"><channel><title>Shared</title><link>" +
                     feeds.Url("/site/deep/page.html") + "</link><image><url>" + feeds.Url("/logo.png") +
                     "</url></image><item><title>s1</title><link>http://127.0.0.1:1/s1</link><description>&lt;img src=\"" +
                     feeds.Url("/pic") + "\"/&gt;</description></item></channel></rss>\n";
  feeds.Set("/shared", text);
  feeds.Set("/pic", "GIF89a");
  feeds.Set("/logo.png", "logo");
  feeds.Set("/favicon.ico", "icon");
  feeds.Set("/other", Rss("Other", {"o1"}));
  // Numbers 11 and 13 have the same address. Channel data is looked up by address, and the first
  // row with it wins, so everything is stored under 11 and 13 gets neither an article file nor a
  // count message.
  Start(ChannelList({{"News", "Shared", 11, feeds.Url("/shared")}, {"News", "Other", 12, feeds.Url("/other")},
                     {"Sport", "Shared again", 13, feeds.Url("/shared")}}));
  engine->OnRefreshAll();
  ASSERT_TRUE(RunToIdle());
  EXPECT_EQ(feeds.Count("/pic"), 0);
  EXPECT_EQ(feeds.Count("/logo.png"), 0);
  EXPECT_EQ(feeds.Count("/favicon.ico"), 1);  // fetched once, kept
  // Pictures that are switched off must not enter the totals either, or the progress would wait
  // for work that nobody does.
  EXPECT_EQ(g_nImagesTotal.load(), 0);
  EXPECT_EQ(g_nImagesFetched.load(), 0);
  EXPECT_EQ(Articles(BinFile(11)).size(), 1u);
  EXPECT_FALSE(Exists(root.Linux(BinFile(13))));
  for (const auto& [number, counts] : main.Messages(WM_CHANNEL_ITEM_COUNTS)) EXPECT_NE(number, 13u);
  EXPECT_EQ(main.CountRegistered(DOWNLOAD_REFRESH_MESSAGE), 3);  // each stored channel; the shared one twice

  // With pictures on, the logo named in the feed is fetched into the folder of channel 11, while
  // the icon from the first update is kept and not asked for again.
  SetSetting(u"DownloadImage", 1);
  engine->OnRefreshAll();
  ASSERT_TRUE(RunToIdle());
  EXPECT_EQ(feeds.Count("/logo.png"), 1);
  EXPECT_TRUE(Exists(root.Linux(root.Channel(11) + u"\\Ch011-Logo.img")));
  EXPECT_EQ(feeds.Count("/favicon.ico"), 1);
}

TEST_F(UpdateEngineTest, UseNetAgencyGoesThroughTheProxy) {
  std::string program = PeerProcess::Find("tinyproxy");
  REQUIRE_PROGRAM(program, "tinyproxy");
  int port = PeerProcess::FreePort();
  std::string base = folder.File("tinyproxy");
  fs::create_directories(base);
  // When the test runs as root, the proxy gives up its rights and runs as nobody, and it must
  // still be able to write its log into this folder.
  fs::permissions(base, fs::perms::all);
  // User and Group are written only for root, since an ordinary user cannot change to another
  // account. The chosen port goes both into this text and into the start call, which must agree.
  std::string config = (geteuid() == 0 ? std::string("User nobody\nGroup nogroup\n") : std::string()) + "Port " +
                       std::to_string(port) + "\nListen 127.0.0.1\nTimeout 60\nAllow 127.0.0.1\nLogFile \"" + base +
                       "/tinyproxy.log\"\nLogLevel Connect\n";
  WriteText(base + "/tinyproxy.conf", config);
  PeerProcess proxy;
  ASSERT_TRUE(proxy.Start({program, "-d", "-c", base + "/tinyproxy.conf"}, {port}, base + "/output.log"));
  SetSetting(u"UseNetAgency", 1);
  SetSetting(u"NetAgencyIP", Wide16("127.0.0.1:" + std::to_string(port)));
  feeds.Set("/one", Rss("One", {"a1"}));
  Start(ChannelList({{"News", "One", 14, feeds.Url("/one")}}));
  engine->OnRefreshAll();
  ASSERT_TRUE(RunToIdle());
  // Turned off before the checks, because an assertion that fails leaves the test at once and
  // SetUp does not reset this setting.
  SetSetting(u"UseNetAgency", 0);
  EXPECT_EQ(Articles(BinFile(14)).size(), 1u);
  auto requests = feeds.Requests();
  ASSERT_EQ(requests.size(), 1u);
  // The proxy adds a Via header to what it passes on, so its name there proves the way the request
  // took. A stored article alone would also come from a direct connection.
  EXPECT_NE(requests[0].Header("Via").find("tinyproxy"), std::string::npos) << requests[0].raw;
}

class ReaderUpdateTest : public UpdateEngineTest {
protected:
  // The base part runs first, as it sets the common settings. The server must be started before
  // its address is written, because its port is known only then, and the environment variable must
  // name the test authority before the engine makes its first connection.
  void SetUp() override {
    UpdateEngineTest::SetUp();
    setenv("TARVEL_CA_FILE", Certificates().CaFile().c_str(), 1);
    ASSERT_TRUE(reader.Start(Certificates().CertificateFile(), Certificates().KeyFile()));
    SetSetting(u"ServiceHost", Wide16("localhost:" + std::to_string(reader.Port())));
    reader.email = "reader";
    SetPellum(u"Username", CString(u"reader"));
    ASSERT_TRUE(WritePellumPassword(u"s&cret"));
  }
  void TearDown() override {
    // The engine is taken down while the server still answers, so that no request of its own meets
    // a closed port. What the server found wrong with the requests is then reported as failures of
    // the test.
    UpdateEngineTest::TearDown();
    for (const std::string& complaint : reader.Complaints()) ADD_FAILURE() << complaint;
    reader.Stop();
  }
  // Counts each try for a reader feed, whichever feed it was, since only the beginning of the path
  // is compared. Repeated tries therefore show up as a higher number.
  int FeedRequests() {
    int count = 0;
    for (const HttpTestRequest& request : reader.Requests())
      count += request.path.rfind("/reader/atom/feed/", 0) == 0;
    return count;
  }
  ReaderTestServer reader;
};

TEST_F(ReaderUpdateTest, SubscriptionsLandThroughTheLabelFilter) {
  TEST_IN_OWN_PROGRAM_FOLDER();  // the subscription list is fetched into the program folder
  reader.subscriptionList =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<object><list name=\"subscriptions\">"
      "<object><string name=\"id\">feed/http://a.example/news</string><string name=\"title\">Daily</string>"
      "<list name=\"categories\"><object><string name=\"label\">news</string></object></list></object>"
      "<object><string name=\"id\">feed/http://b.example/new</string><string name=\"title\">Newish</string>"
      "<list name=\"categories\"><object><string name=\"label\">new</string></object></list></object>"
      "<object><string name=\"id\">feed/http://c.example/other</string><string name=\"title\">Daily</string>"
      "<list name=\"categories\"><object><string name=\"label\">newsy</string></object></list></object>"
      "</list></object>\n";
  reader.feeds["http://a.example/news"] = Atom({{"x1", false}});
  reader.feeds["http://c.example/other"] = Atom({{"y1", false}, {"y2", false}});
  SetPellum(u"Sync", 1);
  // The filter takes the first and the third subscription. The second has the label new, which is
  // only a part of both words and must not pass.
  SetPellum(u"Label", CString(u"newsy;news"));
  Start(ChannelList({{"News", "Plain", 1, feeds.Url("/plain")}}));
  feeds.Set("/plain", Rss("Plain", {"p1"}));
  engine->OnRefreshAll();
  ASSERT_TRUE(RunToIdle());
  // Two channels were added, but the list is reloaded once, after the whole subscription list was
  // worked through.
  EXPECT_EQ(host->reloads, 1);
  CString title;
  EXPECT_TRUE(host->store.HasChannel(u"http://a.example/news"));
  EXPECT_FALSE(host->store.HasChannel(u"http://b.example/new"));
  ASSERT_TRUE(host->store.HasChannel(u"http://c.example/other"));
  // Two subscriptions that pass the filter are called Daily, so the later one gets a number behind
  // its title to stay apart from the first.
  host->store.GetChannelAttribute(u"http://c.example/other", u"text", title);
  EXPECT_EQ(Narrow8(title), "Daily (2)");
  EXPECT_EQ(Attribute(u"http://c.example/other", u"label"), "newsy");
  // The subscriptions were updated in the same run.
  TestRow* other = host->Row(u"http://c.example/other");
  // The number of a channel added by the sync is not known to the test, so it is read from the row
  // before the article file is opened.
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(Articles(BinFile(other->info.channelNumber)).size(), 2u);
  EXPECT_EQ(feeds.Count("/plain"), 1);
}

TEST_F(ReaderUpdateTest, WithTheLogOnTheKeptSubscriptionListIsTheOwnersOnly) {
  TEST_IN_OWN_PROGRAM_FOLDER();
  std::string kept = own_program::ProgramFolder() + "/ChannelData/PellumSubscriptions.xml";
  reader.subscriptionList =
      "<?xml version=\"1.0\"?>\n<object><list name=\"subscriptions\"><object><string name=\"id\">"
      "feed/http://a.example/news</string><string name=\"title\">Daily</string></object></list></object>\n";
  reader.feeds["http://a.example/news"] = Atom({{"x1", false}});
  SetPellum(u"Sync", 1);
  SetSetting(u"PellumLog", 1);
  // With this mask a file created with the common mode 0666 would end as 0644. The expected 0600
  // can therefore come only from code that limits the rights itself.
  umask(022);  // a file made the ordinary way would be readable by all
  // The list starts empty, so the channel found at the end can only have come from the
  // subscriptions.
  Start(ChannelList({}));
  engine->OnRefreshAll();
  ASSERT_TRUE(RunToIdle());
  struct stat info {};
  ASSERT_EQ(stat(kept.c_str(), &info), 0) << kept;
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_TRUE(host->store.HasChannel(u"http://a.example/news"));
  // With the log off the list does not stay.
  SetSetting(u"PellumLog", 0);
  engine->OnRefreshAll();
  ASSERT_TRUE(RunToIdle());
  EXPECT_FALSE(fs::exists(kept));
}

TEST_F(ReaderUpdateTest, ReadItemsGoOutUntilTheFeedSaysRead) {
  TEST_IN_OWN_PROGRAM_FOLDER();  // the subscription list is fetched into the program folder
  reader.feeds["http://a.example/news"] = Atom({{"r1", false}, {"r2", false}});
  SetPellum(u"Sync", 1);
  reader.subscriptionList = "<?xml version=\"1.0\"?>\n<object><list name=\"subscriptions\"/></object>\n";
  Start(ChannelList({{"Google Reader", "Reader", 5, "http://a.example/news"}}));
  engine->OnRefreshAll();
  ASSERT_TRUE(RunToIdle());
  ASSERT_EQ(Articles(BinFile(5)).size(), 2u);
  EXPECT_TRUE(reader.EditTags().empty());
  {
    // The block closes the file before the next update works on the same channel. The article is
    // found by its link, and its changed flag is what the update has to report to the server.
    CRSSBinFile file(0, 0, 1);
    file.Open(BinFile(5), 0, 0);
    SetArticleReadFlag(file, u"http://reader.example.com/r1", 2);
  }
  engine->OnRefreshAll();
  ASSERT_TRUE(RunToIdle());
  ASSERT_EQ(reader.EditTags().size(), 1u);
  // The server is told the entry id from the feed, not the link by which the article was marked,
  // so the id must have been stored with the article.
  EXPECT_EQ(reader.EditTags()[0].item, "tag:google.com,2005:reader/item/r1");
  // The feed is exchanged while the server is stopped, so no request can read the map during the
  // change. The new start may give another port, so the service address has to be written again.
  reader.Stop();
  reader.feeds["http://a.example/news"] = Atom({{"r1", true}, {"r2", false}});
  ASSERT_TRUE(reader.Start(Certificates().CertificateFile(), Certificates().KeyFile()));
  SetSetting(u"ServiceHost", Wide16("localhost:" + std::to_string(reader.Port())));
  engine->OnRefreshAll();
  ASSERT_TRUE(RunToIdle());
  EXPECT_EQ(reader.EditTags().size(), 1u);
}

TEST_F(ReaderUpdateTest, AFeedNotDeliveredGivesAnErrorArticleNotAStaleFile) {
  TEST_IN_OWN_PROGRAM_FOLDER();  // the subscription list is fetched into the program folder
  reader.feeds["http://a.example/news"] = Atom({{"r1", false}});
  Start(ChannelList({{"Google Reader", "Reader", 6, "http://a.example/news"}}));
  SetPellum(u"Sync", 1);
  reader.subscriptionList = "<?xml version=\"1.0\"?>\n<object><list name=\"subscriptions\"/></object>\n";
  // Stands for a download left over from an earlier run. If the engine read this file after a
  // failed transfer, the article stale would be stored.
  WriteText(root.Linux(root.Channel(6) + u"\\Ch006~.xml"), Atom({{"stale", false}}));
  // The number is far above the tries the engine makes, so no try gets through. At least three
  // requests show that it did not give up after the first failure.
  reader.FailNext("/reader/atom/feed/", 1000);
  engine->OnRefreshAll();
  ASSERT_TRUE(RunToIdle());
  EXPECT_GE(FeedRequests(), 3);
  auto articles = Articles(BinFile(6));
  // Exactly one article: the error article and nothing from the old file beside it.
  ASSERT_EQ(articles.size(), 1u);
  ASSERT_NE(ErrorArticle(articles), nullptr);
  EXPECT_NE(articles[0].description.find("Google Reader did not deliver the feed"), std::string::npos);
}

TEST_F(ReaderUpdateTest, SyncOffLeavesReaderChannelsOut) {
  reader.feeds["http://a.example/news"] = Atom({{"r1", false}});
  feeds.Set("/plain", Rss("Plain", {"p1"}));
  Start(ChannelList({{"Google Reader", "Reader", 7, "http://a.example/news"}, {"News", "Plain", 8, feeds.Url("/plain")}}));
  engine->OnRefreshAll();
  ASSERT_TRUE(RunToIdle());
  EXPECT_EQ(FeedRequests(), 0);
  // With the sync off the subscription list is not asked for either, so the update does without
  // the reader server altogether.
  EXPECT_EQ(reader.CountPath("/reader/api/0/subscription/list"), 0);
  EXPECT_EQ(feeds.Count("/plain"), 1);
  // Naming the reader row directly must not get round the setting. The row state has to return to
  // 0, or it would look busy with no work to end it.
  engine->OnRefreshChannel(0);  // marked, not queued
  ASSERT_TRUE(RunToIdle());
  EXPECT_EQ(FeedRequests(), 0);
  EXPECT_EQ(host->rows[0].state, 0);
}

TEST_F(ReaderUpdateTest, CancelDuringAHeldReaderFeedTriesNoMore) {
  TEST_IN_OWN_PROGRAM_FOLDER();  // the subscription list is fetched into the program folder
  reader.feeds["http://a.example/news"] = Atom({{"r1", false}});
  reader.feedDelayMilliseconds = 60000;
  feeds.Set("/plain", Rss("Plain", {"p1"}));
  SetPellum(u"Sync", 1);
  reader.subscriptionList = "<?xml version=\"1.0\"?>\n<object><list name=\"subscriptions\"/></object>\n";
  Start(ChannelList({{"Google Reader", "Reader", 9, "http://a.example/news"}, {"News", "Plain", 10, feeds.Url("/plain")}}));
  engine->OnRefreshAll();
  // The first try is open at the server when the cancel comes. The count must still be 1
  // afterwards: a broken transfer is normally tried again, but a cancelled one must not be.
  ASSERT_TRUE(PumpUntil([&] { return FeedRequests() == 1; }));
  engine->OnRefreshAll();
  ASSERT_TRUE(RunToIdle());
  EXPECT_EQ(FeedRequests(), 1);
  EXPECT_EQ(feeds.Count("/plain"), 0);
  EXPECT_EQ(Articles(BinFile(9)).size(), 0u);
  EXPECT_EQ(main.CountRegistered(DOWNLOAD_HEADLINES_FINISHED_MESSAGE), 1);
  reader.feedDelayMilliseconds = 0;
}

}  // namespace
