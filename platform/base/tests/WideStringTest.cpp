/*
 * Checks the 16-bit text functions that PlatformBase.h declares: case folding, numbers read from
 * and written as text, bounded copies, searches and tokens. The static assertions settle at
 * compile time which overload a call reaches, and the tests then check results at run time.
 * Several tests pass one buffer from check to check, so the order of their lines is part of what
 * they test.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>
#include <type_traits>

#include "PlatformBase.h"

namespace {

// The WCHAR functions stand beside the C library's wchar_t ones: each call picks the one for its argument.
static_assert(std::is_same_v<decltype(towlower(WCHAR(u'A'))), WCHAR>);
static_assert(std::is_same_v<decltype(towlower(L'A')), wint_t>);
// An int converts equally well to wint_t and to WCHAR, so two plain overloads would leave this
// call ambiguous; it must still compile and give wint_t.
static_assert(std::is_same_v<decltype(towlower(65)), wint_t>);
static_assert(std::is_same_v<decltype(iswspace(L' ')), int>);
static_assert(std::is_same_v<decltype(wcschr(static_cast<const WCHAR*>(u"a"), 'a')), const WCHAR*>);
static_assert(std::is_same_v<decltype(wcschr(static_cast<const wchar_t*>(L"a"), L'a')), const wchar_t*>);
static_assert(std::is_same_v<decltype(wcstol(static_cast<const wchar_t*>(L"1"), nullptr, 10)), long>);

TEST(WideString, CaseFoldingBeyondAscii) {
  struct Case {
    const char16_t* a;
    const char16_t* b;
    int sign;
  };
  // The last row fixes the folding direction: "_" is 0x5F, below "a" (0x61) but above "A" (0x41),
  // so folding to upper case would turn its sign around.
  const Case cases[] = {
      {u"Hello", u"hELLO", 0},
      {u"\u00C9t\u00C9", u"\u00E9t\u00E9", 0},                     // Latin-1
      {u"\u041F\u0420\u0418\u0412\u0415\u0422", u"\u043F\u0440\u0438\u0432\u0435\u0442", 0},  // Cyrillic
      {u"\u0391\u03A9", u"\u03B1\u03C9", 0},                       // Greek
      {u"\u0178", u"\u00FF", 0},
      {u"abc", u"abd", -1},
      {u"abc", u"ab", 1},
      {u"B", u"a", 1},
      {u"_", u"a", -1},  // compared lower-cased, as the platform does
  };
  for (const Case& c : cases) {
    const int r = _wcsicmp(c.a, c.b);
    // Only the sign of _wcsicmp counts, so it is reduced to -1, 0 or 1; lstrcmpiW must return
    // exactly those values.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << tarvel::WideToUtf8(c.a);
    EXPECT_EQ(lstrcmpiW(c.a, c.b), c.sign);
  }
  EXPECT_EQ(_wcsnicmp(u"PREFIXed", u"prefixES", 6), 0);
  WCHAR text[] = u"Stra\u00DFe \u00C5ngstr\u00F6m \u0416";
  // U+00DF stays as it is: its capital form is two letters, for which an in-place conversion has
  // no room. The next check starts from this upper-cased text.
  EXPECT_EQ(std::u16string(_wcsupr(text)), u"STRA\u00DFE \u00C5NGSTR\u00D6M \u0416");
  EXPECT_EQ(std::u16string(_wcslwr(text)), u"stra\u00DFe \u00E5ngstr\u00F6m \u0436");
  EXPECT_EQ(towlower(WCHAR(u'\u0401')), u'\u0451');
  EXPECT_EQ(towupper(WCHAR(u'\u00FF')), u'\u0178');
  EXPECT_TRUE(iswspace(WCHAR(0x00A0)));
  EXPECT_TRUE(iswalpha(WCHAR(0x4E2D)));
  EXPECT_FALSE(iswalpha(WCHAR(u'7')));
  EXPECT_TRUE(iswalnum(WCHAR(u'7')));
}

TEST(WideString, NumbersFromText) {
  struct Case {
    const char16_t* text;
    int base;
    long value;
    size_t used;
  };
  // Here "used" counts the white space and sign too: "  -42xyz" stops after 2 + 1 + 2 = 5 units.
  // Out-of-range numbers clamp to 32 bits but are consumed whole, and "0x" without a digit after
  // it reads as the single "0".
  const Case cases[] = {
      {u"  -42xyz", 10, -42, 5}, {u"0x1F", 0, 31, 4},       {u"0x1F", 16, 31, 4},       {u"017", 0, 15, 3},
      {u"z", 10, 0, 0},          {u"+7", 10, 7, 2},         {u"99999999999", 10, 2147483647, 11},
      {u"-99999999999", 10, -2147483647L - 1, 12},          {u"0x", 16, 0, 1},
  };
  for (const Case& c : cases) {
    WCHAR* end = nullptr;
    EXPECT_EQ(wcstol(c.text, &end, c.base), c.value) << tarvel::WideToUtf8(c.text);
    EXPECT_EQ(size_t(end - c.text), c.used) << tarvel::WideToUtf8(c.text);
  }
  EXPECT_EQ(_wtoi(u" 123abc"), 123);
  EXPECT_EQ(_wtoi(u"3000000000"), 2147483647);
  EXPECT_EQ(_wtol(u"-12"), -12);
  EXPECT_EQ(_wtoi64(u"9000000000"), 9000000000LL);
  // The minus sign is applied modulo 2^32, so -1 becomes 4294967295.
  EXPECT_EQ(wcstoul(u"-1", nullptr, 10), 4294967295UL);
  EXPECT_EQ(wcstoul(u"ffffffff", nullptr, 16), 4294967295UL);
  EXPECT_EQ(_wcstoui64(u"18446744073709551615", nullptr, 10), UINT64_MAX);
  EXPECT_DOUBLE_EQ(_wtof(u" 2.5e3x"), 2500.0);
}

TEST(WideString, NumbersToText) {
  WCHAR buf[70];
  EXPECT_EQ(std::u16string(_itow(-123, buf, 10)), u"-123");
  // Only base 10 writes a sign; other bases show the 32-bit pattern.
  EXPECT_EQ(std::u16string(_itow(-1, buf, 16)), u"ffffffff");
  EXPECT_EQ(std::u16string(_ultow(255, buf, 2)), u"11111111");
  EXPECT_EQ(std::u16string(_i64tow(INT64_MIN, buf, 10)), u"-9223372036854775808");
  EXPECT_EQ(std::u16string(_ui64tow(UINT64_MAX, buf, 36)), u"3w5e11264sgsf");
  WCHAR small[3];
  // "123" needs four units with its terminator, so the call fails and leaves an empty string; "12"
  // fits exactly.
  EXPECT_EQ(_itow_s(123, small, 3, 10), ERANGE);
  EXPECT_EQ(small[0], 0);
  EXPECT_EQ(_itow_s(12, small, 3, 10), 0);
  EXPECT_EQ(std::u16string(small), u"12");
}

TEST(WideString, BoundedCopiesNeverOverrun) {
  // Four units hold three characters and the terminator.
  std::unique_ptr<WCHAR[]> dst(new WCHAR[4]);
  EXPECT_EQ(wcscpy_s(dst.get(), 4, u"abcd"), ERANGE);
  EXPECT_EQ(dst[0], 0);
  EXPECT_EQ(wcsncpy_s(dst.get(), 4, u"abcdef", _TRUNCATE), STRUNCATE);
  EXPECT_EQ(std::u16string(dst.get()), u"abc");
  EXPECT_EQ(wcsncpy_s(dst.get(), 4, u"abcdef", 2), 0);
  EXPECT_EQ(std::u16string(dst.get()), u"ab");
  // A failed append empties the target, so the earlier "ab" is lost as well.
  EXPECT_EQ(wcscat_s(dst.get(), 4, u"cd"), ERANGE);
  EXPECT_EQ(dst[0], 0);
  // Unlike the _s functions, the StringCch ones report the failure but keep the part that fits.
  EXPECT_EQ(StringCchCopy(dst.get(), 4, u"abcdef"), STRSAFE_E_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::u16string(dst.get()), u"abc");
  EXPECT_EQ(StringCchCopy(dst.get(), 4, u"a"), S_OK);
  EXPECT_EQ(StringCchCat(dst.get(), 4, u"bcd"), STRSAFE_E_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::u16string(dst.get()), u"abc");
  size_t length = 0;
  EXPECT_EQ(StringCchLength(dst.get(), 4, &length), S_OK);
  EXPECT_EQ(length, 3u);
  EXPECT_EQ(std::u16string(lstrcpyn(dst.get(), u"abcdef", 4)), u"abc");
  EXPECT_EQ(lstrlen(nullptr), 0);
}

TEST(WideString, SearchAndTokens) {
  const WCHAR* text = u"key=value; other=x";
  EXPECT_EQ(wcschr(text, u'=') - text, 3);
  EXPECT_EQ(wcsrchr(text, u'=') - text, 16);
  EXPECT_EQ(wcsstr(text, u"other") - text, 11);
  EXPECT_EQ(wcsstr(text, u"none"), nullptr);
  EXPECT_EQ(wcspbrk(text, u";=") - text, 3);
  EXPECT_EQ(wcsspn(u"  \tx", u" \t"), 3u);
  EXPECT_EQ(wcscspn(text, u";"), 9u);
  EXPECT_EQ(wcschr(text, u'\0') - text, 18);
  // wcstok writes terminators into the list, so it must be a writable array. Runs of separators
  // give no empty tokens.
  WCHAR list[] = u",a,,b c,";
  std::u16string joined;
  for (WCHAR* t = wcstok(list, u", "); t; t = wcstok(nullptr, u", ")) joined += std::u16string(t) + u"|";
  EXPECT_EQ(joined, u"a|b|c|");
  WCHAR* copy = _wcsdup(u"dup");
  EXPECT_EQ(std::u16string(copy), u"dup");
  std::free(copy);
}

}  // namespace
