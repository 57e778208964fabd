/*
 * Runs the Winsock calls over real loopback connections. Listener and the accepted descriptors
 * play the peer through the system's own calls, while the socket under test goes through the
 * Winsock functions. The tests cover error codes, shutdown from a second thread, host lookup and
 * the order of the secure-socket options. The threaded tests use short sleeps to let the other
 * side block first.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>
#include <winsock2.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// A listening loopback socket and its port.
struct Listener {
  // The port is left 0, so the system picks a free one at bind, and getsockname reads it back;
  // test runs therefore do not collide on a fixed port.
  Listener(int backlog = 8) {
    fd = static_cast<int>(socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    port = ntohs(address.sin_port);
    ::listen(fd, backlog);
  }
  ~Listener() { ::close(fd); }
  sockaddr_in Address() const {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    return address;
  }
  int fd;
  int port;
};

// The system completes the connection from the listen queue, so this returns before the test calls
// accept.
SOCKET ConnectedSocket(const Listener& listener) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = listener.Address();
  EXPECT_EQ(0, connect(s, reinterpret_cast<const sockaddr*>(&address), static_cast<int>(sizeof address)));
  return s;
}

}  // namespace

TEST(WinsockTest, SendToAClosedPeerReportsAnErrorInsteadOfSignal) {
  // Restores the default action, so a SIGPIPE raised by send would end the test program.
  signal(SIGPIPE, SIG_DFL);
  Listener listener;
  SOCKET s = ConnectedSocket(listener);
  int peer = ::accept(listener.fd, nullptr, nullptr);
  ::close(peer);
  std::vector<char> data(65536, 'x');
  int result = 0;
  // The first sends can still succeed, because the peer's reset has to arrive first; hence up to
  // 50 tries of 64 KiB.
  for (int i = 0; i < 50 && result != SOCKET_ERROR; ++i) result = send(s, data.data(), static_cast<int>(data.size()), 0);
  EXPECT_EQ(SOCKET_ERROR, result);
  // The system may answer with ECONNRESET or EPIPE; both map to this code.
  EXPECT_EQ(WSAECONNRESET, WSAGetLastError());
  closesocket(s);
}

TEST(WinsockTest, ShutdownFromAnotherThreadEndsABlockedReceiveAtOnce) {
  Listener listener;
  SOCKET s = ConnectedSocket(listener);
  int peer = ::accept(listener.fd, nullptr, nullptr);
  std::thread aborter([s] {
    // Gives recv time to block. Should the shutdown come first after all, recv finds the flag on
    // entry and reports the same error.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    shutdown(s, SD_BOTH);
  });
  auto start = std::chrono::steady_clock::now();
  char buffer[16];
  int result = recv(s, buffer, sizeof buffer, 0);
  auto waited = std::chrono::steady_clock::now() - start;
  aborter.join();
  EXPECT_EQ(SOCKET_ERROR, result);
  EXPECT_EQ(WSAESHUTDOWN, WSAGetLastError());
  // The peer sends nothing and stays open until after this check, so only the shutdown can have
  // ended the receive.
  EXPECT_LT(waited, std::chrono::seconds(5));
  ::close(peer);
  EXPECT_EQ(0, closesocket(s));
}

TEST(WinsockTest, ShutdownFromAnotherThreadEndsAPendingConnect) {
  // A listener whose queue is full leaves further connects waiting for an answer.
  Listener listener(0);
  std::vector<SOCKET> fillers;
  for (int i = 0; i < 4; ++i) {
    SOCKET f = socket(AF_INET, SOCK_STREAM, 0);
    // The fillers are non-blocking, so each connect returns at once whether or not the queue has
    // room; their results do not matter.
    ULONG on = 1;
    ioctlsocket(f, FIONBIO, &on);
    sockaddr_in address = listener.Address();
    connect(f, reinterpret_cast<const sockaddr*>(&address), static_cast<int>(sizeof address));
    fillers.push_back(f);
  }
  // Lets the fillers reach the queue before the connect under test.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  std::thread aborter([s] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The waiting connect looks at the flags between its 100 ms slices, so it should end soon
    // after this and far below its own 30-second limit.
    shutdown(s, SD_BOTH);
  });
  sockaddr_in address = listener.Address();
  auto start = std::chrono::steady_clock::now();
  int result = connect(s, reinterpret_cast<const sockaddr*>(&address), static_cast<int>(sizeof address));
  auto waited = std::chrono::steady_clock::now() - start;
  aborter.join();
  // What a full queue does to further connects depends on the system, so a completed connect skips
  // the test instead of failing it.
  if (result == 0) GTEST_SKIP() << "the system completed the connect despite the full queue";
  EXPECT_EQ(WSAECONNABORTED, WSAGetLastError());
  EXPECT_LT(waited, std::chrono::seconds(5));
  closesocket(s);
  for (SOCKET f : fillers) closesocket(f);
}

TEST(WinsockTest, ErrorsOfClosedAndInvalidSockets) {
  char buffer[4];
  // Refused by the check of the socket value, before any system call.
  EXPECT_EQ(SOCKET_ERROR, recv(INVALID_SOCKET, buffer, 4, 0));
  EXPECT_EQ(WSAENOTSOCK, WSAGetLastError());
  Listener listener;
  sockaddr_in address = listener.Address();
  ::close(listener.fd);
  // The new descriptor replaces the closed one, so that the destructor closes one that is its own.
  listener.fd = ::socket(AF_INET, SOCK_STREAM, 0);  // nothing listens on the port now
  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  EXPECT_EQ(SOCKET_ERROR, connect(s, reinterpret_cast<const sockaddr*>(&address), static_cast<int>(sizeof address)));
  EXPECT_EQ(WSAECONNREFUSED, WSAGetLastError());
  closesocket(s);
}

TEST(WinsockTest, HostLookup) {
  hostent* entry = gethostbyname("localhost");
  ASSERT_NE(nullptr, entry);
  in_addr address;
  std::memcpy(&address, entry->h_addr_list[0], sizeof address);
  EXPECT_EQ(htonl(INADDR_LOOPBACK), address.s_addr);
  EXPECT_EQ(nullptr, gethostbyname(""));
  EXPECT_EQ(WSAHOST_NOT_FOUND, WSAGetLastError());
}

TEST(WinsockTest, SecureSocketOptionsNeedAMarkedSocket) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  DWORD flags = SSL_FLAG_DEFER_HANDSHAKE;
  // Fails because the socket has not been marked yet; the same call succeeds below once SO_SECURE
  // is set.
  EXPECT_EQ(SOCKET_ERROR, WSAIoctl(s, SO_SSL_SET_FLAGS, &flags, sizeof flags, nullptr, 0, nullptr, nullptr, nullptr));
  DWORD kind = SO_SEC_SSL;
  EXPECT_EQ(0, setsockopt(s, SOL_SOCKET, SO_SECURE, reinterpret_cast<const char*>(&kind), sizeof kind));
  EXPECT_EQ(0, WSAIoctl(s, SO_SSL_SET_FLAGS, &flags, sizeof flags, nullptr, 0, nullptr, nullptr, nullptr));
  // A deferred secure socket sends in the clear until the handshake.
  Listener listener;
  sockaddr_in address = listener.Address();
  // Deferral is on, so connect returns after the TCP connection without starting a handshake,
  // which this peer would never answer.
  ASSERT_EQ(0, connect(s, reinterpret_cast<const sockaddr*>(&address), static_cast<int>(sizeof address)));
  int peer = ::accept(listener.fd, nullptr, nullptr);
  EXPECT_EQ(5, send(s, "hello", 5, 0));
  char buffer[8] = {};
  // The cast to void picks the system's recv over the Winsock one, so the peer reads the raw bytes
  // on the wire.
  EXPECT_EQ(5, ::recv(peer, static_cast<void*>(buffer), sizeof buffer, 0));
  EXPECT_STREQ("hello", buffer);
  // A handshake against a peer that closes fails with an error.
  ::close(peer);
  const char name[] = "localhost";
  WSAIoctl(s, SO_SSL_SET_PEERNAME, const_cast<char*>(name), sizeof name, nullptr, 0, nullptr, nullptr, nullptr);
  EXPECT_EQ(SOCKET_ERROR, WSAIoctl(s, SO_SSL_PERFORM_HANDSHAKE, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr));
  EXPECT_NE(std::string(), SslGetLastErrorText());
  closesocket(s);
}
