// The real peers of the network tests, started on first use in a private folder and stopped when the tests end:
// nginx (HTTP and HTTPS with test certificates), dante (SOCKS4 and SOCKS5), microsocks (SOCKS5 with a user name and
// password), tinyproxy (CONNECT). Also the test folder itself, with TARVEL_CONFIG_HOME and TARVEL_CA_FILE set.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "PeerProcess.h"
#include "TempFolder.h"
#include "TestPki.h"

struct NginxPeer {
  int httpPort = 0;  // serves root + "/slow/" at 16 MB/s
  // By certificate: "good", "sanonly", "selfsigned", "wronghost", "expired", "sanfirst" (the host only in the common
  // name), "wildcard" (*.wild.test); "sni" serves "good" to a client that names localhost and "wronghost" to any other.
  std::map<std::string, int> tlsPorts;
  std::string root;  // served folder
};

class NetTestPeers {
public:
  static NetTestPeers& Get();

  const std::string& Folder() const { return m_folder; }
  // A phone path (backslashes) for a file of the test folder.
  std::u16string PhonePath(const std::string& name) const;
  std::string LinuxPath(const std::string& name) const { return m_folder + "/" + name; }

  // Each gives the peer, or null with the reason in error().
  const NginxPeer* Nginx();
  int DantePort();  // 0 when it cannot start
  int MicrosocksPort();
  int TinyproxyPort();
  // A second tinyproxy that allows CONNECT to port 443 only, as the usual configurations do.
  int StrictTinyproxyPort();
  // A server certificate for localhost signed by the test authority (for scripted TLS servers).
  bool ServerCertificate(std::string& certificateFile, std::string& keyFile);
  const std::string& Error() const { return m_error; }
  // The user name and password that the microsocks peer accepts.
  static const char* SocksUser() { return "tester"; }
  static const char* SocksPassword() { return "s3cret-pass"; }

  void StopAll();

private:
  TempFolder m_temp{"tarvel-net"};  // removed last, after the peers
  NetTestPeers();
  bool StartNginx();

  std::string m_folder = m_temp.Path();
  std::string m_error;
  std::unique_ptr<TestPki> m_pki;
  std::unique_ptr<NginxPeer> m_nginxInfo;
  bool m_nginxTried = false;
  int StartTinyproxy(PeerProcess& process, const std::string& name, const std::string& extra);

  PeerProcess m_nginx, m_dante, m_microsocks, m_tinyproxy, m_strictTinyproxy;
  int m_dantePort = 0, m_microsocksPort = 0, m_tinyproxyPort = 0, m_strictTinyproxyPort = 0;
};

// Skips or, in CI, fails the test when the peer cannot run.
#define REQUIRE_PEER(value, name)                                                      \
  do {                                                                                 \
    if (!(value)) {                                                                    \
      if (InCi()) FAIL() << name << ": " << NetTestPeers::Get().Error();               \
      GTEST_SKIP() << name << ": " << NetTestPeers::Get().Error();                     \
    }                                                                                  \
  } while (0)

std::string ReadFileText(const std::string& path);
void WriteFileText(const std::string& path, const std::string& text);
bool FileExistsOnDisk(const std::string& path);
