#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

#include "Clock.h"
#include "ProcessTestSupport.h"

namespace {

class SharedObjects : public ::testing::Test {
protected:
  // Starts the peer and waits until it has set the event "ready" (false when it ended first).
  bool StartReady(const std::u16string& arguments, PROCESS_INFORMATION& info) {
    HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, u"ready");
    info = StartPeer(arguments + u" ready");
    HANDLE both[] = {ready, info.hProcess};
    DWORD result = WaitForMultipleObjects(2, both, FALSE, INFINITE);
    CloseHandle(ready);
    return result == WAIT_OBJECT_0;
  }

  TempRuntime m_runtime;
};

TEST_F(SharedObjects, OpenMutexFindsOnlyANameThatIsOpen) {
  EXPECT_EQ(OpenMutex(MUTEX_ALL_ACCESS, FALSE, u"Tarvel Monitor"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // The failed probe holds nothing: the name is new to a program that creates it next.
  HANDLE mutex = CreateMutex(nullptr, TRUE, u"Tarvel Monitor");
  ASSERT_NE(mutex, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  HANDLE opened = OpenMutex(MUTEX_ALL_ACCESS, FALSE, u"Tarvel Monitor");
  EXPECT_EQ(opened, mutex);
  CloseHandle(opened);
  ReleaseMutex(mutex);
  CloseHandle(mutex);
}

TEST_F(SharedObjects, MutexHeldByAnotherProgramIsFreedByItsDeath) {
  PROCESS_INFORMATION info{};
  ASSERT_TRUE(StartReady(u"hold \"Tarvel Monitor\"", info));
  HANDLE mutex = CreateMutex(nullptr, FALSE, u"Tarvel Monitor");
  ASSERT_NE(mutex, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  HANDLE opened = OpenMutex(MUTEX_ALL_ACCESS, FALSE, u"Tarvel Monitor");
  EXPECT_EQ(opened, mutex);
  CloseHandle(opened);

  // A wait across programs times out on this program's clock.
  PlatformClock::SetFixed(FILETIME{0, 0x01D00000});
  auto wait = std::async(std::launch::async, [&] { return WaitForSingleObject(mutex, 30000); });
  while (wait.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) PlatformClock::Advance(30000);
  EXPECT_EQ(wait.get(), WAIT_TIMEOUT);
  PlatformClock::UseReal();

  TerminateProcess(info.hProcess, 1);
  Finish(info);
  EXPECT_EQ(WaitForSingleObject(mutex, INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(mutex));
  CloseHandle(mutex);
}

TEST_F(SharedObjects, EventsReachWaitsInOtherPrograms) {
  // The peer waits on "TarvelEvent"; this program sets it.
  HANDLE event = CreateEvent(nullptr, FALSE, FALSE, u"TarvelEvent");
  PROCESS_INFORMATION info{};
  ASSERT_TRUE(StartReady(u"wait-event TarvelEvent", info));
  EXPECT_EQ(WaitForSingleObject(info.hProcess, 0), WAIT_TIMEOUT);
  ASSERT_TRUE(SetEvent(event));
  EXPECT_EQ(Finish(info), 7u);
  // The auto-reset event was taken by the peer's wait.
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);

  // The other way: the peer sets what this program waits on.
  auto wait = std::async(std::launch::async, [&] { return WaitForSingleObject(event, INFINITE); });
  info = StartPeer(u"set-event TarvelEvent");
  EXPECT_EQ(Finish(info), 0u);
  EXPECT_EQ(wait.get(), WAIT_OBJECT_0);
  CloseHandle(event);

  // A name no program has open is not found.
  info = StartPeer(u"set-event TarvelEvent");
  EXPECT_EQ(Finish(info), 10u);
}

// The waits on a shared event and the shared objects' ticker never read the environment: another thread of the
// program may change it meanwhile (here the runtime folder's two spellings and a table that grows and shrinks).
TEST_F(SharedObjects, WaitsOnASharedEventLeaveTheEnvironmentAlone) {
  const std::string runtime = std::getenv("TARVEL_RUNTIME_DIR");
  HANDLE event = CreateEvent(nullptr, FALSE, FALSE, u"TarvelQuiet");
  ASSERT_NE(event, nullptr);
  auto wait = std::async(std::launch::async, [&] { return WaitForSingleObject(event, INFINITE); });
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
  for (int i = 0; std::chrono::steady_clock::now() < end || i % 400 != 0; ++i) {
    setenv("TARVEL_RUNTIME_DIR", (i % 2 ? runtime + "/" : runtime).c_str(), 1);
    std::string name = "TARVEL_NOISE_" + std::to_string(i % 200);
    if (i % 400 < 200) {
      setenv(name.c_str(), std::string(64, 'x').c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
  setenv("TARVEL_RUNTIME_DIR", runtime.c_str(), 1);
  ASSERT_TRUE(SetEvent(event));
  EXPECT_EQ(wait.get(), WAIT_OBJECT_0);
  CloseHandle(event);
}

}  // namespace
