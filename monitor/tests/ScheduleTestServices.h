// Scheduling services for tests: settings from a table, the real named event, a notification database kept in
// the test, and time that moves only when a cycle pauses or a notification fires.
#pragma once

#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <windows.h>

#include "AppFolder.h"
#include "LibraryUtilities.h"
#include "MonitorLoop.h"
#include "UpdateSchedule.h"

// Local time equals UTC in these tests.
inline void SetLocalNow(int year, int month, int day, int hour, int minute, int second, int ms = 0) {
  SYSTEMTIME time{};
  time.wYear = static_cast<WORD>(year);
  time.wMonth = static_cast<WORD>(month);
  time.wDay = static_cast<WORD>(day);
  time.wHour = static_cast<WORD>(hour);
  time.wMinute = static_cast<WORD>(minute);
  time.wSecond = static_cast<WORD>(second);
  time.wMilliseconds = static_cast<WORD>(ms);
  FILETIME file{};
  SystemTimeToFileTime(&time, &file);
  PlatformClock::SetFixed(file);
}

inline LONGLONG LocalMs(const SYSTEMTIME& time) {
  FILETIME file{};
  SystemTimeToFileTime(&time, &file);
  return static_cast<LONGLONG>((static_cast<ULONGLONG>(file.dwHighDateTime) << 32) | file.dwLowDateTime) / 10000;
}

inline LONGLONG NowMs() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return LocalMs(now);
}

inline LONGLONG Ms(int year, int month, int day, int hour, int minute, int second, int ms = 0) {
  SYSTEMTIME time{};
  time.wYear = static_cast<WORD>(year);
  time.wMonth = static_cast<WORD>(month);
  time.wDay = static_cast<WORD>(day);
  time.wHour = static_cast<WORD>(hour);
  time.wMinute = static_cast<WORD>(minute);
  time.wSecond = static_cast<WORD>(second);
  time.wMilliseconds = static_cast<WORD>(ms);
  return LocalMs(time);
}

// What happens to a cycle once its notification is registered.
enum class CycleAction {
  Fire,        // the clock reaches the due time and the database signals "TarvelEvent"
  Stop,        // the window thread stops the schedule during the wait
  FailWait,    // the wait returns WAIT_FAILED
  FailNotify,  // the database refuses the entry
  FailEvent,   // the event can't be created
};

class ScheduleTestServices : public MonitorServices {
public:
  std::map<std::u16string, DWORD> settings;
  // Run when the named setting is read, counting its reads from 1.
  std::function<void(const std::u16string& name, int read)> onRead;
  std::function<void()> onSend;
  // Run at each idle wait, counting from 1; a wait that nothing ends times out at once, its time passed.
  std::function<void(int turn)> onIdleWait;
  // One action per cycle; after the last, a stop ends the pass.
  std::vector<CycleAction> script;

  std::vector<LONGLONG> registered;    // due times, in local ms
  std::vector<LONGLONG> registeredAt;  // clock at each registration
  std::set<HANDLE> pending;
  std::vector<LONGLONG> sends;  // clock at each update message
  std::vector<DWORD> idleResults;
  int pauses = 0;
  int waits = 0;

  DWORD ReadSetting(const WCHAR* name, DWORD defaultValue) override {
    std::u16string key(name);
    int read = ++reads_[key];
    if (onRead) onRead(key, read);
    auto it = settings.find(key);
    return it == settings.end() ? defaultValue : it->second;
  }

  HANDLE CreateScheduleEvent() override {
    ++cycle_;
    if (Action() == CycleAction::FailEvent) return nullptr;
    return CreateEvent(nullptr, FALSE, FALSE, kScheduleEventName);
  }

  DWORD WaitScheduleEvent(HANDLE event) override {
    ++waits;
    if (Action() == CycleAction::FailWait) return WAIT_FAILED;
    // Nothing in these tests signals later: a wait that would block is a fault.
    DWORD result = WaitForSingleObject(event, 0);
    if (result == WAIT_TIMEOUT) ADD_FAILURE() << "the wait would block";
    return result;
  }

  HANDLE SetNotification(const SYSTEMTIME& due) override {
    registered.push_back(LocalMs(due));
    registeredAt.push_back(NowMs());
    CycleAction action = Action();
    if (action == CycleAction::FailNotify) return nullptr;
    HANDLE entry = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(registered.size()));
    pending.insert(entry);
    if (action == CycleAction::Fire) {
      LONGLONG wait = LocalMs(due) - NowMs();
      if (wait > 0) PlatformClock::Advance(static_cast<DWORD>(wait));
      HANDLE event = OpenEvent(EVENT_ALL_ACCESS, FALSE, kScheduleEventName);
      SetEvent(event);
      CloseHandle(event);
    } else if (action == CycleAction::Stop) {
      StopUpdateSchedule();
    }
    return entry;
  }

  BOOL ClearNotification(HANDLE notification) override { return pending.erase(notification) ? TRUE : FALSE; }

  void SendDownloadStart(HWND window) override {
    sends.push_back(NowMs());
    if (onSend) onSend();
  }

  void Pause(DWORD milliseconds) override {
    ++pauses;
    PlatformClock::Advance(milliseconds);
  }

  DWORD WaitIdle(HANDLE event, DWORD milliseconds) override {
    if (onIdleWait) onIdleWait(static_cast<int>(idleResults.size()) + 1);
    DWORD result = WaitForSingleObject(event, 0);
    if (result == WAIT_TIMEOUT) PlatformClock::Advance(milliseconds);
    idleResults.push_back(result);
    return result;
  }

private:
  // The action of the cycle that created the latest event.
  CycleAction Action() const { return cycle_ >= 1 && cycle_ <= script.size() ? script[cycle_ - 1] : CycleAction::Stop; }

  size_t cycle_ = 0;
  std::map<std::u16string, int> reads_;
};

class ScheduleTest : public ::testing::Test {
protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    ForgetDailyUpdate();
  }
  void TearDown() override { PlatformClock::UseReal(); }

  const HWND window_ = reinterpret_cast<HWND>(0x10);
};
