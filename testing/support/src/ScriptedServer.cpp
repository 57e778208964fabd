/*
 * Listens on a loopback port and hands each accepted connection to a test's script, one at a time,
 * on a background thread. The static helpers are the script's tools for reading a request, sending
 * raw text and waiting for the client to leave. The thread ends after the given number of
 * connections or when Stop is called.
 */
#include "ScriptedServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

ScriptedServer::ScriptedServer(Script script, int connections) : m_script(std::move(script)) {
  m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
  int on = 1;
  ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  // The port stays 0, so the system picks a free one at bind, and getsockname then tells which.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size);
  m_port = ntohs(address.sin_port);
  ::listen(m_listener, 16);
  m_thread = std::thread([this, connections] { Run(connections); });
}

ScriptedServer::~ScriptedServer() {
  Stop();
  // The thread must be gone before the listener is closed, since it polls and accepts on that
  // descriptor.
  if (m_thread.joinable()) m_thread.join();
  ::close(m_listener);
}

void ScriptedServer::Stop() {
  m_stop = true;
  ::shutdown(m_listener, SHUT_RDWR);
}

void ScriptedServer::Run(int connections) {
  for (int i = 0; i < connections && !m_stop; ++i) {
    pollfd entry{m_listener, POLLIN, 0};
    // Wakes every 100 ms to look at m_stop.
    while (!m_stop && ::poll(&entry, 1, 100) == 0) {
    }
    if (m_stop) break;
    int fd = ::accept(m_listener, nullptr, nullptr);
    if (fd < 0) break;
    m_script(fd);
    ::close(fd);
  }
}

// Reads byte by byte so that nothing after the blank line is taken; ReadExactly can then fetch the
// body.
std::string ScriptedServer::ReadRequestHead(int fd) {
  std::string head;
  char c;
  while (head.size() < 65536 && ::recv(fd, &c, 1, 0) == 1) {
    head += c;
    if (head.size() >= 4 && head.compare(head.size() - 4, 4, "\r\n\r\n") == 0) break;
  }
  return head;
}

std::string ScriptedServer::ReadExactly(int fd, size_t count) {
  std::string out;
  char buffer[4096];
  while (out.size() < count) {
    size_t want = count - out.size() < sizeof buffer ? count - out.size() : sizeof buffer;
    ssize_t n = ::recv(fd, buffer, want, 0);
    if (n <= 0) break;
    out.append(buffer, static_cast<size_t>(n));
  }
  return out;
}

void ScriptedServer::SendText(int fd, const std::string& text) {
  size_t sent = 0;
  while (sent < text.size()) {
    ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<size_t>(n);
  }
}

// Discards whatever arrives until the client closes, an error occurs or the time is up.
void ScriptedServer::WaitForClose(int fd, int milliseconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  char buffer[4096];
  while (std::chrono::steady_clock::now() < end) {
    pollfd entry{fd, POLLIN, 0};
    if (::poll(&entry, 1, 50) > 0) {
      ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) return;
    }
  }
}
