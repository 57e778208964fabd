#include "LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Turns "a%2Fb" into "a/b". A '%' without two hex digits after it, as in "%zz" or a final "%2", is
// kept as it stands, and so is '+'.
std::string PercentDecode(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// One connection, plain or TLS.
class Channel {
public:
  // Owns neither the descriptor nor the SSL object: Serve releases both. A null ssl means plain
  // TCP.
  Channel(int fd, SSL* ssl) : m_fd(fd), m_ssl(ssl) {}
  int Read(char* buffer, int size) {
    if (m_ssl) return SSL_read(m_ssl, buffer, size);
    return static_cast<int>(recv(m_fd, buffer, size, 0));
  }
  // One call may take only part of the bytes, so it goes on from done until everything is out or
  // the connection fails.
  bool Write(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      int n = m_ssl ? SSL_write(m_ssl, bytes.data() + done, static_cast<int>(bytes.size() - done))
                    : static_cast<int>(send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL));
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }

private:
  int m_fd;
  SSL* m_ssl;
};

}  // namespace

// Names compare without regard to case and the first match wins. A missing header and an empty one
// both give an empty string; HasHeader tells them apart.
std::string HttpTestRequest::Header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (Lower(key) == Lower(name)) return value;
  }
  return std::string();
}

bool HttpTestRequest::HasHeader(const std::string& name) const {
  for (const auto& header : headers) {
    if (Lower(header.first) == Lower(name)) return true;
  }
  return false;
}

LoopbackHttpServer::~LoopbackHttpServer() { Stop(); }

bool LoopbackHttpServer::Start(Handler handler, const std::string& certificateFile, const std::string& keyFile) {
  m_handler = std::move(handler);
  if (!certificateFile.empty()) {
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (!context || SSL_CTX_use_certificate_chain_file(context, certificateFile.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(context, keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
      if (context) SSL_CTX_free(context);
      return false;
    }
    m_tls = context;
  }
  m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int on = 1;
  setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
  sockaddr_in address {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port in address is 0, so the kernel picks a free one; getsockname then reads back which.
  if (bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(m_listen, 16) != 0) {
    return false;
  }
  socklen_t length = sizeof(address);
  getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
  m_port = ntohs(address.sin_port);
  m_stop = false;
  m_acceptThread = std::thread([this] { AcceptLoop(); });
  return true;
}

// The order matters: once the accept thread is joined no new worker can appear, and the TLS
// context may go only after the last worker that uses it. A second call finds m_listen at -1 and
// returns.
void LoopbackHttpServer::Stop() {
  if (m_listen < 0) return;
  m_stop = true;
  if (m_acceptThread.joinable()) m_acceptThread.join();
  std::vector<std::thread> workers;
  {
    // The threads are moved out under the lock but joined without it, because a worker still needs
    // m_lock to store its request.
    std::lock_guard<std::mutex> guard(m_lock);
    workers.swap(m_workers);
  }
  for (std::thread& worker : workers) worker.join();
  close(m_listen);
  m_listen = -1;
  if (m_tls) SSL_CTX_free(static_cast<SSL_CTX*>(m_tls));
  m_tls = nullptr;
}

std::vector<HttpTestRequest> LoopbackHttpServer::Requests() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_requests;
}

void LoopbackHttpServer::ClearRequests() {
  std::lock_guard<std::mutex> guard(m_lock);
  m_requests.clear();
}

void LoopbackHttpServer::AcceptLoop() {
  while (!m_stop) {
    pollfd waiting {m_listen, POLLIN, 0};
    // The 50 ms limit lets the loop notice m_stop when no client connects.
    if (poll(&waiting, 1, 50) <= 0) continue;
    int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard<std::mutex> guard(m_lock);
    m_workers.emplace_back([this, fd] { Serve(fd); });
  }
}

void LoopbackHttpServer::Serve(int fd) {
  // A write to a connection the client closed fails instead of raising SIGPIPE: the TLS layer writes without
  // MSG_NOSIGNAL, so the signal stays blocked on this thread, and what a write raised is taken at the end.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
  // A read that gets nothing for 5 seconds fails, so a silent client cannot hold the worker, and
  // the join in Stop, forever.
  timeval timeout {5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
  SSL* ssl = nullptr;
  if (m_tls) {
    ssl = SSL_new(static_cast<SSL_CTX*>(m_tls));
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) != 1) {
      SSL_free(ssl);
      close(fd);
      return;
    }
  }
  Channel channel(fd, ssl);
  std::string data;
  char buffer[4096];
  size_t headerEnd = std::string::npos;
  // The bytes read may run past the empty line; what follows it is the start of the body and is
  // used below.
  while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
    int n = channel.Read(buffer, sizeof(buffer));
    if (n <= 0) break;
    data.append(buffer, static_cast<size_t>(n));
  }
  HttpTestRequest request;
  bool complete = headerEnd != std::string::npos;
  if (complete) {
    std::string head = data.substr(0, headerEnd);
    size_t lineEnd = head.find("\r\n");
    std::string first = head.substr(0, lineEnd);
    // For "GET /a?b=1 HTTP/1.1" the spaces are at 3 and 10, so the target is the 6 characters from
    // 4. With fewer than two spaces both searches agree and the target stays empty.
    size_t space1 = first.find(' '), space2 = first.rfind(' ');
    request.method = first.substr(0, space1);
    request.target = space2 > space1 ? first.substr(space1 + 1, space2 - space1 - 1) : std::string();
    size_t mark = request.target.find('?');
    // Decoded only after the split at '?', so an encoded %3F remains part of the path. The query
    // stays encoded.
    request.path = PercentDecode(request.target.substr(0, mark));
    request.query = mark == std::string::npos ? std::string() : request.target.substr(mark + 1);
    size_t position = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
    while (position < head.size()) {
      size_t end = head.find("\r\n", position);
      if (end == std::string::npos) end = head.size();
      std::string line = head.substr(position, end - position);
      size_t colon = line.find(':');
      if (colon != std::string::npos) {
        std::string value = line.substr(colon + 1);
        while (!value.empty() && value[0] == ' ') value.erase(0, 1);
        request.headers.emplace_back(line.substr(0, colon), value);
      }
      position = end + 2;
    }
    size_t length = 0;
    std::string contentLength = request.Header("Content-Length");
    if (!contentLength.empty()) length = std::stoul(contentLength);
    std::string body = data.substr(headerEnd + 4);
    // Counts the body bytes that came with the head. If the client closes or goes silent early,
    // the shorter body is still recorded and answered.
    while (body.size() < length) {
      int n = channel.Read(buffer, sizeof(buffer));
      if (n <= 0) break;
      body.append(buffer, static_cast<size_t>(n));
    }
    request.body = body;
    request.raw = data.substr(0, headerEnd + 4) + body;
    {
      std::lock_guard<std::mutex> guard(m_lock);
      m_requests.push_back(request);
    }
    // Runs on this connection's thread without m_lock, so the handler may call Requests(), which
    // already includes this request, and may run for several connections at once.
    HttpTestResponse response = m_handler(request);
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(response.delayMilliseconds);
    // The delay is waited in slices of up to 20 ms, so that Stop or a client hanging up ends it
    // early.
    while (!m_stop && std::chrono::steady_clock::now() < until) {
      pollfd peer {fd, POLLIN | POLLRDHUP, 0};
      if (poll(&peer, 1, 20) > 0 && (peer.revents & (POLLRDHUP | POLLHUP | POLLERR))) break;
    }
    if (!response.dropConnection) {
      std::string bytes = response.raw;
      // A raw answer goes out unchanged. Otherwise the head is built here, and a Content-Length
      // from the handler is kept, even if it differs from the body's size.
      if (bytes.empty()) {
        bytes = "HTTP/1.1 " + std::to_string(response.status) + " " + response.reason + "\r\n";
        bool hasLength = false;
        for (const auto& [name, value] : response.headers) {
          bytes += name + ": " + value + "\r\n";
          if (Lower(name) == "content-length") hasLength = true;
        }
        if (!hasLength) bytes += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
        bytes += "Connection: close\r\n\r\n" + response.body;
      }
      channel.Write(bytes);
    }
  }
  if (ssl) {
    SSL_shutdown(ssl);
    SSL_free(ssl);
  }
  shutdown(fd, SHUT_RDWR);
  close(fd);
  timespec now{0, 0};
  // The zero timeout takes a pending SIGPIPE and returns at once when there is none.
  while (sigtimedwait(&pipe, nullptr, &now) == SIGPIPE) {
  }
}
