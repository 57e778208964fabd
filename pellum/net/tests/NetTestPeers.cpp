/*
 * Runs real servers as child processes for the network tests. Each start follows the same path:
 * find the program, pick a free port, prepare its settings, start it and wait until the port
 * answers. Only then is the port or the info stored, so a stored value means that the peer came
 * up. Failures leave their reason in m_error, and StopAll ends the processes and deletes the
 * folder.
 */
#include "NetTestPeers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <winsock2.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace {

// GoogleTest calls TearDown once after the last test. Get creates the peers object here if no test
// has used it.
class PeersEnvironment : public ::testing::Environment {
public:
  void TearDown() override { NetTestPeers::Get().StopAll(); }
};

// Registered during static initialization, before main runs the tests. GoogleTest takes ownership
// of the object, so nothing here deletes it.
const ::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new PeersEnvironment);

// Repetitive words give text that compresses well. A fixed seed makes the same text in every run,
// and resize cuts the last word to the exact size.
std::string RandomText(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  static const char kWords[][8] = {"alpha ", "beta ", "gamma ", "delta\n", "news ", "feed ", "item\n", "tarvel "};
  std::string out;
  while (out.size() < size) out += kWords[random() % 8];
  out.resize(size);
  return out;
}

// Random bytes hardly compress, in contrast to RandomText.
std::string RandomBytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string out(size, '\0');
  for (char& c : out) c = static_cast<char>(random() & 0xFF);
  return out;
}

}  // namespace

// A file that cannot be opened gives an empty string, so the error messages below can include logs
// that may not exist.
std::string ReadFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFileText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

bool FileExistsOnDisk(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// The object is never deleted, so its destructor and those of its members do not run; cleaning up
// rests on StopAll.
NetTestPeers& NetTestPeers::Get() {
  static NetTestPeers* peers = new NetTestPeers;
  return *peers;
}

NetTestPeers::NetTestPeers() {
  // Lets other users enter the folder, which servers need once they switch to an unprivileged
  // account.
  chmod(m_folder.c_str(), 0755);
  std::filesystem::create_directories(m_folder + "/config");
  setenv("TARVEL_CONFIG_HOME", (m_folder + "/config").c_str(), 1);
  m_pki = std::make_unique<TestPki>(m_folder);
  // Without certificates the variable stays as it was and the object is still usable; StartNginx
  // checks Ok again and gives the reason.
  if (m_pki->Ok()) setenv("TARVEL_CA_FILE", m_pki->CaFile().c_str(), 1);
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
}

std::u16string NetTestPeers::PhonePath(const std::string& name) const {
  std::string full = LinuxPath(name);
  std::u16string out;
  // The cast through unsigned char keeps bytes above 127 from being sign-extended.
  for (char c : full) out += c == '/' ? u'\\' : char16_t(static_cast<unsigned char>(c));
  return out;
}

void NetTestPeers::StopAll() {
  m_nginx.Stop();
  m_dante.Stop();
  m_microsocks.Stop();
  m_tinyproxy.Stop();
  m_strictTinyproxy.Stop();
  // The processes are stopped first because they keep logs in this folder. With the error code
  // remove_all reports a failure there and does not throw.
  std::error_code ignored;
  std::filesystem::remove_all(m_folder, ignored);
}

bool NetTestPeers::StartNginx() {
  std::string program = PeerProcess::Find("nginx");
  if (program.empty()) {
    m_error = "nginx is not installed";
    return false;
  }
  if (!m_pki->Ok()) {
    m_error = "the test certificates could not be made";
    return false;
  }
  auto info = std::make_unique<NginxPeer>();
  std::string base = m_folder + "/nginx";
  info->root = base + "/www";
  std::filesystem::create_directories(info->root + "/nogzip");
  std::filesystem::create_directories(info->root + "/slow");
  std::filesystem::create_directories(base + "/temp");
  WriteFileText(info->root + "/small.txt", "Hello from nginx\n");
  // Text files are served compressed by the settings below, since text/plain is in gzip_types; the
  // .bin files go out as they are.
  WriteFileText(info->root + "/feed.txt", RandomText(300000, 7));
  WriteFileText(info->root + "/nogzip/data.bin", RandomBytes(300001, 9));
  WriteFileText(info->root + "/nogzip/hundred.bin", RandomBytes(1000, 11));

  struct Cert {
    std::string name;
    CertificateSpec spec;
  };
  // The two numbers are days counted from now: -1 to 30 is valid today, -60 to -30 ended a month
  // ago. The last value marks the self-signed certificate.
  std::vector<Cert> certificates = {
      {"good", {"localhost", {"localhost"}, -1, 30, false}},
      {"sanonly", {"not-the-host.example", {"other.example", "localhost"}, -1, 30, false}},
      {"selfsigned", {"localhost", {"localhost"}, -1, 30, true}},
      {"wronghost", {"wrong.example", {"wrong.example"}, -1, 30, false}},
      {"expired", {"localhost", {"localhost"}, -60, -30, false}},
      {"sanfirst", {"localhost", {"other.example"}, -1, 30, false}},
      {"wildcard", {"*.wild.test", {"*.wild.test"}, -1, 30, false}},
  };
  std::map<std::string, std::pair<std::string, std::string>> files;
  info->httpPort = PeerProcess::FreePort();
  std::ostringstream config;
  // Without daemon and master process nginx stays a single foreground process, the one that
  // m_nginx started and can stop. All its working paths lie under base, so it needs no system
  // folders.
  config << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
         << "pid " << base << "/nginx.pid;\nerror_log " << base << "/error.log;\n"
         << "events { worker_connections 256; }\n"
         << "http {\n  access_log off;\n"
         << "  client_body_temp_path " << base << "/temp/body;\n  proxy_temp_path " << base << "/temp/proxy;\n"
         << "  fastcgi_temp_path " << base << "/temp/fastcgi;\n  uwsgi_temp_path " << base << "/temp/uwsgi;\n"
         << "  scgi_temp_path " << base << "/temp/scgi;\n"
         << "  types { text/plain txt; application/octet-stream bin; }\n  default_type application/octet-stream;\n"
         << "  gzip on;\n  gzip_types text/plain;\n  gzip_min_length 0;\n"
         << "  root " << info->root << ";\n"
         << "  server {\n    listen 127.0.0.1:" << info->httpPort << ";\n"
         << "    location = /headers { return 200 \"host=$http_host ua=$http_user_agent\\n\"; }\n"
         << "    location /slow/ { limit_rate 16m; }\n  }\n";
  // Every certificate gets a server and a port of its own, so a test picks the certificate by
  // choosing the port. One that cannot be made ends the whole start.
  for (Cert& cert : certificates) {
    std::string certificateFile, keyFile;
    if (!m_pki->Make(cert.name, cert.spec, certificateFile, keyFile)) {
      m_error = "certificate " + cert.name + " could not be made";
      return false;
    }
    files[cert.name] = {certificateFile, keyFile};
    int port = PeerProcess::FreePort();
    info->tlsPorts[cert.name] = port;
    config << "  server {\n    listen 127.0.0.1:" << port << " ssl;\n"
           << "    ssl_certificate " << certificateFile << ";\n    ssl_certificate_key " << keyFile << ";\n"
           << "    location = /headers { return 200 \"host=$http_host ua=$http_user_agent\\n\"; }\n  }\n";
  }
  // One port, two servers: only a client that names the host (SNI) gets the certificate that fits.
  int sniPort = PeerProcess::FreePort();
  info->tlsPorts["sni"] = sniPort;
  // Uses the paths that the loop stored in files, so it has to come after it; operator[] would
  // insert empty paths for a missing name.
  config << "  server {\n    listen 127.0.0.1:" << sniPort << " ssl default_server;\n    server_name _;\n"
         << "    ssl_certificate " << files["wronghost"].first << ";\n    ssl_certificate_key "
         << files["wronghost"].second << ";\n  }\n"
         << "  server {\n    listen 127.0.0.1:" << sniPort << " ssl;\n    server_name localhost;\n"
         << "    ssl_certificate " << files["good"].first << ";\n    ssl_certificate_key " << files["good"].second
         << ";\n  }\n";
  config << "}\n";
  WriteFileText(base + "/nginx.conf", config.str());
  if (!m_nginx.Start({program, "-p", base, "-c", base + "/nginx.conf"}, base + "/output.log")) {
    m_error = "nginx did not start";
    return false;
  }
  bool up = PeerProcess::WaitForPort(info->httpPort, 5000);
  // Once one port has failed, && skips the wait for the others.
  for (auto& entry : info->tlsPorts) up = up && PeerProcess::WaitForPort(entry.second, 5000);
  if (!up) {
    m_error = "nginx did not listen: " + ReadFileText(base + "/error.log") + ReadFileText(base + "/output.log");
    m_nginx.Stop();
    return false;
  }
  m_nginxInfo = std::move(info);
  return true;
}

const NginxPeer* NetTestPeers::Nginx() {
  // Set before the attempt, so a failed start is not repeated and later calls return null at once.
  if (!m_nginxTried) {
    m_nginxTried = true;
    StartNginx();
  }
  if (!m_nginxInfo && m_error.empty()) m_error = "nginx did not start";
  return m_nginxInfo.get();
}

int NetTestPeers::DantePort() {
  // A port of 0 means not running, so unlike nginx a failed start is tried again on the next call.
  if (m_dantePort) return m_dantePort;
  std::string program = PeerProcess::Find("danted");
  // The same server is installed as danted or sockd, depending on the system.
  if (program.empty()) program = PeerProcess::Find("sockd");
  if (program.empty()) {
    m_error = "danted (dante-server) is not installed";
    return 0;
  }
  int port = PeerProcess::FreePort();
  std::string base = m_folder + "/dante";
  std::filesystem::create_directories(base);
  std::ostringstream config;
  // Dante checks two sets of rules: "client pass" admits the connection, "socks pass" the request
  // made over it. Both are needed; here only CONNECT to loopback addresses is granted.
  config << "logoutput: " << base << "/danted.log\n"
         << "internal: 127.0.0.1 port = " << port << "\nexternal: 127.0.0.1\n"
         << "clientmethod: none\nsocksmethod: none\n"
         << "user.privileged: root\nuser.unprivileged: nobody\n"
         << "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n"
         << "socks pass { from: 127.0.0.0/8 to: 127.0.0.0/8 command: connect }\n";
  WriteFileText(base + "/danted.conf", config.str());
  // WaitForPort runs only if the process started; either failure ends in the same cleanup, with
  // the logs read into the message.
  if (!m_dante.Start({program, "-f", base + "/danted.conf", "-p", base + "/danted.pid", "-N", "1"},
                     base + "/output.log") ||
      !PeerProcess::WaitForPort(port, 5000)) {
    m_error = "danted did not listen: " + ReadFileText(base + "/output.log") + ReadFileText(base + "/danted.log");
    m_dante.Stop();
    return 0;
  }
  m_dantePort = port;
  return port;
}

int NetTestPeers::MicrosocksPort() {
  if (m_microsocksPort) return m_microsocksPort;
  std::string program = PeerProcess::Find("microsocks");
  if (program.empty()) {
    m_error = "microsocks is not installed";
    return 0;
  }
  int port = PeerProcess::FreePort();
  std::string log = m_folder + "/microsocks.log";
  // microsocks has no settings file. Given -u and -P it demands this user name and password from
  // its clients.
  if (!m_microsocks.Start({program, "-i", "127.0.0.1", "-p", std::to_string(port), "-u", SocksUser(), "-P",
                           SocksPassword()},
                          log) ||
      !PeerProcess::WaitForPort(port, 5000)) {
    m_error = "microsocks did not listen: " + ReadFileText(log);
    m_microsocks.Stop();
    return 0;
  }
  m_microsocksPort = port;
  return port;
}

int NetTestPeers::TinyproxyPort() {
  if (!m_tinyproxyPort) m_tinyproxyPort = StartTinyproxy(m_tinyproxy, "tinyproxy", "");
  return m_tinyproxyPort;
}

int NetTestPeers::StrictTinyproxyPort() {
  // Once a ConnectPort line is present tinyproxy refuses CONNECT to any port not listed; without
  // one it allows all.
  if (!m_strictTinyproxyPort) m_strictTinyproxyPort = StartTinyproxy(m_strictTinyproxy, "tinyproxy-strict", "ConnectPort 443\n");
  return m_strictTinyproxyPort;
}

bool NetTestPeers::ServerCertificate(std::string& certificateFile, std::string& keyFile) {
  if (!m_pki->Ok()) return false;
  return m_pki->Make("scripted", {"localhost", {"localhost"}, -1, 30, false}, certificateFile, keyFile);
}

int NetTestPeers::StartTinyproxy(PeerProcess& process, const std::string& name, const std::string& extra) {
  std::string program = PeerProcess::Find("tinyproxy");
  if (program.empty()) {
    m_error = "tinyproxy is not installed";
    return 0;
  }
  int port = PeerProcess::FreePort();
  // The name gives each instance its own folder, so the two do not overwrite each other's settings
  // and logs.
  std::string base = m_folder + "/" + name;
  std::filesystem::create_directories(base);
  // Writable for everyone, because tinyproxy creates its log here after it may have switched to
  // nobody.
  chmod(base.c_str(), 0777);
  std::ostringstream config;
  // Only root can change the user; otherwise tinyproxy runs as the user of the tests.
  if (geteuid() == 0) config << "User nobody\nGroup nogroup\n";
  config << "Port " << port << "\nListen 127.0.0.1\nTimeout 60\nAllow 127.0.0.1\nMaxClients 50\n"
         << "LogFile \"" << base << "/tinyproxy.log\"\n" << extra;
  WriteFileText(base + "/tinyproxy.conf", config.str());
  // With -d tinyproxy stays in the foreground, so process refers to the server itself and Stop
  // reaches it.
  if (!process.Start({program, "-d", "-c", base + "/tinyproxy.conf"}, base + "/output.log") ||
      !PeerProcess::WaitForPort(port, 5000)) {
    m_error = "tinyproxy did not listen: " + ReadFileText(base + "/output.log");
    process.Stop();
    return 0;
  }
  return port;
}
