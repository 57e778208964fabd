/*
 * Runs a real nginx as a peer for HTTP client tests, with one plain port and two TLS ports.
 * Prepare must succeed first: it finds the program, makes the folders and certificates and picks
 * the ports that Start writes into the configuration. One TLS server has a certificate for
 * localhost, the other one for a different host name. When a step fails, m_error holds the reason.
 */
#include "TestNginx.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "FileBytes.h"
#include "TestPki.h"

bool TestNginx::Prepare(const std::string& folder) {
  m_program = PeerProcess::Find("nginx");
  if (m_program.empty()) {
    m_error = "nginx is not installed";
    return false;
  }
  m_base = folder;
  m_www = m_base + "/www";
  std::filesystem::create_directories(m_www);
  std::filesystem::create_directories(m_base + "/temp");
  TestPki pki(m_base);
  // Both certificates come from the same CA and have the same lifetime, so only the host name
  // tells the wrong one from the good one.
  if (!pki.Ok() || !pki.Make("good", {"localhost", {"localhost"}, -1, 30, false}, m_goodCertificate, m_goodKey) ||
      !pki.Make("wronghost", {"wrong.example", {"wrong.example"}, -1, 30, false}, m_wrongCertificate, m_wrongKey)) {
    m_error = "the test certificates could not be made";
    return false;
  }
  // This changes the environment of the whole process and stays set after the object is gone.
  setenv("TARVEL_CA_FILE", pki.CaFile().c_str(), 1);
  m_httpPort = PeerProcess::FreePort();
  m_goodPort = PeerProcess::FreePort();
  m_wrongPort = PeerProcess::FreePort();
  return true;
}

bool TestNginx::Start(const std::string& httpLines, const std::string& httpServer, const std::string& goodServer) {
  const std::string& base = m_base;
  std::ostringstream config;
  // Without daemon and master process, nginx stays the one process that m_nginx started and can
  // stop. The temp paths lie under the test's folder, so nginx need not write to its built-in
  // locations.
  config << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
         << "pid " << base << "/nginx.pid;\nerror_log " << base << "/error.log;\n"
         << "events { worker_connections 256; }\n"
         << "http {\n" << httpLines << "  absolute_redirect off;\n"
         << "  client_body_temp_path " << base << "/temp/body;\n  proxy_temp_path " << base << "/temp/proxy;\n"
         << "  fastcgi_temp_path " << base << "/temp/fastcgi;\n  uwsgi_temp_path " << base << "/temp/uwsgi;\n"
         << "  scgi_temp_path " << base << "/temp/scgi;\n"
         << "  default_type application/octet-stream;\n"
         << "  root " << m_www << ";\n"
         << "  server {\n    listen 127.0.0.1:" << m_httpPort << ";\n" << httpServer << "  }\n"
         << "  server {\n    listen 127.0.0.1:" << m_goodPort << " ssl;\n"
         << "    ssl_certificate " << m_goodCertificate << ";\n    ssl_certificate_key " << m_goodKey << ";\n"
         << goodServer << "  }\n"
         << "  server {\n    listen 127.0.0.1:" << m_wrongPort << " ssl;\n"
         << "    ssl_certificate " << m_wrongCertificate << ";\n    ssl_certificate_key " << m_wrongKey << ";\n  }\n"
         << "}\n";
  WriteFileBytes(base + "/nginx.conf", config.str());
  if (!m_nginx.Start({m_program, "-p", base, "-c", base + "/nginx.conf"}, base + "/output.log") ||
      !PeerProcess::WaitForPort(m_httpPort, 5000) || !PeerProcess::WaitForPort(m_goodPort, 5000) ||
      !PeerProcess::WaitForPort(m_wrongPort, 5000)) {
    // nginx reports a bad configuration line in these logs, so their text goes into the error.
    m_error = "nginx did not listen: " + ReadFileBytes(base + "/error.log") + ReadFileBytes(base + "/output.log");
    m_nginx.Stop();
    return false;
  }
  return true;
}

// Builds a redirect chain that counts down: with count 3, /hop3 leads to /hop2, then /hop1, then
// target, which is three redirects. The lines belong inside a server block.
std::string TestNginx::Hops(int count, const std::string& target) {
  std::ostringstream hops;
  for (int i = 1; i <= count; ++i)
    hops << "    location = /hop" << i << " { return 302 " << (i == 1 ? target : "/hop" + std::to_string(i - 1))
         << "; }\n";
  return hops.str();
}
