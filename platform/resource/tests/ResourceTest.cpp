/*
 * Checks resource lookup and string loading against resources linked into the test program. The
 * lookups go through FindResource, LoadResource and LockResource as a caller would chain them, and
 * cover named and numbered types, named resources and misses. The string test covers both
 * LoadString and the CString method that relies on the registered loader.
 */
#include "Resource.h"

#include <gtest/gtest.h>

#include <cstring>

#include "CString.h"
#include "Module.h"

namespace {

TEST(Resource, NamedTypesByNumber) {
  struct Case {
    LPCWSTR type;
    unsigned id;
    bool found;
    unsigned firstByte;
  } cases[] = {
      {u"PNG", 248, true, 0x89}, {u"png", 248, true, 0x89}, {u"TARGA", 248, true, 0},
      {u"TARGA", 249, true, 0},  {u"PNG", 249, false, 0},  {RT_BITMAP, 306, true, 40},
  };
  for (const auto& c : cases) {
    HRSRC r = FindResource(nullptr, MAKEINTRESOURCE(c.id), c.type);
    ASSERT_EQ(r != nullptr, c.found) << c.id;
    // The cases expected to be missing have no bytes to compare.
    if (!r) continue;
    const auto* bytes = static_cast<const unsigned char*>(LockResource(LoadResource(nullptr, r)));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes[0], c.firstByte);
  }
  // A bitmap is stored without its file header: its info header and pixels.
  HRSRC bitmap = FindResource(nullptr, MAKEINTRESOURCE(306), RT_BITMAP);
  EXPECT_EQ(SizeofResource(nullptr, bitmap), 40u + 8u);
  // The "#249" text form must reach the same entry as MAKEINTRESOURCE(249).
  HRSRC targa = FindResource(nullptr, u"#249", u"TARGA");
  EXPECT_EQ(SizeofResource(nullptr, targa), 24u);
}

TEST(Resource, NamedResourcesAndOtherModules) {
  HRSRC r = FindResource(nullptr, u"sample", u"Template");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(std::memcmp(LockResource(LoadResource(nullptr, r)), "plain bytes\n", 12), 0);
  EXPECT_EQ(SizeofResource(nullptr, r), 12u);
  // The program's instance finds them too; another module's does not.
  EXPECT_NE(FindResource(GetModuleHandle(nullptr), MAKEINTRESOURCE(248), u"PNG"), nullptr);
  // No table is registered under address 0x1000, so the search skips them all.
  EXPECT_EQ(FindResource(reinterpret_cast<HMODULE>(0x1000), MAKEINTRESOURCE(248), u"PNG"), nullptr);
  EXPECT_EQ(FindResource(nullptr, MAKEINTRESOURCE(999), u"PNG"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
}

TEST(Resource, StringsThroughLoadStringAndCString) {
  WCHAR buffer[64];
  EXPECT_EQ(LoadString(nullptr, 101, buffer, 64), 22);
  EXPECT_EQ(std::u16string(buffer), u"No channels available.");
  // Room for three units means two of text and the terminator, so the text is cut to "No" and 2 is
  // returned.
  EXPECT_EQ(LoadString(nullptr, 101, buffer, 3), 2);
  EXPECT_EQ(std::u16string(buffer), u"No");
  EXPECT_EQ(LoadString(nullptr, 555, buffer, 64), 0);
  EXPECT_EQ(buffer[0], 0);
  CString text;
  ASSERT_TRUE(text.LoadString(102));
  EXPECT_EQ(std::u16string(static_cast<LPCWSTR>(text)), u"Quote \" and \u05D0 and tab\t");
  // A failed load must leave the earlier text in place.
  CString kept(u"kept");
  EXPECT_FALSE(kept.LoadString(555));
  EXPECT_EQ(std::u16string(static_cast<LPCWSTR>(kept)), u"kept");
}

}  // namespace
