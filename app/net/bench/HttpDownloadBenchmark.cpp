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
#include "BenchPeers.h"
#include "PeerProcess.h"
#include "TempFolder.h"

namespace {

// Each byte becomes one UTF-16 unit with no decoding, so this is right for ASCII only, which the
// URLs built in main are.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Gives the seconds of one download into a file, or -1 when it fails. A time is never negative, so
// callers test for a result below 0.
double Own(const std::string& url, const std::string& target) {
  auto start = std::chrono::steady_clock::now();
  DWORD error = 0;
  int result = HttpDownload(Wide(url).c_str(), ToPhonePath(target).c_str(), &error, nullptr, nullptr, nullptr, nullptr);
  double seconds = SecondsSince(start);
  if (result != 0) std::fprintf(stderr, "HttpDownload failed: %u\n", static_cast<unsigned>(error));
  return result == 0 ? seconds : -1;
}

}  // namespace

int main(int argc, char** argv) {
  long long megabytes = argc > 1 ? std::atoll(argv[1]) : 200;
  int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  int smallFiles = argc > 3 ? std::atoi(argv[3]) : 500;
  std::string curl = PeerProcess::Find("curl");
  if (curl.empty()) {
    std::fprintf(stderr, "curl is needed\n");
    return 1;
  }
  TempFolder temp("tarvel-dlbench");
  std::string folder = temp.Path();
  // Set before the first HttpDownload call, so code in this process that reads the variable from
  // then on finds the temporary folder.
  setenv("TARVEL_CONFIG_HOME", folder.c_str(), 1);
  std::filesystem::create_directories(folder + "/www/small");
  WriteRandomFile(folder + "/www/big.bin", megabytes);
  // File i holds 2000 + 7i copies of one letter: file 0 is 2000 times 'a', file 27 is 2189 times
  // 'b'. The stream is a temporary, so each file is flushed and closed before the server starts.
  for (int i = 0; i < smallFiles; ++i)
    std::ofstream(folder + "/www/small/" + std::to_string(i) + ".xml") << std::string(2000 + i * 7, 'a' + i % 26);
  BenchNginx nginx;
  if (!nginx.Start(folder, true)) return 1;
  int httpPort = nginx.HttpPort();
  int httpsPort = nginx.HttpsPort();
  // The size on disk, not the requested megabytes, is what both downloads are checked against and
  // what the rates are computed from.
  long long bytes = FileSize(folder + "/www/big.bin");
  double mb = bytes / 1048576.0;
  int result = 0;
  std::printf("%lld MB from nginx on loopback into a file, best of %d rounds\n", megabytes, rounds);
  for (const char* scheme : {"http", "https"}) {
    int port = std::string(scheme) == "https" ? httpsPort : httpPort;
    std::string url = std::string(scheme) + "://localhost:" + std::to_string(port) + "/big.bin";
    // Start values far above a real time, so the first finished round replaces them.
    double own = 1e9, theirs = 1e9;
    for (int round = 0; round < rounds; ++round) {
      std::string ownFile = folder + "/own.bin", curlFile = folder + "/curl.bin";
      double t = Own(url, ownFile);
      // A result of 0 is not enough: a file of the wrong size also ends the run. This break leaves
      // only the rounds; the test of result after the loop leaves the schemes before a line is
      // printed.
      if (t < 0 || FileSize(ownFile) != bytes) {
        result = 1;
        break;
      }
      own = std::min(own, t);
      auto start = std::chrono::steady_clock::now();
      // With -f an answer of 400 or more makes curl fail instead of saving the error page. The
      // certificate option is passed for both schemes and matters only for https. Curl's time
      // includes starting its process, while HttpDownload runs inside this one.
      if (!RunProgram({curl, "-s", "-f", "--cacert", nginx.CaFile(), "-o", curlFile, url}) || FileSize(curlFile) != bytes) {
        std::fprintf(stderr, "curl failed\n");
        result = 1;
        break;
      }
      theirs = std::min(theirs, SecondsSince(start));
      // Both copies go, so the next round creates its files anew instead of replacing old ones.
      std::filesystem::remove(ownFile);
      std::filesystem::remove(curlFile);
    }
    if (result) break;
    // A ratio below 1 means HttpDownload was faster: 200 MB in 0.5 s against 1.0 s prints 400.0
    // MB/s, 200.0 MB/s and 0.50.
    std::printf("  %-5s HttpDownload %7.3f s (%7.1f MB/s)   curl %7.3f s (%7.1f MB/s)   ratio %.2f\n", scheme, own,
                mb / own, theirs, mb / theirs, own / theirs);
  }

  std::printf("%d small files over HTTP, one after another\n", smallFiles);
  std::filesystem::create_directories(folder + "/out");
  auto start = std::chrono::steady_clock::now();
  // An earlier failure skips this loop, and the curl loop below in the same way.
  for (int i = 0; i < smallFiles && !result; ++i) {
    std::string name = std::to_string(i) + ".xml";
    if (Own("http://localhost:" + std::to_string(httpPort) + "/small/" + name, folder + "/out/" + name) < 0) result = 1;
  }
  double own = SecondsSince(start);
  // All files go into one command line of output and URL pairs, so a single curl can reuse its
  // connection. The list is built before the clock restarts and is not part of the time.
  std::vector<std::string> args = {curl, "-s", "-f"};
  for (int i = 0; i < smallFiles; ++i) {
    std::string name = std::to_string(i) + ".xml";
    args.insert(args.end(), {"-o", folder + "/curl-" + name, "http://localhost:" + std::to_string(httpPort) + "/small/" + name});
  }
  start = std::chrono::steady_clock::now();
  if (!RunProgram(args)) result = 1;
  double oneCurl = SecondsSince(start);
  start = std::chrono::steady_clock::now();
  // Here every file pays for a new process and a new connection.
  for (int i = 0; i < smallFiles && !result; ++i) {
    std::string name = std::to_string(i) + ".xml";
    if (!RunProgram({curl, "-s", "-f", "-o", folder + "/loop-" + name, "http://localhost:" + std::to_string(httpPort) + "/small/" + name}))
      result = 1;
  }
  double curlLoop = SecondsSince(start);
  std::printf("  HttpDownload %7.3f s (%6.2f ms each)   one curl process %7.3f s   curl loop %7.3f s\n", own,
              1000 * own / smallFiles, oneCurl, curlLoop);
  return result;
}
