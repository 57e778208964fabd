// A program folder of one test's own. The program folder is the executable's folder, which every test program
// shares; a test that writes there starts with TEST_IN_OWN_PROGRAM_FOLDER(): the test program, linked into a new
// folder beside it, runs just that test again, and its outcome is this test's (header only: it needs GoogleTest).
#pragma once

#include <gtest/gtest.h>

#include <limits.h>
#include <link.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

extern char** environ;

namespace own_program {

// Set for the run in the new folder: that folder.
inline constexpr const char* kFolderVariable = "TARVEL_OWN_PROGRAM_FOLDER";

inline std::string ExecutablePath() {
  char buffer[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  return length > 0 ? std::string(buffer, static_cast<size_t>(length)) : std::string();
}

// True in the run that has its program folder to itself.
inline bool InOwnFolder() {
  const char* folder = getenv(kFolderVariable);
  return folder && std::filesystem::path(ExecutablePath()).parent_path() == std::filesystem::path(folder);
}

// The folder of the running program (the test's own in that run), as a Linux path.
inline std::string ProgramFolder() { return std::filesystem::path(ExecutablePath()).parent_path().string(); }

// The folders of the libraries the program loaded from below `root` (the build's own, which the program finds
// relative to its folder), as a library search path.
inline std::string BuiltLibraryPath(const std::filesystem::path& root) {
  std::set<std::string> folders;
  std::pair<std::string, std::set<std::string>*> search(root.string(), &folders);
  dl_iterate_phdr(
      [](struct dl_phdr_info* info, size_t, void* data) {
        auto* found = static_cast<std::pair<std::string, std::set<std::string>*>*>(data);
        std::string name = info->dlpi_name ? info->dlpi_name : "";
        if (name.rfind(found->first + "/", 0) == 0)
          found->second->insert(std::filesystem::path(name).parent_path().string());
        return 0;
      },
      &search);
  std::string path;
  for (const std::string& folder : folders) path += (path.empty() ? "" : ":") + folder;
  return path;
}

// Runs the current test in a new folder beside the test program and fails when it fails there; the folder goes
// at the end.
inline void RunCurrentTest() {
  namespace fs = std::filesystem;
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  fs::path self = ExecutablePath();
  static int counter = 0;
  fs::path folder = self.parent_path() / "own-programs" / (std::to_string(getpid()) + "-" + std::to_string(counter++));
  std::error_code error;
  fs::remove_all(folder, error);
  fs::create_directories(folder, error);
  ASSERT_FALSE(error) << folder << ": " << error.message();
  fs::path program = folder / self.filename();
  fs::create_hard_link(self, program, error);
  if (error) fs::copy_file(self, program, error);
  ASSERT_FALSE(error) << program << ": " << error.message();
  std::string path = program.string();
  std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
  char* arguments[] = {path.data(), filter.data(), nullptr};
  std::string libraries = BuiltLibraryPath(fs::weakly_canonical(self.parent_path().parent_path()));
  const char* earlier = getenv("LD_LIBRARY_PATH");
  std::string earlierPath = earlier ? earlier : "";
  if (!libraries.empty())
    setenv("LD_LIBRARY_PATH", (earlierPath.empty() ? libraries : libraries + ":" + earlierPath).c_str(), 1);
  setenv(kFolderVariable, folder.c_str(), 1);
  pid_t child = 0;
  int spawned = posix_spawn(&child, path.c_str(), nullptr, nullptr, arguments, environ);
  unsetenv(kFolderVariable);
  if (earlier) setenv("LD_LIBRARY_PATH", earlierPath.c_str(), 1);
  else unsetenv("LD_LIBRARY_PATH");
  int status = -1;
  if (spawned == 0) waitpid(child, &status, 0);
  fs::remove_all(folder, error);
  fs::remove(folder.parent_path(), error);  // when no other test's folder is there
  ASSERT_EQ(spawned, 0) << "cannot start " << path;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the test failed in its own program folder " << folder << " (its output is above)";
}

}  // namespace own_program

// At the top of a test's body: the rest of it runs in a program folder of its own.
#define TEST_IN_OWN_PROGRAM_FOLDER()       \
  do {                                     \
    if (!own_program::InOwnFolder()) {     \
      own_program::RunCurrentTest();       \
      return;                              \
    }                                      \
  } while (0)
