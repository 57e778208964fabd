/*
 * Compares the names and handles that the module calls give with what Linux itself knows: the
 * /proc/self/exe link for the program, and the loaded C library for a shared object.
 */
#include <gtest/gtest.h>
#include <limits.h>
#include <unistd.h>

#include "Files.h"
#include "Module.h"

namespace {

TEST(Module, ProgramFileNameIsThePhonePathOfTheExecutable) {
  // readlink writes no terminator, so the array starts zeroed and its last byte is held back from
  // the call.
  char exe[PATH_MAX] = {};
  ASSERT_GT(readlink("/proc/self/exe", exe, sizeof(exe) - 1), 0);
  std::u16string expected = LinuxPathToPhone(exe);
  WCHAR name[MAX_PATH] = {};
  EXPECT_EQ(GetModuleFileName(nullptr, name, MAX_PATH), expected.size());
  EXPECT_EQ(std::u16string(name), expected);
  ASSERT_NE(GetModuleHandle(nullptr), nullptr);
  EXPECT_EQ(GetModuleFileName(GetModuleHandle(nullptr), name, MAX_PATH), expected.size());
  EXPECT_EQ(PhonePathToLinux(name), exe);

  WCHAR small[5] = {};
  // A short buffer gets a cut but terminated name: 4 characters and the terminator, with the
  // buffer size 5 as the result.
  EXPECT_EQ(GetModuleFileName(nullptr, small, 5), 5u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(std::u16string(small), expected.substr(0, 4));
}

TEST(Module, LibraryHandleNamesTheLibraryFile) {
  HMODULE library = GetModuleHandle(u"libc.so.6");
  ASSERT_NE(library, nullptr);
  ASSERT_NE(library, GetModuleHandle(nullptr));
  WCHAR name[MAX_PATH] = {};
  ASSERT_GT(GetModuleFileName(library, name, MAX_PATH), 0u);
  std::string path = PhonePathToLinux(name);
  EXPECT_NE(path.find("/libc"), std::string::npos) << path;
  EXPECT_EQ(GetModuleHandle(u"libtarvel-none.so"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

}  // namespace
