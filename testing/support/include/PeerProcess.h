// Outside programs the tests start on loopback (lighttpd, nginx, squid, ...): found, started with their own
// configuration, stopped at the end with the children they started.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class PeerProcess {
public:
  PeerProcess() = default;
  ~PeerProcess() { Stop(); }
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  // The program's full path from PATH, /usr/sbin or /sbin; empty when it is not installed.
  static std::string Find(const std::string& name);
  // A loopback port of this test alone: held, without listening (connections are refused), until WaitForPort sees
  // the peer started for it listen there.
  static int FreePort();
  // Waits until something accepts connections on 127.0.0.1:port.
  static bool WaitForPort(int port, int milliseconds);

  // Starts argv[0] with the rest; its output goes to logPath.
  bool Start(const std::vector<std::string>& argv, const std::string& logPath);
  // The same, then waits until it listens on every port; when it does not, it is stopped and its log is printed.
  bool Start(const std::vector<std::string>& argv, const std::vector<int>& ports, const std::string& logPath);
  void Stop();
  bool Running() const { return m_pid > 0; }

private:
  pid_t m_pid = -1;
};

// In CI a missing peer is a failure; elsewhere the test is skipped with the reason.
bool InCi();
#define REQUIRE_PROGRAM(path, name)                                   \
  do {                                                                \
    if ((path).empty()) {                                             \
      if (InCi()) FAIL() << name << " is not installed";              \
      GTEST_SKIP() << name << " is not installed";                    \
    }                                                                 \
  } while (0)
