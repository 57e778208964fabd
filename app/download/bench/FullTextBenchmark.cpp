// Full-text jobs against curl, from nginx on loopback: 100 plain jobs through the download manager (a fetcher
// process per job, the page marked in the article file) and 100 fetcher launches alone, against a loop of 100 curl
// processes fetching the same pages. Prints the times.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <windows.h>
#include <WinUser.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "AppFolder.h"
#include "CDownloadManager.h"
#include "CRSSBinFile.h"
#include "FetcherLaunch.h"
#include "BenchPeers.h"
#include "PeerProcess.h"
#include "TempFolder.h"

namespace {

const int kJobs = 100;

// With a text the value is stored as REG_SZ and the number is ignored; with null the number is
// stored. The text's size is in bytes and includes the terminator: "Card" takes (4 + 1) * 2 = 10.
void SetSetting(const WCHAR* name, const std::u16string* text, DWORD number) {
  HKEY key = nullptr;
  RegCreateKeyEx(HKEY_CURRENT_USER, kSettingsKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (text)
    RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text->c_str()),
                  static_cast<DWORD>((text->size() + 1) * 2));
  else
    RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
  RegCloseKey(key);
}

}  // namespace

int main() {
  std::string curl = PeerProcess::Find("curl");
  if (curl.empty()) {
    std::fprintf(stderr, "curl is needed\n");
    return 1;
  }
  TempFolder temp("tarvel-fulltext-bench");
  std::string folder = temp.Path();
  std::filesystem::create_directories(folder + "/www");
  std::filesystem::create_directories(folder + "/config");
  std::filesystem::create_directories(folder + "/Card");
  std::filesystem::create_directories(folder + "/curl");
  // Set before the first setting is written and the first path is looked up, so that both use the
  // temporary folder.
  setenv("TARVEL_CONFIG_HOME", (folder + "/config").c_str(), 1);
  setenv("TARVEL_STORAGE_CARDS", (folder + "/Card").c_str(), 1);
  std::u16string card = ToPhonePath(folder + "/Card").substr(1);
  SetSetting(u"UseStorageCard", nullptr, 1);
  SetSetting(u"StorageCardName", &card, 0);
  SetSetting(u"DownloadImage", nullptr, 0);
  // The storage root has to be worked out from the settings just written, not from a path cached
  // earlier.
  ResetPathCache();
  WCHAR root[MAX_PATH] = {};
  GetStorageRoot(root);
  CString channel = CString(root) + u"\\ChannelData\\Ch001";
  std::string linuxChannel;
  // Turns the phone path into a Linux one. Each character is cut to one byte, so the path must be
  // plain ASCII.
  for (WCHAR c : std::u16string(channel.GetString())) linuxChannel += c == u'\\' ? '/' : static_cast<char>(c);
  std::filesystem::create_directories(linuxChannel);
  std::string page(20000, 'x');
  for (int i = 0; i < kJobs; ++i) std::ofstream(folder + "/www/a" + std::to_string(i) + ".html") << "<p>" << page << "</p>";

  BenchNginx nginx;
  if (!nginx.Start(folder, false)) return 1;
  int port = nginx.HttpPort();
  std::u16string program = ToPhonePath(OMBRIN_PROGRAM);
  SetFetcherProgram(CString(program.c_str()));
  auto Url = [&](int i) { return "http://127.0.0.1:" + std::to_string(port) + "/a" + std::to_string(i) + ".html"; };

  {
    // The articles are stored as pending beforehand, so the jobs find entries to mark. The block
    // closes the file object before the clock starts.
    CRSSBinFile file;
    file.Open(channel + u"\\Ch001.bin", 0, 0);
    for (int i = 0; i < kJobs; ++i) {
      CString url(Url(i).c_str());
      file.AddPendingItem(u"title", url, u"", u"", 0, 0, u"", u"");
    }
    file.SaveBufToFile();
  }

  auto start = std::chrono::steady_clock::now();
  {
    CDownloadManager manager;
    for (int i = 0; i < kJobs; ++i) {
      CString name;
      name.Format(u"%s\\m%d.htm", channel.GetString(), i);
      // Channel number 1 matches the folder Ch001, whose article file was filled above.
      manager.AddJob(CString(Url(i).c_str()), name, CString(), 1, nullptr, nullptr);
    }
    manager.StartJobs();
    // Messages are served while waiting, because this thread may have to answer the worker. The
    // sleep of 1 ms adds little to a total over 100 jobs.
    while (!manager.IsIdle()) {
      MSG m;
      while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // Read after the block, so the time includes creating the manager and shutting it down.
  double managerSeconds = SecondsSince(start);
  int stored = 0;
  // Counts the pages on disk, since a job that failed quickly would otherwise make the time look
  // better.
  for (int i = 0; i < kJobs; ++i) stored += std::filesystem::exists(linuxChannel + "/m" + std::to_string(i) + ".htm");

  start = std::chrono::steady_clock::now();
  int launched = 0;
  for (int i = 0; i < kJobs; ++i) {
    CString name;
    // The "r" names keep these pages apart from the manager's "m" files, so each launch writes a
    // new file.
    name.Format(u"%s\\r%d.htm", channel.GetString(), i);
    DWORD error = 0;
    CString text;
    // RunFetcher returns 0 on success, so the comparison adds 1 for each good run.
    launched += RunFetcher(CString(Url(i).c_str()), name, CString(), &error, &text, 0) == 0;
  }
  double launchSeconds = SecondsSince(start);

  start = std::chrono::steady_clock::now();
  int fetched = 0;
  // One curl at a time, as in the two runs before, so that the three times compare like with like.
  for (int i = 0; i < kJobs; ++i)
    fetched += RunProgram({curl, "-s", "-o", folder + "/curl/c" + std::to_string(i) + ".html", Url(i)});
  double curlSeconds = SecondsSince(start);

  // The times are comparable only when all three counts reach 100; the exit code is 0 whatever
  // they are.
  std::printf("%d pages of 20 KB from nginx on loopback, one process each\n", kJobs);
  std::printf("  download manager, %d jobs (%d stored): %.2f s (%.1f ms a job)\n", kJobs, stored, managerSeconds,
              managerSeconds * 1000 / kJobs);
  std::printf("  RunFetcher alone (%d ok):            %.2f s (%.1f ms a run)\n", launched, launchSeconds,
              launchSeconds * 1000 / kJobs);
  std::printf("  curl processes (%d ok):              %.2f s (%.1f ms a run)\n", fetched, curlSeconds,
              curlSeconds * 1000 / kJobs);
  return 0;
}
