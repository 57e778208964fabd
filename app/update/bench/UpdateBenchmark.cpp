// The feed update of the whole program against newsboat, from one nginx on loopback: N feeds without pictures,
// fetched, parsed and stored feed after feed. Tarvel runs "/update" headless (Sync off, no templates, site icons
// present, no monitor); newsboat runs "-x reload" with one reload thread; one curl process fetching the N feeds on
// one connection is the floor. Whole-process times, median of 5, cold (no stored articles) and warm, for N = 0 and
// N = 100. Prints the times and Tarvel's warm time over newsboat's.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "AppFolder.h"
#include "PeerProcess.h"

// Handed to posix_spawn, so that the programs started by Run see the variables main sets with
// setenv.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// Odd, so that Median has a true middle value.
const int kRuns = 5;

std::u16string Wide(const std::string& text) {
  std::u16string out;
  for (char c : text) out += char16_t(static_cast<unsigned char>(c));
  return out;
}

// Creates the missing parent folders and replaces an existing file. The temporary stream closes at
// the end of its statement, so the file is complete before another process reads it.
void WriteFile(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Starts the program, waits for it and returns true only for a normal end with exit code 0; a
// failed start or a death by signal gives false. The arguments are taken by value because argv
// needs writable pointers into them. args[0] must be a path, since posix_spawn does not search
// PATH. The output file is emptied at each run, so a log shows the last run alone.
bool Run(std::vector<std::string> args, const std::string& output = "/dev/null") {
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  pid_t pid;
  int spawned = posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// With a text, writes REG_SZ and ignores the number; with a null text, writes the number as
// REG_DWORD.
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

// The same n gives the same feed, so a warm run meets only stories it has stored. Each of the 20
// items has its own guid and minute: item 7 of feed 3 is story-3-7 at 10:17. The minutes run from
// 10 to 29, so they need no padding.
std::string Feed(int n) {
  std::ostringstream feed;
  feed << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\"><channel><title>Feed " << n
       << "</title><link>http://127.0.0.1/</link><description>Feed " << n << "</description>";
  for (int i = 0; i < 20; ++i)
    feed << "<item><title>Story " << n << "." << i << "</title><link>http://127.0.0.1/story/" << n << "/" << i
         << "</link><guid>story-" << n << "-" << i << "</guid><pubDate>Mon, 21 Dec 2026 10:" << (10 + i)
         << ":00 GMT</pubDate><description>Text of story " << i << " of feed " << n
         << ", a paragraph long enough to be like a real one.</description></item>";
  feed << "</channel></rss>\n";
  return feed.str();
}

// Sorts its own copy and takes the middle: of 5 values index 2, the third smallest. The list must
// not be empty.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Median of kRuns runs; before each, prepare() (cold: removes what the last run stored).
double Time(const std::function<void()>& prepare, const std::function<bool()>& run, bool* failed) {
  std::vector<double> times;
  for (int i = 0; i < kRuns; ++i) {
    prepare();
    // The clock starts after prepare(), so the cleaning is not measured. A failed run still counts
    // in the median; *failed is only ever set here, so one flag can gather the result of several
    // calls.
    auto start = std::chrono::steady_clock::now();
    if (!run()) *failed = true;
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return Median(times);
}

}  // namespace

int main() {
  std::string nginx = PeerProcess::Find("nginx");
  std::string newsboat = PeerProcess::Find("newsboat");
  std::string curl = PeerProcess::Find("curl");
  std::string tarvel = TARVEL_PROGRAM;
  if (nginx.empty() || newsboat.empty() || curl.empty() || !fs::exists(tarvel)) {
    std::printf("needs nginx, newsboat, curl and %s\n", tarvel.c_str());
    return 1;
  }
  // An array, not a pointer to a literal, because mkdtemp writes the final name over the X
  // characters.
  char pattern[] = "/tmp/tarvel-update-bench-XXXXXX";
  std::string folder = mkdtemp(pattern);
  std::string www = folder + "/www";
  for (int n = 0; n < 100; ++n) WriteFile(www + "/feed" + std::to_string(n) + ".xml", Feed(n));
  WriteFile(www + "/favicon.ico", "icon");
  int port = PeerProcess::FreePort();
  std::string base = folder + "/nginx";
  fs::create_directories(base + "/temp");
  // One process in the foreground, so that there are no workers left to stop, with its files below
  // the benchmark's folder. With etag and if_modified_since off, a repeated request gets the whole
  // feed instead of a 304, so warm runs transfer as much as cold ones.
  WriteFile(base + "/nginx.conf",
            "daemon off;\nmaster_process off;\nworker_processes 1;\npid " + base + "/nginx.pid;\nerror_log " + base +
                "/error.log;\nevents { worker_connections 256; }\nhttp {\n  access_log off;\n  client_body_temp_path " +
                base + "/temp/body;\n  proxy_temp_path " + base + "/temp/proxy;\n  fastcgi_temp_path " + base +
                "/temp/fastcgi;\n  uwsgi_temp_path " + base + "/temp/uwsgi;\n  scgi_temp_path " + base +
                "/temp/scgi;\n  etag off;\n  if_modified_since off;\n  types { application/rss+xml xml; }\n  root " +
                www + ";\n  server { listen 127.0.0.1:" + std::to_string(port) + "; }\n}\n");
  PeerProcess server;
  if (!server.Start({nginx, "-p", base, "-c", base + "/nginx.conf"}, {port}, base + "/output.log")) return 1;
  auto url = [&](int n) { return "http://127.0.0.1:" + std::to_string(port) + "/feed" + std::to_string(n) + ".xml"; };

  // Tarvel's settings and data root (a card of the benchmark's own).
  std::string config = folder + "/config", card = folder + "/card", runtime = folder + "/runtime";
  fs::create_directories(config);
  fs::create_directories(card);
  fs::create_directories(runtime);
  // Set before the first registry call and before GetStorageRoot, and inherited by each Tarvel
  // run, so that this process and the program work with the same folders.
  setenv("TARVEL_CONFIG_HOME", config.c_str(), 1);
  setenv("TARVEL_STORAGE_CARDS", card.c_str(), 1);
  setenv("TARVEL_RUNTIME_DIR", runtime.c_str(), 1);
  setenv("TARVEL_SCREEN", "headless", 1);
  setenv("TARVEL_NO_MONITOR", "1", 1);
  std::u16string cardName;
  // The card name has no leading slash and uses backslashes: /tmp/x/card becomes tmp\x\card.
  for (char c : card.substr(1)) cardName += c == '/' ? u'\\' : char16_t(c);
  SetSetting(u"UseStorageCard", nullptr, 1);
  SetSetting(u"StorageCardName", &cardName, 0);
  SetSetting(u"PellumLog", nullptr, 0);
  SetSetting(u"DownloadImage", nullptr, 1);
  SetSetting(u"DownloadFulltext", nullptr, 1);
  WCHAR rootBuffer[MAX_PATH] = {};
  GetStorageRoot(rootBuffer);
  std::string root;
  // Back to a slash path for the file functions. The narrowing cast is enough for a path of plain
  // ASCII characters.
  for (const WCHAR* c = rootBuffer; *c; ++c) root += *c == u'\\' ? '/' : static_cast<char>(*c);
  std::string data = root + "/ChannelData";

  std::printf("%-8s %-6s %10s %10s %10s\n", "feeds", "run", "Tarvel s", "newsboat s", "curl s");
  double warmRatio = 0;
  bool failed = false;
  // The round without feeds measures what starting and ending each program costs by itself.
  for (int feeds : {0, 100}) {
    std::string list = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<opml version=\"1.0\"><head/><body>"
                       "<outline text=\"News\" type=\"rss\">";
    std::string urls;
    std::vector<std::string> curlArgs = {curl, "-s"};
    for (int n = 0; n < feeds; ++n) {
      list += "<outline text=\"Feed " + std::to_string(n) + "\" type=\"rss\" uniqueID=\"" + std::to_string(n + 1) +
              "\" xmlUrl=\"" + url(n) + "\"/>";
      urls += url(n) + "\n";
      // curl applies one -o to one URL, so each URL brings its own.
      curlArgs.push_back("-o");
      curlArgs.push_back("/dev/null");
      curlArgs.push_back(url(n));
    }
    list += "</outline></body></opml>\n";
    WriteFile(folder + "/newsboat/urls", urls);
    WriteFile(folder + "/newsboat/config", "reload-threads 1\n");
    std::string cache = folder + "/newsboat/cache.db";
    // Removing the data folder also takes the channel list and the icons, so both are written
    // again; what stays away are the stored articles.
    auto resetTarvel = [&] {
      fs::remove_all(data);
      WriteFile(data + "/Channels.opml", list);
      for (int n = 0; n < feeds; ++n) {
        char name[32];
        // The folder number is the uniqueID of the list above, n + 1: feed 0 has ID 1 and its icon
        // is /Ch001/Ch001-Fav.ico.
        std::snprintf(name, sizeof name, "/Ch%03d/Ch%03d-Fav.ico", n + 1, n + 1);
        WriteFile(data + name, "icon");
      }
    };
    auto runTarvel = [&] { return Run({tarvel, "/update"}, folder + "/tarvel.log"); };
    auto runNewsboat = [&] {
      return Run({newsboat, "-x", "reload", "-u", folder + "/newsboat/urls", "-c", cache, "-C",
                  folder + "/newsboat/config"}, folder + "/newsboat.log");
    };
    // curl without a URL ends with an error, so the round without feeds counts as a success and
    // starts no process.
    auto runCurl = [&] { return feeds == 0 || Run(curlArgs); };
    // The order matters: the warm runs below need what the fifth cold run of the same program left
    // in its data folder or cache.
    double tarvelCold = Time(resetTarvel, runTarvel, &failed);
    double newsboatCold = Time([&] { fs::remove(cache); }, runNewsboat, &failed);
    double curlTime = Time([] {}, runCurl, &failed);
    double tarvelWarm = Time([] {}, runTarvel, &failed);
    double newsboatWarm = Time([] {}, runNewsboat, &failed);
    // curl stores nothing, so its single time stands in both rows.
    std::printf("%-8d %-6s %10.3f %10.3f %10.3f\n", feeds, "cold", tarvelCold, newsboatCold, curlTime);
    std::printf("%-8d %-6s %10.3f %10.3f %10.3f\n", feeds, "warm", tarvelWarm, newsboatWarm, curlTime);
    if (feeds == 100) {
      warmRatio = tarvelWarm / newsboatWarm;
      std::printf("per feed, warm: Tarvel %.2f ms, newsboat %.2f ms\n", 1000 * tarvelWarm / feeds,
                  1000 * newsboatWarm / feeds);
    }
  }
  std::printf("Tarvel over newsboat, 100 feeds warm: %.2f (target at most 0.5)\n", warmRatio);
  if (failed) std::printf("some runs did not end with exit code 0 (see %s)\n", folder.c_str());
  server.Stop();
  // After a failed run the folder stays, with the logs in it. The exit code is 0 either way;
  // neither a failed run nor a missed target changes it.
  if (!failed) fs::remove_all(folder);
  return 0;
}
