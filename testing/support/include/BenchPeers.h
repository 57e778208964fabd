// What the download benchmarks share: nginx on loopback serving a folder over HTTP and HTTPS, a large random file,
// timings, and programs (curl, the baseline) run to their end.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "PeerProcess.h"

class TestPki;

double SecondsSince(std::chrono::steady_clock::time_point start);
// -1 when there is no such file.
long long FileSize(const std::string& path);
// Starts args[0] with the rest and waits for it: true when it exits with 0.
bool RunProgram(std::vector<std::string> args);
// megabytes of pseudo-random bytes (the same for every run).
void WriteRandomFile(const std::string& path, long long megabytes);

// nginx serving folder/www on 127.0.0.1, over HTTP and, with tls, over HTTPS with a certificate for localhost made
// by a test CA (TARVEL_CA_FILE is set to it). Stopped with the object.
class BenchNginx {
public:
  BenchNginx();
  ~BenchNginx();
  // false, with the reason on stderr, when nginx is missing or does not start.
  bool Start(const std::string& folder, bool tls);
  int HttpPort() const { return m_httpPort; }
  int HttpsPort() const { return m_httpsPort; }
  const std::string& CaFile() const { return m_caFile; }

private:
  std::unique_ptr<TestPki> m_pki;
  PeerProcess m_nginx;
  int m_httpPort = 0;
  int m_httpsPort = 0;
  std::string m_caFile;
};
