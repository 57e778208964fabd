#include "BenchPeers.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "TestPki.h"

extern char** environ;

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// -1 tells a path that stat cannot read from an empty file, which gives 0.
long long FileSize(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

// args is taken by value because posix_spawn wants writable char pointers, which point into this
// copy. It must not be empty, and args[0] must be a path, since posix_spawn does not search PATH.
bool RunProgram(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawn(&pid, args[0].c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  // A program ended by a signal counts as failed, like one with a nonzero exit code.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void WriteRandomFile(const std::string& path, long long megabytes) {
  std::ofstream out(path, std::ios::binary);
  // The fixed seed gives the same bytes on every run, so results stay comparable.
  std::mt19937_64 random(1);
  // 1 << 17 words of 8 bytes are 1 MiB, so each pass writes one megabyte: megabytes = 3 gives 3 <<
  // 20 = 3145728 bytes in three passes.
  std::vector<uint64_t> block(1 << 17);
  for (long long written = 0; written < megabytes << 20; written += block.size() * 8) {
    for (auto& word : block) word = random();
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 8));
  }
}

BenchNginx::BenchNginx() = default;
// Defined here because destroying m_pki needs the complete TestPki type.
BenchNginx::~BenchNginx() = default;

bool BenchNginx::Start(const std::string& folder, bool tls) {
  std::string program = PeerProcess::Find("nginx");
  if (program.empty()) {
    std::fprintf(stderr, "nginx is needed\n");
    return false;
  }
  std::filesystem::create_directories(folder + "/www");
  std::filesystem::create_directories(folder + "/temp");
  std::string certificate, key;
  if (tls) {
    m_pki = std::make_unique<TestPki>(folder);
    if (!m_pki->Ok() || !m_pki->Make("server", {"localhost", {"localhost"}, -1, 30, false}, certificate, key)) {
      std::fprintf(stderr, "test certificate not made\n");
      return false;
    }
    m_caFile = m_pki->CaFile();
    // Replaces an earlier value, so that code reading this variable finds the CA that signed the
    // server certificate.
    setenv("TARVEL_CA_FILE", m_caFile.c_str(), 1);
  }
  m_httpPort = PeerProcess::FreePort();
  m_httpsPort = tls ? PeerProcess::FreePort() : 0;
  std::ostringstream config;
  // With daemon and master process off, nginx stays the very process PeerProcess started, so
  // stopping that pid stops the server. The temp paths keep its scratch files inside folder
  // instead of the built-in locations.
  config << "daemon off;\nmaster_process off;\nworker_processes 1;\npid " << folder << "/nginx.pid;\n"
         << "error_log " << folder << "/error.log;\nevents { worker_connections 256; }\n"
         << "http {\n  access_log off;\n  sendfile on;\n  keepalive_requests 100000;\n"
         << "  client_body_temp_path " << folder << "/temp;\n"
         << "  proxy_temp_path " << folder << "/temp;\n  fastcgi_temp_path " << folder << "/temp;\n"
         << "  uwsgi_temp_path " << folder << "/temp;\n  scgi_temp_path " << folder << "/temp;\n"
         << "  default_type application/octet-stream;\n  root " << folder << "/www;\n"
         << "  server { listen 127.0.0.1:" << m_httpPort << "; }\n";
  if (tls) {
    config << "  server { listen 127.0.0.1:" << m_httpsPort << " ssl; ssl_certificate " << certificate
           << "; ssl_certificate_key " << key << "; }\n";
  }
  config << "}\n";
  std::ofstream(folder + "/nginx.conf") << config.str();
  std::vector<int> ports = {m_httpPort};
  if (tls) ports.push_back(m_httpsPort);
  if (!m_nginx.Start({program, "-p", folder, "-c", folder + "/nginx.conf"}, ports, folder + "/nginx.log")) {
    std::fprintf(stderr, "nginx did not start\n");
    return false;
  }
  return true;
}
