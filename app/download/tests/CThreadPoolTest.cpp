#include <gtest/gtest.h>

#include <windows.h>

#include "CThreadPool.h"

namespace {

// The threads start at once and the shutdown joins them without any sleep: on a fixed clock that is never
// advanced, a timed sleep would hang the destructor.
TEST(CThreadPool, StartsItsThreadsAndJoinsThemOnShutdown) {
  FILETIME start = {0, 0x01D00000};
  PlatformClock::SetFixed(start);
  {
    CThreadPool pool(5, true);
    EXPECT_EQ(pool.GetThreadCount(), 5);
    CThreadPool::JobFunction function = nullptr;
    int argument = 0;
    CRunObject* object = nullptr;
    EXPECT_EQ(pool.GetJob(&function, &argument, &object), 0);
    pool.Destroy();
    EXPECT_EQ(pool.GetThreadCount(), 0);
  }
  PlatformClock::UseReal();
}

}  // namespace
