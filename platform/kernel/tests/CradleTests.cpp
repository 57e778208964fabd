/*
 * Drives the cradle code through a state file named by an environment variable, checking both the
 * direct read and the values a watcher passes to its callback. The callback and the test share a
 * queue under one mutex, so reports are taken in the order they came.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>

#include "Cradle.h"
#include "ProcessTestSupport.h"

namespace {

// The rename swaps in a finished file in one step, so a reader gets the old text or the new, never
// an empty or half-written file.
void WriteState(const std::string& path, const char* state) {
  // Written beside and renamed into place, as a tool would replace it.
  std::string temporary = path + ".new";
  FILE* f = fopen(temporary.c_str(), "w");
  fputs(state, f);
  fclose(f);
  rename(temporary.c_str(), path.c_str());
}

TEST(Cradle, FileStateIsReadAndEveryFlipReported) {
  TempRuntime runtime;
  std::string file = runtime.File("cradled");
  WriteState(file, "0\n");
  setenv("TARVEL_CRADLE_FILE", file.c_str(), 1);
  EXPECT_EQ(ReadCradleState(), 0u);

  // These three are declared outside the inner scope so that they outlive the watcher, whose
  // callback uses them.
  std::mutex lock;
  std::condition_variable changed;
  std::deque<DWORD> seen;
  {
    CradleWatcher watcher([&](DWORD state) {
      std::lock_guard<std::mutex> guard(lock);
      seen.push_back(state);
      changed.notify_all();
    });
    // Takes the oldest report; the predicate also covers one that arrived before the wait began.
    auto next = [&] {
      std::unique_lock<std::mutex> guard(lock);
      changed.wait(guard, [&] { return !seen.empty(); });
      DWORD state = seen.front();
      seen.pop_front();
      return state;
    };
    // Waiting for each report before the next write keeps two flips from merging. The second round
    // shows that watching goes on after the file has been replaced.
    for (int round = 0; round < 2; ++round) {
      WriteState(file, "1\n");
      EXPECT_EQ(next(), 1u);
      EXPECT_EQ(ReadCradleState(), 1u);
      WriteState(file, "0\n");
      EXPECT_EQ(next(), 0u);
    }
  }
  unsetenv("TARVEL_CRADLE_FILE");
}

}  // namespace
