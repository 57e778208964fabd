/*
 * Finds, starts and stops the outside programs of the tests, and hands out loopback ports for
 * them. FreePort keeps each port bound in g_reserved; WaitForPort lets it go once a connection
 * succeeds. Start forks the program into its own process group, which Stop later signals as a
 * whole.
 */
#include "PeerProcess.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

bool InCi() {
  const char* ci = std::getenv("CI");
  return ci && std::string(ci) == "true";
}

// Folders are tried in order, so PATH wins over the fixed ones added at the end. The result
// carries its folder because execv does not search PATH.
std::string PeerProcess::Find(const std::string& name) {
  std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  path += ":/usr/sbin:/sbin:/usr/bin:/bin";
  std::stringstream folders(path);
  for (std::string folder; std::getline(folders, folder, ':');) {
    if (folder.empty()) continue;
    std::string candidate = folder + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::string();
}

namespace {

// Ports handed out by FreePort, each held by a bound socket that does not listen: no other bind(0) or outgoing
// connection on the machine gets it, while the peer started for it can still bind it (with SO_REUSEADDR).
std::mutex g_reservedLock;
// Maps a port to the descriptor that holds it, for all PeerProcess objects of the process.
std::map<int, int> g_reserved;

// A port that did not come from FreePort is ignored, so WaitForPort works for such ports too.
void Release(int port) {
  std::lock_guard<std::mutex> guard(g_reservedLock);
  auto it = g_reserved.find(port);
  if (it == g_reserved.end()) return;
  ::close(it->second);
  g_reserved.erase(it);
}

}  // namespace

int PeerProcess::FreePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Linux lets two sockets bind the same port only if both set SO_REUSEADDR and neither listens,
  // so the holder needs it as well as the peer.
  int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  int port = ntohs(address.sin_port);
  std::lock_guard<std::mutex> guard(g_reservedLock);
  g_reserved[port] = fd;
  return port;
}

bool PeerProcess::WaitForPort(int port, int milliseconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  // While the port is only held, connect is refused and tried again after 20 ms. On a timeout the
  // reservation stays.
  while (std::chrono::steady_clock::now() < end) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    int result = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::close(fd);
    if (result == 0) {
      Release(port);  // the peer holds it now
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

bool PeerProcess::Start(const std::vector<std::string>& argv, const std::string& logPath) {
  Stop();
  // Built before fork: in a program with threads, the child should not allocate memory before
  // execv.
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (log >= 0) {
      dup2(log, 1);
      dup2(log, 2);
    }
    int null = ::open("/dev/null", O_RDONLY);
    if (null >= 0) dup2(null, 0);
    // Makes the child leader of a new group whose id is its pid, which is what lets Stop signal
    // -m_pid.
    setpgid(0, 0);
    // Linux sends this signal when the thread that forked ends, so Start belongs on a thread that
    // outlives the peer.
    prctl(PR_SET_PDEATHSIG, SIGTERM);  // a test program that crashes takes its peers with it
    execv(args[0], args.data());
    // Reached only when execv fails. The parent has already returned true by then; only the
    // overload that waits for ports notices.
    _exit(127);
  }
  m_pid = pid;
  return true;
}

bool PeerProcess::Start(const std::vector<std::string>& argv, const std::vector<int>& ports,
                        const std::string& logPath) {
  if (!Start(argv, logPath)) return false;
  for (int port : ports) {
    // Each port gets its own 10 seconds, one after the other, so two ports can take up to 20.
    if (!WaitForPort(port, 10000)) {
      // Stopped before the log is read, so that its last output is included.
      Stop();
      std::ifstream log(logPath);
      std::cerr << argv[0] << " did not listen on port " << port << "; its log:\n" << log.rdbuf() << std::endl;
      return false;
    }
  }
  return true;
}

void PeerProcess::Stop() {
  if (m_pid <= 0) return;
  ::kill(-m_pid, SIGTERM);  // its own process group: the program and its children
  // Gives the program 100 checks 20 ms apart, about 2 seconds, to end by itself before SIGKILL.
  // waitpid also reaps it, so no zombie is left.
  for (int i = 0; i < 100; ++i) {
    int status;
    if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
      m_pid = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(-m_pid, SIGKILL);
  int status;
  waitpid(m_pid, &status, 0);
  m_pid = -1;
}
