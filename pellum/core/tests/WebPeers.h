// nginx and lighttpd on loopback with their own configuration in a temporary folder, shared by the tests of a
// program run.
#pragma once

#include <string>

#include "PeerProcess.h"
#include "TempFolder.h"

class WebPeers {
public:
  static WebPeers& Get();
  bool StartNginx();
  bool StartLighttpd();
  void StopAll();
  const std::string& Folder() const { return m_folder; }
  std::string WwwFile(const std::string& name) const { return m_folder + "/www/" + name; }
  int NginxPort() const { return m_nginxPort; }
  int NginxOtherPort() const { return m_nginxOtherPort; }
  int LighttpdPort() const { return m_lighttpdPort; }
  std::string Nginx(const std::string& path) const;
  std::string Lighttpd(const std::string& path) const;

private:
  TempFolder m_temp{"tarvel-peers"};  // removed last, after the peers
  WebPeers();
  ~WebPeers();
  std::string m_folder = m_temp.Path();
  PeerProcess m_nginx;
  PeerProcess m_lighttpd;
  int m_nginxPort = 0;
  int m_nginxOtherPort = 0;
  int m_lighttpdPort = 0;
};
