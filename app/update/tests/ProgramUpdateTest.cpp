// The built program in update mode ("/update", headless), by its files and its exit.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <WinUser.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "ArticleRecord.h"
#include "CRSSBinFile.h"
#include "LoopbackHttpServer.h"
#include "TempFolder.h"
#include "UpdateTesting.h"

// Handed to posix_spawn, so variables set with setenv before Launch reach the program.
extern char** environ;

namespace fs = std::filesystem;

namespace {

const char kProgram[] = TARVEL_PROGRAM_DIR "/Tarvel";

// Titles and items go in unescaped, so they must not contain XML markup characters. The item name
// also ends the link, which gives each item a distinct address.
std::string Rss(const std::string& title, const std::vector<std::string>& items) {
  std::string text = "<?xml version=\"1.0\"?>\n<rss version=\"2.0\"><channel><title>" + title + "</title>";
  for (const std::string& item : items)
    text += "<item><title>" + item + "</title><link>http://127.0.0.1:1/" + item + "</link></item>";
  return text + "</channel></rss>\n";
}

// The program with the test's settings home, data root and runtime folder; headless, no monitor.
class ProgramUpdateTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The skip leaves SetUp before the server starts, and the test body does not run.
    if (!fs::exists(kProgram)) GTEST_SKIP() << "the program is not built";
    server.Start([this](const HttpTestRequest& request) {
      // Guards the request counts, which Count reads while the server is answering. bodies and
      // held are not covered by the lock in the tests, so they are filled before Launch.
      std::lock_guard<std::mutex> guard(m_lock);
      // Counted before the lookup and the delay, so a 404 and a held request both show up in Count
      // at once.
      ++m_counts[request.path];
      auto found = bodies.find(request.path);
      if (found == bodies.end()) return HttpTestResponse::WithStatus(404, "Not Found");
      HttpTestResponse response;
      response.body = found->second;
      // A held answer takes 60 s, as long as WaitForExit waits in total, so a program that sat out
      // the transfer would not end in time.
      if (held.count(request.path)) response.delayMilliseconds = 60000;
      return response;
    });
    setenv("TARVEL_SCREEN", "headless", 1);
    setenv("TARVEL_NO_MONITOR", "1", 1);
  }
  void TearDown() override {
    // A positive m_pid means the child has not been reaped. Killing and waiting here keeps a
    // failed test from leaving a process behind for the next one.
    if (m_pid > 0) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(server.Port()) + path; }
  // Indexing the map adds a zero entry for a path that was never requested, which is why the
  // method is not const.
  int Count(const std::string& path) {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_counts[path];
  }
  // The number becomes the channel's uniqueID and so decides its folder and file name: Articles(1)
  // reads Ch001.bin. Addresses are written without XML escaping.
  void WriteList(const std::vector<std::pair<int, std::string>>& channels) {
    std::string list = "<?xml version=\"1.0\"?>\n<opml version=\"1.0\"><head/><body><outline text=\"News\">";
    for (const auto& [number, url] : channels)
      list += "<outline text=\"C" + std::to_string(number) + "\" type=\"rss\" uniqueID=\"" + std::to_string(number) +
              "\" xmlUrl=\"" + url + "\"/>";
    WriteText(root.Linux(root.ListFile()), list + "</outline></body></opml>\n");
  }
  void Launch() {
    // argv points into these strings, so args must live until posix_spawn has returned. The
    // closing null pointer ends the argument list.
    std::vector<std::string> args = {kProgram, "/update"};
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ASSERT_EQ(posix_spawn(&m_pid, kProgram, nullptr, nullptr, argv.data(), environ), 0);
  }
  // The exit status, or -1 when the program is still running after 60 s.
  int WaitForExit() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
        // Marks the child as reaped, so TearDown cannot signal a process that has since received
        // the same id.
        m_pid = -1;
        // Death by a signal is reported as 128 plus its number, such as 137 for SIGKILL, so a
        // crash cannot pass as exit status 0.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }
  // Counts every stored entry, the error article included, so a failed channel gives 1. errorText
  // is changed only when an error article is found.
  size_t Articles(int number, std::string* errorText = nullptr) {
    CString name;
    name.Format(u"\\Ch%03d.bin", number);
    CRSSBinFile file(0, 0, 1);
    file.Open(root.Channel(number) + name, 0, 1);
    file.Reset();
    size_t count = 0;
    while (file.MoveNext()) {
      ++count;
      if (errorText && file.link == ErrorArticleLink) *errorText = Narrow8(file.description);
    }
    return count;
  }

  ScopedConfigHome config;
  TempFolder folder{"tarvel-program-update"};
  // Built from folder, so it must stay declared after it.
  TestDataRoot root{folder};
  LoopbackHttpServer server;
  std::map<std::string, std::string> bodies;
  std::set<std::string> held;
  pid_t m_pid = -1;

private:
  std::mutex m_lock;
  std::map<std::string, int> m_counts;
};

// One good channel, one answered with 404 and one with cut-off XML: the failures become error
// articles in their own channels, and the program still exits with 0.
TEST_F(ProgramUpdateTest, UpdateModeStoresTheChannelsAndEnds) {
  bodies["/good"] = Rss("Good", {"g1", "g2"});
  bodies["/broken"] = "<rss><channel><item>";
  WriteList({{1, Url("/good")}, {2, Url("/missing")}, {3, Url("/broken")}});
  Launch();
  ASSERT_EQ(WaitForExit(), 0);
  EXPECT_EQ(Articles(1), 2u);
  std::string missing, broken;
  EXPECT_EQ(Articles(2, &missing), 1u);
  EXPECT_NE(missing.find("(12003)"), std::string::npos) << missing;
  EXPECT_EQ(Articles(3, &broken), 1u);
  EXPECT_NE(broken.find("The file is not a feed"), std::string::npos) << broken;
  std::string list = ReadText(root.Linux(root.ListFile()));
  EXPECT_NE(list.find("lastUpdateTime"), std::string::npos);
  // The search is case-sensitive, so newItemCount="2" cannot satisfy it by accident.
  EXPECT_NE(list.find("itemCount=\"2\""), std::string::npos) << list;
}

TEST_F(ProgramUpdateTest, UpdateModeWithoutAListEnds) {
  Launch();
  EXPECT_EQ(WaitForExit(), 0);
}

// The first channel's answer is held so that the close arrives in the middle of a transfer. The
// second channel shows that the queue is dropped as well.
TEST_F(ProgramUpdateTest, CloseFromOutsideDuringTheUpdateEndsIt) {
  bodies["/held"] = Rss("Held", {"h1"});
  held.insert("/held");
  bodies["/next"] = Rss("Next", {"n1"});
  WriteList({{1, Url("/held")}, {2, Url("/next")}});
  Launch();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Waits until the request has reached the server; closing earlier would test the start-up and
  // not a running download.
  while (Count("/held") == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(Count("/held"), 1);
  HWND main = FindWindow(u"WCE_TarvelMainWnd", nullptr);
  ASSERT_NE(main, nullptr);
  PostMessage(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForExit(), 0);
  // Zero requests show that the abort was seen before the next channel began.
  EXPECT_EQ(Count("/next"), 0);
}

TEST_F(ProgramUpdateTest, ExitDuringAConnectionWaitEndsTheProgram) {
  bodies["/good"] = Rss("Good", {"g1"});
  WriteList({{1, Url("/good")}});
  WriteText(folder.File("connmgr"), "probe none\nstatus 600000 16\n");
  setenv("TARVEL_CONNMGR_STATE", folder.File("connmgr").c_str(), 1);
  Launch();
  HWND main = nullptr;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!(main = FindWindow(u"WCE_TarvelMainWnd", nullptr)) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // The program got its own copy of the environment at launch. Clearing the variable before the
  // assertion keeps it out of later tests even when this one fails here.
  unsetenv("TARVEL_CONNMGR_STATE");
  ASSERT_NE(main, nullptr);
  // The window can appear before the connection wait begins; the pause gives the program time to
  // get there.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  auto start = std::chrono::steady_clock::now();
  PostMessage(main, RegisterWindowMessage(u"Tarvel.Uninstall"), 0, 0);
  EXPECT_EQ(WaitForExit(), 0);
  std::printf("ended after %.1f s\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  // The feed was never requested, so the program ended without going on to the download.
  EXPECT_EQ(Count("/good"), 0);
}

TEST_F(ProgramUpdateTest, UninstallDuringTheUpdateEndsIt) {
  bodies["/held"] = Rss("Held", {"h1"});
  held.insert("/held");
  WriteList({{1, Url("/held")}});
  Launch();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (Count("/held") == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  HWND main = FindWindow(u"WCE_TarvelMainWnd", nullptr);
  ASSERT_NE(main, nullptr);
  PostMessage(main, RegisterWindowMessage(u"Tarvel.Uninstall"), 0, 0);
  EXPECT_EQ(WaitForExit(), 0);
  // Besides the exit status, the main window must be gone from the window lookup once the process
  // has ended.
  EXPECT_EQ(FindWindow(u"WCE_TarvelMainWnd", nullptr), nullptr);
}

}  // namespace
