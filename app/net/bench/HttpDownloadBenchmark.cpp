// HttpDownload against curl, from nginx on loopback: one large file over HTTP and HTTPS (into a file, best of the
// rounds), and many small files one after another (HttpDownload calls against one curl process for all of them and
// against a loop of curl processes). Prints the times and rates.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "HttpDownload.h"
#include "PeerProcess.h"
#include "TestPki.h"

extern char** environ;

namespace {

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

std::u16string Phone(const std::string& path) {
  std::u16string out;
  for (char c : path) out += c == '/' ? u'\\' : char16_t(static_cast<unsigned char>(c));
  return out;
}

long long SizeOf(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool Run(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawn(&pid, args[0].c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double Own(const std::string& url, const std::string& target) {
  auto start = std::chrono::steady_clock::now();
  DWORD error = 0;
  int result = HttpDownload(Wide(url).c_str(), Phone(target).c_str(), &error, nullptr, nullptr, nullptr, nullptr);
  double seconds = Seconds(start);
  if (result != 0) std::fprintf(stderr, "HttpDownload failed: %u\n", static_cast<unsigned>(error));
  return result == 0 ? seconds : -1;
}

}  // namespace

int main(int argc, char** argv) {
  long long megabytes = argc > 1 ? std::atoll(argv[1]) : 200;
  int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  int smallFiles = argc > 3 ? std::atoi(argv[3]) : 500;
  std::string nginxProgram = PeerProcess::Find("nginx");
  std::string curl = PeerProcess::Find("curl");
  if (nginxProgram.empty() || curl.empty()) {
    std::fprintf(stderr, "nginx and curl are needed\n");
    return 1;
  }
  char pattern[] = "/tmp/tarvel-dlbench-XXXXXX";
  std::string folder = mkdtemp(pattern);
  setenv("TARVEL_CONFIG_HOME", folder.c_str(), 1);
  std::filesystem::create_directories(folder + "/www/small");
  std::filesystem::create_directories(folder + "/temp");
  {
    std::ofstream out(folder + "/www/big.bin", std::ios::binary);
    std::mt19937_64 random(1);
    std::vector<uint64_t> block(1 << 17);
    for (long long written = 0; written < megabytes << 20; written += block.size() * 8) {
      for (auto& word : block) word = random();
      out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 8));
    }
  }
  for (int i = 0; i < smallFiles; ++i)
    std::ofstream(folder + "/www/small/" + std::to_string(i) + ".xml") << std::string(2000 + i * 7, 'a' + i % 26);
  TestPki pki(folder);
  std::string certificate, key;
  if (!pki.Ok() || !pki.Make("server", {"localhost", {"localhost"}, -1, 30, false}, certificate, key)) {
    std::fprintf(stderr, "test certificate not made\n");
    return 1;
  }
  setenv("TARVEL_CA_FILE", pki.CaFile().c_str(), 1);
  int httpPort = PeerProcess::FreePort();
  int httpsPort = PeerProcess::FreePort();
  std::ostringstream config;
  config << "daemon off;\nmaster_process off;\nworker_processes 1;\npid " << folder << "/nginx.pid;\n"
         << "error_log " << folder << "/error.log;\nevents { worker_connections 64; }\n"
         << "http {\n  access_log off;\n  sendfile on;\n  keepalive_requests 100000;\n"
         << "  client_body_temp_path " << folder << "/temp;\n"
         << "  proxy_temp_path " << folder << "/temp;\n  fastcgi_temp_path " << folder << "/temp;\n"
         << "  uwsgi_temp_path " << folder << "/temp;\n  scgi_temp_path " << folder << "/temp;\n"
         << "  default_type application/octet-stream;\n  root " << folder << "/www;\n"
         << "  server { listen 127.0.0.1:" << httpPort << "; }\n"
         << "  server { listen 127.0.0.1:" << httpsPort << " ssl; ssl_certificate " << certificate
         << "; ssl_certificate_key " << key << "; }\n}\n";
  std::ofstream(folder + "/nginx.conf") << config.str();
  PeerProcess nginx;
  if (!nginx.Start({nginxProgram, "-p", folder, "-c", folder + "/nginx.conf"}, folder + "/nginx.log") ||
      !PeerProcess::WaitForPort(httpPort, 5000) || !PeerProcess::WaitForPort(httpsPort, 5000)) {
    std::fprintf(stderr, "nginx did not start\n");
    return 1;
  }
  long long bytes = SizeOf(folder + "/www/big.bin");
  double mb = bytes / 1048576.0;
  int result = 0;
  std::printf("%lld MB from nginx on loopback into a file, best of %d rounds\n", megabytes, rounds);
  for (const char* scheme : {"http", "https"}) {
    int port = std::string(scheme) == "https" ? httpsPort : httpPort;
    std::string url = std::string(scheme) + "://localhost:" + std::to_string(port) + "/big.bin";
    double own = 1e9, theirs = 1e9;
    for (int round = 0; round < rounds; ++round) {
      std::string ownFile = folder + "/own.bin", curlFile = folder + "/curl.bin";
      double t = Own(url, ownFile);
      if (t < 0 || SizeOf(ownFile) != bytes) {
        result = 1;
        break;
      }
      own = std::min(own, t);
      auto start = std::chrono::steady_clock::now();
      if (!Run({curl, "-s", "-f", "--cacert", pki.CaFile(), "-o", curlFile, url}) || SizeOf(curlFile) != bytes) {
        std::fprintf(stderr, "curl failed\n");
        result = 1;
        break;
      }
      theirs = std::min(theirs, Seconds(start));
      std::filesystem::remove(ownFile);
      std::filesystem::remove(curlFile);
    }
    if (result) break;
    std::printf("  %-5s HttpDownload %7.3f s (%7.1f MB/s)   curl %7.3f s (%7.1f MB/s)   ratio %.2f\n", scheme, own,
                mb / own, theirs, mb / theirs, own / theirs);
  }

  std::printf("%d small files over HTTP, one after another\n", smallFiles);
  std::filesystem::create_directories(folder + "/out");
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < smallFiles && !result; ++i) {
    std::string name = std::to_string(i) + ".xml";
    if (Own("http://localhost:" + std::to_string(httpPort) + "/small/" + name, folder + "/out/" + name) < 0) result = 1;
  }
  double own = Seconds(start);
  std::vector<std::string> args = {curl, "-s", "-f"};
  for (int i = 0; i < smallFiles; ++i) {
    std::string name = std::to_string(i) + ".xml";
    args.insert(args.end(), {"-o", folder + "/curl-" + name, "http://localhost:" + std::to_string(httpPort) + "/small/" + name});
  }
  start = std::chrono::steady_clock::now();
  if (!Run(args)) result = 1;
  double oneCurl = Seconds(start);
  start = std::chrono::steady_clock::now();
  for (int i = 0; i < smallFiles && !result; ++i) {
    std::string name = std::to_string(i) + ".xml";
    if (!Run({curl, "-s", "-f", "-o", folder + "/loop-" + name, "http://localhost:" + std::to_string(httpPort) + "/small/" + name}))
      result = 1;
  }
  double curlLoop = Seconds(start);
  std::printf("  HttpDownload %7.3f s (%6.2f ms each)   one curl process %7.3f s   curl loop %7.3f s\n", own,
              1000 * own / smallFiles, oneCurl, curlLoop);
  nginx.Stop();
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return result;
}
