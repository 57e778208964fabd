// The HTTP client against a scripted server: exact request bytes, chunk extensions and trailers, bodies cut short,
// garbage, compressed bodies, the CONNECT exchange, SOCKS replies and an abort from another thread.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <openssl/ssl.h>
#include <sslsock.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <thread>

#include "CContentDecoder.h"
#include "CHttpConnection.h"
#include "HttpTestSupport.h"
#include "NetText.h"
#include "ScriptedServer.h"

namespace {

// Answers every connection with the given bytes after reading the request's head, then closes, or first waits up to
// stayMilliseconds for the client to close.
ScriptedServer::Script Answer(const std::string& bytes, int stayMilliseconds = 0) {
  return [bytes, stayMilliseconds](int fd) {
    ScriptedServer::ReadRequestHead(fd);
    ScriptedServer::SendText(fd, bytes);
    if (stayMilliseconds > 0) ScriptedServer::WaitForClose(fd, stayMilliseconds);
  };
}

std::string Compress(const std::string& text, int windowBits) {
  z_stream stream{};
  deflateInit2(&stream, 6, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
  std::string out(compressBound(static_cast<uLong>(text.size())) + 64, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// A proxy record for a scripted proxy on loopback.
ProxyInfo ProxyAt(int type, int port) {
  ProxyInfo info;
  info.type = type;
  info.host = u"127.0.0.1";
  info.port = port;
  return info;
}

// The names in a folder, sorted.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

FetchResult FetchFrom(ScriptedServer& server, const std::string& name, unsigned int timeout = 5000,
                      const CHttpHeaderList& headers = {}) {
  CHttpConnection connection(timeout);
  return Fetch(connection, 2, u"127.0.0.1", server.Port(), u"/x", name, headers);
}

}  // namespace

TEST(ScriptedHttpTest, RequestBytesAsTheServerReceivesThem) {
  ScriptedServer server([&](int fd) {
    server.Record(ScriptedServer::ReadRequestHead(fd));
    ScriptedServer::SendText(fd, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
  });
  CHttpConnection connection(5000);
  connection.SetUserAgent(u"TarvelTest/1.0");
  ASSERT_TRUE(connection.Open(2, u"127.0.0.1", server.Port()));
  std::unique_ptr<CHttpRequest> request(connection.CreateRequest(u"/feed?q=1&x=\x01y", HTTP_METHOD_GET));
  CHttpHeader extra{u"X-Extra", u"value\r\nX-Injected: 1"};
  request->AddHeaders({&extra});
  CString lines[] = {CString(u"X-Line: 1")};
  connection.SendRequest(request.get(), lines, 1);
  std::unique_ptr<CHttpResponse> response(connection.ReceiveResponse());
  ASSERT_TRUE(response);
  EXPECT_EQ(200, response->statusCode);
  connection.Close();
  std::string port = std::to_string(server.Port());
  EXPECT_EQ("GET /feed?q=1&x=%01y HTTP/1.1\r\n"
            "Host: 127.0.0.1:" + port + "\r\n"
            "Connection: close\r\n"
            "User-Agent: TarvelTest/1.0\r\n"
            "Accept-Encoding: gzip,deflate\r\n"
            "X-Extra: valueX-Injected: 1\r\n"
            "X-Line: 1\r\n"
            "\r\n",
            server.Received());
}

TEST(ScriptedHttpTest, PostSendsItsBodyAfterTheHeaders) {
  ScriptedServer server([&](int fd) {
    std::string head = ScriptedServer::ReadRequestHead(fd);
    server.Record(head + ScriptedServer::ReadExactly(fd, 7));
    ScriptedServer::SendText(fd, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
  });
  CHttpConnection connection(5000);
  ASSERT_TRUE(connection.Open(2, u"127.0.0.1", server.Port()));
  std::unique_ptr<CHttpRequest> request(connection.CreateRequest(u"/post", HTTP_METHOD_POST));
  request->body = u"a=1&b=2";
  request->SetHeader(u"Content-Length", 7);
  connection.SendRequest(request.get());
  std::unique_ptr<CHttpResponse> response(connection.ReceiveResponse());
  ASSERT_TRUE(response);
  connection.Close();
  std::string received = server.Received();
  EXPECT_EQ(0u, received.find("POST /post HTTP/1.1\r\n"));
  EXPECT_NE(std::string::npos, received.find("Content-Length: 7\r\n\r\na=1&b=2"));
}

TEST(ScriptedHttpTest, ChunkExtensionsAndTrailers) {
  const std::pair<const char*, const char*> cases[] = {
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
       "5;name=value\r\nhello\r\n6 ; x=\"y\"\r\n world\r\n0\r\nX-Trailer: t\r\nY: u\r\n\r\n",
       "hello world"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", "hello"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nA\n0123456789\n0\n\n", "0123456789"},
  };
  for (const auto& [answer, body] : cases) {
    ScriptedServer server(Answer(answer));
    FetchResult result = FetchFrom(server, "chunked.txt");
    EXPECT_TRUE(result.stored) << answer;
    EXPECT_EQ(body, result.body) << answer;
  }
}

TEST(ScriptedHttpTest, BrokenBodiesFailAndKeepTheEarlierCopy) {
  std::string gzip = Compress(std::string(5000, 'z'), 15 + 16);
  const std::pair<std::string, const char*> cases[] = {
      {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n1234", "closed before Content-Length"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\nonly part", "closed inside a chunk"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n", "closed before the last chunk"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n", "closed before the last line"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n-5\r\nhello\r\n0\r\n\r\n", "negative size"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n0\r\n\r\n", "malformed size"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5x\r\nhello\r\n0\r\n\r\n", "junk after size"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFFF\r\nhello\r\n", "oversized chunk"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nhello\r\n0\r\n\r\n", "chunk longer than size"},
      {"HTTP/1.1 200 OK\r\nContent-Length: abc\r\n\r\nhello", "malformed Content-Length"},
      {"HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n\r\nnot compressed at all", "corrupt gzip"},
      {"HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n\r\n" + gzip.substr(0, gzip.size() / 2), "truncated gzip"},
      {"HTTP/1.1 200 OK\r\nContent-Encoding: br\r\n\r\nbrotli bytes", "coding never asked for"},
  };
  NetTestPeers& peers = NetTestPeers::Get();
  for (const auto& [answer, what] : cases) {
    std::filesystem::create_directories(peers.LinuxPath("broken"));
    WriteFileText(peers.LinuxPath("broken/broken.txt"), "an older copy");
    ScriptedServer server(Answer(answer));
    FetchResult result = FetchFrom(server, "broken/broken.txt");
    EXPECT_EQ(200, result.status) << what;
    EXPECT_FALSE(result.stored) << what;
    EXPECT_NE(0u, result.lastError) << what;
    // The earlier copy stays as it was, and nothing of the failed body is left beside it.
    EXPECT_EQ("an older copy", result.body) << what;
    EXPECT_EQ(std::vector<std::string>{"broken.txt"}, FilesIn(peers.LinuxPath("broken"))) << what;
  }
}

TEST(ScriptedHttpTest, PartialAnswerCutShortKeepsTheEarlierFile) {
  NetTestPeers& peers = NetTestPeers::Get();
  std::string before(100, 'b');
  WriteFileText(peers.LinuxPath("resume.bin"), before);
  ScriptedServer server(Answer("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 100-149/150\r\n"
                               "Content-Length: 50\r\n\r\n" + std::string(20, 'n')));
  FetchResult result = FetchFrom(server, "resume.bin");
  EXPECT_EQ(206, result.status);
  EXPECT_FALSE(result.stored);
  EXPECT_EQ(before, result.body);
}

// Lengths must agree, and every coding of either header is undone, the last applied first.
TEST(ScriptedHttpTest, LengthsAndCodingsOfTheFraming) {
  const std::string text = "feed text, coded\n";
  const std::string gzip = Compress(text, 15 + 16), deflate = Compress(text, 15);
  const std::string twice = Compress(gzip, 15 + 16);
  auto chunked = [](const std::string& body) {
    char size[16];
    std::snprintf(size, sizeof size, "%zx", body.size());
    return std::string(size) + "\r\n" + body + "\r\n0\r\n\r\n";
  };
  const std::string ok = "HTTP/1.1 200 OK\r\n";
  const struct {
    std::string answer;
    const char* stored;  // null: the answer fails and the earlier copy stays
  } cases[] = {
      {ok + "Content-Length: 5\r\nContent-Length: 17\r\n\r\n" + text, nullptr},
      {ok + "Content-Length: 17, 5\r\n\r\n" + text, nullptr},
      {ok + "Content-Length : 5\r\nContent-Length: 17\r\n\r\n" + text, nullptr},
      {ok + "Content-Length: 17\r\nContent-Length: 17, 17\r\n\r\n" + text, "feed text, coded\n"},
      {ok + "Transfer-Encoding: gzip, chunked\r\n\r\n" + chunked(gzip), "feed text, coded\n"},
      {ok + "Transfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n" + chunked(gzip), "feed text, coded\n"},
      {ok + "Transfer-Encoding: gzip, chunked\r\n\r\n" + chunked("abc"), nullptr},
      {ok + "Transfer-Encoding: deflate\r\n\r\n" + deflate, "feed text, coded\n"},
      {ok + "Content-Encoding: gzip\r\nTransfer-Encoding: gzip, chunked\r\n\r\n" + chunked(twice),
       "feed text, coded\n"},
      {ok + "Content-Encoding: gzip, gzip\r\nContent-Length: " + std::to_string(twice.size()) + "\r\n\r\n" + twice,
       "feed text, coded\n"},
      {ok + "Transfer-Encoding: chunked, gzip\r\n\r\n" + gzip, nullptr},
      {ok + "Transfer-Encoding: br, chunked\r\n\r\n" + chunked(text), nullptr},
      {ok + "Content-Encoding: gzip, gzip, gzip, gzip, gzip\r\n\r\n" + gzip, nullptr},
      {ok + "Transfer-Encoding: identity, chunked\r\nContent-Length: 99\r\n\r\n" + chunked(text),
       "feed text, coded\n"},
  };
  NetTestPeers& peers = NetTestPeers::Get();
  for (const auto& c : cases) {
    WriteFileText(peers.LinuxPath("framing.txt"), "an older copy");
    ScriptedServer server(Answer(c.answer));
    FetchResult result = FetchFrom(server, "framing.txt");
    EXPECT_EQ(c.stored != nullptr, result.stored) << c.answer;
    EXPECT_EQ(c.stored ? c.stored : "an older copy", result.body) << c.answer;
  }
}

// A body that decodes to far more than any feed fails at the limit: the default, and a smaller one set, counted
// on the wire and after each decoding.
TEST(ScriptedHttpTest, DecodedBodiesAreLimited) {
  const std::string bomb = Compress(std::string(CHttpConnection::kDefaultDecodedBodyLimit + 1, '\0'), 15 + 16);
  ASSERT_LT(bomb.size(), 100000u);
  const std::string small = Compress(std::string(1000, 'a'), 15 + 16);
  const std::string nested = Compress(small, 15 + 16);
  const std::string ok = "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n";
  const struct {
    std::string answer;
    long long limit;
    bool stored;
  } cases[] = {
      {ok + "\r\n" + bomb, CHttpConnection::kDefaultDecodedBodyLimit, false},
      {ok + "\r\n" + small, 1000, true},
      {ok + "\r\n" + small, 999, false},
      {"HTTP/1.1 200 OK\r\nContent-Encoding: gzip, gzip\r\n\r\n" + nested, 999, false},
      {"HTTP/1.1 200 OK\r\nContent-Encoding: gzip, gzip\r\n\r\n" + nested, 1000, true},
      {ok + "\r\n" + small + std::string(200, 'x'), static_cast<long long>(small.size()) + 100, false},
      {"HTTP/1.1 200 OK\r\n\r\n" + std::string(2000, 'p'), 1000, true},  // a plain body is not limited
  };
  NetTestPeers& peers = NetTestPeers::Get();
  for (const auto& c : cases) {
    WriteFileText(peers.LinuxPath("limited.txt"), "an older copy");
    ScriptedServer server(Answer(c.answer));
    CHttpConnection connection(5000);
    EXPECT_EQ(CHttpConnection::kDefaultDecodedBodyLimit, connection.GetDecodedBodyLimit());
    connection.SetDecodedBodyLimit(c.limit);
    FetchResult result = Fetch(connection, 2, u"127.0.0.1", server.Port(), u"/x", "limited.txt");
    EXPECT_EQ(c.stored, result.stored) << c.limit << " " << c.answer.size();
    if (!c.stored) {
      EXPECT_EQ("an older copy", result.body) << c.limit;
      if (c.limit > 1000) EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_TOO_LARGE), result.lastError) << c.limit;
    }
  }
}

namespace {

// A TLS server on loopback for one connection: reads the request head, sends the answer and closes with or
// without the TLS close alert.
class ScriptedTlsServer {
public:
  ScriptedTlsServer(const std::string& answer, bool closeAlert)
      : m_server([this, answer, closeAlert](int fd) { Serve(fd, answer, closeAlert); }) {
    std::string certificate, key;
    m_context = SSL_CTX_new(TLS_server_method());
    bool ready = NetTestPeers::Get().ServerCertificate(certificate, key) &&
                 SSL_CTX_use_certificate_chain_file(m_context, certificate.c_str()) == 1 &&
                 SSL_CTX_use_PrivateKey_file(m_context, key.c_str(), SSL_FILETYPE_PEM) == 1;
    m_state = ready ? 1 : 2;
  }
  ~ScriptedTlsServer() {
    m_server.Stop();
    SSL_CTX_free(m_context);
  }
  bool Ready() const { return m_state == 1; }
  int Port() const { return m_server.Port(); }

private:
  void Serve(int fd, const std::string& answer, bool closeAlert) {
    while (m_state == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (m_state != 1) return;
    SSL* ssl = SSL_new(m_context);
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) == 1) {
      std::string head;
      char c;
      while (head.size() < 65536 && SSL_read(ssl, &c, 1) == 1) {
        head += c;
        if (head.size() >= 4 && head.compare(head.size() - 4, 4, "\r\n\r\n") == 0) break;
      }
      SSL_write(ssl, answer.data(), static_cast<int>(answer.size()));
      if (closeAlert) SSL_shutdown(ssl);
    }
    SSL_free(ssl);
  }

  SSL_CTX* m_context = nullptr;
  std::atomic<int> m_state{0};  // 1 ready, 2 no certificate
  ScriptedServer m_server;
};

}  // namespace

// Over TLS a body without a length ends only at the peer's close alert; a bare close may have cut it short.
TEST(ScriptedHttpTest, OnlyATlsCloseAlertEndsABodyWithoutLength) {
  NetTestPeers& peers = NetTestPeers::Get();
  const std::string body(100000, 'b');
  const struct {
    std::string answer;
    bool closeAlert;
    bool stored;
  } cases[] = {
      {"HTTP/1.1 200 OK\r\n\r\n" + body, true, true},
      {"HTTP/1.1 200 OK\r\n\r\n" + body, false, false},
      {"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + body, false, true},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", false, true},
  };
  for (const auto& c : cases) {
    ScriptedTlsServer server(c.answer, c.closeAlert);
    REQUIRE_PEER(server.Ready(), "TLS server");
    WriteFileText(peers.LinuxPath("tls-close.txt"), "an older copy");
    CHttpConnection connection(5000);
    FetchResult result = Fetch(connection, 3, u"localhost", server.Port(), u"/x", "tls-close.txt");
    ASSERT_TRUE(result.opened) << SslGetLastErrorText();
    EXPECT_EQ(c.stored, result.stored) << c.closeAlert << " " << c.answer.substr(0, 40);
    if (!c.stored) EXPECT_EQ("an older copy", result.body);
    if (c.stored) EXPECT_NE("an older copy", result.body);
  }
}

TEST(ScriptedHttpTest, CompressedBodiesAreDecoded) {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "line " + std::to_string(i) + "\n";
  const std::pair<const char*, int> codings[] = {{"gzip", 15 + 16}, {"deflate", 15}, {"deflate", -15}};
  for (const auto& [coding, bits] : codings) {
    std::string body = Compress(text, bits);
    ScriptedServer server(Answer(std::string("HTTP/1.1 200 OK\r\nContent-Encoding: ") + coding +
                                 "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body));
    FetchResult result = FetchFrom(server, "decoded.txt");
    EXPECT_TRUE(result.stored) << coding << bits;
    EXPECT_EQ(text, result.body) << coding << bits;
  }
}

TEST(ScriptedHttpTest, GarbageAnswers) {
  {
    ScriptedServer server(Answer("SSH-2.0-OpenSSH\r\n\r\n"));
    FetchResult result = FetchFrom(server, "garbage1");
    EXPECT_EQ(0, result.status);  // an answer, but no status: the transfer layer refuses it
  }
  {
    ScriptedServer server(Answer(std::string("\x16\x03\x01\x00\xff binary without a line end", 31)));
    FetchResult result = FetchFrom(server, "garbage2");
    EXPECT_FALSE(result.answered);
  }
  {
    ScriptedServer server(Answer("HTTP/1.1 200 OK\r\nX-Long: " + std::string(100000, 'a') + "\r\n\r\nbody"));
    FetchResult result = FetchFrom(server, "garbage3");
    EXPECT_FALSE(result.answered);
  }
  {
    std::string many = "HTTP/1.1 200 OK\r\n";
    for (int i = 0; i < 1000; ++i) many += "X-" + std::to_string(i) + ": v\r\n";
    ScriptedServer server(Answer(many + "\r\n"));
    FetchResult result = FetchFrom(server, "garbage4");
    EXPECT_FALSE(result.answered);
  }
  {
    std::string endless;
    for (int i = 0; i < 1000; ++i) endless += "HTTP/1.1 100 Continue\r\n\r\n";
    ScriptedServer server(Answer(endless + "HTTP/1.1 200 OK\r\n\r\nbody"));
    FetchResult result = FetchFrom(server, "garbage5");
    EXPECT_FALSE(result.answered);
  }
}

TEST(ScriptedHttpTest, HeaderLines) {
  ScriptedServer server(Answer("HTTP/1.1 200 OK\r\nX-A:value\r\nX-B : v2 \r\n  X-C:  spaced  \r\n"
                               "no colon here\r\nX-D: after\r\n\r\n"));
  CHttpConnection connection(5000);
  std::unique_ptr<CHttpResponse> response = Ask(connection, 2, u"127.0.0.1", server.Port(), u"/");
  ASSERT_TRUE(response);
  ASSERT_EQ(3u, response->headers.size());
  EXPECT_EQ("X-A", Narrow(response->headers[0]->name));
  EXPECT_EQ("value", Narrow(response->headers[0]->value));
  EXPECT_EQ("X-B ", Narrow(response->headers[1]->name));
  EXPECT_EQ("v2", Narrow(response->headers[1]->value));
  EXPECT_EQ("X-C", Narrow(response->headers[2]->name));
  EXPECT_EQ("spaced", Narrow(response->headers[2]->value));
  connection.Close();
}

TEST(ScriptedHttpTest, InterimAnswersAreSkipped) {
  ScriptedServer server(Answer("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc"));
  FetchResult result = FetchFrom(server, "interim.txt");
  EXPECT_EQ(200, result.status);
  EXPECT_EQ("abc", result.body);
}

TEST(ScriptedHttpTest, BodyEndsAtContentLengthOrOnATimeOut) {
  // The body's stated length ends it, though the server keeps the connection open.
  ScriptedServer kept(Answer("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", 10000));
  FetchResult result = FetchFrom(kept, "kept.txt", 3000);
  EXPECT_TRUE(result.stored);
  EXPECT_EQ("hello", result.body);
  // Without a length only the close ends it: a server that stays silent makes the read time out.
  ScriptedServer silent(Answer("HTTP/1.1 200 OK\r\n\r\nhello", 10000));
  FetchResult timedOut = FetchFrom(silent, "silent.txt", 300);
  EXPECT_FALSE(timedOut.stored);
  EXPECT_EQ("<none>", timedOut.body);
}

TEST(ScriptedHttpTest, AbortFromAnotherThreadEndsAStalledRead) {
  ScriptedServer server(Answer("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\nfirst bytes", 30000));
  NetTestPeers& peers = NetTestPeers::Get();
  CHttpConnection connection(30000);
  std::unique_ptr<CHttpResponse> response = Ask(connection, 2, u"127.0.0.1", server.Port(), u"/");
  ASSERT_TRUE(response);
  auto stored = std::async(std::launch::async, [&] {
    return connection.GetFile(response.get(), peers.PhonePath("aborted.txt").c_str());
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  auto start = std::chrono::steady_clock::now();
  connection.Terminate();
  ASSERT_EQ(std::future_status::ready, stored.wait_for(std::chrono::seconds(1)));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_FALSE(stored.get());
  EXPECT_TRUE(connection.IsTerminated());
  EXPECT_FALSE(FileExistsOnDisk(peers.LinuxPath("aborted.txt")));
  connection.Close();
  server.Stop();
  // The next connection of the same object is not affected; the flag stays.
  ScriptedServer next(Answer("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nnext"));
  FetchResult again = Fetch(connection, 2, u"127.0.0.1", next.Port(), u"/", "after-abort.txt");
  EXPECT_TRUE(again.stored);
  EXPECT_EQ("next", again.body);
  EXPECT_TRUE(connection.IsTerminated());
}

TEST(ScriptedHttpTest, SecretsNeverReachTheRunLog) {
  ScriptedServer server(Answer("HTTP/1.1 200 OK\r\nSet-Cookie: id=hidden-cookie-value\r\n"
                               "Set-Cookie : id=spaced-cookie-value\r\n"
                               "Link: <http://example.org/?next=http://bob:query-secret@other.example/>\r\n"
                               "Content-Location: https://alice:url-secret@example.org/x\r\nContent-Length: 2\r\n\r\nok"));
  RunLogCapture capture;
  CHttpHeader authorization{u"Authorization", u"Basic c2VjcmV0LXZhbHVl"};
  CHttpHeader proxy{u"Proxy-Authorization", u"Basic cHJveHktc2VjcmV0"};
  CHttpHeader cookie{u"Cookie", u"session=top-secret-session"};
  CHttpHeader spaced{u"Cookie ", u"session=spaced-session"};
  FetchResult result = FetchFrom(server, "secret.txt", 5000, {&authorization, &proxy, &cookie, &spaced});
  EXPECT_TRUE(result.stored);
  std::string log = capture.Text();
  EXPECT_NE(std::string::npos, log.find("Header (Authorization : )"));
  EXPECT_EQ(std::string::npos, log.find("c2VjcmV0LXZhbHVl"));
  EXPECT_EQ(std::string::npos, log.find("cHJveHktc2VjcmV0"));
  EXPECT_EQ(std::string::npos, log.find("top-secret-session"));
  EXPECT_EQ(std::string::npos, log.find("hidden-cookie-value"));
  EXPECT_EQ(std::string::npos, log.find("spaced-cookie-value"));
  EXPECT_EQ(std::string::npos, log.find("spaced-session"));
  EXPECT_EQ(std::string::npos, log.find("url-secret"));
  EXPECT_EQ(std::string::npos, log.find("query-secret"));
  EXPECT_NE(std::string::npos, log.find("https://***@example.org/x"));
}

// Outside text never starts a line of its own in the run log: control characters are escaped.
TEST(ScriptedHttpTest, RunLogLinesCannotBeForged) {
  RunLogCapture capture;
  CHttpConnection connection(500);
  EXPECT_FALSE(connection.Open(2, u"no-such-host.invalid\n[00:00:00 forged line]", 80));
  std::string log = capture.Text();
  EXPECT_EQ(std::string::npos, log.find("\n[00:00:00 forged line]"));
  EXPECT_NE(std::string::npos, log.find("no-such-host.invalid\\x0A[00:00:00 forged line]"));
  EXPECT_EQ("a\\x0D\\x0Ab\\x09c\\x7F", Narrow(ForRunLog(u"a\r\nb\tc\x7f")));
}

// Plain HTTP through an HTTP proxy: the request itself goes to the proxy, naming the whole address.
TEST(ScriptedHttpTest, PlainHttpThroughAProxyInAbsoluteForm) {
  ScriptedServer proxy([&](int fd) {
    proxy.Record(ScriptedServer::ReadRequestHead(fd));
    ScriptedServer::SendText(fd, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
  }, 2);
  ProxyInfo info = ProxyAt(PROXY_HTTP, proxy.Port());
  CHttpConnection connection(5000);
  connection.SetProxy(&info);
  connection.SetUserAgent(u"Tarvel/2");
  FetchResult result = Fetch(connection, 2, u"feeds.example.test", 8080, u"/rss?a=1", "proxied.txt");
  ASSERT_TRUE(result.opened);
  EXPECT_EQ("ok", result.body);
  EXPECT_EQ("GET http://feeds.example.test:8080/rss?a=1 HTTP/1.1\r\nHost: feeds.example.test:8080\r\n"
            "Connection: close\r\nUser-Agent: Tarvel/2\r\nAccept-Encoding: gzip,deflate\r\n\r\n",
            proxy.Received());
  size_t first = proxy.Received().size();
  ASSERT_TRUE(Fetch(connection, 2, u"feeds.example.test", 80, u"/rss", "proxied.txt").opened);
  const std::string expected = "GET http://feeds.example.test/rss HTTP/1.1\r\nHost: feeds.example.test\r\n";
  EXPECT_EQ(expected, proxy.Received().substr(first, expected.size()));
}

TEST(ScriptedHttpTest, ConnectTunnel) {
  // A proxy that opens the tunnel; the TLS server behind it is missing, so the handshake fails.
  ScriptedServer proxy([&](int fd) {
    proxy.Record(ScriptedServer::ReadRequestHead(fd));
    ScriptedServer::SendText(fd, "HTTP/1.0 200 Connection established\r\nProxy-agent: EvilProxy/1.0\r\n\r\n");
  }, 2);
  ProxyInfo info = ProxyAt(PROXY_HTTP, proxy.Port());
  CHttpConnection connection(5000);
  connection.SetProxy(&info);
  EXPECT_FALSE(connection.Open(3, u"feeds.example.test", 8443));
  EXPECT_EQ("CONNECT feeds.example.test:8443 HTTP/1.1\r\nHost: feeds.example.test:8443\r\n\r\n", proxy.Received());
  EXPECT_EQ("EvilProxy/1.0", Narrow(connection.GetProxyAgent()));
  // On the scheme's default port the Host header names the host alone.
  size_t first = proxy.Received().size();
  EXPECT_FALSE(connection.Open(3, u"feeds.example.test", 443));
  EXPECT_EQ("CONNECT feeds.example.test:443 HTTP/1.1\r\nHost: feeds.example.test\r\n\r\n",
            proxy.Received().substr(first));
}

TEST(ScriptedHttpTest, ConnectRefusalsFailTheConnection) {
  const char* answers[] = {"HTTP/1.1 407 Proxy Authentication Required\r\nContent-Length: 0\r\n\r\n",
                           "HTTP/1.1 502 Bad Gateway\r\n\r\n", "garbage\r\n\r\n", ""};
  for (const char* answer : answers) {
    ScriptedServer proxy(Answer(answer));
    ProxyInfo info = ProxyAt(PROXY_HTTP, proxy.Port());
    CHttpConnection connection(5000);
    connection.SetProxy(&info);
    EXPECT_FALSE(connection.Open(3, u"feeds.example.test", 443)) << answer;
  }
}

namespace {

// A SOCKS proxy that records what it is sent and answers with the given replies, one per expected request.
struct SocksScript {
  std::vector<size_t> requestSizes;  // bytes to read before each reply
  std::vector<std::string> replies;
  bool splitReplies = false;  // send each reply in pieces
};

ScriptedServer::Script PlaySocks(ScriptedServer& server, SocksScript script) {
  return [&server, script](int fd) {
    for (size_t i = 0; i < script.replies.size(); ++i) {
      server.Record(ScriptedServer::ReadExactly(fd, script.requestSizes[i]));
      const std::string& reply = script.replies[i];
      if (script.splitReplies) {
        for (char c : reply) {
          ScriptedServer::SendText(fd, std::string(1, c));
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
      } else {
        ScriptedServer::SendText(fd, reply);
      }
    }
    server.Record("|");
    server.Record(ScriptedServer::ReadRequestHead(fd));
    ScriptedServer::SendText(fd, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
  };
}

std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

bool OpenThroughSocks(ScriptedServer& server, int type, bool credentials, const CString& host, int port,
                      std::string* body = nullptr) {
  ProxyInfo info = ProxyAt(type, server.Port());
  info.useCredentials = credentials;
  info.user = u"user";
  info.password = u"pw";
  CHttpConnection connection(500);
  connection.SetProxy(&info);
  FetchResult result = Fetch(connection, 2, host, port, u"/", "socks.txt");
  if (body) *body = result.body;
  return result.opened;
}

}  // namespace

TEST(ScriptedSocksTest, Socks5RepliesAreReadToTheirFullLength) {
  // Bound addresses of each type, the reply arriving byte by byte.
  const std::string replies[] = {Bytes({5, 0, 0, 1, 127, 0, 0, 1, 0x1F, 0x90}),
                                 Bytes({5, 0, 0, 3, 9}) + "proxy.lan" + Bytes({0x1F, 0x90}),
                                 Bytes({5, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 80})};
  for (const std::string& reply : replies) {
    ScriptedServer real(PlaySocks(real, {{3, 17}, {Bytes({5, 0}), reply}, true}));
    std::string body;
    EXPECT_TRUE(OpenThroughSocks(real, PROXY_SOCKS5, false, u"abcdefghij", 8080, &body));
    EXPECT_EQ("ok", body);
    // Greeting, then a 17-byte CONNECT for a 10-character name, reserved byte 0, the port big-endian.
    EXPECT_EQ(Bytes({5, 1, 0}) + Bytes({5, 1, 0, 3, 10}) + "abcdefghij" + Bytes({0x1F, 0x90}),
              real.Received().substr(0, 20));
  }
}

TEST(ScriptedSocksTest, Socks5UserAndPassword) {
  ScriptedServer server(PlaySocks(server, {{4, 9, 19}, {Bytes({5, 2}), Bytes({1, 0}), Bytes({5, 0, 0, 1, 0, 0, 0, 0, 0, 0})}}));
  EXPECT_TRUE(OpenThroughSocks(server, PROXY_SOCKS5, true, u"host.example", 80));
  EXPECT_EQ(Bytes({5, 2, 0, 2}) + Bytes({1, 4}) + "user" + Bytes({2}) + "pw" + Bytes({5, 1, 0, 3, 12}) +
                "host.example" + Bytes({0, 80}),
            server.Received().substr(0, 32));
  // A proxy that asks for a password that was not offered gets empty credentials.
  ScriptedServer asking(PlaySocks(asking, {{3, 3, 17}, {Bytes({5, 2}), Bytes({1, 0}), Bytes({5, 0, 0, 1, 0, 0, 0, 0, 0, 0})}}));
  EXPECT_TRUE(OpenThroughSocks(asking, PROXY_SOCKS5, false, u"abcdefghij", 80));
  EXPECT_EQ(Bytes({5, 1, 0}) + Bytes({1, 0, 0}) + Bytes({5, 1, 0, 3, 10}) + "abcdefghij" + Bytes({0, 80}) + "|",
            asking.Received().substr(0, 24));
}

TEST(ScriptedSocksTest, Socks5Refusals) {
  const std::vector<SocksScript> scripts = {
      {{3}, {Bytes({5, 0xFF})}},                                     // no acceptable method
      {{3, 17}, {Bytes({5, 0}), Bytes({5, 5, 0, 1, 0, 0, 0, 0, 0, 0})}},  // connection refused
      {{3, 17}, {Bytes({5, 0}), Bytes({5, 0, 0, 9, 0, 0})}},         // unknown address type
      {{3, 17}, {Bytes({5, 0}), Bytes({5, 0, 0, 1, 0})}},            // cut short
      {{3}, {Bytes({4, 0})}},                                        // wrong version
  };
  for (const SocksScript& script : scripts) {
    ScriptedServer server(PlaySocks(server, script));
    EXPECT_FALSE(OpenThroughSocks(server, PROXY_SOCKS5, false, u"abcdefghij", 8080));
  }
  // A name longer than 255 bytes cannot be sent.
  ScriptedServer server(PlaySocks(server, {{4, 1}, {Bytes({5, 2})}}));
  ProxyInfo info = ProxyAt(PROXY_SOCKS5, server.Port());
  info.useCredentials = TRUE;
  info.user = CString(u'u', 300);
  CHttpConnection connection(3000);
  connection.SetProxy(&info);
  EXPECT_FALSE(connection.Open(2, u"h", 80));
}

TEST(ScriptedSocksTest, Socks4) {
  {
    ScriptedServer server(PlaySocks(server, {{9}, {Bytes({0, 0x5A, 0, 0, 0, 0, 0, 0})}, true}));
    EXPECT_TRUE(OpenThroughSocks(server, PROXY_SOCKS4, false, u"127.0.0.1", 8080));
    EXPECT_EQ(Bytes({4, 1, 0x1F, 0x90, 127, 0, 0, 1, 0}), server.Received().substr(0, 9));
  }
  {
    ScriptedServer server(PlaySocks(server, {{13}, {Bytes({0, 0x5A, 0, 0, 0, 0, 0, 0})}}));
    EXPECT_TRUE(OpenThroughSocks(server, PROXY_SOCKS4, true, u"127.0.0.1", 80));
    EXPECT_EQ(Bytes({4, 1, 0, 80, 127, 0, 0, 1}) + "user" + Bytes({0}), server.Received().substr(0, 13));
  }
  const std::string refusals[] = {Bytes({0, 0x5B, 0, 0, 0, 0, 0, 0}), Bytes({0, 0x5A, 0})};
  for (const std::string& reply : refusals) {
    ScriptedServer server(PlaySocks(server, {{9}, {reply}}));
    EXPECT_FALSE(OpenThroughSocks(server, PROXY_SOCKS4, false, u"127.0.0.1", 8080));
  }
}

TEST(ScriptedSocketTest, ReceiveReportsCloseAndTimeOut) {
  ScriptedServer silent([](int fd) { ScriptedServer::WaitForClose(fd, 5000); });
  CHttpSocket socket;
  ASSERT_TRUE(socket.Create());
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(silent.Port()));
  ASSERT_TRUE(socket.Connect(address));
  socket.SetTimeout(200);
  char buffer[8];
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(-1, socket.Receive(buffer, sizeof buffer));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
  socket.Close();
  EXPECT_EQ(-1, socket.Receive(buffer, sizeof buffer));
  EXPECT_EQ(0, socket.Send("x", 1));

  ScriptedServer closing([](int) {});
  ASSERT_TRUE(socket.Create());
  address.sin_port = htons(static_cast<uint16_t>(closing.Port()));
  ASSERT_TRUE(socket.Connect(address));
  EXPECT_EQ(0, socket.Receive(buffer, sizeof buffer));
  socket.Close();
}
