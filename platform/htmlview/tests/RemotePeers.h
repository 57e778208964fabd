// The remote pictures' peers: nginx on loopback over HTTP and HTTPS (the tests' CA in TARVEL_CA_FILE) with pictures,
// redirect chains and a picture too big, its access log readable; and a port that takes connections and never
// answers. Started on first use, stopped at the end of the test program.
#pragma once

#include <string>

#include "PeerProcess.h"
#include "TestNginx.h"

class RemotePeers {
public:
  static RemotePeers& Get();
  bool StartNginx();
  const std::string& Error() const { return m_error; }
  // http://127.0.0.1:port + path; https://localhost:port + path for the certificate "good" or "wronghost".
  std::string Http(const std::string& path) const;
  std::string Https(const std::string& path, const std::string& certificate = "good") const;
  // http://127.0.0.1:port/ of a listener that never accepts: a request there stalls.
  std::string Stalled();
  std::string AccessLog() const;
  void StopAll();

private:
  RemotePeers();
  std::string m_folder, m_error;
  TestNginx m_nginx;
  bool m_tried = false, m_up = false;
  int m_stalledSocket = -1, m_stalledPort = 0;
};

// A 32-bit BMP of one colour.
std::string SolidBmp(int width, int height, unsigned char red, unsigned char green, unsigned char blue);
// A drawn picture of a harbour.
std::string HarbourBmp(int width, int height);

#define REQUIRE_REMOTE_PEERS()                                                 \
  do {                                                                         \
    if (!RemotePeers::Get().StartNginx()) {                                    \
      if (InCi()) FAIL() << RemotePeers::Get().Error();                        \
      GTEST_SKIP() << RemotePeers::Get().Error();                              \
    }                                                                          \
  } while (0)
