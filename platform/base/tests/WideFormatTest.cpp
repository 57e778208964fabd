/*
 * Tests the printf and scanf families for wide and narrow text. A table pairs each formatting call
 * with the text and return value it must give, and one loop runs every row in a heap buffer of
 * exactly the stated size. Separate tests cover a zero count, output into growing strings, narrow
 * formats with wide arguments, and scanning.
 */
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

#include "PlatformBase.h"

namespace {

std::string Utf8(const std::u16string& s) { return tarvel::WideToUtf8(s); }

// One row of the table. A null expected text means that only the length and the first character
// are checked, for results too long to spell out.
struct FormatCase {
  const char16_t* expected;
  int result;
  size_t count;  // units of the buffer, terminator included
  // A lambda without captures converts to this pointer, so each row can call a different function
  // with its own arguments.
  int (*call)(WCHAR* buf, size_t count);
};


// Some rows rest on arithmetic: 70000 under %hd keeps its low 16 bits, 70000 - 65536 = 4464, and
// 255 under %hhd is -1. A negative star width, -3, means left-aligned in 3. The last three rows
// ignore the count, so their buffers must hold WSPRINTF_LIMIT units; on the same overflow wsprintf
// returns the 1023 units stored, while swprintf returns -1.
const FormatCase kCases[] = {
    // integers, flags, widths, precisions
    {u"42", 2, 64, [](WCHAR* b, size_t n) { return swprintf(b, n, u"%d", 42); }},
    {u"   42|42   |00042|-0042", 23, 64,
     [](WCHAR* b, size_t n) { return swprintf(b, n, u"%5d|%-5d|%05d|%05d", 42, 42, 42, -42); }},
    {u"+5| 5|007||  -3", 15, 64, [](WCHAR* b, size_t n) { return swprintf(b, n, u"%+d|% d|%.3d|%.0d|%4i", 5, 5, 7, 0, -3); }},
    {u"ff FF 0xff 0XFF 10 010 0", 24, 64,
     [](WCHAR* b, size_t n) { return swprintf(b, n, u"%x %X %#x %#X %o %#o %#x", 255, 255, 255, 255, 8, 8, 0); }},
    {u"4294967295", 10, 64, [](WCHAR* b, size_t n) { return swprintf(b, n, u"%u", -1); }},
    {u"   7|7   |7  ", 13, 64, [](WCHAR* b, size_t n) { return swprintf(b, n, u"%*d|%-*d|%*d", 4, 7, 4, 7, -3, 7); }},
    {u"4464 -1 -5 ff", 13, 64,
     [](WCHAR* b, size_t n) { return swprintf(b, n, u"%hd %hhd %ld %lx", 70000, 255, LONG(-5), ULONG(255)); }},
    // 64-bit sizes
    {u"-9223372036854775808 18446744073709551615", 41, 64,
     [](WCHAR* b, size_t n) { return swprintf(b, n, u"%I64d %llu", INT64_MIN, UINT64_MAX); }},
    {u"1099511627776 ffffffffff -2", 27, 64,
     [](WCHAR* b, size_t n) { return swprintf(b, n, u"%zu %I64x %Id", size_t(1) << 40, 0xFFFFFFFFFFull, ptrdiff_t(-2)); }},
    {u"0000000000001234|0000000000000000", 33, 64,
     [](WCHAR* b, size_t n) { return swprintf(b, n, u"%p|%p", reinterpret_cast<void*>(0x1234), nullptr); }},
    {u"  00000000DEADBEEF", 18, 64,
     [](WCHAR* b, size_t n) { return swprintf(b, n, u"%18p", reinterpret_cast<void*>(0xDEADBEEF)); }},
    // texts: %s and %ls wide, %S and %hs narrow UTF-8
    {u"wide|wide|narré|narré", 21, 64,
     [](WCHAR* b, size_t n) { return swprintf(b, n, u"%s|%ls|%S|%hs", u"wide", u"wide", "narr\xC3\xA9", "narr\xC3\xA9"); }},
    {u"  abc|abc  |ab|abc|(null)", 25, 64,
     [](WCHAR* b, size_t n) { return swprintf(b, n, u"%5s|%-5s|%.2s|%.*S|%s", u"abc", u"abc", u"abc", 3, "abcdef", nullptr); }},
    {u"A\u263Az%", 4, 64, [](WCHAR* b, size_t n) { return swprintf(b, n, u"%c%c%C%%", u'A', 0x263A, 'z'); }},
    {u"x\U0001F600y", 4, 64, [](WCHAR* b, size_t n) { return swprintf(b, n, u"x%sy", u"\U0001F600"); }},
    {u"\U0001F600", 2, 64, [](WCHAR* b, size_t n) { return swprintf(b, n, u"%S", "\xF0\x9F\x98\x80"); }},
    // floating point, '.' whatever the locale
    {u"3.141590|3.14|   3.142|1.234568e+04|0.0001|-2.5", 47, 64,
     [](WCHAR* b, size_t n) { return swprintf(b, n, u"%f|%.2f|%8.3f|%e|%g|%g", 3.14159, 3.14159, 3.14159, 12345.678, 0.0001, -2.5); }},
    // truncation at the buffer: cut, terminated, -1
    {u"abcde", -1, 6, [](WCHAR* b, size_t n) { return swprintf(b, n, u"%s", u"abcdefgh"); }},
    {u"12345", 5, 6, [](WCHAR* b, size_t n) { return _snwprintf(b, n, u"%d", 12345); }},
    {u"1234", -1, 5, [](WCHAR* b, size_t n) { return _snwprintf(b, n, u"%d", 12345); }},
    {u"ab", -1, 3, [](WCHAR* b, size_t n) { return _snwprintf(b, n, u"%s%S", u"a", "bcd"); }},
    {u"a", -1, 3, [](WCHAR* b, size_t n) { return swprintf(b, n, u"a%s", u"\U0001F600"); }},  // no half pair
    {u"", -1, 1, [](WCHAR* b, size_t n) { return swprintf(b, n, u"%d", 1); }},
    {u"  ", -1, 3, [](WCHAR* b, size_t n) { return swprintf(b, n, u"%2000000000d", 1); }},
    {u"ab", -1, 3, [](WCHAR* b, size_t n) { return _snwprintf_s(b, n, _TRUNCATE, u"%s", u"abc"); }},
    {u"", -1, 3, [](WCHAR* b, size_t n) { return swprintf_s(b, n, u"%s", u"abc"); }},
    {u"abc", 3, 4, [](WCHAR* b, size_t n) { return swprintf_s(b, n, u"%s", u"abc"); }},
    {u"ab", int(STRSAFE_E_INSUFFICIENT_BUFFER), 3,
     [](WCHAR* b, size_t n) { return int(StringCchPrintf(b, n, u"%s", u"abc")); }},
    {u"abc", int(S_OK), 4, [](WCHAR* b, size_t n) { return int(StringCchPrintf(b, n, u"%s", u"abc")); }},
    // the unbounded forms stop at 1024 units
    {nullptr, 1023, WSPRINTF_LIMIT, [](WCHAR* b, size_t) { return wsprintf(b, u"%-2000d", 1); }},
    {nullptr, -1, WSPRINTF_LIMIT, [](WCHAR* b, size_t) { return swprintf(b, u"%-2000d", 1); }},
    {u"7 days", 6, WSPRINTF_LIMIT, [](WCHAR* b, size_t) { return wsprintf(b, u"%d %s", 7, u"days"); }},
};

TEST(WideFormat, TableOfCases) {
  for (size_t i = 0; i < std::size(kCases); ++i) {
    const FormatCase& c = kCases[i];
    SCOPED_TRACE("case " + std::to_string(i));
    // Exactly `count` units on the heap, so that the sanitizer sees any write past the end.
    std::unique_ptr<WCHAR[]> buf(new WCHAR[c.count]);
    // The filler is never zero, so a missing terminator cannot go unnoticed.
    wmemset(buf.get(), u'#', c.count);
    EXPECT_EQ(c.call(buf.get(), c.count), c.result);
    // The search is bounded by the buffer, so an unterminated result gives a length equal to count
    // and fails the next check.
    const std::u16string got(buf.get(), wcsnlen(buf.get(), c.count));
    ASSERT_LT(got.size(), c.count) << "not terminated";
    if (c.expected) {
      // Compared as UTF-8 so that a failure prints readable text.
      EXPECT_EQ(Utf8(got), Utf8(c.expected));
    } else {
      // The output must fill everything but the terminator's place, and the left-aligned number
      // puts its digit first.
      EXPECT_EQ(got.size(), c.count - 1);
      EXPECT_EQ(got.front(), u'1');
    }
  }
}

TEST(WideFormat, ZeroCountWritesNothing) {
  WCHAR buf[2] = {u'#', u'#'};
  // With no room even for a terminator the buffer stays untouched, and the result is -1 as for any
  // cut.
  EXPECT_EQ(_snwprintf(buf, 0, u"%d", 5), -1);
  EXPECT_EQ(buf[0], u'#');
  // Only measures: "abc-12" has 6 units.
  EXPECT_EQ(_scwprintf(u"%s-%d", u"abc", 12), 6);
}

TEST(WideFormat, FormatsIntoAStringOfAnyLength) {
  std::u16string out = u"old";
  // 3000 units for the padded field, one for the bar and one for the accented letter. The earlier
  // content of out is replaced, not extended.
  EXPECT_EQ(FormatWide(out, u"%3000s|%S", u"x", "\xC3\xA9"), 3002);
  EXPECT_EQ(out.size(), 3002u);
  // Units 2997 and 2998 are padding and 2999 is the x, the last of the 3000.
  EXPECT_EQ(out.substr(2997), u"  x|\u00E9");
}

TEST(WideFormat, NarrowFormatsTakeWideTextWithCapitalS) {
  std::string out;
  // The result counts bytes, not characters: fields of 3, 3, 4, 1 and 3 bytes and four bars make
  // 18.
  EXPECT_EQ(FormatNarrow(out, "%s|%S|%ls|%c|%C", "n\xC3\xA9", u"w\u00E9", u"\U0001F600", 'c', 0x263A), 18);
  EXPECT_EQ(out, "n\xC3\xA9|w\xC3\xA9|\xF0\x9F\x98\x80|c|\xE2\x98\xBA");
  char buf[5];
  // Beside the terminator there is room for four bytes: "ab" and one two-byte letter. The second
  // letter does not fit, hence -1.
  EXPECT_EQ(_snprintf(buf, sizeof buf, "ab%S", u"\u00E9\u00E9"), -1);
  EXPECT_STREQ(buf, "ab\xC3\xA9");  // cut before a half sequence
}

TEST(WideScan, ConversionsUsed) {
  int hex = 0, number = 0, count = 0;
  WCHAR word[16] = {};
  char narrow[16] = {};
  double real = 0;
  // Literal characters in the format must match the input; the semicolon ends the hex digits and
  // stays unread.
  EXPECT_EQ(swscanf(u"#x1Fa;", u"#x%x", &hex), 1);
  EXPECT_EQ(hex, 0x1FA);
  // %n stores a position but is not counted, so five conversions return 4.
  EXPECT_EQ(swscanf(u"  12 caf\u00E9 2.5 na\u00EFve rest", u"%d %15s %lf %15hs%n", &number, word, &real, narrow, &count), 4);
  EXPECT_EQ(number, 12);
  EXPECT_EQ(std::u16string(word), u"caf\u00E9");
  EXPECT_EQ(real, 2.5);
  EXPECT_STREQ(narrow, "na\xC3\xAFve");
  // Counted in units of the input: the accented word adds 5 here, though it takes 6 bytes in the
  // narrow target.
  EXPECT_EQ(count, 19);
  __int64 big = 0;
  // The value does not fit 32 bits, so the test would notice a result that was cut.
  EXPECT_EQ(swscanf(u"9000000000", u"%I64d", &big), 1);
  EXPECT_EQ(big, 9000000000LL);
  // Input that does not match gives 0, while input that runs out before the first conversion gives
  // EOF.
  EXPECT_EQ(swscanf(u"abc", u"%d", &number), 0);
  EXPECT_EQ(swscanf(u"   ", u"%d", &number), EOF);
  WCHAR digits[8] = {};
  // The width ends the set after three digits, and the next conversion goes on from there.
  EXPECT_EQ(swscanf(u"123456", u"%3[0-9]%d", digits, &number), 2);
  EXPECT_EQ(std::u16string(digits), u"123");
  EXPECT_EQ(number, 456);
  // A width for a char* target counts the bytes stored: a character that would not fit whole ends the field.
  char three[4] = {'#', '#', '#', '#'};
  // The first letter takes two of the three bytes and a second would make four, so the field ends
  // after one.
  EXPECT_EQ(swscanf(u"\u00E9\u00E9\u00E9", u"%3hs", three), 1);
  EXPECT_STREQ(three, "\xC3\xA9");
  // The only character needs four bytes, so nothing can be stored and the conversion does not
  // count.
  EXPECT_EQ(swscanf(u"\U0001F600", u"%3hs", three), 0);
}

}  // namespace
