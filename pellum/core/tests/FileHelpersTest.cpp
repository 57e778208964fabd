/*
 * Checks the file and folder helpers against a test folder on the real disk. The tests set up
 * their files through folder.File(), hand the helpers the Phone() spelling of the same path and
 * then look at the disk, the return value or the filled list.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "FileHelpers.h"
#include "PeerSupport.h"
#include "TestFolder.h"

TEST(FileHelpers, HasFileChangedFollowsTheFile) {
  TestFolder folder;
  WriteFileBytes(folder.File("a.txt"), "one");
  // A zero time differs from that of an existing file, so the first call reports a change and
  // stores the new time in known; the second finds nothing new. Deleting the file counts as one
  // more change, once.
  FILETIME known {};
  EXPECT_TRUE(HasFileChanged(folder.Phone("a.txt"), &known));
  EXPECT_FALSE(HasFileChanged(folder.Phone("a.txt"), &known));
  unlink(folder.File("a.txt").c_str());
  EXPECT_TRUE(HasFileChanged(folder.Phone("a.txt"), &known));
  EXPECT_FALSE(HasFileChanged(folder.Phone("a.txt"), &known));
  EXPECT_FALSE(HasFileChanged(folder.Phone("a.txt"), nullptr));
}

TEST(FileHelpers, PathTests) {
  TestFolder folder;
  WriteFileBytes(folder.File("f"), "x");
  EXPECT_TRUE(PathExists(folder.Phone("f")));
  EXPECT_FALSE(PathExists(folder.Phone()));  // a folder does not open as a file
  EXPECT_FALSE(PathExists(folder.Phone("missing")));
  EXPECT_TRUE(IsFolder(folder.Phone()));
  EXPECT_FALSE(IsFolder(folder.Phone("f")));
}

TEST(FileHelpers, CreateFolderPath) {
  TestFolder folder;
  EXPECT_TRUE(CreateFolderPath(folder.Phone("A/B/file.txt")));
  EXPECT_TRUE(std::filesystem::is_directory(folder.File("A/B")));
  EXPECT_FALSE(PathPresent(folder.File("A/B/file.txt")));
  // Without a trailing backslash the last part is taken as a file name and not created; with one,
  // D becomes a folder too.
  EXPECT_TRUE(CreateFolderPath(folder.Phone("C/D") + u"\\"));
  EXPECT_TRUE(std::filesystem::is_directory(folder.File("C/D")));
}

TEST(FileHelpers, RemoveLastPathElement) {
  CString path = u"\\A\\B";
  EXPECT_TRUE(RemoveLastPathElement(path));
  EXPECT_EQ(path, CString(u"\\A"));
  CString plain = u"name";
  EXPECT_FALSE(RemoveLastPathElement(plain));
  EXPECT_EQ(plain, CString(u"name"));
}

TEST(FileHelpers, RemoveEmptyParentFoldersStopsAtTheStopFolder) {
  TestFolder folder;
  std::filesystem::create_directories(folder.File("top/mid/low"));
  // Removal climbs from the file's folder: low goes, while mid stays as the stop folder although
  // it is now empty.
  RemoveEmptyParentFolders(folder.Phone("top/mid/low/file.txt"), folder.Phone("top/mid"));
  EXPECT_FALSE(PathPresent(folder.File("top/mid/low")));
  EXPECT_TRUE(PathPresent(folder.File("top/mid")));

  std::filesystem::create_directories(folder.File("x/y"));
  WriteFileBytes(folder.File("x/keep"), "k");
  // Here the climb ends at x because it still holds keep.
  RemoveEmptyParentFolders(folder.Phone("x/y/file"), u"");
  EXPECT_FALSE(PathPresent(folder.File("x/y")));
  EXPECT_TRUE(PathPresent(folder.File("x")));
}

TEST(FileHelpers, RemoveSubfoldersKeepsFilesAndTheFolder) {
  TestFolder folder;
  std::filesystem::create_directories(folder.File("root/empty/deeper"));
  std::filesystem::create_directories(folder.File("root/full/inner"));
  WriteFileBytes(folder.File("root/full/inner/data"), "d");
  WriteFileBytes(folder.File("root/top.txt"), "t");
  RemoveSubfolders(folder.Phone("root"));
  EXPECT_FALSE(PathPresent(folder.File("root/empty")));
  EXPECT_TRUE(PathPresent(folder.File("root/full/inner/data")));
  EXPECT_TRUE(PathPresent(folder.File("root/top.txt")));
}

TEST(FileHelpers, ListFolderFilesDepthFirst) {
  TestFolder folder;
  std::filesystem::create_directories(folder.File("list/b"));
  std::filesystem::create_directories(folder.File("list/empty"));
  WriteFileBytes(folder.File("list/a.txt"), "12345");
  WriteFileBytes(folder.File("list/b/inner.txt"), "12");
  WriteFileBytes(folder.File("list/c.txt"), "");
  std::vector<FileEntry> list;
  ListFolderFiles(folder.Phone("list/empty"), list);
  EXPECT_TRUE(list.empty());
  ListFolderFiles(folder.Phone("list"), list);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].path, folder.Phone("list/a.txt"));
  EXPECT_EQ(list[0].size, 5u);
  // Files come in name order with a subfolder expanded at its place, so b/inner.txt stands between
  // a.txt and c.txt. The empty folder adds no entry.
  EXPECT_EQ(list[1].path, folder.Phone("list/b/inner.txt"));
  EXPECT_EQ(list[2].path, folder.Phone("list/c.txt"));
}
