#include <MessageBox.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "RecordingWindow.h"
#include "ConnectionCheck.h"
#include "DownloadPeers.h"
#include "RunLog.h"
#include "SettingsCatalogue.h"

namespace {

std::vector<WPARAM> g_broadcasts;

// What reached the window so far.
std::vector<WPARAM> Broadcasts() {
  for (const RecordedMessage& m : RecordingWindow::Take(WM_CONNECTION_STATUS)) g_broadcasts.push_back(m.wParam);
  return g_broadcasts;
}

void ClearBroadcasts() {
  Broadcasts();
  g_broadcasts.clear();
}

bool WaitForBroadcast(WPARAM status, size_t count = 1) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    size_t seen = 0;
    for (WPARAM b : Broadcasts()) seen += b == status;
    if (seen >= count) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void SetUseFreeConnections(int value) {
  HKEY key = nullptr;
  RegCreateKeyEx(HKEY_CURRENT_USER, u"\\Software\\Ketterby\\Tarvel Touch\\Settings", 0, nullptr, 0, KEY_ALL_ACCESS,
                 nullptr, &key, nullptr);
  if (value < 0) {
    RegDeleteValue(key, kSettingUseFreeConnections);
  } else {
    DWORD v = static_cast<DWORD>(value);
    RegSetValueEx(key, kSettingUseFreeConnections, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
  }
  RegCloseKey(key);
}

class ConnectionTest : public ::testing::Test {
protected:
  void SetUp() override {
    m_state = DownloadPeers::Get().Linux("connmgr.state");
    std::ofstream(m_state) << "";
    setenv("TARVEL_CONNMGR_STATE", m_state.c_str(), 1);
    RecordingWindow::Get();
    ClearBroadcasts();
    TakeMessageBoxCalls();
  }
  void TearDown() override {
    SetMessageBoxHook(nullptr);
    SetUseFreeConnections(-1);
    if (PlatformClock::IsFixed()) PlatformClock::UseReal();
  }
  void Script(const std::string& text) { std::ofstream(m_state) << text; }
  std::string m_state;
};

void FixClock() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  PlatformClock::SetFixed(now);
}

}  // namespace

TEST_F(ConnectionTest, FastPathAsksNothingAndBroadcastsNothing) {
  EXPECT_EQ(1, ProbeConnection(0));
  EXPECT_EQ(0, CheckConnection(nullptr, 0));
  EXPECT_TRUE(Broadcasts().empty());
  EXPECT_TRUE(TakeMessageBoxCalls().empty());
  EXPECT_EQ(0, ConnMgrOpenConnections());
}

TEST_F(ConnectionTest, WithoutAFastPathTheUserIsAskedWhileTheSettingIsOn) {
  // The connections drop at once, so every connection thread ends by itself.
  struct Case {
    const char* state;
    int useFree;  // -1: not set (on)
    int answer;   // 0: no box expected
    int result;
    WPARAM broadcast;
  };
  const Case cases[] = {
      {"probe none\n", 0, 0, 1, 36},     {"probe none\n", -1, IDYES, 1, 36}, {"probe none\n", 1, IDNO, 0, 36},
      {"probe timeout\n", 1, IDNO, 0, 41}, {"probe mapfail\n", 0, 0, 0, 41},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.state) + " useFree " + std::to_string(c.useFree));
    Script(std::string(c.state) + "status 0 16\nstatus 200 0x20\n");
    SetUseFreeConnections(c.useFree);
    int answer = c.answer;
    SetMessageBoxHook([answer](const MessageBoxCall&) { return answer; });
    ClearBroadcasts();
    EXPECT_EQ(c.result, CheckConnection(nullptr, 0));
    std::vector<MessageBoxCall> boxes = TakeMessageBoxCalls();
    if (c.answer) {
      ASSERT_EQ(1u, boxes.size());
      EXPECT_EQ(u"Confirm Connect", boxes[0].caption);
      EXPECT_EQ(u"No data connection available.  Are you sure you want to connect anyway?", boxes[0].text);
      EXPECT_EQ(MB_ICONQUESTION | MB_YESNO | MB_SETFOREGROUND, boxes[0].type);
    } else {
      EXPECT_TRUE(boxes.empty());
    }
    ASSERT_FALSE(Broadcasts().empty());
    EXPECT_EQ(c.broadcast, Broadcasts().front());
    if (c.result == 1) {
      EXPECT_TRUE(WaitForBroadcast(16));
      EXPECT_TRUE(WaitForBroadcast(32));
    } else if (c.answer == IDNO) {
      EXPECT_EQ(1u, Broadcasts().size());
    }
  }
}

TEST_F(ConnectionTest, UpGivesSixteenAndADropThirtyTwoWithTheCacheFlag) {
  const std::pair<const char*, int> cases[] = {{"0x20", 1}, {"0x21", 0}};
  for (const auto& [drop, cache] : cases) {
    SCOPED_TRACE(drop);
    FixClock();
    Script(std::string("status 0 16\nstatus 1000 ") + drop + "\n");
    ClearBroadcasts();
    CConnectionState connection;
    ASSERT_EQ(0, connection.Connect(kProbeAddress, 0));
    ASSERT_TRUE(WaitForBroadcast(16));
    PlatformClock::WaitUntilBlocked(1);  // the scripted drop's delay
    EXPECT_EQ(1u, Broadcasts().size());
    PlatformClock::Advance(1000);
    ASSERT_TRUE(WaitForBroadcast(32));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(connection.Thread(), 5000));
    EXPECT_EQ(cache, ConnMgrLastReleaseCache());
    EXPECT_EQ(0, ConnMgrOpenConnections());
    PlatformClock::UseReal();
  }
}

// A second Connect while the first thread still establishes (up to 10 s) waits for that thread: its stop holds
// also when the connection comes up meanwhile, and when the establish times out.
TEST_F(ConnectionTest, SecondConnectJoinsTheFirstThread) {
  const std::pair<const char*, DWORD> cases[] = {{"status 0 0x40\nstatus 5000 16\n", 5000},
                                                 {"status 0 0x40\nstatus 60000 16\n", 10000}};
  for (const auto& [state, advance] : cases) {
    SCOPED_TRACE(state);
    FixClock();
    Script(state);
    ClearBroadcasts();
    auto* connection = new CConnectionState;
    ASSERT_EQ(0, connection->Connect(kProbeAddress, 0));
    PlatformClock::WaitUntilBlocked(2);  // the establish's wait and the scripted delay
    Script("status 0 0x40\nstatus 0 0x20\n");
    auto second = std::async(std::launch::async, [&] { return connection->Connect(kProbeAddress, 0); });
    EXPECT_EQ(std::future_status::timeout, second.wait_for(std::chrono::milliseconds(100)));
    PlatformClock::Advance(advance);
    ASSERT_EQ(std::future_status::ready, second.wait_for(std::chrono::seconds(10)));
    EXPECT_EQ(0, second.get());
    // The first thread released its connection with 32 before the second started.
    EXPECT_TRUE(WaitForBroadcast(32, 2));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(connection->Thread(), 5000));
    delete connection;
    EXPECT_EQ(0, ConnMgrOpenConnections());
    PlatformClock::UseReal();
  }
}

// The end of the object (the program's exit) does not wait for a connection still being established: on the fixed
// clock, which never reaches the establish's time-out, the thread ends and the connection is released.
TEST_F(ConnectionTest, DestroyingEndsAnEstablishAtOnce) {
  FixClock();
  Script("status 0 0x40\nstatus 60000 16\n");
  ClearBroadcasts();
  auto* connection = new CConnectionState;
  ASSERT_EQ(0, connection->Connect(kProbeAddress, 0));
  PlatformClock::WaitUntilBlocked(2);  // the establish's wait and the scripted delay
  auto gone = std::async(std::launch::async, [&] { delete connection; });
  ASSERT_EQ(std::future_status::ready, gone.wait_for(std::chrono::seconds(10)));
  EXPECT_EQ(0, ConnMgrOpenConnections());
  PlatformClock::UseReal();
}

TEST_F(ConnectionTest, ProxyUserNameAndPasswordAreWiped) {
  Script("proxy gateway.test:8080 alice s3cret\nstatus 0 16\nstatus 0 0x20\n");
  CConnectionState connection;
  EXPECT_EQ(0, connection.TestConnection(kProbeAddress, 1));
  EXPECT_TRUE(connection.IsProxyValid());
  EXPECT_EQ(std::u16string(u"gateway.test:8080"), connection.Proxy().szProxyServer);
  const PROXY_CONFIG& proxy = connection.Proxy();
  for (WCHAR c : proxy.szUsername) EXPECT_EQ(0, c);
  for (WCHAR c : proxy.szPassword) EXPECT_EQ(0, c);
  Script("status 0 16\n");
  EXPECT_EQ(0, connection.TestConnection(kProbeAddress, 1));
  EXPECT_FALSE(connection.IsProxyValid());
}

// A probe (a Refresh) while the connection thread establishes replaces the object's address and proxy flag; the
// thread goes on with those it was started with.
TEST_F(ConnectionTest, ProbeWhileEstablishingLeavesTheThreadItsAddressAndProxy) {
  FixClock();
  Script("proxy gateway.test:8080\nstatus 0 0x40\nstatus 5000 16\nstatus 1000 0x20\n");
  std::string log = RunLogPath();
  size_t start = ReadDiskFile(log).size();
  SetRunLogEnabled(1);
  ASSERT_EQ(0, theConnection.Connect(u"http://feeds.example.org/", 1));
  EXPECT_EQ(1, ProbeConnection(0));  // at once, while the connection thread starts
  EXPECT_TRUE(theConnection.IsProxyValid());
  EXPECT_EQ(std::u16string(u"gateway.test:8080"), theConnection.Proxy().szProxyServer);
  PlatformClock::WaitUntilBlocked(2);  // the establish's wait and the scripted delay
  PlatformClock::Advance(5000);
  ASSERT_TRUE(WaitForBroadcast(16));
  PlatformClock::WaitUntilBlocked(1);  // the scripted drop's delay
  PlatformClock::Advance(1000);
  ASSERT_TRUE(WaitForBroadcast(32));
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(theConnection.Thread(), 5000));
  SetRunLogEnabled(0);
  EXPECT_EQ(0, ConnMgrOpenConnections());
  std::string written = ReadDiskFile(log).substr(start);
  EXPECT_NE(std::string::npos, written.find("Establishing the connection http://feeds.example.org/, using proxy"))
      << written;
}
