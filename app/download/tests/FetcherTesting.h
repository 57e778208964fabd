// Helpers of the full-text tests: settings, the stand-in fetcher and its record, the fixed clock.
#pragma once

#include <afx.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "DownloadPeers.h"

void WriteSettingString(const WCHAR* name, const std::u16string& value);
void WriteSettingNumber(const WCHAR* name, DWORD value);
void DeleteSetting(const WCHAR* name);

// Points RunFetcher at the stand-in fetcher, with its record and page folder in a fresh folder.
class StubFetcher {
public:
  explicit StubFetcher(const std::string& name);
  ~StubFetcher();
  // The argument lists of the runs so far.
  std::vector<std::vector<std::string>> Runs() const;
  std::string Pages() const { return m_folder + "/pages"; }
  std::string Folder() const { return m_folder; }

private:
  std::string m_folder;
};

// Runs work on a thread while the fixed clock is advanced in steps of ms until it ends; the total advanced.
DWORD AdvanceUntilDone(const std::function<void()>& work, DWORD stepMs, DWORD limitMs);

std::u16string Wide(const std::string& text);
std::string Utf8(const CString& text);
