/*
 * Runs one schedule pass over the platform's own settings and notification database instead of
 * tables in memory. The derived services register a real entry, move the clock to its due time so
 * that it fires, then record the update and stop the schedule so the pass ends.
 */
#include "PlatformMonitorServices.h"

#include <fstream>

#include "RuntimeFolder.h"
#include "ScheduleTestServices.h"
#include "TestEnvironment.h"

namespace {

// The platform's services, with the clock moved to each due time and the update message recorded.
class FiringServices : public PlatformMonitorServices {
public:
  HANDLE SetNotification(const SYSTEMTIME& due) override {
    HANDLE entry = PlatformMonitorServices::SetNotification(due);
    if (entry) {
      ++entries;
      LONGLONG wait = LocalMs(due) - NowMs();
      // The clock moves only after the entry is in the database; moving it first would leave
      // nothing to fire.
      if (wait > 0) PlatformClock::Advance(static_cast<DWORD>(wait));
    }
    return entry;
  }
  void SendDownloadStart(HWND) override {
    sends.push_back(NowMs());
    StopUpdateSchedule();
  }
  void Pause(DWORD milliseconds) override { PlatformClock::Advance(milliseconds); }

  int entries = 0;
  std::vector<LONGLONG> sends;
};

class PlatformMonitorServicesTest : public ScheduleTest {
protected:
  void SetUp() override {
    ScheduleTest::SetUp();
    setenv("TARVEL_CONFIG_HOME", config_.Path().c_str(), 1);
  }
  TestFolder config_;
};

TEST_F(PlatformMonitorServicesTest, PassOverTheSettingsKeyAndTheNotificationDatabase) {
  SetSetting(u"AutoUpdateMode", 2);
  SetSetting(u"AutoUpdateTimeNum", 4);
  SetLocalNow(2026, 3, 10, 8, 0, 0);
  FiringServices services;
  RunUpdateSchedule(reinterpret_cast<HWND>(0x10), services);
  EXPECT_EQ(services.entries, 1);
  // A stored number of 4 means five minutes, hence 8:05:00.
  EXPECT_EQ(services.sends, std::vector<LONGLONG>{Ms(2026, 3, 10, 8, 5, 0)});
  // Fired, the entry has left the database.
  std::ifstream database(GetUserRuntimeFolder() + "/notifications");
  std::string line;
  // A missing file, an empty one and a blank first line all pass.
  EXPECT_FALSE(std::getline(database, line) && !line.empty());
}

}  // namespace
