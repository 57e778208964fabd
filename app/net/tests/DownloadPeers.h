// The peers of the download tests, started on first use and stopped at the end: nginx over HTTP and HTTPS (test CA
// in TARVEL_CA_FILE) with redirects, error pages and files of chosen sizes, and tinyproxy. Also the test folder,
// which holds the registry (TARVEL_CONFIG_HOME).
#pragma once

#include <string>

#include "PeerProcess.h"
#include "TempFolder.h"
#include "TestNginx.h"

class DownloadPeers {
public:
  static DownloadPeers& Get();
  const std::string& Folder() const { return m_folder; }
  std::u16string Phone(const std::string& name) const;  // a phone path of a file in the folder
  std::string Linux(const std::string& name) const { return m_folder + "/" + name; }

  bool StartNginx();
  int TinyproxyPort();  // 0 when it cannot start
  // http://127.0.0.1:port + path; https://localhost:port + path for the certificate named "good" or "wronghost".
  std::string Http(const std::string& path) const;
  std::string Https(const std::string& path, const std::string& certificate = "good") const;
  const std::string& Error() const { return m_error; }
  void StopAll();

private:
  TempFolder m_temp{"tarvel-download"};  // removed last, after the peers
  DownloadPeers();
  std::string m_folder = m_temp.Path();
  std::string m_error;
  TestNginx m_nginx;
  PeerProcess m_tinyproxy;
  bool m_nginxTried = false, m_nginxUp = false;
  int m_tinyproxyPort = 0;
};

#define REQUIRE_DOWNLOAD_PEER(value)                                         \
  do {                                                                       \
    if (!(value)) {                                                          \
      if (InCi()) FAIL() << DownloadPeers::Get().Error();                    \
      GTEST_SKIP() << DownloadPeers::Get().Error();                          \
    }                                                                        \
  } while (0)

std::string ReadDiskFile(const std::string& path);
void WriteDiskFile(const std::string& path, const std::string& bytes);
bool DiskFileExists(const std::string& path);
// The Linux path of the program folder's run log.
std::string RunLogPath();

