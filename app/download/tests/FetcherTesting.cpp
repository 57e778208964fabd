/*
 * Supplies what the fetcher tests share: settings in the registry, a stub program with its record,
 * and a stepped clock. The setting helpers reach the registry through WithSettingsKey, which opens
 * and closes the key around each change. StubFetcher tells the stub where to write and read
 * through environment variables, so it has to exist before a launch, and Runs later parses the
 * file the stub appended to.
 */
#include "FetcherTesting.h"
#include "PhoneFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <sstream>
#include <thread>

#include "AppFolder.h"
#include "FetcherLaunch.h"

namespace {

// A failed ASSERT returns from this helper only: the work is skipped and the failure recorded, but
// the calling test runs on.
void WithSettingsKey(const std::function<void(HKEY)>& work) {
  DownloadPeers::Get();  // the registry folder
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, kSettingsKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  work(key);
  RegCloseKey(key);
}

}  // namespace

std::u16string Wide(const std::string& text) {
  CString wide(text.c_str());
  return std::u16string(wide.GetString(), wide.GetLength());
}

std::string Utf8(const CString& text) { return Utf8Of(text); }

void WriteSettingString(const WCHAR* name, const std::u16string& value) {
  WithSettingsKey([&](HKEY key) {
    // The byte count includes the terminating null, as REG_SZ data should: "abc" is stored as (3 +
    // 1) * 2 = 8 bytes.
    RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                  static_cast<DWORD>((value.size() + 1) * sizeof(WCHAR)));
  });
}

void WriteSettingNumber(const WCHAR* name, DWORD value) {
  WithSettingsKey([&](HKEY key) {
    RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  });
}

void DeleteSetting(const WCHAR* name) {
  WithSettingsKey([&](HKEY key) { RegDeleteValue(key, name); });
}

StubFetcher::StubFetcher(const std::string& name) {
  m_folder = DownloadPeers::Get().Linux("stub-" + name);
  // Drops the record of an earlier run with the same name, as the stub appends and the tests count
  // from zero.
  std::filesystem::remove_all(m_folder);
  std::filesystem::create_directories(m_folder + "/pages");
  setenv("FETCHER_STUB_LOG", (m_folder + "/runs.txt").c_str(), 1);
  setenv("FETCHER_STUB_PAGES", Pages().c_str(), 1);
  std::u16string program;
  for (char c : std::string(FETCHER_STUB)) program += c == '/' ? u'\\' : char16_t(c);
  SetFetcherProgram(CString(program.c_str()));
}

StubFetcher::~StubFetcher() { SetFetcherProgram(CString()); }

std::vector<std::vector<std::string>> StubFetcher::Runs() const {
  // The last list is the one still open. A blank line closes it and opens another, so the lines
  // "a", "b", "" give {a, b} and an empty list, which pop_back removes. A missing or empty record
  // leaves no runs.
  std::vector<std::vector<std::string>> runs(1);
  std::istringstream in(ReadDiskFile(m_folder + "/runs.txt"));
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) {
      runs.emplace_back();
      continue;
    }
    runs.back().push_back(line);
  }
  runs.pop_back();
  return runs;
}

DWORD AdvanceUntilDone(const std::function<void()>& work, DWORD stepMs, DWORD limitMs) {
  std::atomic<bool> done{false};
  std::thread worker([&] {
    work();
    done = true;
  });
  DWORD advanced = 0;
  while (!done && advanced < limitMs) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Looks again after the sleep, so work that ended meanwhile is not charged another step.
    if (done) break;
    // Steps count only while a wait is in place, so none is spent before the work waits on the clock.
    if (PlatformClock::BlockedTimedWaits() == 0) continue;
    PlatformClock::Advance(stepMs);
    advanced += stepMs;
  }
  // Joins at the limit too, because the worker uses this function's locals by reference.
  worker.join();
  return advanced;
}
