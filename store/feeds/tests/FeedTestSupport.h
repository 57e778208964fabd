// Shared by the feed tests: a private data folder with one channel folder, settings in a private registry, fixture
// feeds, and the article file read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include <windows.h>

#include "AppFolder.h"
#include "ArticleRecord.h"
#include "CRSSBinFile.h"
#include "CRSSXML.h"
#include "FileBytes.h"
#include "PhoneFolder.h"

namespace feedtest {

namespace fs = std::filesystem;

// The settings live in a private folder for the whole test program.
inline const fs::path& SandboxRoot() {
  static TempFolder sandbox("tarvel-feeds");
  static fs::path root = [] {
    fs::path p = sandbox.Path();
    fs::create_directories(p / "config");
    setenv("TARVEL_CONFIG_HOME", (p / "config").c_str(), 1);
    // Stored dates are local time: the tests read them in UTC.
    setenv("TZ", "UTC", 1);
    tzset();
    return p;
  }();
  return root;
}

// The phone path of a Linux path.
inline CString PhonePath(const fs::path& path) { return PhoneFolder::PhonePath(path.string()); }

inline std::string Narrow(const CString& text) { return Utf8Of(text); }

inline void SetSetting(const WCHAR* name, DWORD value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, kSettingsKeyPath, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
  RegCloseKey(key);
}

inline void ClearSettings() {
  RegDeleteKey(HKEY_CURRENT_USER, kSettingsKeyPath);
}

inline fs::path FixturePath(const std::string& name) {
  return fs::path(TARVEL_SOURCE_DIR) / "store/feeds/tests/fixtures" / name;
}

inline std::string ReadBytes(const fs::path& path) { return ReadFileBytes(path.string()); }
inline void WriteBytes(const fs::path& path, const std::string& bytes) { WriteFileBytes(path.string(), bytes); }

// One test's channel: a data folder with "Ch100", its downloaded feed "Ch100~.xml" and article file "Ch100.bin".
class ChannelTest : public ::testing::Test {
protected:
  void SetUp() override {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder = SandboxRoot() / (std::string(info->test_suite_name()) + "." + info->name());
    fs::remove_all(folder);
    channel = folder / "Ch100";
    fs::create_directories(channel);
    ClearSettings();
  }
  void TearDown() override { ClearSettings(); }

  fs::path FeedFile() const { return channel / "Ch100~.xml"; }
  fs::path BinFile() const { return channel / "Ch100.bin"; }

  void PutFixture(const std::string& name) { fs::copy_file(FixturePath(name), FeedFile(), fs::copy_options::overwrite_existing); }
  void PutFeed(const std::string& text) { WriteBytes(FeedFile(), text); }

  // Loads the channel's feed into the parser.
  void Load(CRSSXML& parser) { ASSERT_EQ(parser.LoadFile(PhonePath(FeedFile())), 1); }

  // Loads the feed and runs one update; the parser keeps its lists for the test to read.
  int Update(CRSSXML& parser) {
    if (parser.LoadFile(PhonePath(FeedFile())) != 1) return -100;
    return parser.UpdateChannel();
  }

  std::vector<ArticleRecord> Articles() const {
    std::vector<ArticleRecord> out;
    CRSSBinFile file(1);
    file.Open(PhonePath(BinFile()), 0, 1);
    file.Reset();
    while (file.MoveNext()) {
      ArticleRecord r;
      r.title = file.title;
      r.link = file.link;
      r.id = file.id;
      r.date = file.date;
      r.readFlag = file.ReadFlag;
      r.type = file.Type;
      r.description = file.description;
      r.pageFileName = file.pageFileName;
      out.push_back(r);
    }
    return out;
  }

  fs::path folder;
  fs::path channel;
};

// A feed of RSS 2.0 items, each given as the XML of its children.
inline std::string RssFeed(const std::vector<std::string>& items, const std::string& channelLink = "http://example.com/") {
  std::string feed = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\" "
                     "xmlns:content=\"http://purl.org/rss/1.0/modules/content/\"><channel><title>T</title><link>" +
                     channelLink + "</link>\n";
  for (const std::string& item : items) feed += "<item>" + item + "</item>\n";
  return feed + "</channel></rss>\n";
}

}  // namespace feedtest
