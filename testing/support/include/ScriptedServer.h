// A small loopback server of our own that plays a script per connection: for exact request bytes, broken answers
// and the proxy replies that packaged servers cannot show.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class ScriptedServer {
public:
  // The script gets the accepted connection's descriptor; the server closes it when the script returns.
  using Script = std::function<void(int fd)>;

  explicit ScriptedServer(Script script, int connections = 1);
  ~ScriptedServer();
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  int Port() const { return m_port; }
  // Ends the scripts' waits and the accept loop.
  void Stop();

  // Helpers for scripts.
  static std::string ReadRequestHead(int fd);  // up to and with the empty line
  static std::string ReadExactly(int fd, size_t count);
  static void SendText(int fd, const std::string& text);
  // Waits until the peer closes or stop is set (at most milliseconds).
  static void WaitForClose(int fd, int milliseconds);

  std::string Received() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_received;
  }
  void Record(const std::string& text) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_received += text;
  }

private:
  void Run(int connections);

  Script m_script;
  int m_listener = -1;
  int m_port = 0;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
  std::mutex m_lock;
  std::string m_received;
};
