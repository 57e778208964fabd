#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include "AppFolder.h"
#include "CDownloader.h"
#include "CPLChannelXML.h"
#include "CPellumAgency.h"
#include "CPellumSync.h"
#include "CRSSBinFile.h"
#include "CRSSXML.h"
#include "PeerSupport.h"
#include "ReaderTestServer.h"
#include "RunLog.h"
#include "ServiceEndpoints.h"
#include "TestCertificates.h"
#include "TestFolder.h"
#include "WebPeers.h"

namespace {

const char kSubscriptions[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<object><list name=\"subscriptions\">"
    "<object><string name=\"id\">feed/http://news.example.com/rss?id=7&amp;x=1</string>"
    "<string name=\"title\">Example News</string>"
    "<list name=\"categories\"><object><string name=\"id\">user/1/label/Tech</string>"
    "<string name=\"label\">Tech</string></object><object><string name=\"label\">Daily</string></object></list>"
    "<string name=\"sortid\">A1</string><number name=\"firstitemmsec\">1</number></object>"
    "<object><string name=\"id\">feed/http://blog.example.org/atom</string>"
    "<string name=\"title\">A Blog</string><list name=\"categories\"/></object>"
    "</list></object>\n";

const char kAtomFeed[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<feed xmlns=\"http://www.w3.org/2005/Atom\"><title>Example News</title>"
    "<link rel=\"alternate\" href=\"http://news.example.com/\"/>"
    "<entry><id>tag:google.com,2005:reader/item/0000000000000001</id><title>First story</title>"
    "<link rel=\"alternate\" href=\"http://news.example.com/1\"/><updated>2026-12-20T10:00:00Z</updated>"
    "<summary>One</summary></entry>"
    "<entry><id>tag:google.com,2005:reader/item/0000000000000002</id><title>Second story</title>"
    "<link rel=\"alternate\" href=\"http://news.example.com/2\"/><updated>2026-12-21T10:00:00Z</updated>"
    "<summary>Two</summary></entry></feed>\n";

const char16_t kFeedId[] = u"http://news.example.com/rss?id=7&x=1";
const char kFeedPath[] = "http://news.example.com/rss?id=7&x=1";

TestCertificates& Certificates() {
  static TestCertificates certificates;
  static bool made = certificates.Make(WebPeers::Get().Folder());
  EXPECT_TRUE(made);
  return certificates;
}

std::string RunLogPath() {
  WCHAR folder[MAX_PATH];
  GetAppFolder(folder);
  std::string path = Narrow(CString(folder)) + "\\Tarvel_RunLog.txt";
  for (char& c : path) c = c == '\\' ? '/' : c;
  return path;
}

// Other test programs log into the same folder at the same time: keep the lines of this process, which carry its
// module handle.
std::string OwnRunLogLines(const std::string& log) {
  char tag[16];
  std::snprintf(tag, sizeof(tag), "(%08x)]", static_cast<uint32_t>(reinterpret_cast<uintptr_t>(GetModuleHandle(nullptr))));
  std::string own;
  size_t begin = 0;
  while (begin < log.size()) {
    size_t end = log.find('\n', begin);
    if (end == std::string::npos) end = log.size();
    std::string line = log.substr(begin, end - begin);
    if (line.find(tag) != std::string::npos) own += line + "\n";
    begin = end + 1;
  }
  return own;
}

struct Subscription {
  std::string title, url, labels;
};

int CollectSubscription(void* context, CString title, CString url, CString labels) {
  static_cast<std::vector<Subscription>*>(context)->push_back({Narrow(title), Narrow(url), Narrow(labels)});
  return 0;
}

class ReaderTest : public ::testing::Test {
protected:
  void SetUp() override {
    setenv("TARVEL_CA_FILE", Certificates().CaFile().c_str(), 1);
    server.subscriptionList = kSubscriptions;
    server.feeds[kFeedPath] = kAtomFeed;
    ASSERT_TRUE(server.Start(Certificates().CertificateFile(), Certificates().KeyFile()));
    SetSettingString(u"ServiceHost", CString(("localhost:" + std::to_string(server.Port())).c_str()));
  }
  void TearDown() override {
    EXPECT_TRUE(server.Complaints().empty()) << server.Complaints().front();
    SetRunLogEnabled(0);
  }
  CPellumAgency* SignedIn() {
    agency = std::make_unique<CPellumAgency>();
    agency->Login(u"reader%40example.com", u"s%26cret");
    return agency.get();
  }
  int Feed(CPellumAgency& on, CString file) {
    CString id = kFeedId;
    return on.DownloadFeed(id, file, 15);
  }

  TestFolder folder;
  ReaderTestServer server;
  std::unique_ptr<CPellumAgency> agency;
};

}  // namespace

TEST(ClientLoginAnswer, TakesTheAuthLine) {
  struct Case {
    const char16_t* answer;
    const char* token;
  } cases[] = {
      {u"SID=a\nLSID=b\nAuth=c\n", "c"},
      {u"SID=a\r\nLSID=b\r\nAuth=c\r\n", "c"},
      {u"SID=a\nLSID=b\nAuth=c", ""},
      {u"auth=c\n", ""},
      {u"Auth=first\nAuth=second=x\n", "second=x"},
      {u"Error=BadAuthentication\n", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Narrow(CPellumSync::ParseClientLoginAnswer(c.answer)), c.token);
}

TEST(ServiceEndpoints, HostValues) {
  EXPECT_TRUE(IsValidServiceHost(u"www.google.com"));
  EXPECT_TRUE(IsValidServiceHost(u"localhost:8443"));
  EXPECT_FALSE(IsValidServiceHost(u"evil.com/path"));
  EXPECT_FALSE(IsValidServiceHost(u"host:99999"));
  EXPECT_FALSE(IsValidServiceHost(u"a b"));
  EXPECT_FALSE(IsValidServiceHost(u"user@host"));
  EXPECT_EQ(ClientLoginUrl(u"h:1"), CString(u"https://h:1/accounts/ClientLogin"));
  EXPECT_EQ(ReaderBaseUrl(u"h"), CString(u"https://h/reader"));
  EXPECT_EQ(ReaderApiBaseUrl(u"h"), CString(u"https://h/reader/api/0"));
  TestFolder folder;
  DeleteSetting(u"ServiceHost");
  EXPECT_EQ(ReadServiceHost(), CString(u"www.google.com"));
  SetSettingString(u"ServiceHost", u" localhost:9 ");
  EXPECT_EQ(ReadServiceHost(), CString(u"localhost:9"));
  SetSettingString(u"ServiceHost", u"x/y");
  EXPECT_EQ(ReadServiceHost(), CString(u"www.google.com"));
}

TEST_F(ReaderTest, SignInWithLfAndCrlfAnswersAndAWrongPassword) {
  for (const char* lineEnd : {"\n", "\r\n"}) {
    server.lineEnd = lineEnd;
    CDownloader downloader;
    CPellumSync right(&downloader, u"reader%40example.com", u"s%26cret",
                      CString(("localhost:" + std::to_string(server.Port())).c_str()));
    EXPECT_EQ(right.Authenticate(), 1);
    EXPECT_EQ(Narrow(right.GetAuthToken()), server.authToken);
    CPellumSync wrong(&downloader, u"reader%40example.com", u"guess",
                      CString(("localhost:" + std::to_string(server.Port())).c_str()));
    EXPECT_EQ(wrong.Authenticate(), 0);
    EXPECT_TRUE(wrong.GetAuthToken().IsEmpty());
  }
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 4u);
  for (const HttpTestRequest& request : requests) EXPECT_EQ(request.Header("User-Agent"), "Tarvel");
}

TEST_F(ReaderTest, SubscriptionListReadsBack) {
  SignedIn()->GetSubscriptions(folder.Phone("PellumSubscriptions.xml"));
  EXPECT_EQ(ReadFileBytes(folder.File("PellumSubscriptions.xml")), kSubscriptions);
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].path, "/accounts/ClientLogin");
  EXPECT_EQ(requests[0].Header("User-Agent"), "Tarvel");
  EXPECT_EQ(requests[1].target, "/reader/api/0/subscription/list?output=xml");

  std::vector<Subscription> found;
  CPLChannelXML reader(&found, CollectSubscription);
  ASSERT_EQ(reader.LoadFile(folder.Phone("PellumSubscriptions.xml")), 1);
  reader.ParseSubscriptions();
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].title, "Example News");
  EXPECT_EQ(found[0].url, kFeedPath);
  EXPECT_EQ(found[0].labels, "Tech;Daily");
  EXPECT_EQ(found[1].url, "http://blog.example.org/atom");
}

TEST_F(ReaderTest, FeedIsFetchedAndStoredAsArticles) {
  std::filesystem::create_directories(folder.File("Ch001"));
  CString id = kFeedId;
  ASSERT_EQ(SignedIn()->DownloadFeed(id, folder.Phone("Ch001/Ch001~.xml"), 15), 1);
  EXPECT_EQ(id, CString(kFeedId));  // the caller still finds its channel by it
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].target, "/reader/atom/feed/http://news.example.com/rss%3Fid=7&x=1?n=15");
  EXPECT_EQ(requests[1].Header("Authorization"), "GoogleLogin auth=" + server.authToken);

  CRSSXML parser(nullptr, nullptr, nullptr, 1);
  ASSERT_EQ(parser.LoadFile(folder.Phone("Ch001/Ch001~.xml")), 1);
  ASSERT_EQ(parser.UpdateChannel(), UpdateChannelDone);
  CRSSBinFile file(1);
  file.Open(folder.Phone("Ch001/Ch001.bin"), 0, 1);
  file.Reset();
  std::vector<std::string> titles;
  while (file.MoveNext()) titles.push_back(Narrow(file.title));
  ASSERT_EQ(titles.size(), 2u);
  EXPECT_NE(std::find(titles.begin(), titles.end(), "First story"), titles.end());
  EXPECT_NE(std::find(titles.begin(), titles.end(), "Second story"), titles.end());
}

// Dot segments in a feed id stay part of the id: no other path is asked for, and the token goes nowhere else.
TEST_F(ReaderTest, FeedIdWithDotSegmentsStaysOneFeed) {
  const char* ids[] = {"../../../accounts/ClientLogin", "http://news.example.com/a/../b/./c"};
  for (const char* id : ids) server.feeds[id] = kAtomFeed;
  CPellumAgency* reader = SignedIn();
  for (const char* id : ids) {
    CString feedId(id);
    EXPECT_EQ(reader->DownloadFeed(feedId, folder.Phone("dots.xml"), 15), 1) << id;
    EXPECT_EQ(ReadFileBytes(folder.File("dots.xml")), kAtomFeed) << id;
    EXPECT_EQ(server.CountPath(std::string("/reader/atom/feed/") + id), 1) << id;
  }
  EXPECT_EQ(server.CountPath("/accounts/ClientLogin"), 1);
}

TEST_F(ReaderTest, ItemsAreMarkedReadAndUnreadWithExactBodies) {
  CPellumAgency* reader = SignedIn();
  EXPECT_EQ(reader->SyncItem(u"tag:google.com,2005:reader/item/0123abcd", 1), 1);
  EXPECT_EQ(reader->SyncItem(u"tag:google.com,2005:reader/item/0123abcd", 0), 1);
  auto calls = server.EditTags();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].body,
            "i=tag%3Agoogle.com%2C2005%3Areader%2Fitem%2F0123abcd&a=user%2F-%2Fstate%2Fcom.google%2Fread"
            "&T=edit/token-2");
  EXPECT_EQ(calls[1].body,
            "i=tag%3Agoogle.com%2C2005%3Areader%2Fitem%2F0123abcd&a=user%2F-%2Fstate%2Fcom.google%2Fkept-unread"
            "&T=edit/token-2");
  EXPECT_EQ(calls[0].item, "tag:google.com,2005:reader/item/0123abcd");
  EXPECT_EQ(server.CountPath("/accounts/ClientLogin"), 1);
  EXPECT_EQ(server.CountPath("/reader/api/0/token"), 1);
}

TEST_F(ReaderTest, EveryRequestGoesOutUnconditional) {
  CPellumAgency* reader = SignedIn();
  reader->GetSubscriptions(folder.Phone("subs.xml"));
  EXPECT_EQ(Feed(*reader, folder.Phone("feed.xml")), 1);
  EXPECT_EQ(Feed(*reader, folder.Phone("feed.xml")), 1);
  EXPECT_EQ(reader->SyncItem(u"item-1", 1), 1);
  reader->GetSubscriptions(folder.Phone("subs.xml"));
  EXPECT_EQ(ReadFileBytes(folder.File("subs.xml")), kSubscriptions);
  for (const HttpTestRequest& request : server.Requests()) {
    EXPECT_FALSE(request.HasHeader("If-None-Match")) << request.target;
    EXPECT_FALSE(request.HasHeader("If-Modified-Since")) << request.target;
  }
}

// DownloadFeed and SyncItem try once more after a fresh sign-in (SyncItem keeps its edit token);
// GetSubscriptions is not tried again.
TEST_F(ReaderTest, RetryRules) {
  enum Operation { kFeed, kSyncItem, kSubscriptions };
  struct Case {
    const char* name;
    Operation operation;
    const char* failingPath;
    int failures;
    int result;
    int logins, tokens, editTags, feeds, lists;
  } cases[] = {
      {"feed fails once", kFeed, "/reader/atom/feed/", 1, 1, 2, 0, 0, 2, 0},
      {"feed fails twice", kFeed, "/reader/atom/feed/", 2, 0, 2, 0, 0, 2, 0},
      {"token fails once", kSyncItem, "/reader/api/0/token", 1, 1, 2, 2, 1, 0, 0},
      {"edit-tag fails twice", kSyncItem, "/reader/api/0/edit-tag", 2, 0, 2, 1, 2, 0, 0},
      {"list fails", kSubscriptions, "/reader/api/0/subscription/list", 1, 0, 1, 0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.ClearRequests();
    server.FailNext(c.failingPath, c.failures);
    CPellumAgency* reader = SignedIn();
    std::string file = "out-" + std::to_string(&c - cases) + ".xml";
    int result = 0;
    if (c.operation == kFeed) result = Feed(*reader, folder.Phone(file));
    if (c.operation == kSyncItem) result = reader->SyncItem(u"item-1", 1);
    if (c.operation == kSubscriptions) {
      reader->GetSubscriptions(folder.Phone(file));
      result = PathPresent(folder.File(file)) ? 1 : 0;
    }
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(server.CountPath("/accounts/ClientLogin"), c.logins);
    EXPECT_EQ(server.CountPath("/reader/api/0/token"), c.tokens);
    EXPECT_EQ(server.CountPath("/reader/api/0/edit-tag"), c.editTags);
    EXPECT_EQ(server.CountPath(std::string("/reader/atom/feed/") + kFeedPath), c.feeds);
    EXPECT_EQ(server.CountPath("/reader/api/0/subscription/list"), c.lists);
  }
}

// The run log tells of the retry and holds no token, password or credentials of an address.
TEST_F(ReaderTest, RunLogKeepsNoSecrets) {
  std::string marker = "pellum log test " + std::to_string(getpid());
  SetRunLogEnabled(1);
  WriteRunLog(CString(marker.c_str()));
  CPellumAgency* reader = SignedIn();
  reader->EnableLog(1);
  server.FailNext("/reader/atom/feed/", 1);
  EXPECT_EQ(Feed(*reader, folder.Phone("feed.xml")), 1);
  CDownloader downloader;
  CString url(("https://alice:topsecret@localhost:" + std::to_string(server.Port()) + "/reader/api/0/token").c_str());
  downloader.SaveHttpObject(url, folder.Phone("x"));
  reader->EnableLog(0);
  std::string log = ReadFileBytes(RunLogPath());
  size_t start = log.rfind(marker);
  ASSERT_NE(start, std::string::npos) << "the run log was replaced while the test ran";
  log = OwnRunLogLines(log.substr(start));
  size_t first = log.find("CPellumSync::DownloadFeed() retrying again");
  EXPECT_NE(first, std::string::npos);
  EXPECT_EQ(log.find("CPellumSync::DownloadFeed() retrying again", first + 1), std::string::npos);
  EXPECT_NE(log.find("CDownloader::SaveHttpObject("), std::string::npos);
  EXPECT_EQ(log.find(server.authToken), std::string::npos);
  EXPECT_EQ(log.find("s%26cret"), std::string::npos);
  EXPECT_EQ(log.find("topsecret"), std::string::npos);
  server.ClearComplaints();  // the token request without a sign-in
}

TEST_F(ReaderTest, SyncItemRetriesAfterARejectedPostKeepingTheEditToken) {
  CPellumAgency* reader = SignedIn();
  server.rejectEditTags = 1;
  EXPECT_EQ(reader->SyncItem(u"item-1", 1), 1);
  EXPECT_EQ(server.CountPath("/accounts/ClientLogin"), 2);
  EXPECT_EQ(server.CountPath("/reader/api/0/token"), 1);
  EXPECT_EQ(server.CountPath("/reader/api/0/edit-tag"), 2);
  server.ClearComplaints();  // the refused post
}

TEST_F(ReaderTest, FailedSignInStopsFeedAndSyncItem) {
  agency = std::make_unique<CPellumAgency>();
  agency->Login(u"reader%40example.com", u"wrong");
  EXPECT_EQ(agency->SyncItem(u"item-1", 1), 0);
  EXPECT_EQ(server.CountPath("/accounts/ClientLogin"), 1);
  EXPECT_EQ(Feed(*agency, folder.Phone("feed.xml")), 0);
  EXPECT_EQ(server.CountPath("/accounts/ClientLogin"), 3);
  EXPECT_EQ(server.Requests().size(), 3u);
}

TEST_F(ReaderTest, TerminateEndsASlowFeedAndTheAgencyStaysUsable) {
  CPellumAgency* reader = SignedIn();
  EXPECT_EQ(reader->SyncItem(u"item-1", 1), 1);
  server.feedDelayMilliseconds = 8000;
  int result = -1;
  std::thread worker([&] { result = Feed(*reader, folder.Phone("feed.xml")); });
  while (server.CountPath(std::string("/reader/atom/feed/") + kFeedPath) == 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  auto start = std::chrono::steady_clock::now();
  reader->Terminate();
  worker.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(result, 0);
  EXPECT_EQ(server.CountPath(std::string("/reader/atom/feed/") + kFeedPath), 1);  // no retry
  EXPECT_EQ(server.CountPath("/accounts/ClientLogin"), 1);

  server.feedDelayMilliseconds = 0;
  EXPECT_EQ(Feed(*reader, folder.Phone("feed.xml")), 1);
  EXPECT_EQ(ReadFileBytes(folder.File("feed.xml")), kAtomFeed);

  auto idle = std::chrono::steady_clock::now();
  reader->Terminate();
  EXPECT_LT(std::chrono::steady_clock::now() - idle, std::chrono::milliseconds(100));
  EXPECT_EQ(reader->SyncItem(u"item-2", 1), 1);
}

TEST_F(ReaderTest, AgencyWithoutSignInSendsNothing) {
  CPellumAgency fresh;
  CString id = kFeedId;
  EXPECT_EQ(fresh.DownloadFeed(id, folder.Phone("feed.xml"), 15), 0);
  EXPECT_EQ(fresh.SyncItem(u"item", 1), 0);
  fresh.GetSubscriptions(folder.Phone("subs.xml"));
  fresh.Terminate();
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_FALSE(PathPresent(folder.File("subs.xml")));
}

TEST_F(ReaderTest, ProxySetBeforeTheFirstLoginIsUsed) {
  LoopbackHttpServer proxy;
  ASSERT_TRUE(proxy.Start([](const HttpTestRequest&) { return HttpTestResponse::WithStatus(403, "Forbidden"); }));
  agency = std::make_unique<CPellumAgency>();
  agency->SetProxy(CString(("127.0.0.1:" + std::to_string(proxy.Port())).c_str()));
  agency->Login(u"reader%40example.com", u"s%26cret");
  EXPECT_EQ(Feed(*agency, folder.Phone("feed.xml")), 0);
  auto requests = proxy.Requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests[0].method, "CONNECT");
  EXPECT_EQ(requests[0].target, "localhost:" + std::to_string(server.Port()));
  EXPECT_TRUE(server.Requests().empty());

  agency->SetProxy(u"");
  agency->Login(u"reader%40example.com", u"s%26cret");
  EXPECT_EQ(Feed(*agency, folder.Phone("feed.xml")), 1);
}

TEST_F(ReaderTest, SecondLoginSignsInAgainWithTheNewAccount) {
  CPellumAgency* reader = SignedIn();
  EXPECT_EQ(Feed(*reader, folder.Phone("feed.xml")), 1);
  server.email = "second%40example.com";
  reader->Login(u"second%40example.com", u"s%26cret");
  EXPECT_EQ(Feed(*reader, folder.Phone("feed.xml")), 1);
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[2].path, "/accounts/ClientLogin");
  EXPECT_NE(requests[2].body.find("Email=second%40example.com&"), std::string::npos);
}

TEST_F(ReaderTest, ServiceHostIsReadAtEachLogin) {
  ReaderTestServer other;
  other.feeds[kFeedPath] = kAtomFeed;
  ASSERT_TRUE(other.Start(Certificates().CertificateFile(), Certificates().KeyFile()));
  CPellumAgency* reader = SignedIn();
  SetSettingString(u"ServiceHost", CString(("localhost:" + std::to_string(other.Port())).c_str()));
  EXPECT_EQ(Feed(*reader, folder.Phone("feed.xml")), 1);
  EXPECT_EQ(other.Requests().size(), 0u);
  reader->Login(u"reader%40example.com", u"s%26cret");
  EXPECT_EQ(Feed(*reader, folder.Phone("feed.xml")), 1);
  EXPECT_EQ(other.Requests().size(), 2u);
  EXPECT_TRUE(other.Complaints().empty());
}

TEST_F(ReaderTest, DownloadFileSendsNoAuthorizationAndSignsOut) {
  LoopbackHttpServer plain;
  ASSERT_TRUE(plain.Start([](const HttpTestRequest&) {
    HttpTestResponse response;
    response.body = "page";
    return response;
  }));
  CPellumAgency* reader = SignedIn();
  EXPECT_EQ(Feed(*reader, folder.Phone("feed.xml")), 1);
  CString url(("http://127.0.0.1:" + std::to_string(plain.Port()) + "/page.html").c_str());
  int reserved1 = 7;
  CString reserved2 = u"kept";
  EXPECT_EQ(reader->DownloadFile(url, folder.Phone("page.html"), reserved1, reserved2), 1);
  EXPECT_EQ(ReadFileBytes(folder.File("page.html")), "page");
  EXPECT_EQ(reserved1, 7);
  EXPECT_EQ(reserved2, CString(u"kept"));
  auto requests = plain.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_FALSE(requests[0].HasHeader("Authorization"));
  EXPECT_EQ(requests[0].Header("User-Agent"), "Tarvel");

  // Signed out: the next feed needs a sign-in that the empty account cannot make.
  server.ClearRequests();
  EXPECT_EQ(Feed(*reader, folder.Phone("feed.xml")), 0);
  for (const HttpTestRequest& request : server.Requests()) EXPECT_EQ(request.path, "/accounts/ClientLogin");
}

TEST(PellumSync, ComputeHashWritesTheLowNibbleFirst) {
  CPellumSync sync(nullptr, u"", u"", u"h");
  sync.ComputeHash(u"abc");
  EXPECT_EQ(Narrow(sync.GetHash()), "9a99e363746018a6abe3521787052cc6c90d8dd9");
  EXPECT_EQ(sync.Authenticate(), 0);
  EXPECT_EQ(sync.IsReady(), 1);
}

TEST_F(ReaderTest, RelativeRedirectOverHttpsStaysOnHttps) {
  LoopbackHttpServer secure;
  ASSERT_TRUE(secure.Start(
      [](const HttpTestRequest& request) {
        HttpTestResponse response;
        if (request.path == "/from") {
          response = HttpTestResponse::WithStatus(302, "Found");
          response.headers.push_back({"Location", "/to?x=1"});
        } else {
          response.body = "arrived " + request.target;
        }
        return response;
      },
      Certificates().CertificateFile(), Certificates().KeyFile()));
  CDownloader downloader;
  CString url(("https://localhost:" + std::to_string(secure.Port()) + "/from").c_str());
  ASSERT_EQ(downloader.SaveHttpObject(url, folder.Phone("out.txt")), 1);
  EXPECT_EQ(ReadFileBytes(folder.File("out.txt")), "arrived /to?x=1");
  EXPECT_EQ(Narrow(downloader.GetCurrentUrl()), "https://localhost:" + std::to_string(secure.Port()) + "/to?x=1");
}

TEST_F(ReaderTest, ReadingListOfTheLastDay) {
  CDownloader downloader;
  CPellumSync sync(&downloader, u"reader%40example.com", u"s%26cret",
                   CString(("localhost:" + std::to_string(server.Port())).c_str()));
  long long before = static_cast<long long>(time(nullptr));
  ASSERT_EQ(sync.GetReadingList(folder.Phone("reading.xml")), 1);
  EXPECT_EQ(ReadFileBytes(folder.File("reading.xml")), kAtomFeed);
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].path, "/reader/atom/user/-/state/com.google/reading-list");
  const std::string prefix = "xt=user/-/state/com.google/read&n=1000&r=o&ot=";
  ASSERT_EQ(requests[1].query.rfind(prefix, 0), 0u) << requests[1].query;
  long long since = std::stoll(requests[1].query.substr(prefix.size()));
  EXPECT_GE(since, before - 86400);
  EXPECT_LE(since, static_cast<long long>(time(nullptr)) - 86400);
}
