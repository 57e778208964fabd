// A small HTTP/1.1 server on 127.0.0.1 for the tests, plain or over TLS: one thread per connection, each request
// answered by the handler and the connection closed. Every request is recorded.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct HttpTestRequest {
  std::string method;
  std::string target;
  std::string path;   // target before "?", percent-decoded
  std::string query;  // after "?", as sent
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string raw;
  // First header of that name (any case); empty when none.
  std::string Header(const std::string& name) const;
  bool HasHeader(const std::string& name) const;
};

struct HttpTestResponse {
  int status = 200;
  std::string reason = "OK";
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // Wait before the answer (ends early when the server stops or the client goes away).
  int delayMilliseconds = 0;
  // Close without answering.
  bool dropConnection = false;
  // Raw bytes sent instead of a built answer.
  std::string raw;

  static HttpTestResponse WithStatus(int status, const std::string& reason) {
    HttpTestResponse response;
    response.status = status;
    response.reason = reason;
    return response;
  }
};

class LoopbackHttpServer {
public:
  using Handler = std::function<HttpTestResponse(const HttpTestRequest&)>;
  LoopbackHttpServer() = default;
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  // Empty certificate: plain HTTP.
  bool Start(Handler handler, const std::string& certificateFile = "", const std::string& keyFile = "");
  void Stop();
  int Port() const { return m_port; }
  std::vector<HttpTestRequest> Requests();
  void ClearRequests();

private:
  void AcceptLoop();
  void Serve(int fd);

  Handler m_handler;
  void* m_tls = nullptr;  // SSL_CTX
  int m_listen = -1;
  int m_port = 0;
  std::atomic<bool> m_stop{false};
  std::thread m_acceptThread;
  std::mutex m_lock;
  std::vector<std::thread> m_workers;
  std::vector<HttpTestRequest> m_requests;
};
