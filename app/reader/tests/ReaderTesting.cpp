/*
 * Builds what the reading screens' tests run on: settings in the application's profile, and
 * channel folders with article files under a data root on a test card. Paths are kept in the
 * phone's form and pass through Linux before the host's file system is touched.
 */
#include "ReaderTesting.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "AppFolder.h"
#include "CRSSBinFile.h"
#include "TouchEdition.h"

namespace fs = std::filesystem;

ReaderScreen TestScreen() { return ReadRunScreen("READER_TEST_SCREEN"); }

void SetSetting(const WCHAR* name, int value) { AfxGetApp()->WriteProfileInt(u"Settings", name, value); }
void SetSetting(const WCHAR* name, const CString& value) {
  AfxGetApp()->WriteProfileString(u"Settings", name, value);
}
// Deletes the value itself, so that later reads fall back to their own default. The path repeats
// the company and application names of ReaderTestApp and must change with them.
void ClearSetting(const WCHAR* name) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Ketterby\\Tarvel Touch\\Settings", 0, KEY_ALL_ACCESS, &key) ==
      ERROR_SUCCESS) {
    RegDeleteValue(key, name);
    RegCloseKey(key);
  }
}

ReaderData::ReaderData() {
  root = card.Root();
  fs::create_directories(Linux(root + u"\\ChannelData"));
}

std::string ReaderData::Linux(const CString& phone) const { return StorageCardRoot::Linux(phone); }

CString ReaderData::ChannelFolder(int channel) const {
  CString path;
  // The number is padded to three digits: channel 7 gives Ch007.
  path.Format(u"%s\\ChannelData\\Ch%03d", root.GetString(), channel);
  return path;
}

void ReaderData::WriteArticles(int channel, const std::vector<FixtureArticle>& articles) const {
  fs::create_directories(Linux(ChannelFolder(channel)));
  CString path;
  path.Format(u"%s\\Ch%03d.bin", ChannelFolder(channel).GetString(), channel);
  CRSSBinFile file(0);
  file.Open(path, 0, 0);
  for (const FixtureArticle& a : articles)
    file.AddPendingItem(a.title, a.link, u"", a.date, a.readFlag, a.type, a.description, a.pageFile);
  // A failed assertion leaves only this helper; the calling test goes on.
  ASSERT_EQ(file.SaveBufToFile(), 1);
}

void ReaderData::WriteFile(int channel, const std::string& name, const std::string& bytes) const {
  fs::create_directories(Linux(ChannelFolder(channel)));
  std::ofstream out(Linux(ChannelFolder(channel)) + "/" + name, std::ios::binary);
  out << bytes;
}
