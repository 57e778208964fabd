/*
 * Checks the growth, length limit and self-copy behaviour of a wide text buffer. Each buffer is
 * set up with Init before use and released with Free at the end. The tests read the capacity and
 * length fields directly, because the growth rule does not show in the text alone.
 */
#include "CWideStringBuffer.h"

#include <gtest/gtest.h>

#include <string>

TEST(CWideStringBuffer, InitGivesAnEmptyBufferOf64) {
  CWideStringBuffer b;
  b.Init();
  EXPECT_EQ(b.m_nCapacity, 64);
  EXPECT_EQ(b.m_nLength, 0);
  EXPECT_EQ(std::u16string(b.GetText()), u"");
  b.Free();
}

TEST(CWideStringBuffer, GrowsWhenTheTextAndSlackPassTheCapacity) {
  struct Case {
    int assign, append;
    int capacityAfterAssign, capacityAfterAppend;
  } cases[] = {
      {60, 0, 64, 64},     // 60 + 4 fits in 64
      {61, 0, 125, 125},   // 61 + 4 does not: n + 64
      {10, 50, 64, 64},    // 60 + 4 fits
      {10, 51, 64, 125},   // 61 + 4 does not: length + n + 64
      {100, 100, 164, 264},
  };
  // In the last case 100 + 4 passes 64 and gives 100 + 64 = 164; then 200 + 4 passes 164 and gives
  // 200 + 64 = 264.
  for (const Case& c : cases) {
    CWideStringBuffer b;
    b.Init();
    std::u16string first(c.assign, u'a'), second(c.append, u'b');
    b.Assign(first.c_str());
    EXPECT_EQ(b.m_nCapacity, c.capacityAfterAssign) << c.assign;
    b.Append(second.c_str());
    EXPECT_EQ(b.m_nCapacity, c.capacityAfterAppend) << c.assign << "+" << c.append;
    EXPECT_EQ(b.m_nLength, c.assign + c.append);
    EXPECT_EQ(std::u16string(b.GetText()), first + second);
    b.Free();
  }
}

TEST(CWideStringBuffer, TextsBeyondThe16BitCountsAreCutSafely) {
  CWideStringBuffer b;
  b.Init();
  // A 16-bit count would wrap 70000 to 4464, so the length has to be limited before it is stored.
  std::u16string huge(70000, u'x');
  b.Assign(huge.c_str());
  EXPECT_EQ(b.m_nLength, CWideStringBuffer::MaxLength);
  EXPECT_EQ(std::u16string(b.GetText()).size(), size_t(CWideStringBuffer::MaxLength));
  b.Append(u"more");
  EXPECT_EQ(b.m_nLength, CWideStringBuffer::MaxLength);

  b.Assign(u"start");
  b.Append(huge.c_str());
  EXPECT_EQ(b.m_nLength, CWideStringBuffer::MaxLength);
  EXPECT_EQ(std::u16string(b.GetText()).substr(0, 5), u"start");
  b.Free();
}

TEST(CWideStringBuffer, ACutNeverSplitsASurrogatePair) {
  CWideStringBuffer b;
  b.Init();
  // The text is MaxLength + 1 units long. A cut at MaxLength would keep the first half of the
  // pair, so the whole pair goes.
  std::u16string text(CWideStringBuffer::MaxLength - 1, u'x');
  text += u"\U0001F600";  // the pair straddles the limit
  b.Assign(text.c_str());
  EXPECT_EQ(b.m_nLength, CWideStringBuffer::MaxLength - 1);
  b.Free();
}

TEST(CWideStringBuffer, ItsOwnTextCanBeAssignedAndAppended) {
  CWideStringBuffer b;
  b.Init();
  b.Assign(u"abcdefghijklmnopqrstuvwxyz0123456789");
  // 36 + 36 + 4 = 76 passes the capacity of 64, so the old block must stay readable until its text
  // is copied.
  b.Append(b.GetText());  // grows: the text lies in the block being replaced
  EXPECT_EQ(std::u16string(b.GetText()),
            u"abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz0123456789");
  b.Assign(b.GetText() + 36);  // overlapping, no growth
  EXPECT_EQ(std::u16string(b.GetText()), u"abcdefghijklmnopqrstuvwxyz0123456789");
  b.Free();
}
