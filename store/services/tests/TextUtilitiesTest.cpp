/*
 * Table-driven checks of the text helpers: HTML entities, JSON string text, URL encoding and text
 * files in several encodings. The string tests pass UTF-16 input through a helper and compare the
 * whole result, narrowing it to UTF-8 where a failure should print readably. The file test writes
 * raw bytes into a temporary folder and reads them back by phone path, so that marks, code pages
 * and buffer ownership are covered together.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "ServicesTestSupport.h"
#include "TextUtilities.h"

namespace {

// Taking the array by reference keeps its length, so NUL bytes inside the literal survive; N - 1
// drops only the closing NUL. The little-endian case "\xFF\xFE" "A\0\xE9\0" gives 6 bytes this
// way, where a plain const char* would stop after 3.
template <size_t N>
std::string Bytes(const char (&literal)[N]) {
  return std::string(literal, N - 1);
}

// Decoding is a single pass: "&amp;lt;" becomes "&lt;" and is not read again as "<". Numbers that
// are no valid character (0, a surrogate, anything above 0x10FFFF) become U+FFFD, while unknown
// names stay as written.
TEST(TextUtilities, HtmlEntities) {
  struct {
    const char16_t* in;
    const char16_t* out;
  } cases[] = {
      {u"&amp;", u"&"},
      {u"&amp x", u"& x"},  // the blank after a reference without ";" stays
      {u"&amp\tx", u"&\tx"},
      {u"&#65 x", u"A x"},
      {u"&#x41;&#65;", u"AA"},
      {u"&#X41;", u"A"},
      {u"&AMP;", u"&AMP;"},
      {u"&copy;&reg;", u"\u00A9\u00AE"},
      {u"a & b", u"a & b"},
      {u"&nbsp;", u"\u00A0"},
      {u"&euro;&hellip;&Omega;&yuml;", u"\u20AC\u2026\u03A9\u00FF"},
      {u"&amp;lt;", u"&lt;"},
      {u"&#x1F600;", u"\U0001F600"},  // a surrogate pair
      {u"&#128512;", u"\U0001F600"},
      {u"x&#0;y", u"x\uFFFDy"},  // never a NUL that cuts the text
      {u"x&#x10000;y", u"x\U00010000y"},
      {u"x&#x110000;y", u"x\uFFFDy"},
      {u"x&#99999999999999999999;y", u"x\uFFFDy"},
      {u"x&#xD800;y", u"x\uFFFDy"},
      {u"&nosuchentity;", u"&nosuchentity;"},
      {u"&verylongentityname;", u"&verylongentityname;"},
      {u"AT&T rocks", u"AT&T rocks"},
      {u"&", u"&"},
      {u"&;", u"&;"},
      {u"&lt", u"&lt"},  // no terminator at all
      {u"&lt;b&gt;", u"<b>"},
  };
  for (const auto& c : cases) {
    CString text(c.in);
    DecodeHtmlEntities(text);
    EXPECT_EQ(text, CString(c.out)) << Narrow(CString(c.in));
    // The overload that returns a new string must agree with the one that changes its argument.
    EXPECT_EQ(DecodeHtmlEntities(CString(c.in)), CString(c.out));
  }
}

TEST(TextUtilities, JsonText) {
  struct {
    const char16_t* in;
    const char16_t* out;
  } cases[] = {
      {u"caf\\u00e9 <b>ok</b>", u"caf\u00e9 ok"},
      {u"<b><i>x</i></b>", u"x"},
      {u"a\\nb\\tc\\rd", u"a\nb\tc\rd"},
      {u"\\\"q\\\" \\/ \\\\", u"\"q\" / \\"},
      {u"\\\\u0041", u"\\u0041"},  // an escaped backslash is not read again
      {u"\\b\\f", u"\b\f"},
      {u"\\ud83d\\ude00", u"\U0001F600"},
      {u"\\u003cb\\u003ebold", u"bold"},
      {u"\\u0000", u"\uFFFD"},
      {u"\\u", u"\uFFFD"},
      {u"\\u41z", u"Az"},
      {u"\\q", u"\\q"},
      {u"tail\\", u"tail\\"},
      {u"1 < 2", u"1 < 2"},
      {u"a<b>c<d", u"ac<d"},
      {u"Tom &amp; Jerry", u"Tom & Jerry"},
  };
  for (const auto& c : cases) {
    CString text(c.in);
    UnescapeJsonText(text);
    EXPECT_EQ(text, CString(c.out)) << Narrow(CString(c.in));
  }
}

// Only ASCII letters and digits pass unchanged; blank, tab, line feed and carriage return become
// "+", and the rest is escaped byte by byte from its UTF-8 form. Even "-", ".", "_" and "~" are
// escaped, which many other encoders leave alone.
TEST(TextUtilities, UrlEncoding) {
  struct {
    const char16_t* in;
    const char* out;
  } cases[] = {
      {u"", ""},
      {u"Ab9", "Ab9"},
      {u"a b&c", "a+b%26c"},
      {u"\u00E9", "%C3%A9"},
      {u"-._~*", "%2D%2E%5F%7E%2A"},
      {u"\t\n\r", "+++"},
      {u"user@example.com", "user%40example%2Ecom"},
      {u"\u20AC", "%E2%82%AC"},
      {u"\U0001F600!", "%F0%9F%98%80%21"},  // a surrogate pair is one character
      {u"\xD83D", "%ED%A0%BD"},             // a lone half is encoded by itself
  };
  for (const auto& c : cases) EXPECT_EQ(Narrow(UrlEncode(CString(c.in))), c.out) << c.out;

  // The code points sit on the edges where the UTF-8 length changes: 0x7F is the last of one byte,
  // 0x80 the first of two, 0x800 the first of three.
  unsigned char bytes[4] = {};
  EXPECT_EQ(EncodeUtf8Char(bytes, 0x7F), 1);
  EXPECT_EQ(EncodeUtf8Char(bytes, 0x80), 2);
  EXPECT_EQ(EncodeUtf8Char(bytes, 0x800), 3);
  EXPECT_EQ(EncodeUtf8Char(bytes, 0x20AC), 3);
  EXPECT_EQ(bytes[0], 0xE2);
  EXPECT_EQ(bytes[1], 0x82);
  EXPECT_EQ(bytes[2], 0xAC);
  // Zero gives -1 instead of a length, so the result has to be checked before it advances a
  // position.
  EXPECT_EQ(EncodeUtf8Char(bytes, 0), -1);
}

// A byte order mark outranks the code page: the marked cases pass CP_ACP and still decode as
// UTF-16 or UTF-8. The mark itself is not part of the text or of the count.
TEST(TextUtilities, ReadTextFile) {
  PhoneFolder folder;
  struct {
    std::string bytes;
    UINT codePage;
    std::u16string expected;
  } cases[] = {
      {Bytes(""), CP_ACP, u""},
      {Bytes("\xFF\xFE"), CP_ACP, u""},
      {Bytes("\xFF\xFE" "A\0\xE9\0"), CP_ACP, u"A\u00E9"},
      {Bytes("\xFF\xFE" "A\0B"), CP_ACP, u"A"},  // an odd last byte is dropped
      {Bytes("\xFE\xFF\x04\x10\x00\xE9"), CP_ACP, u"\u0410\u00E9"},
      {Bytes("\xEF\xBB\xBF"), CP_ACP, u""},
      {Bytes("\xEF\xBB\xBF" "caf\xC3\xA9"), CP_ACP, u"caf\u00E9"},
      {Bytes("AB"), CP_ACP, u"AB"},
      {Bytes("caf\xC3\xA9"), CP_UTF8, u"caf\u00E9"},
      {Bytes("a\xFF" "b"), CP_UTF8, u"a\uFFFDb"},
  };
  int index = 0;
  for (const auto& c : cases) {
    std::string name = "case" + std::to_string(index++) + ".txt";
    WriteBytes(folder.File(name), c.bytes);
    WCHAR* buffer = nullptr;
    // Starting at -1 shows that an empty file really sets the count to 0.
    int count = -1;
    int error = 0;
    ASSERT_EQ(ReadTextFileW(folder.Phone(name), &buffer, &count, c.codePage, &error), 1) << name << " " << error;
    ASSERT_EQ(count, static_cast<int>(c.expected.size())) << name;
    // The count is in UTF-16 units, not bytes, and the buffer is looked at only when there is
    // something in it.
    if (count) {
      EXPECT_EQ(std::u16string(buffer, static_cast<size_t>(count)), c.expected) << name;
    }
    // The caller owns the buffer and releases it with free, not delete.
    std::free(buffer);
  }

  WCHAR* buffer = nullptr;
  int count = 0;
  int error = 0;
  // A failed read returns 0 and leaves the buffer null, so there is nothing to free.
  EXPECT_EQ(ReadTextFileW(folder.Phone("missing.txt"), &buffer, &count, CP_ACP, &error), 0);
  EXPECT_EQ(error, ReadTextFileCannotOpen);
  EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(ReadTextFileW(folder.Phone("missing.txt"), &buffer, &count, CP_ACP), 0);  // error is optional
}

}  // namespace
