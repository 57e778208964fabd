/*
 * Tests conversion between bytes in a code page and 16-bit text, in both directions. Two helpers
 * do the usual pair of calls, one to measure and one to convert, and check that both report the
 * same size. The tests cover valid and broken UTF-8, lone surrogates, size and argument errors,
 * older single-byte code pages, and conversion by charset name.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "PlatformBase.h"

namespace {

// Passes an explicit length, so no terminator is converted. A failed measuring call gives 0 and
// therefore an empty string, just like empty input.
std::u16string ToWide(UINT codePage, const std::string& bytes, DWORD flags = 0) {
  const int n = MultiByteToWideChar(codePage, flags, bytes.data(), int(bytes.size()), nullptr, 0);
  std::u16string out(size_t(n), u'\0');
  if (n) {
    EXPECT_EQ(MultiByteToWideChar(codePage, flags, bytes.data(), int(bytes.size()), out.data(), n), n);
  }
  return out;
}

// usedDefault is passed only to the converting call, so it stays untouched when there is nothing
// to convert.
std::string ToBytes(UINT codePage, const std::u16string& text, BOOL* usedDefault = nullptr) {
  const int n = WideCharToMultiByte(codePage, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(size_t(n), '\0');
  if (n) {
    EXPECT_EQ(WideCharToMultiByte(codePage, 0, text.data(), int(text.size()), out.data(), n, nullptr, usedDefault), n);
  }
  return out;
}

TEST(CodePage, Utf8RoundTripWithCharactersBeyondSixteenBits) {
  const std::u16string text = u"a\u00E9\u0416\u4E2D\U0001F600\U0010FFFF";
  // Encodes with CP_ACP and decodes with CP_UTF8, which also fixes that the default code page is
  // UTF-8.
  const std::string bytes = ToBytes(CP_ACP, text);
  EXPECT_EQ(bytes, "a\xC3\xA9\xD0\x96\xE4\xB8\xAD\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF");
  const std::u16string back = ToWide(CP_UTF8, bytes);
  EXPECT_EQ(back, text);
  // Four characters take one unit each and two take a pair, 8 in all. U+1F600 less 0x10000 is
  // 0xF600; its upper ten bits, 0x3D, give 0xD83D and its lower ten, 0x200, give 0xDE00.
  ASSERT_EQ(back.size(), 8u);
  EXPECT_EQ(back[4], 0xD83D);
  EXPECT_EQ(back[5], 0xDE00);
}

TEST(CodePage, InvalidUtf8BecomesReplacementCharacters) {
  struct Case {
    std::string in;
    std::u16string out;
  };
  // A valid sequence cut short becomes one replacement character, while bytes that can form no
  // valid sequence become one each. Literals are split where a following letter would be read as
  // part of the hex escape.
  const Case cases[] = {
      {"a\x80" "b", u"a\uFFFDb"},
      {"\xC3", u"\uFFFD"},                             // cut at the end
      {"\xE2\x82" "x", u"\uFFFDx"},                    // cut in the middle
      {"\xF0\x9F\x98", u"\uFFFD"},                     // a 4-byte sequence cut
      {"\xC0\xAF", u"\uFFFD\uFFFD"},                   // overlong
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},         // an encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // beyond U+10FFFF
      {"\xFF\xFE", u"\uFFFD\uFFFD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    // The bytes alone on the heap, without a terminator: any over-read is caught by the sanitizer.
    std::unique_ptr<char[]> bytes(new char[c.in.size()]);
    std::memcpy(bytes.get(), c.in.data(), c.in.size());
    EXPECT_EQ(ToWide(CP_UTF8, std::string(bytes.get(), c.in.size())), c.out);
    // Clears the code left by the previous case, so the check below sees only this call's error.
    SetLastError(0);
    // The strict flag must fail even when only the size is asked for.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.get(), int(c.in.size()), nullptr, 0), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_UNICODE_TRANSLATION));
  }
}

TEST(CodePage, LoneSurrogateBecomesReplacementCharacter) {
  // Built from numbers because a string literal cannot name a lone surrogate by its code point.
  const std::u16string text = {u'a', char16_t(0xD800), u'b', char16_t(0xDC00)};
  EXPECT_EQ(ToBytes(CP_UTF8, text), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), 4, nullptr, 0, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_UNICODE_TRANSLATION));
}

TEST(CodePage, CountsAndSizes) {
  // -1: terminated source, terminator converted and counted.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, nullptr, 0), 4);
  // Two bytes for the character and one for the terminator.
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"\u00E9", -1, nullptr, 0, nullptr, nullptr), 3);
  WCHAR wide[4];
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, wide, 4), 4);
  EXPECT_EQ(std::u16string(wide), u"abc");
  // Too small: nothing beyond the given size is written.
  std::unique_ptr<WCHAR[]> small(new WCHAR[3]);
  SetLastError(0);
  // Four units are needed, terminator included, and only three are offered.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, small.get(), 3), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  std::unique_ptr<char[]> narrow(new char[3]);
  // One character in two units needs four bytes, one more than the buffer has.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\U0001F600", 2, narrow.get(), 3, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  // A source length of 0 and null pointers are errors.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", 0, wide, 4), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, nullptr, -1, wide, 4), 0);
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, nullptr, 4), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST(CodePage, NamedCodePagesThroughIconv) {
  const std::u16string privet = u"\u041F\u0440\u0438\u0432\u0435\u0442";
  EXPECT_EQ(ToWide(1251, "\xCF\xF0\xE8\xE2\xE5\xF2"), privet);
  EXPECT_EQ(ToWide(20866, "\xF0\xD2\xC9\xD7\xC5\xD4"), privet);
  EXPECT_EQ(ToBytes(1251, privet), "\xCF\xF0\xE8\xE2\xE5\xF2");
  EXPECT_EQ(ToWide(1252, "\x80\xE9\x81"), u"\u20AC\u00E9\uFFFD");  // 0x81 is undefined in windows-1252
  BOOL usedDefault = FALSE;
  // The surrogate pair is replaced as one character, so the two unmappable characters give two
  // question marks.
  EXPECT_EQ(ToBytes(1252, u"a\u4E2D\U0001F600b", &usedDefault), "a??b");
  EXPECT_TRUE(usedDefault);
  char out[8] = {};
  // A default character given by the caller takes the place of the question mark.
  EXPECT_EQ(WideCharToMultiByte(1251, 0, u"\u4E2D", 1, out, 8, "*", nullptr), 1);
  EXPECT_EQ(out[0], '*');
  EXPECT_TRUE(IsValidCodePage(936));
  EXPECT_FALSE(IsValidCodePage(12345));
  EXPECT_EQ(MultiByteToWideChar(12345, 0, "a", 1, nullptr, 0), 0);
}

TEST(CodePage, ConversionsByCharsetName) {
  struct Case {
    const char* charset;
    std::string in;
    std::string utf8;
  };
  // Names are matched without regard to the blanks and quotes around them, and latin1 is also read
  // as windows-1252: 0x93 and 0x94 become curly quotes.
  const Case cases[] = {
      {"windows-1251", "\xCF\xF0\xE8\xE2\xE5\xF2", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
      {"KOI8-R", "\xF0\xD2\xC9\xD7\xC5\xD4", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
      {"ISO-8859-1", "\x80\xE9", "\xE2\x82\xAC\xC3\xA9"},  // read as windows-1252
      {" \"latin1\" ", "\x93q\x94", "\xE2\x80\x9Cq\xE2\x80\x9D"},
      {"utf-8", "ok\xC3", "ok\xEF\xBF\xBD"},
      {"Shift_JIS", "\x93\xFA\x96\x7B", "\xE6\x97\xA5\xE6\x9C\xAC"},
      {"ISO-8859-5", "\xBF", "\xD0\x9F"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.charset);
    std::string out;
    ASSERT_TRUE(tarvel::ConvertToUtf8(c.charset, c.in, out));
    EXPECT_EQ(out, c.utf8);
    std::string back;
    ASSERT_TRUE(tarvel::ConvertFromUtf8(c.charset, out, back));
    // The cut byte in the utf-8 case was replaced on the way in, so the original bytes cannot come
    // back.
    if (std::string(c.charset) != "utf-8") {
      EXPECT_EQ(back, c.in);
    }
  }
  // Starts non-empty to show that a failed conversion clears the output.
  std::string out = "x";
  EXPECT_FALSE(tarvel::ConvertToUtf8("no-such-charset", "abc", out));
  EXPECT_TRUE(out.empty());
  // An iconv option suffix is not accepted as part of a charset name.
  EXPECT_FALSE(tarvel::ConvertToUtf8("UTF-8//TRANSLIT", "abc", out));
  std::u16string wide;
  ASSERT_TRUE(tarvel::ConvertToWide("KOI8-U", "\xA4", wide));
  EXPECT_EQ(wide, u"\u0454");
  EXPECT_EQ(tarvel::CodePageFromCharset("ISO-8859-1"), 1252u);
  EXPECT_EQ(tarvel::CodePageFromCharset("Windows-1251"), 1251u);
  EXPECT_EQ(tarvel::CodePageFromCharset("koi8-r"), 20866u);
  EXPECT_EQ(tarvel::CodePageFromCharset("UTF8"), 65001u);
  // Zero stands for an unknown name.
  EXPECT_EQ(tarvel::CodePageFromCharset("x-unknown"), 0u);
}

}  // namespace
