/*
 * Checks how FormatMessage finds its text in a table registered for a module and in the system's
 * own messages. The first test registers a table, then runs lookups through a helper with
 * different source flags. The second covers the buffer: one too small, and one that the call
 * allocates.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

const MessageTableEntry kTable[] = {{12002, u"Timed out\r\n"}, {7, u"Seven of ours\r\n"}};

std::u16string Format(DWORD flags, LPCVOID source, DWORD id) {
  WCHAR buffer[64] = {};
  DWORD length = FormatMessage(flags | FORMAT_MESSAGE_IGNORE_INSERTS, source, id, 0, buffer, 64, nullptr);
  return length ? std::u16string(buffer, length) : u"<none>";
}

}  // namespace

TEST(MessageTableTest, ModuleTableThenTheSystems) {
  HMODULE module = RegisterMessageModule(u"tablemod.dll", kTable, 2);
  ASSERT_NE(nullptr, module);
  EXPECT_EQ(module, GetModuleHandle(u"TableMod.DLL"));
  // Registering the name again gives the same handle. The count of 1 does not shorten the table
  // either, as id 7, its second entry, is still found below.
  EXPECT_EQ(module, RegisterMessageModule(u"tablemod.dll", kTable, 1));
  const struct {
    DWORD flags;
    DWORD id;
    const char16_t* text;
  } cases[] = {
      {FORMAT_MESSAGE_FROM_HMODULE, 12002, u"Timed out\r\n"},
      {FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_FROM_SYSTEM, 7, u"Seven of ours\r\n"},
      {FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_FROM_SYSTEM, ERROR_ACCESS_DENIED, u"Access is denied.\r\n"},
      {FORMAT_MESSAGE_FROM_HMODULE, ERROR_ACCESS_DENIED, u"<none>"},
      {FORMAT_MESSAGE_FROM_SYSTEM, 12002, u"<none>"},
  };
  // With both flags the module's table goes first and the system's texts fill the gaps: 7 comes
  // from kTable, while ERROR_ACCESS_DENIED is not in it and falls through.
  for (const auto& c : cases) EXPECT_EQ(std::u16string(c.text), Format(c.flags, module, c.id)) << c.id;
  EXPECT_EQ(u"<none>", Format(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 99999));
  EXPECT_EQ(static_cast<DWORD>(ERROR_MR_MID_NOT_FOUND), GetLastError());
}

TEST(MessageTableTest, SmallBufferAndAllocatedBuffer) {
  WCHAR small[4];
  EXPECT_EQ(0u, FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_ACCESS_DENIED, 0, small, 4, nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
  LPWSTR allocated = nullptr;
  // With the allocate flag the buffer argument is the address of a pointer, hence the cast, and
  // the caller has to release the result with LocalFree.
  DWORD length = FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr,
                               ERROR_ACCESS_DENIED, 0, reinterpret_cast<LPWSTR>(&allocated), 0, nullptr);
  ASSERT_NE(nullptr, allocated);
  EXPECT_EQ(std::u16string(u"Access is denied.\r\n"), std::u16string(allocated, length));
  LocalFree(allocated);
}
