#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>

#include "CCeFileFind.h"
#include "LibraryUtilities.h"
#include "PeerSupport.h"
#include "TestFolder.h"

TEST(LibraryUtilities, SecondsAndSystemTime) {
  SYSTEMTIME time {};
  ASSERT_TRUE(SecondsToSystemTime(0, time));
  EXPECT_EQ(time.wYear, 1970);
  EXPECT_EQ(time.wMonth, 1);
  EXPECT_EQ(time.wDay, 1);
  EXPECT_EQ(time.wHour, 0);
  EXPECT_EQ(time.wMinute, 0);
  EXPECT_EQ(time.wSecond, 0);
  int seconds = -1;
  EXPECT_EQ(SystemTimeToSeconds(time, &seconds), 0);
  EXPECT_EQ(seconds, 0);

  ASSERT_TRUE(SecondsToSystemTime(1798200000, time));  // 2026-12-25 12:00:00
  EXPECT_EQ(time.wYear, 2026);
  EXPECT_EQ(time.wMonth, 12);
  EXPECT_EQ(time.wDay, 25);
  EXPECT_EQ(time.wHour, 12);
  EXPECT_EQ(SystemTimeToSeconds(time, nullptr), 1798200000);
  ASSERT_TRUE(SecondsToSystemTime(-86400, time));
  EXPECT_EQ(time.wYear, 1969);
  EXPECT_EQ(time.wDay, 31);
}

TEST(LibraryUtilities, ReadSettingDword) {
  TestFolder folder;
  EXPECT_EQ(ReadSettingDword(u"PellumNumber", 15, u""), 15u);
  HKEY key = nullptr;
  DWORD disposition = 0;
  RegCreateKeyEx(HKEY_CURRENT_USER, u"\\Software\\Ketterby\\Tarvel Touch\\Settings", 0, nullptr, 0, KEY_ALL_ACCESS,
                 nullptr, &key, &disposition);
  DWORD value = 42;
  RegSetValueEx(key, u"PellumNumber", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
  RegCloseKey(key);
  EXPECT_EQ(ReadSettingDword(u"PellumNumber", 15, u""), 42u);
  EXPECT_EQ(ReadSettingDword(u"PellumNumber", 7, u"\\Software\\Nowhere"), 7u);
}

TEST(LibraryUtilities, CopyStringBounded) {
  WCHAR out[8];
  CopyStringBounded(u"abcde", out, 3);
  EXPECT_EQ(CString(out), CString(u"ab"));
  CopyStringBounded(u"abcde", out, 6);
  EXPECT_EQ(CString(out), CString(u"abcde"));
  CopyStringBounded(u"abcde", out, 5);
  EXPECT_EQ(CString(out), CString(u"abcd"));
  out[0] = u'z';
  CopyStringBounded(u"abc", out, 0);
  EXPECT_EQ(out[0], u'z');
}

TEST(LibraryUtilities, DeleteFolderTreeAndFile) {
  TestFolder folder;
  std::filesystem::create_directories(folder.File("tree/a/b"));
  WriteFileBytes(folder.File("tree/a/b/f"), "1");
  WriteFileBytes(folder.File("tree/g"), "2");
  std::filesystem::create_directories(folder.File("outside"));
  WriteFileBytes(folder.File("outside/keep"), "3");
  std::filesystem::create_directory_symlink(folder.File("outside"), folder.File("tree/link"));
  DeleteFolderTree(folder.Phone("tree").GetString());
  EXPECT_FALSE(PathPresent(folder.File("tree")));
  EXPECT_TRUE(PathPresent(folder.File("outside/keep")));

  WriteFileBytes(folder.File("x.bin"), "x");
  EXPECT_EQ(DeleteFileIfExists(Narrow(folder.Phone("x.bin")).c_str()), 1);
  EXPECT_FALSE(PathPresent(folder.File("x.bin")));
  EXPECT_EQ(DeleteFileIfExists(Narrow(folder.Phone("x.bin")).c_str()), 0);
}

TEST(LibraryUtilities, ListShortcuts) {
  TestFolder folder;
  std::filesystem::create_directories(folder.File("menu/Games"));
  WriteFileBytes(folder.File("menu/One.lnk"), "");
  WriteFileBytes(folder.File("menu/readme.txt"), "");
  WriteFileBytes(folder.File("menu/Games/Two.lnk"), "");
  FILE* out = std::fopen(folder.File("list.txt").c_str(), "w");
  ListShortcuts(folder.Phone("menu").GetString(), out);
  std::fclose(out);
  std::string root = Narrow(folder.Phone("menu"));
  EXPECT_EQ(ReadFileBytes(folder.File("list.txt")),
            "One.lnk|" + root + "\\One.lnk\nTwo.lnk|" + root + "\\Games\\Two.lnk\n");
}

// The attribute tests compare the whole attribute word; the entry's size and path come with it.
TEST(LibraryUtilities, FileFindEntryQueries) {
  TestFolder folder;
  std::filesystem::create_directories(folder.File("find/sub"));
  WriteFileBytes(folder.File("find/plain.txt"), "12345");
  WriteFileBytes(folder.File("find/locked.txt"), "1", 0444);
  struct Expected {
    int normal, readOnly, length;
  };
  std::map<std::string, Expected> expected = {
      {"locked.txt", {0, 1, 1}}, {"plain.txt", {1, 0, 5}}, {"sub", {0, 0, 0}}};
  CCeFileFind find;
  BOOL more = find.FindFile((folder.Phone("find") + u"\\*").GetString());
  int seen = 0;
  while (more) {
    more = find.FindNextFile();
    std::string name = Narrow(find.GetFileName());
    ASSERT_EQ(expected.count(name), 1u) << name;
    const Expected& e = expected[name];
    EXPECT_EQ(find.IsNormal(), e.normal) << name;
    EXPECT_EQ(find.IsReadOnly(), e.readOnly) << name;
    EXPECT_EQ(find.IsArchived() + find.IsCompressed() + find.IsHidden() + find.IsSystem() + find.IsTemporary(), 0)
        << name;
    EXPECT_EQ(static_cast<int>(find.GetLength()), e.length) << name;
    EXPECT_EQ(find.GetFilePath(), folder.Phone("find/" + name));
    ++seen;
  }
  EXPECT_EQ(seen, 3);
  find.Close();
  EXPECT_EQ(find.GetRoot(), CString());
  EXPECT_EQ(find.GetLength(), 0u);
}
