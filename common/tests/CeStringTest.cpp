/*
 * Checks a string class whose empty instances share one buffer while other texts get their own.
 * The tests assign, shorten and clear strings, then ask whether the shared buffer is back in use.
 */
#include "CeString.h"

#include <gtest/gtest.h>

#include <string>

TEST(CeString, EmptyStringsShareOneBuffer) {
  CeString a, b;
  EXPECT_TRUE(a.IsSharedEmpty());
  EXPECT_EQ(a.GetText(), b.GetText());
  EXPECT_EQ(a.GetLength(), 0);
  EXPECT_EQ(a.GetText()[0], 0);
}

TEST(CeString, SetTextCopiesTheGivenCount) {
  CeString s;
  EXPECT_EQ(s.SetText(u"Menu", 2), 2);
  EXPECT_EQ(std::u16string(s.GetText()), u"Me");
  EXPECT_EQ(s.GetLength(), 2);
  CeString whole;
  EXPECT_EQ(whole.SetText(u"Menu", -1), 4);
  EXPECT_EQ(std::u16string(whole.GetText()), u"Menu");
}

TEST(CeString, AssignOfNothingLeavesTheEmptyBuffer) {
  CeString s;
  s.Assign(u"Open");
  s.Assign(u"");
  EXPECT_TRUE(s.IsSharedEmpty());
  // Gives the string a text again, so that the null case also starts from a filled buffer.
  s.Assign(u"Open");
  s.Assign(nullptr);
  EXPECT_TRUE(s.IsSharedEmpty());
  CeString zero;
  EXPECT_EQ(zero.SetText(u"Open", 0), 0);
  EXPECT_TRUE(zero.IsSharedEmpty());
}

TEST(CeString, AssignOfItsOwnTextKeepsTheText) {
  CeString s;
  s.Assign(u"Refresh");
  // The source is the string's own buffer, which must not be released before it is copied.
  s.Assign(s.GetText());
  EXPECT_EQ(std::u16string(s.GetText()), u"Refresh");
}

TEST(CeString, ArraysOfMenuTextsAreFreedTogether) {
  CeString* items = new CeString[5];
  const char16_t* texts[] = {u"Open", u"", u"Delete", u"Mark read", u"Exit"};
  for (int i = 0; i < 5; ++i) items[i].Assign(texts[i]);
  EXPECT_TRUE(items[1].IsSharedEmpty());
  EXPECT_EQ(std::u16string(items[3].GetText()), u"Mark read");
  // The array mixes owned buffers with the shared empty one, which must survive the destructors.
  delete[] items;
}
