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
#include "BenchPeers.h"
#include "ParseUrl.h"
#include "PeerProcess.h"
#include "TempFolder.h"

namespace {

// Seconds for one download through CHttpConnection, or -1.
double DownloadOwn(int service, int port, const std::string& target) {
  auto start = std::chrono::steady_clock::now();
  CHttpConnection connection(12000);
  if (!connection.Open(service, u"localhost", port)) return -1;
  std::unique_ptr<CHttpRequest> request(connection.CreateRequest(u"/big.bin", HTTP_METHOD_GET));
  connection.SendRequest(request.get());
  std::unique_ptr<CHttpResponse> response(connection.ReceiveResponse());
  bool ok = response && response->statusCode == 200 &&
            connection.GetFile(response.get(), ToPhonePath(target).c_str());
  connection.Close();
  return ok ? SecondsSince(start) : -1;
}

double DownloadCurl(const std::string& curl, const std::string& url, const std::string& caFile,
                    const std::string& target) {
  auto start = std::chrono::steady_clock::now();
  return RunProgram({curl, "-s", "-f", "--cacert", caFile, "-o", target, url}) ? SecondsSince(start) : -1;
}

}  // namespace

int main(int argc, char** argv) {
  long long megabytes = argc > 1 ? std::atoll(argv[1]) : 200;
  int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  std::string curl = PeerProcess::Find("curl");
  if (curl.empty()) {
    std::fprintf(stderr, "curl is needed\n");
    return 1;
  }
  TempFolder temp("tarvel-bench");
  std::string folder = temp.Path();
  setenv("TARVEL_CONFIG_HOME", folder.c_str(), 1);
  std::filesystem::create_directories(folder + "/www");
  WriteRandomFile(folder + "/www/big.bin", megabytes);
  BenchNginx nginx;
  if (!nginx.Start(folder, true)) return 1;
  int httpPort = nginx.HttpPort();
  int httpsPort = nginx.HttpsPort();
  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 2), &wsa);
  long long bytes = FileSize(folder + "/www/big.bin");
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
      if (t < 0 || FileSize(ownFile) != bytes) {
        std::fprintf(stderr, "CHttpConnection download failed (%s)\n", SslGetLastErrorText());
        result = 1;
        break;
      }
      own = std::min(own, t);
      double c = DownloadCurl(curl, url, nginx.CaFile(), curlFile);
      if (c < 0 || FileSize(curlFile) != bytes) {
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
  return result;
}
