#include "LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <openssl/ssl.h>

#include <chrono>
#include <string>
#include <thread>

#include "TempFolder.h"
#include "TestCertificates.h"

namespace {

// Connects to the server, asks for "/", reads the first bytes of the answer unless told not to wait for it, and
// closes the connection. Returns the bytes read.
size_t ReadSomeAndCut(LoopbackHttpServer& server, bool tls, bool read) {
  int port = server.Port();
  size_t asked = server.Requests().size();
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return 0;
  }
  SSL_CTX* context = nullptr;
  SSL* ssl = nullptr;
  if (tls) {
    context = SSL_CTX_new(TLS_client_method());
    ssl = SSL_new(context);
    SSL_set_fd(ssl, fd);
    if (SSL_connect(ssl) != 1) {
      SSL_free(ssl);
      SSL_CTX_free(context);
      close(fd);
      return 0;
    }
  }
  const std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  if (ssl) SSL_write(ssl, request.data(), static_cast<int>(request.size()));
  else send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  char buffer[4096];
  int n = 0;
  if (read) {
    n = ssl ? SSL_read(ssl, buffer, sizeof buffer) : static_cast<int>(recv(fd, buffer, sizeof buffer, 0));
  } else {
    // Until the server has the request and waits to answer it.
    for (int i = 0; i < 500 && server.Requests().size() == asked; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  close(fd);
  if (ssl) SSL_free(ssl);
  if (context) SSL_CTX_free(context);
  return n > 0 ? static_cast<size_t>(n) : 0;
}

// A client that goes away during a long answer or before a late one ends that answer only: the server's
// process lives on (no SIGPIPE).
TEST(LoopbackHttpServerTest, ClientCuttingALongAnswerShortLeavesTheServerRunning) {
  struct sigaction before {};
  sigaction(SIGPIPE, nullptr, &before);
  signal(SIGPIPE, SIG_DFL);  // as in a program that never asked to ignore it
  TempFolder folder("tarvel-loopback");
  TestCertificates certificates;
  ASSERT_TRUE(certificates.Make(folder.Path()));
  struct Case {
    bool tls;
    bool readFirst;  // else the client leaves while the server waits to answer
  } cases[] = {{false, true}, {false, false}, {true, true}, {true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tls ? "TLS" : "plain") + (c.readFirst ? ", during the answer" : ", before it"));
    LoopbackHttpServer server;
    bool late = !c.readFirst;
    ASSERT_TRUE(server.Start(
        [late](const HttpTestRequest&) {
          HttpTestResponse response;
          response.body.assign(16 << 20, 'x');
          if (late) response.delayMilliseconds = 300;
          return response;
        },
        c.tls ? certificates.CertificateFile() : "", c.tls ? certificates.KeyFile() : ""));
    for (int i = 0; i < 3; ++i) {
      size_t read = ReadSomeAndCut(server, c.tls, c.readFirst);
      if (c.readFirst) EXPECT_GT(read, 0u);
    }
    server.Stop();  // joins the connections' threads: their writes have met the closed connections
    EXPECT_EQ(server.Requests().size(), 3u);
  }
  sigaction(SIGPIPE, &before, nullptr);
}

}  // namespace
