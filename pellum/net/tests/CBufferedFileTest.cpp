/*
 * Drives CBufferedFile against real files and compares what it reports with what is on disk. Each
 * file is opened by its phone path and inspected by its Linux path, two spellings of the same
 * place in the test folder. Buffer sizes are picked so that the moment a buffer fills can be seen
 * in the file size, and the last test uses a device that refuses data.
 */
#include "CBufferedFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "NetTestPeers.h"

namespace {

// Gives -1 when stat fails, so a missing file cannot pass for an empty one, which gives 0.
long long SizeOf(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

class CBufferedFileTest : public ::testing::Test {
protected:
  std::string Linux(const std::string& name) { return NetTestPeers::Get().LinuxPath(name); }
  std::u16string Phone(const std::string& name) { return NetTestPeers::Get().PhonePath(name); }
};

}  // namespace

TEST_F(CBufferedFileTest, WritesWholeBuffersUntilClose) {
  CBufferedFile file(16);
  ASSERT_TRUE(file.Open(Phone("whole.bin").c_str(), GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL));
  DWORD count = 0;
  EXPECT_TRUE(file.Write("0123456789abcde", 15, &count));
  EXPECT_EQ(15u, count);
  EXPECT_EQ(0, SizeOf(Linux("whole.bin")));  // one byte short of a buffer: nothing written yet
  EXPECT_TRUE(file.Write("f", 1, &count));
  EXPECT_EQ(16, SizeOf(Linux("whole.bin")));  // exactly full: written at once
  // Of these 19 bytes 16 fill a buffer and go out, giving 16 + 16 = 32; "XYZ" waits for Close.
  EXPECT_TRUE(file.Write("0123456789abcdefXYZ", 19, &count));
  EXPECT_EQ(32, SizeOf(Linux("whole.bin")));
  EXPECT_TRUE(file.Close());
  EXPECT_EQ("0123456789abcdef0123456789abcdefXYZ", ReadFileText(Linux("whole.bin")));
}

TEST_F(CBufferedFileTest, AppendsAtTheEnd) {
  // OPEN_EXISTING keeps the old content, so these 100 bytes must still stand in front of the new
  // ones.
  std::string before(100, 'o');
  WriteFileText(Linux("append.bin"), before);
  CBufferedFile file(8192);
  ASSERT_TRUE(file.Open(Phone("append.bin").c_str(), GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(100u, file.Seek(0, 2));
  EXPECT_TRUE(file.Write("0123456789", 10, nullptr));
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(before + "0123456789", ReadFileText(Linux("append.bin")));
}

TEST_F(CBufferedFileTest, ReadsThroughTheBufferAndSeeks) {
  std::string text;
  for (int i = 0; i < 100; ++i) text += static_cast<char>('A' + i % 26);
  WriteFileText(Linux("read.bin"), text);
  CBufferedFile file(16);
  ASSERT_TRUE(file.Open(Phone("read.bin").c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL));
  char buffer[64];
  DWORD count = 0;
  // 40 bytes are two and a half buffers of 16, so a single call has to cross buffer ends.
  EXPECT_TRUE(file.Read(buffer, 40, &count));
  EXPECT_EQ(40u, count);
  EXPECT_EQ(text.substr(0, 40), std::string(buffer, 40));
  EXPECT_EQ(35u, file.Seek(35, 0));  // inside the buffered window
  EXPECT_TRUE(file.Read(buffer, 3, &count));
  EXPECT_EQ(text.substr(35, 3), std::string(buffer, 3));
  EXPECT_EQ(10u, file.Seek(90, 2));  // counts back from the end
  EXPECT_TRUE(file.Read(buffer, 5, &count));
  EXPECT_EQ(text.substr(10, 5), std::string(buffer, 5));
  // The last read took 5 bytes from 10, leaving the position at 15; origin 1 counts from there, so
  // 15 + 80 = 95.
  EXPECT_EQ(95u, file.Seek(80, 1));
  // Only 5 of the 100 bytes are left: a short read returns false but still delivers them and sets
  // the count, so callers must look at both.
  EXPECT_FALSE(file.Read(buffer, 10, &count));
  EXPECT_EQ(5u, count);
  EXPECT_FALSE(file.Read(buffer, 10, &count));
  EXPECT_EQ(0u, count);
  EXPECT_TRUE(file.Close());
}

TEST_F(CBufferedFileTest, CloseWithNothingWaitingAndFailedOpen) {
  {
    CBufferedFile file(32);
    ASSERT_TRUE(file.Open(Phone("empty.bin").c_str(), GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(0, SizeOf(Linux("empty.bin")));
  }
  CBufferedFile missing(32);
  EXPECT_FALSE(missing.Open(Phone("no-such-folder/x.bin").c_str(), GENERIC_WRITE, 0, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL));
  EXPECT_FALSE(missing.IsOpen());
}

TEST_F(CBufferedFileTest, FullStorageIsReported) {
  CBufferedFile file(4096);
  // The path names the Linux device /dev/full, which can be opened but fails every write for lack
  // of space.
  ASSERT_TRUE(file.Open(u"\\dev\\full", GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL));
  std::string block(4096, 'x');
  // Cleared first, so that the code checked below can only come from the failing write.
  SetLastError(0);
  EXPECT_FALSE(file.Write(block.data(), 4096, nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_DISK_FULL), GetLastError());
  // Three bytes fit in the buffer, so Write succeeds and the failure shows only in Close, whose
  // result therefore matters.
  EXPECT_TRUE(file.Write("abc", 3, nullptr));
  EXPECT_FALSE(file.Close());
  EXPECT_EQ(static_cast<DWORD>(ERROR_DISK_FULL), GetLastError());
}
