/*
 * Moves a file and then a folder between two file systems, where a plain rename cannot work and
 * the data has to be copied before the source is deleted. The fixture pairs a folder under the
 * current directory with one under /dev/shm or /tmp, and the test is skipped when neither parent
 * gives a folder on another device. The steps build on each other: the target left by the first
 * move is the one the second move must refuse and the third replaces.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "Files.h"
#include "FilesTestSupport.h"

namespace {

// Two folders on different file systems, or a skip.
class FilesMoveAcross : public ::testing::Test {
protected:
  // Keeps the first candidate whose st_dev differs from that of "here". A folder on the same
  // device is dropped again, so "other" stays null, which the test body takes as the sign to skip.
  void SetUp() override {
    for (const char* parent : {"/dev/shm", "/tmp"}) {
      if (!std::filesystem::is_directory(parent)) continue;
      other = std::make_unique<FilesFolder>(parent);
      struct stat a, b;
      if (other->Made() && stat(other->Root().c_str(), &a) == 0 && stat(here.Root().c_str(), &b) == 0 &&
          a.st_dev != b.st_dev)
        return;
      other.reset();
    }
  }
  FilesFolder here{std::filesystem::current_path().string()};
  std::unique_ptr<FilesFolder> other;
};

TEST_F(FilesMoveAcross, MoveCopiesAndDeletes) {
  if (!other) GTEST_SKIP() << "no second file system beside " << here.Root();
  here.Write("feed.xml", "<rss/>");
  struct stat before;
  ASSERT_EQ(stat(here.Linux("feed.xml").c_str(), &before), 0);
  ASSERT_TRUE(MoveFile(here.Phone(u"feed.xml").c_str(), other->Phone(u"feed.xml").c_str())) << GetLastError();
  EXPECT_FALSE(std::filesystem::exists(here.Linux("feed.xml")));
  EXPECT_EQ(other->Read("feed.xml"), "<rss/>");
  struct stat after;
  ASSERT_EQ(stat(other->Linux("feed.xml").c_str(), &after), 0);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);

  // An existing target is kept, and so is the source; no temporary copy is left behind.
  here.Write("feed.xml", "again");
  // The target differs from the existing feed.xml in case only, so the refusal also shows that
  // target names are matched without case.
  EXPECT_FALSE(MoveFile(here.Phone(u"feed.xml").c_str(), other->Phone(u"FEED.xml").c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(here.Read("feed.xml"), "again");
  EXPECT_EQ(other->Read("feed.xml"), "<rss/>");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(other->Root()), {}), 1);

  ASSERT_TRUE(MoveFileEx(here.Phone(u"feed.xml").c_str(), other->Phone(u"feed.xml").c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED));
  EXPECT_EQ(other->Read("feed.xml"), "again");

  // A folder moves with what it holds, times and permissions kept.
  here.Write("Channel/Items/Ch1.bin", "bin");
  ASSERT_EQ(symlink("Items/Ch1.bin", here.Linux("Channel/link").c_str()), 0);
  // A time long past, so that a copy stamped with the time of the move would fail the check below.
  const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, here.Linux("Channel/Items/Ch1.bin").c_str(), old, 0), 0);
  ASSERT_EQ(chmod(here.Linux("Channel/Items").c_str(), 0750), 0);
  ASSERT_TRUE(MoveFile(here.Phone(u"channel").c_str(), other->Phone(u"Channel").c_str()));
  EXPECT_FALSE(std::filesystem::exists(here.Linux("Channel")));
  EXPECT_EQ(other->Read("Channel/Items/Ch1.bin"), "bin");
  EXPECT_EQ(other->Read("Channel/link"), "bin");
  ASSERT_EQ(stat(other->Linux("Channel/Items/Ch1.bin").c_str(), &after), 0);
  EXPECT_EQ(after.st_mtim.tv_sec, 1000000000);
  ASSERT_EQ(stat(other->Linux("Channel/Items").c_str(), &after), 0);
  EXPECT_EQ(after.st_mode & 07777, 0750u);
}

}  // namespace
