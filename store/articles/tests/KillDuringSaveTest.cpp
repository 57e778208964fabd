// A process killed while it compacts the article file leaves every live article readable.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "ArticleRecordFormat.h"
#include "ArticleTestSupport.h"
#include "CRSSBinFile.h"

// POSIX leaves the declaration of environ to the program.
extern char** environ;

namespace {

constexpr int kLive = 1000;

// Run by the test below in a process of its own: compacts the file again and again until it is killed.
TEST(KillDuringSaveChild, CompactForever) {
  // Without the variable the test skips, so an ordinary run of the whole program does not enter
  // the endless loop.
  const char* target = getenv("TARVEL_ARTICLES_KILL_CHILD");
  if (!target) GTEST_SKIP() << "runs only as the child of KillDuringSave";
  CString path(target);
  for (int round = 0;; ++round) {
    CString link;
    link.Format(u"http://child/%d", round);
    CRSSBinFile file(1);
    file.Open(path, 0, 0);
    file.AddChannelItem(u"scratch", link, u"", u"", 0, 0, CString(u'x', 3000), u"");
    // The article just added is marked deleted, which gives each compaction something to drop. A
    // kill between the two steps can leave it live.
    file.SetIntValue(link, u"Type", ArticleTypeDeleted);
    file.LoadAll();
    file.SaveToDisk();
  }
}

TEST(KillDuringSave, LosesNothing) {
  TestFolder folder;
  std::string native = folder.Native("Ch101.bin");
  CString path = folder.Phone("Ch101.bin");
  std::vector<ArticleRecord> records;
  for (int i = 0; i < kLive; ++i) {
    std::string link = "http://a/" + std::to_string(i);
    records.push_back(Article("title", link.c_str(), "2024-01-01 00:00:00", 0, 0, std::string(2000, 'd').c_str()));
    // i = 0, 4, ... 996 adds 250 deleted records among the 1000 live ones, so there is work to
    // compact from the start.
    if (i % 4 == 0) records.push_back(Article("gone", "http://gone", "", 0, ArticleTypeDeleted));
  }
  WriteRecords(native, records);

  std::string variable = "TARVEL_ARTICLES_KILL_CHILD=" + std::string(native);
  std::vector<char*> env;
  for (char** e = environ; *e; ++e) env.push_back(*e);
  // The array holds pointers, not copies: variable must stay alive and unchanged until the last
  // spawn.
  env.push_back(variable.data());
  env.push_back(nullptr);
  // The child is this same program, with a filter that runs nothing but the compacting test.
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string filter = "--gtest_filter=KillDuringSaveChild.CompactForever";
  char* argv[] = {self.data(), filter.data(), nullptr};

  // The child's own report is of no interest.
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  int kills = 0;
  for (int run = 0; run < 6; ++run) {
    // Two writers at once, as two programs would be.
    pid_t children[2] = {};
    for (pid_t& child : children) ASSERT_EQ(0, posix_spawn(&child, self.c_str(), &quiet, nullptr, argv, env.data()));
    // Waits of 250, 321, up to 605 ms let the kill fall at different moments of the work.
    std::this_thread::sleep_for(std::chrono::milliseconds(250 + 71 * run));
    for (pid_t child : children) kill(child, SIGKILL);
    for (pid_t child : children) {
      int status = 0;
      // Both children are reaped before the file is read, so neither is still writing. One that
      // ended by itself is not counted as a kill.
      waitpid(child, &status, 0);
      if (WIFSIGNALED(status)) ++kills;
    }

    std::vector<ArticleRecord> live = ReadAllLive(path);
    // More than kLive is allowed, as scratch articles may survive. The original articles must come
    // first and in their old order.
    ASSERT_GE(live.size(), static_cast<size_t>(kLive)) << "run " << run;
    for (int i = 0; i < kLive; ++i) {
      ASSERT_EQ(CString(("http://a/" + std::to_string(i)).c_str()), live[static_cast<size_t>(i)].link);
    }
    for (size_t i = kLive; i < live.size(); ++i) EXPECT_EQ(0, live[i].link.Find(u"http://child/"));
  }
  posix_spawn_file_actions_destroy(&quiet);
  // If no child had died by a signal, the runs above would have proved nothing.
  EXPECT_GT(kills, 0);
  // The temporaries of killed compactions go with the next one.
  CRSSBinFile file(1);
  file.Open(path, 0, 1);
  file.SetIntValue(u"http://a/0", u"Type", ArticleTypeDeleted);
  ASSERT_EQ(file.SaveToDisk(), 1);
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(native).parent_path()))
    EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
}

}  // namespace
