// Downloads one large file from nginx on loopback, over HTTP and HTTPS, through CHttpConnection and through curl,
// both writing to a file in the same folder, and prints the rates and their ratio.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <winsock2.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "CHttpConnection.h"
#include "ParseUrl.h"
#include "PeerProcess.h"
#include "TestPki.h"

extern char** environ;

namespace {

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

// Seconds for one download through CHttpConnection, or -1.
double DownloadOwn(int service, int port, const std::string& target) {
  auto start = std::chrono::steady_clock::now();
  CHttpConnection connection(12000);
  if (!connection.Open(service, u"localhost", port)) return -1;
  std::unique_ptr<CHttpRequest> request(connection.CreateRequest(u"/big.bin", HTTP_METHOD_GET));
  connection.SendRequest(request.get());
  std::unique_ptr<CHttpResponse> response(connection.ReceiveResponse());
  bool ok = response && response->statusCode == 200 && connection.GetFile(response.get(), Phone(target).c_str());
  connection.Close();
  return ok ? Seconds(start) : -1;
}

double DownloadCurl(const std::string& curl, const std::string& url, const std::string& caFile,
                    const std::string& target) {
  std::vector<std::string> args = {curl, "-s", "-f", "--cacert", caFile, "-o", target, url};
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  auto start = std::chrono::steady_clock::now();
  pid_t pid;
  if (posix_spawn(&pid, curl.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  double seconds = Seconds(start);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

}  // namespace

int main(int argc, char** argv) {
  long long megabytes = argc > 1 ? std::atoll(argv[1]) : 200;
  int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  std::string nginxProgram = PeerProcess::Find("nginx");
  std::string curl = PeerProcess::Find("curl");
  if (nginxProgram.empty() || curl.empty()) {
    std::fprintf(stderr, "nginx and curl are needed\n");
    return 1;
  }
  char pattern[] = "/tmp/tarvel-bench-XXXXXX";
  std::string folder = mkdtemp(pattern);
  setenv("TARVEL_CONFIG_HOME", folder.c_str(), 1);
  std::filesystem::create_directories(folder + "/www");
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
         << "http {\n  access_log off;\n  sendfile on;\n  client_body_temp_path " << folder << "/temp;\n"
         << "  proxy_temp_path " << folder << "/temp;\n  fastcgi_temp_path " << folder << "/temp;\n"
         << "  uwsgi_temp_path " << folder << "/temp;\n  scgi_temp_path " << folder << "/temp;\n"
         << "  default_type application/octet-stream;\n  root " << folder << "/www;\n"
         << "  server { listen 127.0.0.1:" << httpPort << "; }\n"
         << "  server { listen 127.0.0.1:" << httpsPort << " ssl; ssl_certificate " << certificate
         << "; ssl_certificate_key " << key << "; }\n}\n";
  {
    std::ofstream out(folder + "/nginx.conf");
    out << config.str();
  }
  PeerProcess nginx;
  if (!nginx.Start({nginxProgram, "-p", folder, "-c", folder + "/nginx.conf"}, folder + "/nginx.log") ||
      !PeerProcess::WaitForPort(httpPort, 5000) || !PeerProcess::WaitForPort(httpsPort, 5000)) {
    std::fprintf(stderr, "nginx did not start\n");
    return 1;
  }
  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 2), &wsa);
  long long bytes = SizeOf(folder + "/www/big.bin");
  double mb = bytes / 1048576.0;
  std::printf("%lld MB from nginx on loopback, best of %d rounds\n", megabytes, rounds);
  int result = 0;
  for (int service : {kServiceHttp, kServiceHttps}) {
    int port = service == kServiceHttps ? httpsPort : httpPort;
    std::string url = std::string(service == kServiceHttps ? "https" : "http") + "://localhost:" + std::to_string(port) + "/big.bin";
    double own = 1e9, theirs = 1e9;
    for (int round = 0; round < rounds; ++round) {
      std::string ownFile = folder + "/own.bin", curlFile = folder + "/curl.bin";
      double t = DownloadOwn(service, port, ownFile);
      if (t < 0 || SizeOf(ownFile) != bytes) {
        std::fprintf(stderr, "CHttpConnection download failed (%s)\n", SslGetLastErrorText());
        result = 1;
        break;
      }
      own = std::min(own, t);
      double c = DownloadCurl(curl, url, pki.CaFile(), curlFile);
      if (c < 0 || SizeOf(curlFile) != bytes) {
        std::fprintf(stderr, "curl download failed\n");
        result = 1;
        break;
      }
      theirs = std::min(theirs, c);
      std::filesystem::remove(ownFile);
      std::filesystem::remove(curlFile);
    }
    if (result) break;
    double ownRate = mb / own, curlRate = mb / theirs;
    std::printf("%-5s CHttpConnection %8.1f MB/s   curl %8.1f MB/s   ratio %.2fx (target 0.90x)\n",
                service == kServiceHttps ? "HTTPS" : "HTTP", ownRate, curlRate, ownRate / curlRate);
  }
  nginx.Stop();
  std::filesystem::remove_all(folder);
  return result;
}
