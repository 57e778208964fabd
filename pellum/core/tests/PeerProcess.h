// A peer program (lighttpd, nginx) started by a test and stopped with it.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class PeerProcess {
public:
  PeerProcess() = default;
  ~PeerProcess();
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  // Starts the program and waits until it listens on every port.
  bool Start(const std::vector<std::string>& argv, const std::vector<int>& ports, const std::string& logFile);
  void Stop();
  bool Running() const { return m_pid > 0; }

private:
  pid_t m_pid = -1;
};
