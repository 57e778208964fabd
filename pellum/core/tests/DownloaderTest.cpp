/*
 * Drives a TestDownloader through real HTTP exchanges and checks the returned 0 or 1, the error
 * code, the stored file and, where a loopback server listens, the requests that reached it. The
 * nginx and lighttpd peers serve ordinary pages, redirects and protected folders, while scripted
 * loopback servers give answers that need exact control, such as a cut body. Within one test the
 * downloader carries validators, credentials, challenge and proxy from call to call, so the order
 * of calls matters.
 */
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>

#include <chrono>
#include <map>
#include <set>
#include <thread>

#include "AppFolder.h"
#include "CHttpConnection.h"
#include "CHttpHeader.h"
#include "RunLog.h"
#include "LoopbackHttpServer.h"
#include "PeerSupport.h"
#include "TestDownloader.h"
#include "TestFolder.h"
#include "WebPeers.h"

namespace {

// The parameters of a Digest answer, by name, without their quotes.
std::map<std::string, std::string> DigestFields(const std::string& header) {
  // Starts at the blank after the scheme word and reads one name=value pair per round. A header
  // without a blank gives an empty map, and a repeated name keeps its last value.
  std::map<std::string, std::string> fields;
  size_t position = header.find(' ');
  while (position != std::string::npos && position < header.size()) {
    size_t equals = header.find('=', position);
    if (equals == std::string::npos) break;
    std::string name = header.substr(position, equals - position);
    while (!name.empty() && (name[0] == ' ' || name[0] == ',')) name.erase(0, 1);
    size_t start = equals + 1, end;
    std::string value;
    if (header[start] == '"') {
      // A quoted value runs to its closing quote, and the search for the next comma starts there.
      // In realm="a, b", nonce="n1" the comma inside the quotes therefore does not split the
      // realm.
      end = header.find('"', start + 1);
      value = header.substr(start + 1, end - start - 1);
      end = header.find(',', end);
    } else {
      end = header.find(',', start);
      value = header.substr(start, end == std::string::npos ? std::string::npos : end - start);
    }
    fields[name] = value;
    position = end == std::string::npos ? end : end + 1;
  }
  return fields;
}

std::string RunLogFile() {
  WCHAR folder[MAX_PATH];
  GetAppFolder(folder);
  std::string path = Narrow(CString(folder)) + "/Tarvel_RunLog.txt";
  for (char& c : path) c = c == '\\' ? '/' : c;
  return path;
}

class DownloaderTest : public ::testing::Test {
protected:
  // A fatal failure here makes GoogleTest skip the test body, so the tests can use both servers'
  // addresses without checking that they run.
  void SetUp() override {
    ASSERT_TRUE(WebPeers::Get().StartNginx());
    ASSERT_TRUE(WebPeers::Get().StartLighttpd());
  }
  std::string Body() { return ReadFileBytes(folder.File("out.txt")); }
  // Returns the result of SaveHttpObject(), 1 for success and 0 for failure. The address goes into
  // a local CString because the call may rewrite it, as EntitiesInTheAddressAreDecoded shows.
  // File() and Phone() name the same file in two path styles, so Body() reads what was saved here.
  int Save(const std::string& url) {
    CString address(url.c_str());
    return downloader.SaveHttpObject(address, folder.Phone("out.txt"));
  }
  TestFolder folder;
  TestDownloader downloader;
};

}  // namespace

TEST_F(DownloaderTest, FollowsEachRedirectKind) {
  std::string feed = ReadFileBytes(WebPeers::Get().WwwFile("feed.xml"));
  for (const char* path : {"/r301", "/r302", "/r303", "/r307", "/dir/relative", "/absolute"}) {
    unlink(folder.File("out.txt").c_str());
    EXPECT_EQ(Save(WebPeers::Get().Nginx(path)), 1) << path;
    EXPECT_EQ(downloader.GetErrorCode(), 0) << path;
    EXPECT_EQ(Body(), feed) << path;
    EXPECT_EQ(Narrow(downloader.GetCurrentUrl()).substr(Narrow(downloader.GetCurrentUrl()).size() - 9), "/feed.xml")
        << path;
  }
}

// The echo page prints the Authorization value it received between brackets. A redirect on the
// same host delivers the added header; one to localhost at another port arrives without it, so the
// brackets are empty.
TEST_F(DownloaderTest, KeptAuthorizationStaysWithItsHost) {
  downloader.AddRequestHeader(new CHttpHeader{u"Authorization", u"GoogleLogin auth=abc"});
  ASSERT_EQ(Save(WebPeers::Get().Nginx("/same-host")), 1);
  EXPECT_EQ(Body(), "auth=[GoogleLogin auth=abc]");
  ASSERT_EQ(Save(WebPeers::Get().Nginx("/other-host")), 1);
  EXPECT_EQ(Body(), "auth=[]");
  EXPECT_EQ(Narrow(downloader.GetCurrentUrl()),
            "http://localhost:" + std::to_string(WebPeers::Get().NginxOtherPort()) + "/echo-auth");
}

// The chain behind /hop5 still ends at the feed, while the one behind /hop6 is given up: the
// redirect left over then counts as an unhandled status, and no file is written.
TEST_F(DownloaderTest, RedirectLimit) {
  ASSERT_EQ(Save(WebPeers::Get().Nginx("/hop5")), 1);
  EXPECT_EQ(Body(), ReadFileBytes(WebPeers::Get().WwwFile("feed.xml")));
  unlink(folder.File("out.txt").c_str());
  EXPECT_EQ(Save(WebPeers::Get().Nginx("/hop6")), 0);
  EXPECT_EQ(downloader.GetErrorCode(), kTransferUnhandledStatus);
  EXPECT_FALSE(PathPresent(folder.File("out.txt")));
}

// The echo page answers with the method and the length of the body in brackets, as in "POST [3]"
// for x=1 further down. "GET []" thus shows that the redirected request dropped both the POST
// method and its body.
TEST_F(DownloaderTest, PostRedirectIsFollowedWithGet) {
  CString url(WebPeers::Get().Nginx("/post-redirect").c_str());
  CString answer;
  ASSERT_EQ(downloader.Post(url, u"a=1&b=2", answer), 1);
  EXPECT_EQ(Narrow(answer), "GET []");
}

TEST_F(DownloaderTest, ConditionalRequestKeepsTheFileOn304) {
  ASSERT_EQ(Save(WebPeers::Get().Nginx("/feed.xml")), 1);
  EXPECT_FALSE(downloader.GetETag().IsEmpty());
  EXPECT_FALSE(downloader.GetLastModified().IsEmpty());
  EXPECT_EQ(Narrow(downloader.GetMimeType()), "text/xml");
  // The marker replaces the real feed on disk, so a 304 that leaves the file alone can be told
  // from a body stored again. The 304 counts as success, with result 1 and error code 0.
  WriteFileBytes(folder.File("out.txt"), "kept copy");
  EXPECT_EQ(Save(WebPeers::Get().Nginx("/feed.xml")), 1);
  EXPECT_EQ(downloader.GetErrorCode(), 0);
  EXPECT_EQ(Body(), "kept copy");
  // Without the validators the body comes again.
  downloader.ResetRequestState();
  EXPECT_EQ(Save(WebPeers::Get().Nginx("/feed.xml")), 1);
  EXPECT_NE(Body(), "kept copy");
}

TEST_F(DownloaderTest, ErrorCodes) {
  int closedPort = FreePort();
  struct Case {
    std::string url;
    int code;
  } cases[] = {
      {WebPeers::Get().Nginx("/feed.xml"), kTransferOk},
      {WebPeers::Get().Nginx("/drop"), kTransferNoAnswer},
      {"http://127.0.0.1:" + std::to_string(closedPort) + "/x", kTransferOpenFailed},
      {"not an address", kTransferBadAddress},
      {WebPeers::Get().Nginx("/no-challenge"), kTransferBadChallenge},
      {WebPeers::Get().Nginx("/negotiate"), kTransferUnknownScheme},
      {WebPeers::Get().Nginx("/r305"), kTransferUnhandledStatus},
      {WebPeers::Get().Nginx("/not-found"), kTransferUnhandledStatus},
      {WebPeers::Get().Lighttpd("/basic/secret.txt"), kTransferNoCredentials},
      {WebPeers::Get().Lighttpd("/digest/secret.txt"), kTransferNoCredentials},
  };
  for (const Case& c : cases) {
    unlink(folder.File("out.txt").c_str());
    EXPECT_EQ(Save(c.url), c.code == 0 ? 1 : 0) << c.url;
    EXPECT_EQ(downloader.GetErrorCode(), c.code) << c.url;
    // An error page is never stored as the body.
    if (c.code != 0) {
      EXPECT_FALSE(PathPresent(folder.File("out.txt"))) << c.url;
    }
  }

  // Without the kept validators, which would make these a 304.
  downloader.ResetRequestState();
  CString address(WebPeers::Get().Nginx("/feed.xml").c_str());
  // The same address worked in the first row, so the failure can only come from the target: its
  // parent folder does not exist and is not created.
  EXPECT_EQ(downloader.SaveHttpObject(address, folder.Phone("no/such/folder/out.txt")), 0);
  EXPECT_EQ(downloader.GetErrorCode(), kTransferStoreFailed);
}

// A 16 KiB tmpfs plays the full disk. Mounting needs privileges, so the test is skipped where it
// is refused. The download must end with its own error code and leave no partial file.
TEST_F(DownloaderTest, FullStorage) {
  std::string tiny = folder.File("tiny");
  mkdir(tiny.c_str(), 0700);
  if (mount("tmpfs", tiny.c_str(), "tmpfs", 0, "size=16k") != 0) GTEST_SKIP() << "no tmpfs mount here";
  // The guard exists only after a successful mount and is destroyed when the test body ends,
  // before the fixture's folder object. MNT_DETACH takes the mount away even if something still
  // holds a file open there.
  struct Unmount {
    std::string path;
    ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
  } unmount{tiny};
  CString address(WebPeers::Get().Nginx("/big.bin").c_str());
  EXPECT_EQ(downloader.SaveHttpObject(address, folder.Phone("tiny/big.bin")), 0);
  EXPECT_EQ(downloader.GetErrorCode(), kTransferDiskFull);
  EXPECT_FALSE(PathPresent(folder.File("tiny/big.bin")));
}

TEST_F(DownloaderTest, RedirectWithoutLocation) {
  LoopbackHttpServer server;
  ASSERT_TRUE(server.Start([](const HttpTestRequest&) { return HttpTestResponse::WithStatus(302, "Found"); }));
  EXPECT_EQ(Save("http://127.0.0.1:" + std::to_string(server.Port()) + "/moved"), 0);
  EXPECT_EQ(downloader.GetErrorCode(), kTransferNoLocation);
}

TEST_F(DownloaderTest, BasicAgainstLighttpd) {
  downloader.SetCredentials(u"alice", u"wonder land", 1);
  ASSERT_EQ(Save(WebPeers::Get().Lighttpd("/basic/secret.txt")), 1);
  EXPECT_EQ(Body(), "basic body\n");
  // The authorised request keeps the validators: its 304 leaves the stored file as it was.
  ASSERT_FALSE(downloader.GetETag().IsEmpty());
  WriteFileBytes(folder.File("out.txt"), "kept copy");
  EXPECT_EQ(Save(WebPeers::Get().Lighttpd("/basic/secret.txt")), 1);
  EXPECT_EQ(downloader.GetErrorCode(), 0);
  EXPECT_EQ(Body(), "kept copy");

  downloader.ResetRequestState();
  unlink(folder.File("out.txt").c_str());
  downloader.SetCredentials(u"alice", u"wrong", 1);
  EXPECT_EQ(Save(WebPeers::Get().Lighttpd("/basic/secret.txt")), 0);
  EXPECT_EQ(downloader.GetErrorCode(), kTransferCredentialsRejected);
  EXPECT_FALSE(PathPresent(folder.File("out.txt")));
}

TEST_F(DownloaderTest, DigestAgainstLighttpd) {
  downloader.SetCredentials(u"alice", u"wonder land", 1);
  ASSERT_EQ(Save(WebPeers::Get().Lighttpd("/digest/secret.txt")), 1);
  EXPECT_EQ(Body(), "digest body\n");
  // The comma in this realm belongs to the quoted value; cutting the challenge at each comma would
  // leave only "Tarvel".
  EXPECT_EQ(Narrow(downloader.Realm()), "Tarvel, Test");

  unlink(folder.File("out.txt").c_str());
  downloader.SetCredentials(u"alice", u"wrong", 1);
  EXPECT_EQ(Save(WebPeers::Get().Lighttpd("/digest/secret.txt")), 0);
  EXPECT_EQ(downloader.GetErrorCode(), kTransferCredentialsRejected);
  EXPECT_FALSE(PathPresent(folder.File("out.txt")));
}

TEST_F(DownloaderTest, BasicHeaderAndDigestChallengeParsing) {
  std::vector<std::string> challenges = {"Basic realm=\"plain\"",
                                         "Digest realm=\"a, b\", nonce=\"n1\", opaque=\"o1\", qop=\"auth\"",
                                         "Digest realm=\"a, b\", nonce=\"n2\", qop=\"auth\"",
                                         "Digest realm=\"r\", nonce=\"n3\""};
  // The handler holds references to next and challenges. Both are declared before the server, so
  // they are destroyed after it.
  size_t next = 0;
  LoopbackHttpServer server;
  ASSERT_TRUE(server.Start([&](const HttpTestRequest& request) {
    HttpTestResponse response;
    if (request.HasHeader("Authorization")) {
      response.body = "ok";
      return response;
    }
    HttpTestResponse challenge = HttpTestResponse::WithStatus(401, "Unauthorized");
    // Each save begins without Authorization and takes one challenge: three saves by the fixture's
    // downloader and one by the fresh one use the four entries in order.
    challenge.headers.push_back({"WWW-Authenticate", challenges[next++]});
    return challenge;
  }));
  std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/p?q=1";
  downloader.SetCredentials(u"bob", u"pw", 1);
  for (size_t i = 0; i < 3; ++i) ASSERT_EQ(Save(url), 1) << i;
  // A fresh downloader holds no earlier challenge.
  TestDownloader fresh;
  fresh.SetCredentials(u"bob", u"pw", 1);
  CString address(url.c_str());
  ASSERT_EQ(fresh.SaveHttpObject(address, folder.Phone("out.txt")), 1);

  std::vector<std::string> answers;
  for (const HttpTestRequest& request : server.Requests()) {
    if (request.HasHeader("Authorization")) answers.push_back(request.Header("Authorization"));
  }
  ASSERT_EQ(answers.size(), 4u);
  EXPECT_EQ(answers[0], "Basic Ym9iOnB3");

  auto digest = DigestFields(answers[1]);
  EXPECT_EQ(digest["realm"], "a, b");
  EXPECT_EQ(digest["uri"], "/p?q=1");
  EXPECT_EQ(digest["qop"], "auth");
  EXPECT_EQ(digest["nc"], "00000001");
  EXPECT_EQ(digest["opaque"], "o1");
  EXPECT_EQ(digest["cnonce"].size(), 8u);
  // HA1 is the MD5 of user, realm and password, HA2 that of method and address including the
  // query. The realm's comma and blank go in unchanged, and the cnonce is taken from the header
  // because the test cannot know it beforehand.
  std::string ha1 = Md5Hex("bob:a, b:pw"), ha2 = Md5Hex("GET:/p?q=1");
  EXPECT_EQ(digest["response"], Md5Hex(ha1 + ":n1:00000001:" + digest["cnonce"] + ":auth:" + ha2));
  // DigestFields() drops the quotes, so the raw header is searched to show that qop goes out bare
  // and cnonce quoted.
  EXPECT_NE(answers[1].find("qop=auth, cnonce=\""), std::string::npos);

  // A challenge without opaque after one with it: the earlier opaque is still sent.
  EXPECT_EQ(DigestFields(answers[2])["opaque"], "o1");
  EXPECT_EQ(DigestFields(answers[2])["nonce"], "n2");

  // Without qop: no qop, cnonce or nc, and the response is MD5(HA1:nonce:HA2).
  auto plain = DigestFields(answers[3]);
  EXPECT_EQ(plain.count("qop"), 0u);
  EXPECT_EQ(plain.count("cnonce"), 0u);
  EXPECT_EQ(plain.count("nc"), 0u);
  // Only the fresh downloader can show this: the first one would still send o1.
  EXPECT_EQ(plain.count("opaque"), 0u);
  EXPECT_EQ(plain["response"], Md5Hex(Md5Hex("bob:r:pw") + ":n3:" + ha2));
}

TEST_F(DownloaderTest, DigestQopChoice) {
  // The order of the offer decides between known names: "auth-int,auth" gives auth-int and
  // "auth,auth-int" gives auth. "AUTH" goes out as it was spelled, and with no known name, as in
  // "x,y", the last one is used.
  struct Case {
    const char16_t* offered;
    const char* used;
  } cases[] = {{u"auth-int,auth", "auth-int"}, {u"auth,auth-int", "auth"}, {u"AUTH", "AUTH"}, {u"x,y", "y"}};
  for (const Case& c : cases) {
    downloader.SetChallenge(u"r", u"n", u"", c.offered, u"");
    CString header;
    downloader.PrepareAuthorizationHeader(1, u"/u", u"user", u"pw", header);
    EXPECT_EQ(DigestFields(Narrow(header))["qop"], c.used) << Narrow(CString(c.offered));
  }
  downloader.SetChallenge(u"r", u"n", u"", u"auth-int", u"MD5-sess");
  CString header;
  downloader.PrepareAuthorizationHeader(1, u"POST", u"/u", u"a=1", u"user", u"pw", header);
  auto fields = DigestFields(Narrow(header));
  // With MD5-sess the hash of user, realm and password is hashed again with nonce and cnonce. With
  // auth-int, HA2 also takes in the MD5 of the body, here "a=1", which is why this overload is
  // given the method and the body.
  std::string ha1 = Md5Hex(Md5Hex("user:r:pw") + ":n:" + fields["cnonce"]);
  std::string ha2 = Md5Hex("POST:/u:" + Md5Hex("a=1"));
  EXPECT_EQ(fields["response"], Md5Hex(ha1 + ":n:00000001:" + fields["cnonce"] + ":auth-int:" + ha2));
}

TEST_F(DownloaderTest, TerminateEndsASlowRequestPromptly) {
  LoopbackHttpServer server;
  ASSERT_TRUE(server.Start([](const HttpTestRequest& request) {
    HttpTestResponse response;
    response.body = "late";
    if (request.path == "/slow") response.delayMilliseconds = 8000;
    return response;
  }));
  std::string base = "http://127.0.0.1:" + std::to_string(server.Port());
  int result = -1;
  std::thread worker([&] { result = Save(base + "/slow"); });
  while (server.Requests().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // The clock starts once the server has the request, so Terminate() meets a transfer that is
  // waiting for its answer and not one still to begin.
  auto start = std::chrono::steady_clock::now();
  downloader.Terminate();
  worker.join();
  auto elapsed = std::chrono::steady_clock::now() - start;
  // The answer is held back for 8 seconds, so ending within 1 second shows that the wait was
  // broken off and not sat out.
  EXPECT_LT(elapsed, std::chrono::seconds(1));
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(downloader.IsTerminated());
  EXPECT_FALSE(PathPresent(folder.File("out.txt")));

  downloader.GetConnection()->SetDecodedBodyLimit(1000);
  downloader.ClearTerminated();
  EXPECT_EQ(downloader.GetConnection()->GetDecodedBodyLimit(), 1000);
  EXPECT_EQ(Save(base + "/fast"), 1);
  EXPECT_EQ(Body(), "late");
}

TEST_F(DownloaderTest, ProxyTextGoesToTheConnection) {
  LoopbackHttpServer proxy;
  // The proxy answers by itself with 403, so nothing has to listen on port 4711, and a single
  // request is expected.
  ASSERT_TRUE(proxy.Start([](const HttpTestRequest&) { return HttpTestResponse::WithStatus(403, "Forbidden"); }));
  downloader.SetProxy(CString(("127.0.0.1:" + std::to_string(proxy.Port())).c_str()));
  EXPECT_EQ(Save("http://localhost:4711/feed.xml"), 0);
  auto requests = proxy.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  // To a proxy the request line carries the whole address, since the proxy has to find the server
  // from it. Host still names that server and not the proxy.
  EXPECT_EQ(requests[0].target, "http://localhost:4711/feed.xml");
  EXPECT_EQ(requests[0].Header("Host"), "localhost:4711");

  downloader.SetProxy(u"");
  EXPECT_EQ(Save(WebPeers::Get().Nginx("/feed.xml")), 1);
}

// A port beyond 16 bits would wrap to another one: it is refused, and nothing is sent anywhere.
TEST_F(DownloaderTest, ProxyPortOutOfRangeIsRefused) {
  LoopbackHttpServer proxy;
  ASSERT_TRUE(proxy.Start([](const HttpTestRequest&) { return HttpTestResponse(); }));
  // With the proxy on port 40000, say, the first value is 105536, which cut to 16 bits is 40000
  // again, and the second is the same number with a minus sign. Loose parsing could turn either
  // into the listening port; the empty request list at the end rules that out.
  for (int port : {proxy.Port() + 65536, -proxy.Port(), 0}) {
    downloader.SetProxy(CString(("127.0.0.1:" + std::to_string(port)).c_str()));
    EXPECT_EQ(Save("http://localhost:4711/feed.xml"), 0) << port;
    EXPECT_EQ(downloader.GetErrorCode(), kTransferOpenFailed) << port;
  }
  EXPECT_TRUE(proxy.Requests().empty());
}

// lighttpd protects these folders by their names without the trailing slash: the right password is answered,
// then the folder's redirect must keep it.
TEST_F(DownloaderTest, RedirectAfterSignInKeepsTheAnswerOnTheSameHost) {
  downloader.SetCredentials(u"alice", u"wonder land", 1);
  const std::pair<const char*, const char*> folders[] = {{"/folder-basic", "basic folder\n"},
                                                         {"/folder-digest", "digest folder\n"}};
  for (const auto& [path, body] : folders) {
    unlink(folder.File("out.txt").c_str());
    EXPECT_EQ(Save(WebPeers::Get().Lighttpd(path)), 1) << path;
    EXPECT_EQ(downloader.GetErrorCode(), 0) << path;
    EXPECT_EQ(Body(), body) << path;
    EXPECT_EQ(Narrow(downloader.GetCurrentUrl()), WebPeers::Get().Lighttpd(std::string(path) + "/")) << path;
  }
  downloader.SetCredentials(u"alice", u"wrong", 1);
  unlink(folder.File("out.txt").c_str());
  EXPECT_EQ(Save(WebPeers::Get().Lighttpd("/folder-basic")), 0);
  EXPECT_EQ(downloader.GetErrorCode(), kTransferCredentialsRejected);
  EXPECT_FALSE(PathPresent(folder.File("out.txt")));
}

// After an answered challenge: a redirect to another port never carries the answer, one on the same server does,
// and a server that challenges again after every redirect gets a bounded number of answers.
TEST_F(DownloaderTest, AnsweredCredentialsStayWithinTheirHostAndTheRoundLimit) {
  // Listens on another port and echoes the Authorization it gets. It is declared first because the
  // handler of the second server refers to it.
  LoopbackHttpServer other;
  ASSERT_TRUE(other.Start([](const HttpTestRequest& request) {
    HttpTestResponse response;
    response.body = "auth=[" + request.Header("Authorization") + "]";
    return response;
  }));
  LoopbackHttpServer server;
  ASSERT_TRUE(server.Start([&](const HttpTestRequest& request) {
    // This path has to be handled before the check for credentials. If it were challenged like the
    // others, a redirect that lost the answer would simply be answered again, and the loss would
    // not show.
    if (request.path == "/kept-target") {
      HttpTestResponse ok;
      ok.body = "auth=[" + request.Header("Authorization") + "]";
      return ok;
    }
    if (!request.HasHeader("Authorization")) {
      HttpTestResponse challenge = HttpTestResponse::WithStatus(401, "Unauthorized");
      challenge.headers.push_back({"WWW-Authenticate", "Basic realm=\"r\""});
      return challenge;
    }
    HttpTestResponse moved = HttpTestResponse::WithStatus(302, "Found");
    moved.headers.push_back({"Location", request.path == "/away"
                                             ? "http://127.0.0.1:" + std::to_string(other.Port()) + "/echo"
                                             : std::string("/kept-target")});
    return moved;
  }));
  std::string base = "http://127.0.0.1:" + std::to_string(server.Port());
  downloader.SetCredentials(u"bob", u"pw", 1);
  ASSERT_EQ(Save(base + "/away"), 1);
  EXPECT_EQ(Body(), "auth=[]");
  ASSERT_EQ(Save(base + "/kept"), 1);
  EXPECT_EQ(Body(), "auth=[Basic Ym9iOnB3]");

  // Every path challenges the first request that reaches it; an answered one is sent on to a new path.
  std::set<std::string> challenged;
  LoopbackHttpServer picky;
  ASSERT_TRUE(picky.Start([&](const HttpTestRequest& request) {
    // insert() reports true only for a path not seen before, so a new path is challenged even when
    // the request already carries an answer.
    bool first = challenged.insert(request.path).second;
    if (first || !request.HasHeader("Authorization")) {
      HttpTestResponse challenge = HttpTestResponse::WithStatus(401, "Unauthorized");
      challenge.headers.push_back({"WWW-Authenticate", "Basic realm=\"again\""});
      return challenge;
    }
    HttpTestResponse moved = HttpTestResponse::WithStatus(302, "Found");
    moved.headers.push_back({"Location", request.path + "x"});
    return moved;
  }));
  unlink(folder.File("out.txt").c_str());
  EXPECT_EQ(Save("http://127.0.0.1:" + std::to_string(picky.Port()) + "/p"), 0);
  EXPECT_EQ(downloader.GetErrorCode(), kTransferCredentialsRejected);
  EXPECT_FALSE(PathPresent(folder.File("out.txt")));
  // Five answers, each followed by its redirect carrying the answer on.
  int withCredentials = 0;
  for (const HttpTestRequest& request : picky.Requests()) withCredentials += request.HasHeader("Authorization");
  // /p is answered and its redirect carries the answer to /px, which challenges it; /px is
  // answered in turn, and so on. The fifth answer goes to /pxxxx and the fifth carried one to
  // /pxxxxx, where the next challenge ends the save: 5 + 5 = 10. The very first request has no
  // credentials and does not count.
  EXPECT_EQ(withCredentials, 10);
}

TEST_F(DownloaderTest, AnswerFileIsPrivateAndRemoved) {
  CString path = downloader.GetTempFilePath();
  std::string linux = Narrow(path);
  for (char& c : linux) c = c == '\\' ? '/' : c;
  std::string folderPath = linux.substr(0, linux.rfind('/'));
  struct stat st {};
  ASSERT_EQ(stat(folderPath.c_str(), &st), 0);
  // Masking with 0777 leaves only the permission bits: the folder is open to its owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_NE(linux.find("/TarvelDownloader.tmp"), std::string::npos);

  CString text;
  EXPECT_EQ(downloader.GetHttpString(CString(WebPeers::Get().Nginx("/echo-method").c_str()), text), 1);
  EXPECT_EQ(Narrow(text), "GET []");
  EXPECT_FALSE(PathPresent(linux));
  EXPECT_EQ(downloader.GetHttpString(CString(WebPeers::Get().Nginx("/not-found").c_str()), text), 0);
  EXPECT_FALSE(PathPresent(linux));
  CString url(WebPeers::Get().Nginx("/echo-method").c_str());
  EXPECT_EQ(downloader.Post(url, u"x=1", text), 1);
  EXPECT_EQ(Narrow(text), "POST [3]");
  EXPECT_FALSE(PathPresent(linux));
}

TEST_F(DownloaderTest, EntitiesInTheAddressAreDecoded) {
  CString url((WebPeers::Get().Nginx("/echo-method") + "?a=1&amp;b=2").c_str());
  // Copied before the call, which turns &amp; into & in url itself, while GetCurrentUrl() still
  // returns the address as it was given.
  CString original = url;
  ASSERT_EQ(downloader.SaveHttpObject(url, folder.Phone("out.txt")), 1);
  EXPECT_EQ(Narrow(url), WebPeers::Get().Nginx("/echo-method") + "?a=1&b=2");
  EXPECT_EQ(downloader.GetCurrentUrl(), original);
}

// An answer that ends before its announced length is no success, and the last good copy stays.
TEST_F(DownloaderTest, CutBodyIsAFailure) {
  WriteFileBytes(folder.File("out.txt"), "last good copy");
  LoopbackHttpServer server;
  ASSERT_TRUE(server.Start([](const HttpTestRequest&) {
    HttpTestResponse response;
    // The header announces 100 bytes, but only ten follow before the connection closes, so the
    // answer is 90 bytes short.
    response.raw = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\n0123456789";
    return response;
  }));
  EXPECT_EQ(Save("http://127.0.0.1:" + std::to_string(server.Port()) + "/short"), 0);
  EXPECT_EQ(downloader.GetErrorCode(), kTransferStoreFailed);
  EXPECT_EQ(Body(), "last good copy");
}

// A line feed in an address stays inside its run-log line.
TEST_F(DownloaderTest, AddressCannotForgeARunLogLine) {
  SetRunLogEnabled(1);
  std::string log = RunLogFile();
  // The log may already hold lines, so only what is written after this point is examined.
  size_t start = ReadFileBytes(log).size();
  Save(WebPeers::Get().Nginx("/feed.xml") + "\n[00:00:00 00000000(00000000)] forged");
  SetRunLogEnabled(0);
  std::string written = ReadFileBytes(log).substr(start);
  EXPECT_EQ(written.find("\n[00:00:00 00000000(00000000)] forged"), std::string::npos);
  EXPECT_NE(written.find("\\x0A[00:00:00 00000000(00000000)] forged"), std::string::npos);
}
