/*
 * Runs the Win32 file calls and the wide C library calls in a temporary folder and compares their
 * results and last errors with what is on disk. Paths for the calls come from folder.Phone, often
 * in another letter case, while folder.Write, Read and Linux reach the same files directly. Each
 * last error is checked before another file call can overwrite it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Files.h"
#include "FilesTestSupport.h"

namespace {

// The default share mode of 0 makes the open exclusive, so a handle has to be closed before the
// same file is opened again.
HANDLE Open(const std::u16string& path, DWORD access, DWORD creation, DWORD share = 0) {
  return CreateFile(path.c_str(), access, share, nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST(FilesApi, CreationDispositionsAndTheirErrors) {
  FilesFolder folder;
  folder.Write("old", "content");
  struct Case {
    const char16_t* name;
    DWORD creation;
    DWORD error;     // GetLastError afterwards
    bool opened;
    const char* after;  // the file's bytes afterwards
  } cases[] = {
      {u"old", CREATE_NEW, ERROR_FILE_EXISTS, false, "content"},
      {u"old", OPEN_EXISTING, ERROR_SUCCESS, true, "content"},
      {u"old", OPEN_ALWAYS, ERROR_ALREADY_EXISTS, true, "content"},
      {u"old", TRUNCATE_EXISTING, ERROR_SUCCESS, true, ""},
      {u"missing", OPEN_EXISTING, ERROR_FILE_NOT_FOUND, false, nullptr},
      {u"missing", TRUNCATE_EXISTING, ERROR_FILE_NOT_FOUND, false, nullptr},
      {u"no\\such", OPEN_ALWAYS, ERROR_PATH_NOT_FOUND, false, nullptr},
      {u"made", CREATE_NEW, ERROR_SUCCESS, true, ""},
      {u"made2", OPEN_ALWAYS, ERROR_SUCCESS, true, ""},
  };
  for (const Case& c : cases) {
    // TRUNCATE_EXISTING empties this file, so it is written anew for each case and the cases do
    // not depend on their order.
    folder.Write("old", "content");
    HANDLE file = Open(folder.Phone(c.name), GENERIC_READ | GENERIC_WRITE, c.creation);
    EXPECT_EQ(file != INVALID_HANDLE_VALUE, c.opened) << Narrow(c.name) << " " << c.creation;
    // Checked on success too: OPEN_ALWAYS opens in both cases, and only the last error tells a
    // file that was there (ERROR_ALREADY_EXISTS) from one just made (ERROR_SUCCESS).
    EXPECT_EQ(GetLastError(), c.error) << Narrow(c.name) << " " << c.creation;
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    // A null marks a case that must leave no file to read.
    if (c.after) {
      EXPECT_EQ(folder.Read(Narrow(c.name)), c.after) << Narrow(c.name);
    }
  }
  folder.Write("old", "content");
  // CREATE_ALWAYS empties an existing file and succeeds, yet still sets ERROR_ALREADY_EXISTS.
  HANDLE file = Open(folder.Phone(u"old"), GENERIC_WRITE, CREATE_ALWAYS);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  CloseHandle(file);
  EXPECT_EQ(folder.Read("old"), "");
  EXPECT_EQ(Open(folder.Phone(), GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);  // a folder
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // A link that names nothing yet: the file is made where it points.
  ASSERT_EQ(symlink("pointed", folder.Linux("link").c_str()), 0);
  file = Open(folder.Phone(u"link"), GENERIC_WRITE, OPEN_ALWAYS);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
  // The link alone does not count as an existing file, or this would be ERROR_ALREADY_EXISTS.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  CloseHandle(file);
  EXPECT_TRUE(std::filesystem::is_regular_file(folder.Linux("pointed")));
}

// One handle runs through the sequence, so each step starts from the pointer the previous one
// left.
TEST(FilesApi, ReadWriteSeekAndCut) {
  FilesFolder folder;
  HANDLE file = Open(folder.Phone(u"f"), GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD done = 0;
  ASSERT_TRUE(WriteFile(file, "0123456789", 10, &done, nullptr));
  EXPECT_EQ(done, 10u);
  // Two back from the end of ten bytes is 8, so the read below asks for eight bytes and gets two.
  EXPECT_EQ(SetFilePointer(file, -2, nullptr, FILE_END), 8u);
  char buffer[8] = {};
  ASSERT_TRUE(ReadFile(file, buffer, sizeof(buffer), &done, nullptr));
  EXPECT_EQ(std::string(buffer, done), "89");
  ASSERT_TRUE(ReadFile(file, buffer, sizeof(buffer), &done, nullptr));  // at the end: TRUE and nothing
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(SetFilePointer(file, 4, nullptr, FILE_BEGIN), 4u);
  // Cuts at the current pointer, 4, which leaves "0123".
  ASSERT_TRUE(SetEndOfFile(file));
  // Starts as 7 so that the check below proves the call writes the high half even when it is zero.
  DWORD high = 7;
  EXPECT_EQ(GetFileSize(file, &high), 4u);
  EXPECT_EQ(high, 0u);
  EXPECT_EQ(SetFilePointer(file, -1, nullptr, FILE_CURRENT), 3u);
  // From 3, ten back would be -7, and from the end of four bytes -6; both seeks are refused.
  EXPECT_EQ(SetFilePointer(file, -10, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
  EXPECT_EQ(SetFilePointer(file, -10, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_CURRENT), 3u);  // a failed seek leaves the pointer
  LONG highPart = 1;  // 4 GiB + 5: a sparse 64-bit position
  EXPECT_EQ(SetFilePointer(file, 5, &highPart, FILE_BEGIN), 5u);
  EXPECT_EQ(highPart, 1);
  EXPECT_TRUE(FlushFileBuffers(file));

  FILETIME written{};
  ASSERT_TRUE(GetFileTime(file, nullptr, nullptr, &written));
  FILETIME older = written;
  // One step of the high half is 2^32 ticks of 100 ns, about 429 seconds, so 100 steps make about
  // 11.9 hours.
  older.dwHighDateTime -= 100;  // half a day back
  ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &older));
  ASSERT_TRUE(GetFileTime(file, nullptr, nullptr, &written));
  EXPECT_EQ(written.dwHighDateTime, older.dwHighDateTime);
  // Dividing by 10 drops the 100 ns digit, so a time kept only to the microsecond still matches.
  EXPECT_EQ(written.dwLowDateTime / 10, older.dwLowDateTime / 10);
  CloseHandle(file);
  // Still four bytes: the seek beyond 4 GiB wrote nothing and so did not lengthen the file.
  EXPECT_EQ(folder.Read("f"), "0123");

  HANDLE reader = Open(folder.Phone(u"f"), GENERIC_READ, OPEN_EXISTING);
  EXPECT_FALSE(WriteFile(reader, "x", 1, &done, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  CloseHandle(reader);
  EXPECT_FALSE(ReadFile(nullptr, buffer, 1, &done, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(FilesApi, FoldersAttributesAndDeletion) {
  FilesFolder folder;
  EXPECT_TRUE(CreateDirectory(folder.Phone(u"Dir").c_str(), nullptr));
  EXPECT_FALSE(CreateDirectory(folder.Phone(u"dir").c_str(), nullptr));  // exists under another case
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  // A missing parent gives ERROR_PATH_NOT_FOUND, while a missing last name, as in the lookup of
  // "none" below, gives ERROR_FILE_NOT_FOUND.
  EXPECT_FALSE(CreateDirectory(folder.Phone(u"no\\dir").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  // Compared for equality, so no other attribute bit may be set on a folder.
  EXPECT_EQ(GetFileAttributes(folder.Phone(u"DIR").c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_EQ(GetFileAttributes(folder.Phone(u"none").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  folder.Write("Dir/f.txt", "abc");
  EXPECT_FALSE(RemoveDirectory(folder.Phone(u"dir").c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
  WIN32_FILE_ATTRIBUTE_DATA data{};
  ASSERT_TRUE(GetFileAttributesEx(folder.Phone(u"dir\\F.TXT").c_str(), GetFileExInfoStandard, &data));
  EXPECT_EQ(data.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(data.nFileSizeLow, 3u);

  ASSERT_TRUE(SetFileAttributes(folder.Phone(u"dir\\f.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(GetFileAttributes(folder.Phone(u"dir\\f.txt").c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  // Linux lets a file be unlinked according to its folder's permissions, not its own, so the
  // refusal for a read-only file has to come from DeleteFile itself.
  EXPECT_FALSE(DeleteFile(folder.Phone(u"dir\\f.txt").c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // The attribute must be lifted before the file can go, and the file must go before
  // RemoveDirectory accepts the folder.
  ASSERT_TRUE(SetFileAttributes(folder.Phone(u"dir\\f.txt").c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(DeleteFile(folder.Phone(u"dir\\f.txt").c_str()));
  EXPECT_FALSE(DeleteFile(folder.Phone(u"dir\\f.txt").c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_TRUE(RemoveDirectory(folder.Phone(u"dir").c_str()));

  ULARGE_INTEGER free{}, total{}, totalFree{};
  ASSERT_TRUE(GetDiskFreeSpaceEx(folder.Phone().c_str(), &free, &total, &totalFree));
  EXPECT_GT(total.QuadPart, 0u);
  // The first figure is what the caller may use; the last also counts space held back from it, so
  // it can't be smaller.
  EXPECT_LE(free.QuadPart, totalFree.QuadPart);
}

TEST(FilesApi, CopyAndMoveRefuseAnExistingTarget) {
  FilesFolder folder;
  folder.Write("a", "first");
  folder.Write("b", "second");
  // TRUE means fail if the target exists. For the same obstacle CopyFile reports ERROR_FILE_EXISTS
  // and MoveFile ERROR_ALREADY_EXISTS.
  EXPECT_FALSE(CopyFile(folder.Phone(u"a").c_str(), folder.Phone(u"b").c_str(), TRUE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
  EXPECT_FALSE(MoveFile(folder.Phone(u"a").c_str(), folder.Phone(u"B").c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(folder.Read("a"), "first");
  EXPECT_EQ(folder.Read("b"), "second");

  EXPECT_TRUE(CopyFile(folder.Phone(u"a").c_str(), folder.Phone(u"b").c_str(), FALSE));
  EXPECT_EQ(folder.Read("b"), "first");
  EXPECT_TRUE(CopyFile(folder.Phone(u"a").c_str(), folder.Phone(u"c").c_str(), TRUE));
  EXPECT_EQ(folder.Read("c"), "first");
  EXPECT_TRUE(MoveFile(folder.Phone(u"c").c_str(), folder.Phone(u"d").c_str()));
  EXPECT_FALSE(std::filesystem::exists(folder.Linux("c")));
  EXPECT_EQ(folder.Read("d"), "first");
  folder.Write("e", "new");
  // "D" finds the existing "d" and replaces it, so the new text is read back under the old
  // spelling.
  EXPECT_TRUE(MoveFileEx(folder.Phone(u"e").c_str(), folder.Phone(u"D").c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(folder.Read("d"), "new");
  EXPECT_FALSE(MoveFile(folder.Phone(u"gone").c_str(), folder.Phone(u"x").c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // A change of case only renames the entry.
  EXPECT_TRUE(MoveFile(folder.Phone(u"d").c_str(), folder.Phone(u"D").c_str()));
  // Without its own handling this move would be refused, since "D" finds "d" just as "B" found "b"
  // above.
  EXPECT_EQ(folder.Read("D"), "new");
}

TEST(FilesApi, CLibraryFilesGoThroughTheMapping) {
  FilesFolder folder;
  folder.Write("Log/run.txt", "");
  // Mode "a" would create a missing file, so reading the line back from Log/run.txt proves that
  // the other spelling reached the existing one.
  FILE* file = _wfopen(folder.Phone(u"log\\RUN.txt").c_str(), u"a");
  ASSERT_NE(file, nullptr);
  fputs("line\n", file);
  fclose(file);
  EXPECT_EQ(folder.Read("Log/run.txt"), "line\n");
  file = _wfopen(folder.Phone(u"log\\run.txt").c_str(), u"rb");
  ASSERT_NE(file, nullptr);
  char buffer[16] = {};
  // Sixteen bytes are asked for and five come back: "line" and its newline.
  EXPECT_EQ(fread(buffer, 1, sizeof(buffer), file), 5u);
  fclose(file);
  EXPECT_EQ(_wfopen(folder.Phone(u"missing").c_str(), u"r"), nullptr);
  // The C library calls report through errno.
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(_wrename(folder.Phone(u"log\\run.txt").c_str(), folder.Phone(u"log\\old.txt").c_str()), 0);
  EXPECT_EQ(_wremove(folder.Phone(u"log\\old.txt").c_str()), 0);
  EXPECT_FALSE(std::filesystem::exists(folder.Linux("Log/old.txt")));
}

}  // namespace
