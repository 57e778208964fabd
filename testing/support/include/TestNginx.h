// nginx for tests on loopback, in a folder of the test's: HTTP on one port and HTTPS on two, one with a certificate
// for localhost ("good"), one with a certificate for wrong.example ("wronghost"), both made by a test CA that
// TARVEL_CA_FILE is set to. Prepare, write the files to serve into Www(), then Start with the test's own lines.
#pragma once

#include <string>

#include "PeerProcess.h"

class TestNginx {
public:
  // Finds nginx, makes folder/www, the certificates and the ports; false, with Error(), when it cannot.
  bool Prepare(const std::string& folder);
  // Starts nginx with lines of configuration of the test's: httpLines in the http block, httpServer and goodServer
  // in the HTTP and the good HTTPS server. false, with Error() holding nginx's logs, when it does not listen.
  bool Start(const std::string& httpLines, const std::string& httpServer, const std::string& goodServer);
  void Stop() { m_nginx.Stop(); }

  const std::string& Www() const { return m_www; }
  int HttpPort() const { return m_httpPort; }
  int GoodPort() const { return m_goodPort; }
  int WrongPort() const { return m_wrongPort; }
  const std::string& Error() const { return m_error; }

  // Server lines of /hop1 ... /hopN: each a 302 to the one before it, /hop1 to target.
  static std::string Hops(int count, const std::string& target);

private:
  PeerProcess m_nginx;
  std::string m_program, m_base, m_www, m_error;
  std::string m_goodCertificate, m_goodKey, m_wrongCertificate, m_wrongKey;
  int m_httpPort = 0, m_goodPort = 0, m_wrongPort = 0;
};
