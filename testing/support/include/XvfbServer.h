// A private X server for the tests of the SDL window: Xvfb (1024x768x24, no TCP) on a display number it picks
// itself, ended with the object, by Stop, or when the test process dies.
#pragma once

#include <sys/types.h>

#include <string>

class XvfbServer {
public:
  XvfbServer() = default;
  ~XvfbServer() { Stop(); }
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  // Starts Xvfb and waits up to 20 s for its display: ":N", or empty when it gave none.
  std::string Start();
  void Stop();

private:
  pid_t m_pid = -1;
};
