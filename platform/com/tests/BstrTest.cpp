/*
 * Checks that strings keep their stored length, that null inputs are accepted, and that
 * reallocation replaces the old text.
 */
#include <gtest/gtest.h>

#include <string>

#include "objbase.h"

TEST(Bstr, KeepsLengthAndEmbeddedZero) {
  const char16_t text[] = u"a\0b\U0001F600";
  // The five characters are a, the embedded zero, b and the two surrogates of the emoji, hence ten
  // bytes.
  BSTR s = SysAllocStringLen(text, 5);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(SysStringLen(s), 5u);
  EXPECT_EQ(SysStringByteLen(s), 10u);
  EXPECT_EQ(std::u16string(s, 5), std::u16string(text, 5));
  EXPECT_EQ(s[5], 0);  // terminated
  SysFreeString(s);
}

TEST(Bstr, NullCountsAsEmptyAndNullTextGivesZeros) {
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  SysFreeString(nullptr);
  BSTR zeros = SysAllocStringLen(nullptr, 3);
  ASSERT_NE(zeros, nullptr);
  EXPECT_EQ(SysStringLen(zeros), 3u);
  // Index 3 is the terminator after the three zero characters.
  EXPECT_EQ(zeros[0] | zeros[1] | zeros[2] | zeros[3], 0);
  ASSERT_TRUE(SysReAllocString(&zeros, u"xyz!"));
  EXPECT_EQ(std::u16string(zeros), u"xyz!");
  SysFreeString(zeros);
}
