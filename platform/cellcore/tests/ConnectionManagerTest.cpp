/*
 * Drives the Connection Manager through scripted state files and checks the statuses, time-outs
 * and proxy it reports. The fixture gives each test its own temporary file, and Script fills it
 * and points the environment variable at it, which must happen before the call under test. Tests
 * with long delays fix the platform clock and advance it by hand, with the synchronous call
 * running on a second thread.
 */
#include <connmgr_proxy.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <future>
#include <string>
#include <thread>

namespace {

class ConnectionManagerTest : public ::testing::Test {
protected:
  // Creates the file but leaves the environment variable alone, so a test sees the default state
  // until it calls Script.
  void SetUp() override {
    char pattern[] = "/tmp/tarvel-connmgr-XXXXXX";
    int fd = mkstemp(pattern);
    close(fd);
    m_state = pattern;
  }
  void TearDown() override {
    unsetenv("TARVEL_CONNMGR_STATE");
    unlink(m_state.c_str());
    // A clock left fixed would carry over into the next test, where delays would no longer pass by
    // themselves.
    if (PlatformClock::IsFixed()) PlatformClock::UseReal();
  }
  void Script(const std::string& text) {
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // any call reads it. Each call replaces the earlier script.
    std::ofstream(m_state) << text;
    setenv("TARVEL_CONNMGR_STATE", m_state.c_str(), 1);
  }
  std::string m_state;
};

CONNMGR_CONNECTIONINFO Request(bool disabled) {
  CONNMGR_CONNECTIONINFO info{};
  info.cbSize = sizeof info;
  info.dwParams = CONNMGR_PARAM_GUIDDESTNET;
  info.dwPriority = CONNMGR_PRIORITY_USERINTERACTIVE;
  info.bDisabled = disabled;
  info.guidDestNet = IID_DestNetInternet;
  return info;
}

// The status a disabled request reports within a short wait, or -1 when it never does.
long Probe() {
  CONNMGR_CONNECTIONINFO info = Request(true);
  HANDLE connection = nullptr;
  EXPECT_EQ(S_OK, ConnMgrEstablishConnection(&info, &connection));
  long result = -1;
  // A "timeout" probe uses up the whole 400 ms; the others return as soon as the handle is
  // signalled.
  if (WaitForSingleObject(connection, 400) == WAIT_OBJECT_0) {
    DWORD status = 0;
    ConnMgrConnectionStatus(connection, &status);
    result = static_cast<long>(status);
  }
  // Released even when no status came, so that the count of open connections ends at 0.
  ConnMgrReleaseConnection(connection, 0);
  return result;
}

}  // namespace

TEST_F(ConnectionManagerTest, ProbeFollowsTheState) {
  EXPECT_EQ(CONNMGR_STATUS_CONNECTIONDISABLED, Probe());  // no state file: the quick path
  const std::pair<const char*, long> cases[] = {
      {"probe fast\n", CONNMGR_STATUS_CONNECTIONDISABLED},
      {"probe none\n", CONNMGR_STATUS_NOPATHTODESTINATION},
      {"# nothing comes\nprobe timeout\n", -1},
  };
  for (const auto& [state, expected] : cases) {
    Script(state);
    EXPECT_EQ(expected, Probe()) << state;
  }
  GUID network{};
  Script("probe mapfail\n");
  EXPECT_EQ(E_FAIL, ConnMgrMapURL(u"http://example.com/", &network, nullptr));
  Script("probe none\n");
  // Only "mapfail" affects mapping; with "none" the address still maps, although a probe finds no
  // path.
  EXPECT_EQ(S_OK, ConnMgrMapURL(u"http://example.com/", &network, nullptr));
  EXPECT_EQ(0, ConnMgrOpenConnections());
}

TEST_F(ConnectionManagerTest, ScriptedStatusesFollowThePlatformClock) {
  FILETIME start{0x12345678, 0x01D00000};
  // Fixed before the connection is made, so that its delays are measured on this clock from the
  // start.
  PlatformClock::SetFixed(start);
  Script("status 0 0x40\nstatus 5000 16\nstatus 1000 0x20\n");
  CONNMGR_CONNECTIONINFO info = Request(false);
  HANDLE connection = nullptr;
  DWORD status = 0;
  // The call blocks until the clock moves, and this thread has to move it, so it runs on another.
  auto sync = std::async(std::launch::async, [&] { return ConnMgrEstablishConnectionSync(&info, &connection, 10000, &status); });
  // Advancing before both waits have begun would let a late one start from the new time and miss
  // its end.
  PlatformClock::WaitUntilBlocked(2);  // the caller's wait and the scripted 5 s step
  PlatformClock::Advance(5000);
  // After get() the other thread has finished, so connection and status can be read here.
  EXPECT_EQ(S_OK, sync.get());
  EXPECT_EQ(CONNMGR_STATUS_CONNECTED, status);
  // The sync call leaves the handle signalled for a watcher of the connection.
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(connection, 0));
  PlatformClock::WaitUntilBlocked(1);  // the scripted 1 s step
  PlatformClock::Advance(1000);
  // The step's thread may not have signalled yet when Advance returns, so this allows it time
  // instead of polling.
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(connection, 5000));
  ConnMgrConnectionStatus(connection, &status);
  EXPECT_EQ(CONNMGR_STATUS_DISCONNECTED, status);
  EXPECT_EQ(S_OK, ConnMgrReleaseConnection(connection, 1));
  EXPECT_EQ(1, ConnMgrLastReleaseCache());
  EXPECT_EQ(E_INVALIDARG, ConnMgrConnectionStatus(connection, &status));
}

TEST_F(ConnectionManagerTest, SyncEstablishEndsAtItsTimeOut) {
  FILETIME start{0x12345678, 0x01D00000};
  PlatformClock::SetFixed(start);
  Script("status 0 0x40\nstatus 60000 16\n");
  CONNMGR_CONNECTIONINFO info = Request(false);
  HANDLE connection = nullptr;
  DWORD status = 0;
  auto sync = std::async(std::launch::async, [&] { return ConnMgrEstablishConnectionSync(&info, &connection, 10000, &status); });
  PlatformClock::WaitUntilBlocked(2);  // the caller's wait and the scripted 60 s step
  // Exactly the time-out passes, 50 s short of the second step, so the status is still the
  // scripted 0x40.
  PlatformClock::Advance(10000);
  EXPECT_EQ(E_FAIL, sync.get());
  EXPECT_EQ(CONNMGR_STATUS_WAITINGCONNECTION, status);
  // A timed-out call still hands over the handle. Releasing it also ends the thread inside its 60
  // s step, through the stop event and not the clock.
  EXPECT_EQ(S_OK, ConnMgrReleaseConnection(connection, 0));
}

TEST_F(ConnectionManagerTest, ProxyExtensionReportsTheScriptedProxy) {
  Script("proxy gateway.test:8080 alice s3cret\n");
  CONNMGR_CONNECTIONINFO info = Request(false);
  HANDLE connection = nullptr;
  DWORD status = 0;
  // Without a status line the script connects at once, so this returns S_OK with no delay.
  ASSERT_EQ(S_OK, ConnMgrEstablishConnectionSync(&info, &connection, 10000, &status));
  PROXY_CONFIG config{};
  config.dwType = CONNMGR_FLAG_PROXY_HTTP;
  EXPECT_EQ(S_OK, ConnMgrProviderMessage(connection, &IID_ConnPrv_IProxyExtension, nullptr, 0, 0,
                                         reinterpret_cast<PBYTE>(&config), sizeof config));
  EXPECT_EQ(std::u16string(u"gateway.test:8080"), config.szProxyServer);
  EXPECT_EQ(std::u16string(u"alice"), config.szUsername);
  // The same connection refuses another proxy kind, although a proxy is scripted.
  config.dwType = CONNMGR_FLAG_PROXY_WAP;
  EXPECT_EQ(E_FAIL, ConnMgrProviderMessage(connection, &IID_ConnPrv_IProxyExtension, nullptr, 0, 0,
                                           reinterpret_cast<PBYTE>(&config), sizeof config));
  ConnMgrReleaseConnection(connection, 1);
}
