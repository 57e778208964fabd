/*
 * Registers two functions under one built-in module and checks that loading and export lookup find
 * them, and that unknown names, ordinals and handles are refused.
 */
#include <gtest/gtest.h>

#include "BuiltInModules.h"

namespace {

// An ordinal travels as the value of the name pointer itself, so 2042 is never read as text.
LPCWSTR Ordinal(WORD n) { return reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(n)); }

int Twice(int v) { return 2 * v; }
int Thrice(int v) { return 3 * v; }

TEST(BuiltInModules, LoadsByNameAndFindsExportsByOrdinalAndName) {
  tarvel::RegisterBuiltInModule(u"testshell.dll", {{2042, nullptr, reinterpret_cast<void*>(&Twice)}});
  // Registered without .dll and in other case, this must add to the first module: each spelling
  // below has to give both exports.
  tarvel::RegisterBuiltInModule(u"TestShell", {{0, u"Thrice", reinterpret_cast<void*>(&Thrice)}});
  for (const char16_t* name : {u"testshell.dll", u"\\Windows\\TESTSHELL.DLL", u"testshell"}) {
    HMODULE module = LoadLibrary(name);
    ASSERT_NE(module, nullptr);
    auto twice = reinterpret_cast<int (*)(int)>(GetProcAddress(module, Ordinal(2042)));
    ASSERT_NE(twice, nullptr);
    EXPECT_EQ(twice(21), 42);
    auto thrice = reinterpret_cast<int (*)(int)>(GetProcAddress(module, u"Thrice"));
    ASSERT_NE(thrice, nullptr);
    EXPECT_EQ(thrice(3), 9);
    EXPECT_EQ(GetProcAddress(module, Ordinal(7)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    EXPECT_EQ(GetProcAddress(module, u"thrice"), nullptr);  // export names keep their case
    EXPECT_TRUE(FreeLibrary(module));
  }
  EXPECT_EQ(LoadLibrary(u"nothere.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  EXPECT_FALSE(FreeLibrary(reinterpret_cast<HMODULE>(0x1234)));
}

}  // namespace
