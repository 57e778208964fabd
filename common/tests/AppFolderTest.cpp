/*
 * Checks how the program and storage folders are resolved, how registry strings and files are
 * looked up, and how a schedule stop is signalled. The fixture points the configuration and the
 * storage card at temporary folders through environment variables. Tests then write settings and
 * compare the phone-style paths they get back with the real folders on disk. Resolved paths are
 * cached, so settings have to be in place before the first call that reads them.
 */
#include "AppFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "TestEnvironment.h"

namespace fs = std::filesystem;

class AppFolderTest : public ::testing::Test {
protected:
  void SetUp() override {
    setenv("TARVEL_CONFIG_HOME", config_.Path().c_str(), 1);
    setenv("TARVEL_STORAGE_CARDS", (cards_.Path() + "/Card").c_str(), 1);
    fs::create_directories(cards_.Path() + "/Card");
    // The cache outlives a single test, so a root resolved by the test before would hide this
    // test's folders.
    ResetPathCache();
  }
  void TearDown() override {
    // Clears the cache again, because the card folder it may name goes away with the fixture.
    ResetPathCache();
    unsetenv("TARVEL_STORAGE_CARDS");
  }
  std::u16string AppFolder() {
    WCHAR folder[MAX_PATH];
    GetAppFolder(folder);
    return folder;
  }
  std::u16string StorageRoot() {
    WCHAR root[MAX_PATH];
    GetStorageRoot(root);
    return root;
  }
  TestFolder config_, cards_;
};

TEST_F(AppFolderTest, AppFolderIsTheProgramsFolderWithoutTheFileName) {
  std::u16string folder = AppFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_NE(folder.back(), u'\\');
  fs::path exe = fs::read_symlink("/proc/self/exe");
  std::u16string expected;
  // Builds the expected phone path from the real one, so /opt/app becomes \opt\app. Each byte is
  // widened on its own, which is right for an ASCII path.
  for (char c : exe.parent_path().string()) expected += c == '/' ? u'\\' : char16_t(c);
  EXPECT_EQ(folder, expected);
}

TEST_F(AppFolderTest, CardWithoutNameGivesTheProgramFolderAndIsCached) {
  SetSetting(u"UseStorageCard", 1);
  EXPECT_EQ(StorageRoot(), AppFolder());
  // The card is now fully named, yet the root resolved one line earlier has to stay.
  SetString(HKEY_CURRENT_USER, kSettingsKeyPath, u"StorageCardName", cards_.Phone("Card").substr(1));
  EXPECT_EQ(StorageRoot(), AppFolder()) << "without ResetPathCache the old root stays";
}

TEST_F(AppFolderTest, CardRootIsMadeUnderTheCardsProgramFilesFolder) {
  SetSetting(u"UseStorageCard", 1);
  std::u16string card = cards_.Phone("Card").substr(1);  // a card's name has no leading backslash
  SetString(HKEY_CURRENT_USER, kSettingsKeyPath, u"StorageCardName", card);
  SetString(HKEY_LOCAL_MACHINE, u"\\System\\Explorer\\Shell Folders", u"Program Files", u"\\Program Files");
  EXPECT_EQ(StorageRoot(), u"\\" + card + u"\\Program Files\\Tarvel");
  // The card folder starts out empty, so both folders below it must have been made by the
  // StorageRoot call above.
  EXPECT_TRUE(fs::is_directory(cards_.Path() + "/Card/Program Files"));
  EXPECT_TRUE(fs::is_directory(cards_.Path() + "/Card/Program Files/Tarvel/ChannelData"));
}

TEST_F(AppFolderTest, MissingCardCreatesNoFolders) {
  SetSetting(u"UseStorageCard", 1);
  // "Gone" lies beside the card folder and was never created. The path is still composed from the
  // name, but nothing may appear on disk.
  SetString(HKEY_CURRENT_USER, kSettingsKeyPath, u"StorageCardName", cards_.Phone("Gone").substr(1));
  std::u16string root = StorageRoot();
  EXPECT_EQ(root, cards_.Phone("Gone") + u"\\Program Files\\Tarvel");
  EXPECT_FALSE(fs::exists(cards_.Path() + "/Gone"));
  EXPECT_FALSE(fs::exists("/Storage Card"));
}

TEST_F(AppFolderTest, ProgramFilesFolderFallsBackWhenThePlatformKeyIsMissing) {
  EXPECT_EQ(std::u16string(GetProgramFilesFolder()), u"\\Program Files");
  // No cache reset stands between the two reads, so the key has to be read afresh by the second
  // call.
  SetString(HKEY_LOCAL_MACHINE, u"\\System\\Explorer\\Shell Folders", u"Program Files", u"\\Programme");
  EXPECT_EQ(std::u16string(GetProgramFilesFolder()), u"\\Programme");
}

TEST_F(AppFolderTest, RegistryStringsReadEmptyWhenMissingOrTooLong) {
  EXPECT_TRUE(ReadRegistryString(u"Language", u"").IsEmpty());
  SetString(HKEY_CURRENT_USER, kSettingsKeyPath, u"Language", u"Deutsch");
  EXPECT_EQ(std::u16string(ReadRegistryString(u"Language", u"")), u"Deutsch");
  // 300 units are more than the read accepts; the result has to be empty, not a shortened text.
  SetString(HKEY_CURRENT_USER, kSettingsKeyPath, u"Long", std::u16string(300, u'x'));
  EXPECT_TRUE(ReadRegistryString(u"Long", u"").IsEmpty());
  SetString(HKEY_LOCAL_MACHINE, u"\\System\\Explorer\\Shell Folders", u"Program Files", u"\\Programme");
  EXPECT_EQ(std::u16string(ReadRegistryString(u"Program Files", u"\\System\\Explorer\\Shell Folders")), u"\\Programme");
}

TEST_F(AppFolderTest, FileExistsOnlyForFiles) {
  TestFolder data;
  std::ofstream(data.Path() + "/feed.xml") << "x";
  fs::create_directory(data.Path() + "/Ch001");
  EXPECT_EQ(FileExists(data.Phone("feed.xml").c_str()), 1);
  EXPECT_EQ(FileExists(data.Phone("Ch001").c_str()), 0);
  EXPECT_EQ(FileExists(data.Phone("missing.xml").c_str()), 0);
  // A pattern counts as existing when a file matches it, here feed.xml.
  EXPECT_EQ(FileExists(data.Phone("*.xml").c_str()), 1);
}

TEST_F(AppFolderTest, StopWithoutWaitEventOnlyRaisesTheFlag) {
  EXPECT_EQ(StopUpdateSchedule(), 0);
  EXPECT_EQ(IsScheduleStopRequested(), 1);
}

TEST_F(AppFolderTest, StopSetsTheStoredWaitEventAndClearLowersTheFlag) {
  // An auto-reset event, initially unsignalled: the wait below can succeed only if the stop set
  // it, and that wait consumes the signal.
  HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  SetScheduleWaitEvent(event);
  EXPECT_EQ(StopUpdateSchedule(), 1);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  ClearScheduleStop();
  EXPECT_EQ(IsScheduleStopRequested(), 0);
  // Forgotten, the event is no longer touched by a stop.
  SetScheduleWaitEvent(nullptr);
  // The event is closed after it was forgotten, so the next stop cannot reach a closed handle.
  CloseHandle(event);
  EXPECT_EQ(StopUpdateSchedule(), 0);
  EXPECT_EQ(IsScheduleStopRequested(), 1);
  // TearDown does not lower the flag, so the test does it itself.
  ClearScheduleStop();
}

// Values written through the application object's profile functions must be found by the direct
// registry read, which holds only while company, product and section name the same key as the
// direct path.
TEST_F(AppFolderTest, ProfileAndDirectReadsMeetInOneKey) {
  CWinApp app(kRegistryProduct);
  app.SetRegistryKey(kRegistryCompany);
  ASSERT_TRUE(app.WriteProfileString(u"Settings", u"Language", u"Deutsch"));
  EXPECT_EQ(std::u16string(ReadRegistryString(u"Language", u"")), u"Deutsch");
  // The storage settings are profile reads while the program has its application object.
  std::u16string card = cards_.Phone("Card").substr(1);
  app.WriteProfileInt(u"Settings", u"UseStorageCard", 1);
  app.WriteProfileString(u"Settings", u"StorageCardName", card.c_str());
  // This is the first request for the root in this test, so both settings are seen before the
  // result is cached.
  EXPECT_EQ(StorageRoot(), u"\\" + card + u"\\Program Files\\Tarvel");
}
