// Requests to real peers on loopback: nginx directly and through dante, microsocks and tinyproxy, over HTTP and HTTPS.
#include <gtest/gtest.h>
#include <sslsock.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "CHttpConnection.h"
#include "CertificateCheck.h"
#include "HttpTestSupport.h"
#include "ParseUrl.h"

namespace {

enum class Route { Direct, Socks4, Socks5, Socks5Password, HttpProxy };

const char* RouteName(Route route) {
  switch (route) {
    case Route::Direct: return "Direct";
    case Route::Socks4: return "Socks4";
    case Route::Socks5: return "Socks5";
    case Route::Socks5Password: return "Socks5Password";
    case Route::HttpProxy: return "HttpProxy";
  }
  return "?";
}

// Sets the connection's proxy for the route; false (with the test skipped or failed) when its peer cannot run.
bool UseRoute(CHttpConnection& connection, Route route) {
  NetTestPeers& peers = NetTestPeers::Get();
  ProxyInfo proxy;
  proxy.host = u"127.0.0.1";
  switch (route) {
    case Route::Direct:
      connection.SetProxy(nullptr);
      return true;
    case Route::Socks4:
    case Route::Socks5:
      proxy.type = route == Route::Socks4 ? PROXY_SOCKS4 : PROXY_SOCKS5;
      proxy.port = peers.DantePort();
      break;
    case Route::Socks5Password:
      proxy.type = PROXY_SOCKS5;
      proxy.port = peers.MicrosocksPort();
      proxy.useCredentials = TRUE;
      proxy.user = NetTestPeers::SocksUser();
      proxy.password = NetTestPeers::SocksPassword();
      break;
    case Route::HttpProxy:
      proxy.type = PROXY_HTTP;
      proxy.port = peers.TinyproxyPort();
      break;
  }
  if (!proxy.port) return false;
  connection.SetProxy(&proxy);
  return true;
}

class PeerRouteTest : public ::testing::TestWithParam<std::tuple<Route, int>> {};

}  // namespace

TEST_P(PeerRouteTest, FetchesPlainAndCompressedBodies) {
  auto [route, service] = GetParam();
  NetTestPeers& peers = NetTestPeers::Get();
  const NginxPeer* nginx = peers.Nginx();
  REQUIRE_PEER(nginx, "nginx");
  CHttpConnection connection(12000);
  REQUIRE_PEER(UseRoute(connection, route), RouteName(route));
  int port = service == kServiceHttps ? nginx->tlsPorts.at("good") : nginx->httpPort;
  std::string name = std::string(RouteName(route)) + std::to_string(service);

  // Fixed length, binary.
  FetchResult binary = Fetch(connection, service, u"localhost", port, u"/nogzip/data.bin", name + ".bin");
  ASSERT_TRUE(binary.opened) << SslGetLastErrorText();
  EXPECT_EQ(200, binary.status);
  EXPECT_TRUE(binary.stored);
  EXPECT_EQ(ReadFileText(nginx->root + "/nogzip/data.bin"), binary.body);
  EXPECT_EQ(300001, connection.GetContentLength());

  // Text: nginx compresses it and sends it chunked.
  FetchResult text = Fetch(connection, service, u"localhost", port, u"/feed.txt", name + ".txt");
  ASSERT_TRUE(text.opened);
  EXPECT_EQ(200, text.status);
  EXPECT_TRUE(text.stored);
  EXPECT_EQ(ReadFileText(nginx->root + "/feed.txt"), text.body);

  // The Host header carries the port, which is not the scheme's default here.
  FetchResult headers = Fetch(connection, service, u"localhost", port, u"/headers", name + ".head");
  EXPECT_EQ("host=localhost:" + std::to_string(port) + " ua=\n", headers.body);
}

INSTANTIATE_TEST_SUITE_P(Routes, PeerRouteTest,
                         ::testing::Combine(::testing::Values(Route::Direct, Route::Socks4, Route::Socks5,
                                                              Route::Socks5Password, Route::HttpProxy),
                                            ::testing::Values(kServiceHttp, kServiceHttps)),
                         [](const auto& info) {
                           return std::string(RouteName(std::get<0>(info.param))) +
                                  (std::get<1>(info.param) == 3 ? "Https" : "Http");
                         });

TEST(PeerTlsTest, CertificatesAreCheckedAgainstTheTrustStoreAndTheHost) {
  const NginxPeer* nginx = NetTestPeers::Get().Nginx();
  REQUIRE_PEER(nginx, "nginx");
  const struct {
    const char* certificate;
    bool accepted;
    const char* reason;  // part of the refusal's text
  } cases[] = {{"good", true, ""},
               {"sanonly", true, ""},
               {"selfsigned", false, "issuer"},
               {"wronghost", false, "hostname mismatch"},
               {"expired", false, "expired"},
               {"sanfirst", false, "hostname mismatch"},  // alternative names count before the common name
               {"sni", true, ""}};
  for (const auto& c : cases) {
    CHttpConnection connection(5000);
    FetchResult result = Fetch(connection, 3, u"localhost", nginx->tlsPorts.at(c.certificate), u"/small.txt",
                               std::string("tls-") + c.certificate);
    EXPECT_EQ(c.accepted, result.opened) << c.certificate;
    if (c.accepted) {
      EXPECT_EQ("Hello from nginx\n", result.body) << c.certificate;
    } else {
      EXPECT_NE(std::string::npos, std::string(SslGetLastErrorText()).find(c.reason))
          << c.certificate << ": " << SslGetLastErrorText();
    }
  }
}

TEST(PeerTlsTest, AWildcardStandsForExactlyOneLabel) {
  const NginxPeer* nginx = NetTestPeers::Get().Nginx();
  REQUIRE_PEER(nginx, "nginx");
  InitCertificateSupport();
  // The names do not resolve: the socket goes to the server's address and is told the name to check.
  const std::pair<const char*, bool> cases[] = {
      {"feeds.wild.test", true}, {"wild.test", false}, {"a.feeds.wild.test", false}, {"feeds.wild.test.evil", false}};
  for (const auto& [name, accepted] : cases) {
    CHttpSocket socket;
    ASSERT_TRUE(socket.Create());
    ASSERT_TRUE(socket.EnableSsl(name));
    ASSERT_TRUE(socket.DeferHandshake());
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(nginx->tlsPorts.at("wildcard")));
    ASSERT_TRUE(socket.Connect(address));
    EXPECT_EQ(accepted, socket.PerformHandshake() != 0) << name << ": " << SslGetLastErrorText();
    socket.Close();
  }
}

TEST(PeerTlsTest, ThroughATunnelTheCertificateMustNameTheServer) {
  NetTestPeers& peers = NetTestPeers::Get();
  const NginxPeer* nginx = peers.Nginx();
  REQUIRE_PEER(nginx, "nginx");
  for (Route route : {Route::Socks5, Route::HttpProxy}) {
    CHttpConnection connection(5000);
    REQUIRE_PEER(UseRoute(connection, route), RouteName(route));
    FetchResult wrong = Fetch(connection, 3, u"localhost", nginx->tlsPorts.at("wronghost"), u"/small.txt", "tw");
    EXPECT_FALSE(wrong.opened) << RouteName(route);
    FetchResult plainToTls = Fetch(connection, 3, u"localhost", nginx->httpPort, u"/small.txt", "tp");
    EXPECT_FALSE(plainToTls.opened) << RouteName(route);
    // The server name goes through the tunnel too.
    FetchResult named = Fetch(connection, 3, u"localhost", nginx->tlsPorts.at("sni"), u"/small.txt", "ts");
    EXPECT_TRUE(named.opened) << RouteName(route) << ": " << SslGetLastErrorText();
    EXPECT_EQ("Hello from nginx\n", named.body) << RouteName(route);
  }
}

TEST(PeerTlsTest, DecryptedBytesCountAsReadable) {
  const NginxPeer* nginx = NetTestPeers::Get().Nginx();
  REQUIRE_PEER(nginx, "nginx");
  CHttpConnection connection(2000);
  ASSERT_TRUE(connection.Open(3, u"localhost", nginx->tlsPorts.at("good")));
  std::unique_ptr<CHttpRequest> request(connection.CreateRequest(u"/nogzip/hundred.bin", HTTP_METHOD_GET));
  connection.SendRequest(request.get());
  // One byte at a time: the rest of each TLS record waits inside TLS, not in the socket.
  CHttpSocket& socket = connection.GetSocket();
  std::string received;
  char c;
  int count;
  while ((count = socket.Receive(&c, 1)) == 1) received += c;
  EXPECT_EQ(0, count);
  ASSERT_GT(received.size(), 1000u);
  EXPECT_EQ(ReadFileText(nginx->root + "/nogzip/hundred.bin"), received.substr(received.size() - 1000));
  connection.Close();
}

TEST(PeerTlsTest, AbortEndsAStalledSecureRead) {
  const NginxPeer* nginx = NetTestPeers::Get().Nginx();
  REQUIRE_PEER(nginx, "nginx");
  CHttpConnection connection(30000);
  ASSERT_TRUE(connection.Open(3, u"localhost", nginx->tlsPorts.at("good")));
  // No request is sent: the server waits, and so does the read.
  auto aborter = std::async(std::launch::async, [&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    connection.Terminate();
    return std::chrono::steady_clock::now();
  });
  std::unique_ptr<CHttpResponse> response(connection.ReceiveResponse());
  auto ended = std::chrono::steady_clock::now();
  EXPECT_FALSE(response);
  EXPECT_LT(ended - aborter.get(), std::chrono::seconds(1));
  EXPECT_TRUE(connection.IsTerminated());
  connection.Close();
}

TEST(PeerTransferTest, PartialAnswerIsAppended) {
  NetTestPeers& peers = NetTestPeers::Get();
  const NginxPeer* nginx = peers.Nginx();
  REQUIRE_PEER(nginx, "nginx");
  std::string whole = ReadFileText(nginx->root + "/nogzip/hundred.bin");
  WriteFileText(peers.LinuxPath("partial.bin"), whole.substr(0, 100));
  CHttpConnection connection(5000);
  CHttpHeader range{u"Range", u"bytes=100-"};
  FetchResult result = Fetch(connection, 2, u"127.0.0.1", nginx->httpPort, u"/nogzip/hundred.bin", "partial.bin",
                             {&range});
  EXPECT_EQ(206, result.status);
  EXPECT_TRUE(result.stored);
  EXPECT_EQ(whole, result.body);
  EXPECT_EQ(1000, connection.GetContentLength());
  EXPECT_EQ(1000, connection.GetPosition());

  // Without an earlier file a partial answer has nothing to append to.
  FetchResult missing = Fetch(connection, 2, u"127.0.0.1", nginx->httpPort, u"/nogzip/hundred.bin", "none.bin",
                              {&range});
  EXPECT_EQ(206, missing.status);
  EXPECT_FALSE(missing.stored);
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), missing.lastError);
}

TEST(PeerTransferTest, UnresolvableHostFailsBeforeConnecting) {
  RunLogCapture capture;
  CHttpConnection connection(5000);
  EXPECT_FALSE(connection.Open(2, u"", 80));
  std::string log = capture.Text();
  EXPECT_NE(std::string::npos, log.find("Lookup failed: ")) << log;
}

// Proxies usually allow CONNECT to port 443 only: plain HTTP goes through them as an ordinary request.
TEST(PeerTransferTest, PlainHttpThroughAProxyThatTunnelsOnlyTo443) {
  NetTestPeers& peers = NetTestPeers::Get();
  const NginxPeer* nginx = peers.Nginx();
  REQUIRE_PEER(nginx, "nginx");
  int port = peers.StrictTinyproxyPort();
  REQUIRE_PEER(port, "tinyproxy");
  ProxyInfo proxy;
  proxy.type = PROXY_HTTP;
  proxy.host = u"127.0.0.1";
  proxy.port = port;
  CHttpConnection connection(5000);
  connection.SetProxy(&proxy);
  FetchResult feed = Fetch(connection, 2, u"localhost", nginx->httpPort, u"/feed.txt", "strict.txt");
  ASSERT_TRUE(feed.opened);
  EXPECT_EQ(200, feed.status);
  EXPECT_EQ(ReadFileText(nginx->root + "/feed.txt"), feed.body);
  // The proxy's rule itself: a tunnel to any other port is refused.
  FetchResult tunnel = Fetch(connection, 3, u"localhost", nginx->tlsPorts.at("good"), u"/small.txt", "strict.tls");
  EXPECT_FALSE(tunnel.opened);
}

// Descriptor numbers beyond what select can wait on: every wait still works.
TEST(PeerTransferTest, DownloadsWhileHoldingTwoThousandDescriptors) {
  const NginxPeer* nginx = NetTestPeers::Get().Nginx();
  REQUIRE_PEER(nginx, "nginx");
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  if (limit.rlim_cur < 2100 && limit.rlim_max >= 2100) {
    limit.rlim_cur = 2100;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
  std::vector<int> held;
  while (held.size() < 2000) {
    int fd = dup(0);
    if (fd < 0) break;
    held.push_back(fd);
  }
  struct Release {
    std::vector<int>& fds;
    ~Release() {
      for (int fd : fds) close(fd);
    }
  } release{held};
  if (held.size() < 2000) GTEST_SKIP() << "only " << held.size() << " descriptors allowed";
  for (int service : {kServiceHttp, kServiceHttps}) {
    int port = service == kServiceHttps ? nginx->tlsPorts.at("good") : nginx->httpPort;
    CHttpConnection connection(5000);
    std::unique_ptr<CHttpResponse> response = Ask(connection, service, u"localhost", port, u"/nogzip/data.bin");
    EXPECT_GE(connection.GetSocket().GetSocket(), static_cast<SOCKET>(FD_SETSIZE));
    ASSERT_TRUE(response) << service;
    EXPECT_TRUE(connection.GetFile(response.get(), NetTestPeers::Get().PhonePath("many-fds.bin").c_str()));
    connection.Close();
    EXPECT_EQ(ReadFileText(nginx->root + "/nogzip/data.bin"), ReadFileText(NetTestPeers::Get().LinuxPath("many-fds.bin")))
        << service;
  }
}

// A download killed half-way leaves the earlier copy under the file's name; a whole one replaces it, readable by
// the user only.
TEST(PeerTransferTest, KilledDownloadLeavesTheEarlierCopy) {
  NetTestPeers& peers = NetTestPeers::Get();
  const NginxPeer* nginx = peers.Nginx();
  REQUIRE_PEER(nginx, "nginx");
  const size_t size = 50u << 20;
  {
    std::ofstream big(nginx->root + "/slow/big.bin", std::ios::binary | std::ios::trunc);
    std::string block(1 << 20, 'd');
    for (size_t i = 0; i < size; i += block.size()) big << block;
  }
  std::string folder = peers.LinuxPath("killed");
  std::filesystem::create_directories(folder);
  WriteFileText(folder + "/feed.bin", "the last good copy");
  std::u16string target = peers.PhonePath("killed/feed.bin");

  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    CHttpConnection connection(30000);
    std::unique_ptr<CHttpResponse> response =
        Ask(connection, 2, u"127.0.0.1", nginx->httpPort, u"/slow/big.bin");
    if (response) connection.GetFile(response.get(), target.c_str());
    _exit(0);
  }
  // Kill once part of the body has reached the disk.
  std::string partial;
  for (int i = 0; i < 3000 && partial.empty(); ++i) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (entry.path().filename() != "feed.bin" && entry.file_size() > (4u << 20)) partial = entry.path();
    }
    if (partial.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_FALSE(partial.empty()) << "the download never got going";
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ("the last good copy", ReadFileText(folder + "/feed.bin"));
  struct stat st {};
  ASSERT_EQ(0, stat(partial.c_str(), &st));
  EXPECT_EQ(0600u, st.st_mode & 0777);
  EXPECT_LT(static_cast<size_t>(st.st_size), size);
  std::filesystem::remove(partial);

  CHttpConnection connection(30000);
  FetchResult whole = Fetch(connection, 2, u"127.0.0.1", nginx->httpPort, u"/nogzip/data.bin", "killed/feed.bin");
  EXPECT_TRUE(whole.stored);
  EXPECT_EQ(ReadFileText(nginx->root + "/nogzip/data.bin"), whole.body);
  ASSERT_EQ(0, stat((folder + "/feed.bin").c_str(), &st));
  EXPECT_EQ(0600u, st.st_mode & 0777);
  size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) entries += entry.is_regular_file();
  EXPECT_EQ(1u, entries);
}
