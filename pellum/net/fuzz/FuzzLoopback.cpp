#include "FuzzLoopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>
#include <winsock2.h>

#include "RunLog.h"

FuzzLoopback& FuzzLoopback::Get() {
  static FuzzLoopback loopback;
  return loopback;
}

FuzzLoopback::FuzzLoopback() {
  signal(SIGPIPE, SIG_IGN);
  SetRunLogEnabled(0);
  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 2), &wsa);
  m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size);
  m_port = ntohs(address.sin_port);
  ::listen(m_listener, 64);
}

int FuzzLoopback::Accept() {
  pollfd entry{m_listener, POLLIN, 0};
  if (::poll(&entry, 1, 2000) <= 0) return -1;
  return ::accept(m_listener, nullptr, nullptr);
}

void FuzzLoopback::Play(int fd, const uint8_t* data, size_t size) {
  size_t sent = 0;
  while (sent < size) {
    ssize_t n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  ::shutdown(fd, SHUT_WR);
}

void FuzzLoopback::Drain(int fd) {
  char buffer[4096];
  pollfd entry{fd, POLLIN, 0};
  while (::poll(&entry, 1, 0) > 0 && ::recv(fd, static_cast<void*>(buffer), sizeof buffer, MSG_DONTWAIT) > 0) {
  }
}

std::u16string FuzzLoopback::ScratchPath() {
  std::string path = "/tmp/tarvel-fuzz-" + std::to_string(getpid()) + ".out";
  std::u16string out;
  for (char c : path) out += c == '/' ? u'\\' : char16_t(c);
  return out;
}
