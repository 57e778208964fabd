/*
 * Builds the surroundings of the download tests: a temporary folder, an nginx with prepared files
 * and redirects, and a tinyproxy. The peers live in one shared object, and each server starts only
 * when a test asks for it. The first use of the object also points the registry at the test
 * folder, so it has to come before settings are touched. A global test environment stops the
 * servers and removes the folder after the last test.
 */
#include "DownloadPeers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <windows.h>

#include "AppFolder.h"

namespace {

class PeersEnvironment : public ::testing::Environment {
public:
  void TearDown() override { DownloadPeers::Get().StopAll(); }
};

// Registered during static initialisation, before the tests run; googletest takes ownership of the
// object.
const ::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new PeersEnvironment);

}  // namespace

// A missing file reads as an empty string; DiskFileExists tells the two apart.
std::string ReadDiskFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteDiskFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

bool DiskFileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

std::string RunLogPath() {
  WCHAR folder[MAX_PATH];
  GetAppFolder(folder);
  std::string log;
  for (const WCHAR* p = folder; *p; ++p) log += *p == u'\\' ? '/' : static_cast<char>(*p);
  return log + "/Tarvel_RunLog.txt";
}

DownloadPeers& DownloadPeers::Get() {
  // Never deleted, so no member destructor runs at exit; StopAll does the cleaning up.
  static DownloadPeers* peers = new DownloadPeers;
  return *peers;
}

DownloadPeers::DownloadPeers() {
  // Lets other accounts enter the folder, which tinyproxy needs when it runs as nobody.
  chmod(m_folder.c_str(), 0755);
  std::filesystem::create_directories(m_folder + "/config");
  setenv("TARVEL_CONFIG_HOME", (m_folder + "/config").c_str(), 1);
}

std::u16string DownloadPeers::Phone(const std::string& name) const {
  std::u16string out;
  for (char c : Linux(name)) out += c == '/' ? u'\\' : char16_t(static_cast<unsigned char>(c));
  return out;
}

std::string DownloadPeers::Http(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(m_nginx.HttpPort()) + path;
}

std::string DownloadPeers::Https(const std::string& path, const std::string& certificate) const {
  // Any name other than "good" selects the port with the wrong certificate.
  return "https://localhost:" + std::to_string(certificate == "good" ? m_nginx.GoodPort() : m_nginx.WrongPort()) + path;
}

void DownloadPeers::StopAll() {
  // The servers stop before their files go; the error code overload keeps a failed removal from
  // throwing.
  m_nginx.Stop();
  m_tinyproxy.Stop();
  std::error_code ignored;
  std::filesystem::remove_all(m_folder, ignored);
}

bool DownloadPeers::StartNginx() {
  // Only one attempt is made: after a failure later calls return false at once, and m_error keeps
  // the reason.
  if (m_nginxTried) return m_nginxUp;
  m_nginxTried = true;
  if (!m_nginx.Prepare(m_folder + "/nginx")) {
    m_error = m_nginx.Error();
    return false;
  }
  std::string www = m_nginx.Www();
  WriteDiskFile(www + "/small.txt", "Hello from nginx\n");
  WriteDiskFile(www + "/empty.txt", "");
  // 131072 bytes is exactly one read block of HttpDownload, so the end shows up only as a
  // following empty read.
  std::string exact(131072, '\0');
  for (size_t i = 0; i < exact.size(); ++i) exact[i] = static_cast<char>('a' + i % 26);
  WriteDiskFile(www + "/exact.bin", exact);
  {
    std::ofstream big(www + "/big40.bin", std::ios::binary);
    std::string chunk(1 << 20, 'b');
    // 40 chunks of 1048576 bytes make 41943040, enough for many reads and several buffer
    // doublings.
    for (int i = 0; i < 40; ++i) big << chunk;
  }
  // The arguments, including the Http() address, are built before Start runs, so the HTTP port
  // must already be known.
  if (!m_nginx.Start("  access_log off;\n  types { text/plain txt; application/octet-stream bin; }\n"
                     "  gzip on;\n  gzip_types text/plain;\n  gzip_min_length 0;\n",
                     "    location = /r301 { return 301 /small.txt; }\n"
                     "    location = /r302 { return 302 /small.txt; }\n"
                     "    location = /tofile { return 302 file:///etc/hostname; }\n"
                     "    location = /error500 { return 500 \"broken\"; }\n"
                     "    location = /agent { return 200 \"$http_user_agent|$http_accept_encoding\"; }\n" +
                         TestNginx::Hops(11, "/small.txt"),
                     "    location = /tohttp { return 302 " + Http("/small.txt") + "; }\n")) {
    m_error = m_nginx.Error();
    return false;
  }
  m_nginxUp = true;
  return true;
}

int DownloadPeers::TinyproxyPort() {
  // The port is stored only after success, so unlike nginx a failed start is tried again on the
  // next call.
  if (m_tinyproxyPort) return m_tinyproxyPort;
  std::string program = PeerProcess::Find("tinyproxy");
  if (program.empty()) {
    m_error = "tinyproxy is not installed";
    return 0;
  }
  int port = PeerProcess::FreePort();
  std::string base = m_folder + "/tinyproxy";
  std::filesystem::create_directories(base);
  chmod(base.c_str(), 0777);
  std::ostringstream config;
  // Started as root, the proxy drops to nobody, which can write its log only because the folder
  // was opened to everyone.
  if (geteuid() == 0) config << "User nobody\nGroup nogroup\n";
  // ConnectPort limits tunnels to the port GoodPort returns at this moment.
  config << "Port " << port << "\nListen 127.0.0.1\nTimeout 60\nAllow 127.0.0.1\nMaxClients 50\n"
         << "ConnectPort " << m_nginx.GoodPort() << "\nLogFile \"" << base << "/tinyproxy.log\"\n";
  WriteDiskFile(base + "/tinyproxy.conf", config.str());
  if (!m_tinyproxy.Start({program, "-d", "-c", base + "/tinyproxy.conf"}, base + "/output.log") ||
      !PeerProcess::WaitForPort(port, 5000)) {
    m_error = "tinyproxy did not listen: " + ReadDiskFile(base + "/output.log");
    m_tinyproxy.Stop();
    return 0;
  }
  m_tinyproxyPort = port;
  return port;
}
