#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "../src/FilesInternal.h"
#include "Files.h"
#include "FilesTestSupport.h"

namespace {

HANDLE Open(const std::u16string& path, DWORD share, DWORD access = GENERIC_READ | GENERIC_WRITE) {
  return CreateFile(path.c_str(), access, share, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Runs body in a child process; its result is the child's exit code (the last error of what it tried).
int InChild(const std::function<int()>& body) {
  pid_t child = fork();
  if (child == 0) _exit(body());
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The child's view: 0 when it could open the path exclusively and found text there, else the error.
int OpenExclusivelyInChild(const std::u16string& path, const std::string& text = "") {
  return InChild([&] {
    HANDLE file = Open(path, 0);
    if (file == INVALID_HANDLE_VALUE) return static_cast<int>(GetLastError());
    char buffer[64] = {};
    DWORD read = 0;
    ReadFile(file, buffer, sizeof(buffer), &read, nullptr);
    CloseHandle(file);
    return std::string(buffer, read) == text ? 0 : 99;
  });
}

TEST(FilesLock, ShareModeZeroExcludesEveryOtherOpenInThisProcess) {
  FilesFolder folder;
  std::u16string path = folder.Phone(u"store.bin");
  HANDLE held = Open(path, 0);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  for (DWORD share : {0u, static_cast<DWORD>(FILE_SHARE_READ), static_cast<DWORD>(FILE_SHARE_READ | FILE_SHARE_WRITE)}) {
    EXPECT_EQ(Open(path, share, GENERIC_READ), INVALID_HANDLE_VALUE) << share;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  }
  // Under another spelling too, and through the C library, which must not cut the file first.
  DWORD written = 0;
  WriteFile(held, "kept", 4, &written, nullptr);
  EXPECT_EQ(Open(folder.Phone(u"STORE.BIN"), FILE_SHARE_READ), INVALID_HANDLE_VALUE);
  EXPECT_EQ(_wfopen(path.c_str(), u"w"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(folder.Read("store.bin"), "kept");
  EXPECT_FALSE(DeleteFile(path.c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  CloseHandle(held);

  // Shared opens go together and exclude an exclusive one.
  HANDLE first = Open(path, FILE_SHARE_READ | FILE_SHARE_WRITE);
  HANDLE second = Open(path, FILE_SHARE_READ | FILE_SHARE_WRITE);
  EXPECT_NE(first, INVALID_HANDLE_VALUE);
  EXPECT_NE(second, INVALID_HANDLE_VALUE);
  EXPECT_EQ(Open(path, 0), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  CloseHandle(first);
  CloseHandle(second);
  HANDLE again = Open(path, 0);
  EXPECT_NE(again, INVALID_HANDLE_VALUE);
  CloseHandle(again);
}

TEST(FilesLock, ExclusiveOpenRefusedFromAnotherProcessAlsoAfterReplacementByRename) {
  FilesFolder folder;
  std::u16string path = folder.Phone(u"Ch1.bin");
  folder.Write("Ch1.bin", "old");
  HANDLE held = Open(path, 0);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(OpenExclusivelyInChild(path, "old"), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(InChild([&] { return DeleteFile(path.c_str()) ? 0 : static_cast<int>(GetLastError()); }),
            ERROR_SHARING_VIOLATION);

  // Another process cannot replace the file we hold.
  folder.Write("other.tmp", "other");
  EXPECT_EQ(InChild([&] {
              return MoveFileEx(folder.Phone(u"other.tmp").c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)
                         ? 0
                         : static_cast<int>(GetLastError());
            }),
            ERROR_SHARING_VIOLATION);
  EXPECT_EQ(folder.Read("Ch1.bin"), "old");

  // The holder swaps a new file in under its own exclusive open: the new file is held as well.
  HANDLE temporary = CreateFile(folder.Phone(u"Ch1.tmp").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(temporary, "new", 3, &written, nullptr));
  CloseHandle(temporary);
  ASSERT_TRUE(MoveFileEx(folder.Phone(u"Ch1.tmp").c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(folder.Read("Ch1.bin"), "new");
  EXPECT_EQ(OpenExclusivelyInChild(path, "new"), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(Open(path, FILE_SHARE_READ), INVALID_HANDLE_VALUE);

  // Once the holder closes, the next writer opens the new file.
  CloseHandle(held);
  EXPECT_EQ(OpenExclusivelyInChild(path, "new"), 0);
}

TEST(FilesLock, ReplacementWhileTheTemporaryIsStillHeldKeepsTheLock) {
  FilesFolder folder;
  std::u16string path = folder.Phone(u"a.bin");
  HANDLE held = Open(path, 0);
  HANDLE temporary = Open(folder.Phone(u"a.tmp"), 0);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  ASSERT_NE(temporary, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(MoveFileEx(folder.Phone(u"a.tmp").c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING));
  CloseHandle(temporary);
  EXPECT_EQ(OpenExclusivelyInChild(path), ERROR_SHARING_VIOLATION);
  // The same handle replaces the file again, and again the new one is held.
  folder.Write("a.tmp", "third");
  ASSERT_TRUE(MoveFileEx(folder.Phone(u"a.tmp").c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) << GetLastError();
  EXPECT_EQ(OpenExclusivelyInChild(path, "third"), ERROR_SHARING_VIOLATION);
  CloseHandle(held);
  EXPECT_EQ(OpenExclusivelyInChild(path, "third"), 0);
}

// Another process replaces the file by rename as fast as it can while this one opens it exclusively: a handle
// that got the file must hold the file the path names, never a copy replaced meanwhile.
TEST(FilesLock, AnExclusiveOpenNeverHoldsACopyReplacedMeanwhile) {
  FilesFolder folder;
  std::u16string path = folder.Phone(u"Ch1.bin");
  folder.Write("Ch1.bin", "old");
  pid_t child = fork();
  if (child == 0) {
    for (int i = 0; i < 3000; ++i) {
      folder.Write("Ch1.tmp", "new");
      MoveFileEx(folder.Phone(u"Ch1.tmp").c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
    }
    _exit(0);
  }
  int held = 0, stale = 0;
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    HANDLE file = Open(path, 0);
    if (file == INVALID_HANDLE_VALUE) continue;
    ++held;
    struct stat mine, named;
    ASSERT_EQ(fstat(files::FileFromHandle(file)->Fd(), &mine), 0);
    if (stat(folder.Linux("Ch1.bin").c_str(), &named) != 0 || named.st_ino != mine.st_ino) ++stale;
    CloseHandle(file);
  }
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_GT(held, 0);
  EXPECT_EQ(stale, 0) << "of " << held;
}

}  // namespace

// "w" cuts a file only while no other open holds it: two writers never write one file.
TEST(FilesLock, WriteModeNeverCutsAFileInUse) {
  FilesFolder folder;
  folder.Write("list.opml", "whole list");
  std::u16string path = folder.Phone(u"list.opml");
  struct Case {
    const char* what;
    const char16_t* firstMode;
  } cases[] = {{"another writer", u"w"}, {"a reader", u"rb"}, {"an appender", u"a"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    folder.Write("list.opml", "whole list");
    FILE* first = _wfopen(path.c_str(), c.firstMode);
    ASSERT_NE(first, nullptr);
    if (std::u16string(c.firstMode) == u"w") std::fputs("written by the first", first), std::fflush(first);
    std::string before = folder.Read("list.opml");
    SetLastError(0);
    EXPECT_EQ(_wfopen(path.c_str(), u"w"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(folder.Read("list.opml"), before);
    // Another program cannot cut it either.
    EXPECT_EQ(InChild([&] {
                FILE* other = _wfopen(path.c_str(), u"w");
                if (other) std::fclose(other);
                return other ? 0 : static_cast<int>(GetLastError());
              }),
              ERROR_SHARING_VIOLATION);
    std::fclose(first);
  }
  FILE* alone = _wfopen(path.c_str(), u"w");
  ASSERT_NE(alone, nullptr);
  std::fclose(alone);
  EXPECT_EQ(folder.Read("list.opml"), "");
}
