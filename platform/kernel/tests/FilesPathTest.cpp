#include <gtest/gtest.h>

#include "Files.h"
#include "FilesTestSupport.h"

namespace {

TEST(FilesPath, PhonePathsMapToLinuxAndBack) {
  struct Case {
    const char16_t* phone;
    const char* linux;
  } cases[] = {
      {u"\\tarvel-none\\a\\b.txt", "/tarvel-none/a/b.txt"},
      {u"tarvel-none\\a", "/tarvel-none/a"},  // every path is rooted
      {u"\\", "/"},
      {u"\\tarvel-none\\\\a\\", "/tarvel-none/a"},
      {u"/tarvel-none/a", "/tarvel-none/a"},
      {u"\\tarvel-none\\\u00e9t\u00e9", "/tarvel-none/\xc3\xa9t\xc3\xa9"},
      {u"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(PhonePathToLinux(c.phone), c.linux) << Narrow(c.phone);
  EXPECT_EQ(LinuxPathToPhone("/home/u/\xc3\xa9t\xc3\xa9.txt"), u"\\home\\u\\\u00e9t\u00e9.txt");
  EXPECT_EQ(LinuxPathToPhone("/"), u"\\");
}

TEST(FilesPath, ComponentsThatDoNotExistAsSpelledMatchWithoutCase) {
  FilesFolder folder;
  folder.Write("Channels/\xc3\x84rger/Feed.XML", "x");  // "Ärger"
  EXPECT_EQ(PhonePathToLinux(folder.Phone(u"channels\\\u00e4rger\\feed.xml").c_str()),
            folder.Linux("Channels/\xc3\x84rger/Feed.XML"));
  // A missing last component keeps its spelling under the matched folder.
  EXPECT_EQ(PhonePathToLinux(folder.Phone(u"CHANNELS\\New.bin").c_str()), folder.Linux("Channels/New.bin"));
  // Below a missing component nothing is matched.
  EXPECT_EQ(PhonePathToLinux(folder.Phone(u"missing\\FEED.xml").c_str()), folder.Linux("missing/FEED.xml"));

  // The name as spelled wins over one that differs in case only.
  folder.Write("Channels/feed.xml", "y");
  EXPECT_EQ(PhonePathToLinux(folder.Phone(u"Channels\\feed.xml").c_str()), folder.Linux("Channels/feed.xml"));

  // Nothing is cached: a renamed folder is found under its new name at once.
  std::filesystem::rename(folder.Linux("Channels"), folder.Linux("Other"));
  EXPECT_EQ(PhonePathToLinux(folder.Phone(u"other\\FEED.XML").c_str()), folder.Linux("Other/feed.xml"));
  EXPECT_EQ(GetFileAttributes(folder.Phone(u"channels\\feed.xml").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST(FilesPath, FilesOpenedUnderAnotherCaseAreTheSameFile) {
  FilesFolder folder;
  folder.Write("Data/Store.bin", "");
  HANDLE file = CreateFile(folder.Phone(u"DATA\\store.BIN").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(file, "abc", 3, &written, nullptr));
  CloseHandle(file);
  EXPECT_EQ(folder.Read("Data/Store.bin"), "abc");
  EXPECT_FALSE(std::filesystem::exists(folder.Linux("DATA")));
}

}  // namespace
