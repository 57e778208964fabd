/*
 * Converts text between UTF-8, UTF-16 and other charsets, with UTF-8 as the hub: iconv only ever
 * translates to or from UTF-8, and the hand-written codec does the step to or from UTF-16. A
 * charset name is looked up in the label table for a code page, and the code page in a second
 * table for iconv's name. The Windows-style functions check their arguments, build the whole
 * result in a string and hand it to one shared copy step. Bad input is replaced along the way and
 * reported through flags, so strict callers can still refuse it.
 */
#include "CodePage.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

namespace tarvel {
namespace {

constexpr char16_t kReplacement = 0xFFFD;
constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

// The values 0 to 3 are symbolic code pages rather than real numbers. They must be caught here
// because the iconv name table has no rows for them.
bool IsUtf8CodePage(UINT codePage) {
  return codePage == CP_ACP || codePage == CP_OEMCP || codePage == CP_MACCP || codePage == CP_THREAD_ACP ||
         codePage == CP_UTF8;
}

// Decodes one character of s[0..n) (n > 0). Returns the bytes consumed: the whole sequence when it is valid, else
// its longest valid beginning (at least one byte), with cp = U+FFFD and valid = false.
size_t DecodeUtf8(const unsigned char* s, size_t n, char32_t& cp, bool& valid) {
  const unsigned char b = s[0];
  valid = true;
  if (b < 0x80) {
    cp = b;
    return 1;
  }
  size_t need;
  // These bounds apply to the second byte only, and narrowing them for certain lead bytes rejects
  // overlong forms, surrogates and values above U+10FFFF without a later check on cp. ED A0 80,
  // for instance, would spell U+D800; A0 exceeds 9F, so ED is consumed alone and the three bytes
  // give three U+FFFD.
  unsigned char lo = 0x80, hi = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    need = 1;
    cp = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    need = 2;
    cp = b & 0x0F;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    need = 3;
    cp = b & 0x07;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    valid = false;
    cp = kReplacement;
    return 1;
  }
  size_t i = 1;
  for (; i <= need; ++i) {
    // The offending byte is not consumed, since it may start the next character. E2 82 41 returns
    // 2 here, and the following call decodes 41 as "A".
    if (i >= n || s[i] < lo || s[i] > hi) {
      valid = false;
      cp = kReplacement;
      return i;
    }
    cp = (cp << 6) | (s[i] & 0x3F);
    // From the third byte on, the full continuation range is allowed again.
    lo = 0x80;
    hi = 0xBF;
  }
  return i;
}

// Looks at the lead byte alone and validates nothing, so it suits only text already known to be
// well-formed UTF-8. A stray continuation byte counts as 1, which keeps a caller moving forward.
size_t Utf8SequenceLength(unsigned char lead) {
  if (lead < 0xC0) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

// UTF-8 to UTF-16; false when invalid input was replaced.
bool DecodeUtf8Text(std::string_view in, std::u16string& out) {
  out.clear();
  // Enough for every input, as no byte yields more than one unit: a 4-byte sequence gives two
  // units and a rejected byte gives one.
  out.reserve(in.size());
  bool allValid = true;
  const auto* s = reinterpret_cast<const unsigned char*>(in.data());
  size_t i = 0;
  while (i < in.size()) {
    char32_t cp;
    bool valid;
    i += DecodeUtf8(s + i, in.size() - i, cp, valid);
    allValid &= valid;
    if (cp >= 0x10000) {
      // Splits the 20 bits left after the subtraction into two halves. U+1F600 becomes 0xF600,
      // whose upper part 0x3D gives D83D and whose lower part 0x200 gives DE00.
      cp -= 0x10000;
      out.push_back(char16_t(0xD800 + (cp >> 10)));
      out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(char16_t(cp));
    }
  }
  return allValid;
}

// Does not check cp, so the caller must have replaced surrogates beforehand. U+20AC takes the
// three-byte branch and yields E2 82 AC.
void AppendUtf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out.push_back(char(cp));
  } else if (cp < 0x800) {
    out.push_back(char(0xC0 | (cp >> 6)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(char(0xE0 | (cp >> 12)));
    out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(char(0xF0 | (cp >> 18)));
    out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  }
}

// UTF-16 to UTF-8; false when a lone surrogate was replaced.
bool EncodeUtf8Text(std::u16string_view in, std::string& out) {
  out.clear();
  // Only an estimate: a unit can need three bytes, in which case the string grows by itself.
  out.reserve(in.size() * 3 / 2 + 4);
  bool allValid = true;
  for (size_t i = 0; i < in.size(); ++i) {
    char32_t c = in[i];
    // The length test comes before the look at the next unit, so a high surrogate at the very end
    // falls to the branch below and is replaced. D83D DE00 combines to 0x10000 + 0xF400 + 0x200,
    // which is U+1F600.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (in[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacement;
      allValid = false;
    }
    AppendUtf8(c, out);
  }
  return allValid;
}

// Converts through iconv. What cannot be converted becomes `replacement`: an invalid input byte (or, for UTF-8
// input, a whole character the target lacks) is skipped. False when iconv knows neither name.
bool Iconv(const char* from, const char* to, std::string_view in, std::string& out, std::string_view replacement,
           bool* replaced) {
  out.clear();
  iconv_t cd = iconv_open(to, from);
  // iconv_open reports failure as -1 cast to the handle type, not as null.
  if (cd == iconv_t(-1)) return false;
  // An exact comparison, so callers must spell the name "UTF-8" as IconvNameOfCodePage does, or
  // the replacement step would skip single bytes instead of characters.
  const bool utf8Input = std::strcmp(from, "UTF-8") == 0;
  // The iconv interface wants a non-const pointer but does not write to the input.
  char* inPtr = const_cast<char*>(in.data());
  size_t inLeft = in.size();
  char chunk[4096];
  while (inLeft) {
    char* outPtr = chunk;
    size_t outLeft = sizeof chunk;
    const size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    // Saved at once, because the append below may allocate and change errno.
    const int err = errno;
    out.append(chunk, size_t(outPtr - chunk));
    // A full chunk is no error: iconv has moved inPtr and inLeft past what it converted, so the
    // loop resumes there with an empty chunk.
    if (r != size_t(-1) || err == E2BIG) continue;
    // EILSEQ, or EINVAL for a sequence cut at the end: replace and skip.
    out.append(replacement);
    // Set but not cleared here, so the caller must start it at false.
    if (replaced) *replaced = true;
    size_t skip = utf8Input ? Utf8SequenceLength(static_cast<unsigned char>(*inPtr)) : 1;
    // Any error other than EILSEQ drops the rest of the input, which for EINVAL is an incomplete
    // character. The cap keeps inLeft from wrapping below zero, and since at least one byte goes
    // each time, the loop ends.
    if (err != EILSEQ || skip > inLeft) skip = inLeft;
    inPtr += skip;
    inLeft -= skip;
  }
  for (;;) {  // the closing shift sequence of a stateful charset
    char* outPtr = chunk;
    size_t outLeft = sizeof chunk;
    // A null input asks iconv to write the bytes that return to the initial state, such as the
    // escape to ASCII after Japanese text in ISO-2022-JP.
    const size_t r = iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    out.append(chunk, size_t(outPtr - chunk));
    if (r != size_t(-1) || errno != E2BIG) break;
  }
  iconv_close(cd);
  return true;
}

struct CodePageName {
  UINT codePage;
  const char* iconvName;
};

// The search takes the first match by number, so numbers must be unique while names may repeat:
// 28598 and 38598 both lead to ISO-8859-8. A number missing here is reported as unsupported.
constexpr CodePageName kCodePages[] = {
    {437, "CP437"},         {708, "ASMO-708"},      {737, "CP737"},         {775, "CP775"},         {850, "CP850"},
    {852, "CP852"},         {855, "CP855"},         {857, "CP857"},         {860, "CP860"},
    {861, "CP861"},         {862, "CP862"},         {863, "CP863"},         {864, "CP864"},
    {865, "CP865"},         {866, "CP866"},         {869, "CP869"},         {874, "CP874"},
    {932, "CP932"},         {936, "CP936"},         {949, "CP949"},         {950, "CP950"},
    {1200, "UTF-16LE"},     {1201, "UTF-16BE"},     {1250, "CP1250"},       {1251, "CP1251"},
    {1252, "CP1252"},       {1253, "CP1253"},       {1254, "CP1254"},       {1255, "CP1255"},
    {1256, "CP1256"},       {1257, "CP1257"},       {1258, "CP1258"},       {1361, "CP1361"},
    {10000, "MACINTOSH"},   {10007, "MAC-CYRILLIC"}, {12000, "UTF-32LE"},   {12001, "UTF-32BE"},
    {20127, "US-ASCII"},    {20866, "KOI8-R"},      {20932, "EUC-JP"},      {21866, "KOI8-U"},
    {28591, "ISO-8859-1"},  {28592, "ISO-8859-2"},  {28593, "ISO-8859-3"},  {28594, "ISO-8859-4"},
    {28595, "ISO-8859-5"},  {28596, "ISO-8859-6"},  {28597, "ISO-8859-7"},  {28598, "ISO-8859-8"},
    {28599, "ISO-8859-9"},  {28600, "ISO-8859-10"}, {28601, "ISO-8859-11"}, {28603, "ISO-8859-13"},
    {28604, "ISO-8859-14"}, {28605, "ISO-8859-15"}, {28606, "ISO-8859-16"}, {38598, "ISO-8859-8"},
    {50220, "ISO-2022-JP"}, {50225, "ISO-2022-KR"}, {51932, "EUC-JP"},      {51936, "EUC-CN"},
    {51949, "EUC-KR"},      {54936, "GB18030"},     {65000, "UTF-7"},       {65001, "UTF-8"},
};

// Labels must be written in lower case, because the comparison lowers only the text being looked
// up. Each codePage should also have a row in kCodePages; without one, the lookup falls back to
// passing the label itself to iconv.
struct CharsetLabel {
  const char* label;
  UINT codePage;
};

// Labels as documents use them (compared without regard to case).
constexpr CharsetLabel kLabels[] = {
    {"utf-8", 65001},         {"utf8", 65001},           {"unicode-1-1-utf-8", 65001},
    {"utf-16", 1200},         {"utf-16le", 1200},        {"unicode", 1200},
    {"utf-16be", 1201},       {"utf-32", 12000},         {"utf-32le", 12000},
    {"utf-32be", 12001},      {"utf-7", 65000},
    {"us-ascii", 1252},       {"ascii", 1252},           {"iso-8859-1", 1252},
    {"iso8859-1", 1252},      {"iso_8859-1", 1252},      {"iso_8859-1:1987", 1252},
    {"latin1", 1252},         {"l1", 1252},              {"iso-ir-100", 1252},
    {"cp819", 1252},          {"ibm819", 1252},          {"csisolatin1", 1252},
    {"windows-1252", 1252},   {"cp1252", 1252},          {"x-cp1252", 1252},
    {"windows-1250", 1250},   {"cp1250", 1250},          {"x-cp1250", 1250},
    {"windows-1251", 1251},   {"cp1251", 1251},          {"x-cp1251", 1251},
    {"windows-1253", 1253},   {"cp1253", 1253},          {"windows-1254", 1254},
    {"cp1254", 1254},         {"windows-1255", 1255},    {"cp1255", 1255},
    {"windows-1256", 1256},   {"cp1256", 1256},          {"windows-1257", 1257},
    {"cp1257", 1257},         {"windows-1258", 1258},    {"cp1258", 1258},
    {"iso-8859-2", 28592},    {"latin2", 28592},         {"iso-8859-3", 28593},
    {"latin3", 28593},        {"iso-8859-4", 28594},     {"latin4", 28594},
    {"iso-8859-5", 28595},    {"cyrillic", 28595},       {"iso-8859-6", 28596},
    {"arabic", 28596},        {"iso-8859-7", 28597},     {"greek", 28597},
    {"iso-8859-8", 28598},    {"hebrew", 28598},         {"iso-8859-8-i", 38598},
    {"iso-8859-9", 28599},    {"latin5", 28599},         {"iso-8859-10", 28600},
    {"latin6", 28600},        {"iso-8859-11", 874},      {"iso-8859-13", 28603},
    {"iso-8859-14", 28604},   {"iso-8859-15", 28605},    {"latin9", 28605},
    {"iso-8859-16", 28606},   {"koi8-r", 20866},         {"koi8", 20866},
    {"koi", 20866},           {"cskoi8r", 20866},        {"koi8-u", 21866},
    {"koi8-ru", 21866},       {"windows-874", 874},      {"tis-620", 874},
    {"cp874", 874},           {"shift_jis", 932},        {"shift-jis", 932},
    {"sjis", 932},            {"ms_kanji", 932},         {"windows-31j", 932},
    {"x-sjis", 932},          {"cp932", 932},            {"gbk", 936},
    {"gb2312", 936},          {"x-gbk", 936},            {"cp936", 936},
    {"chinese", 936},         {"gb18030", 54936},        {"big5", 950},
    {"big5-hkscs", 950},      {"cn-big5", 950},          {"x-x-big5", 950},
    {"cp950", 950},           {"euc-kr", 949},           {"ks_c_5601-1987", 949},
    {"windows-949", 949},     {"cp949", 949},            {"euc-jp", 51932},
    {"x-euc-jp", 51932},      {"iso-2022-jp", 50220},    {"iso-2022-kr", 50225},
    {"ibm866", 866},          {"cp866", 866},            {"ibm437", 437},
    {"cp437", 437},           {"ibm850", 850},           {"cp850", 850},
    {"macintosh", 10000},     {"mac", 10000},            {"x-mac-roman", 10000},
    {"x-mac-cyrillic", 10007},
};

// Folds ASCII letters of a only, so b must already be lower case. Both must end together: "utf-80"
// matches the first five characters of "utf-8" but is rejected at the end.
bool EqualsIgnoringCase(std::string_view a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x + 32);
    if (x != y) return false;
  }
  return i == a.size() && !b[i];
}

// Strips blanks and quotes in any mix, so a value copied from markup as "koi8-r" with its quotes
// still matches. The result points into the caller's text and must not outlive it.
std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '"' || s.front() == '\'')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '"' || s.back() == '\'')) s.remove_suffix(1);
  return s;
}

// The iconv name for a charset: from the table, else the name itself when it looks like one.
std::string IconvNameOfCharset(const char* charset) {
  if (!charset) return {};
  const std::string_view name = Trimmed(charset);
  // Zero has to be stopped here: as a code page it equals CP_ACP, and IconvNameOfCodePage would
  // turn an unknown charset into UTF-8.
  if (UINT cp = CodePageFromCharset(name))
    if (const char* iconvName = IconvNameOfCodePage(cp)) return iconvName;
  // An unlisted name such as "cp1361" goes to iconv as it stands, within this length and the
  // characters below. The slash is left out, so a document cannot append iconv options such as
  // //IGNORE.
  if (name.empty() || name.size() > 40) return {};
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
          c == '.' || c == ':'))
      return {};
  return std::string(name);
}

// Shared checks and the final copy of both conversion functions.
template <class Ch>
int CopyOut(const std::basic_string<Ch>& result, Ch* dst, int dstSize) {
  // Sizes are returned as int, so a longer result has to fail before the cast.
  if (result.size() > size_t(INT32_MAX)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const int needed = int(result.size());
  // The size query comes before any use of dst, which may be null in this case.
  if (dstSize == 0) return needed;
  if (needed > dstSize) {
    // The part that fits is still stored, without a terminator and possibly ending inside a
    // character, although the return value is 0.
    std::memcpy(dst, result.data(), size_t(dstSize) * sizeof(Ch));
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(dst, result.data(), result.size() * sizeof(Ch));
  return needed;
}

}  // namespace

std::u16string Utf8ToWide(std::string_view utf8) {
  std::u16string out;
  DecodeUtf8Text(utf8, out);
  return out;
}

std::string WideToUtf8(std::u16string_view wide) {
  std::string out;
  EncodeUtf8Text(wide, out);
  return out;
}

// The first matching label wins. The result is the code page used for decoding rather than the
// literal standard, so "us-ascii" gives 1252 and not 20127.
UINT CodePageFromCharset(std::string_view charset) {
  charset = Trimmed(charset);
  for (const CharsetLabel& l : kLabels)
    if (EqualsIgnoringCase(charset, l.label)) return l.codePage;
  return 0;
}

const char* IconvNameOfCodePage(UINT codePage) {
  if (IsUtf8CodePage(codePage)) return "UTF-8";
  for (const CodePageName& c : kCodePages)
    if (c.codePage == codePage) return c.iconvName;
  return nullptr;
}

bool ConvertToUtf8(const char* charset, const std::string& in, std::string& out) {
  // Cleared before in is read, so in and out must be different strings.
  out.clear();
  const std::string name = IconvNameOfCharset(charset);
  if (name.empty()) return false;
  if (name == "UTF-8") {
    // Going through UTF-16 and back repairs the text: every invalid sequence comes out as U+FFFD,
    // which a plain copy would not do.
    std::u16string wide;
    DecodeUtf8Text(in, wide);
    EncodeUtf8Text(wide, out);
    return true;
  }
  return Iconv(name.c_str(), "UTF-8", in, out, kReplacementUtf8, nullptr);
}

bool ConvertToWide(const char* charset, const std::string& in, std::u16string& out) {
  out.clear();
  std::string utf8;
  // Taking the route over UTF-8 keeps name lookup and replacement in one place, and leaves the
  // decoding below with input that is already clean.
  if (!ConvertToUtf8(charset, in, utf8)) return false;
  DecodeUtf8Text(utf8, out);
  return true;
}

bool ConvertFromUtf8(const char* charset, const std::string& in, std::string& out) {
  out.clear();
  const std::string name = IconvNameOfCharset(charset);
  if (name.empty()) return false;
  std::u16string wide;
  // Iconv skips an unconvertible character by its lead byte, which is only correct for valid
  // UTF-8, so the input is repaired first. A euro sign bound for KOI8-R then becomes one "?"
  // instead of three.
  DecodeUtf8Text(in, wide);
  std::string clean;
  EncodeUtf8Text(wide, clean);
  if (name == "UTF-8") {
    out = std::move(clean);
    return true;
  }
  return Iconv("UTF-8", name.c_str(), clean, out, "?", nullptr);
}

}  // namespace tarvel

using namespace tarvel;

UINT GetACP() { return CP_UTF8; }
UINT GetOEMCP() { return CP_UTF8; }
BOOL IsValidCodePage(UINT codePage) {
  const char* name = IconvNameOfCodePage(codePage);
  if (!name) return FALSE;
  // A row in the table is not enough, as the installed iconv may lack that charset; opening a
  // converter settles it.
  iconv_t cd = iconv_open("UTF-8", name);
  if (cd == iconv_t(-1)) return FALSE;
  iconv_close(cd);
  return TRUE;
}

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcBytes, LPWSTR dst, int dstChars) {
  // A zero source length is refused, while a zero dstChars is accepted as a size query. Converting
  // in place is refused as well.
  if (!src || srcBytes == 0 || srcBytes < -1 || dstChars < 0 || (dstChars > 0 && !dst) ||
      (dst && static_cast<const void*>(dst) == static_cast<const void*>(src))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // With -1 the terminator is part of the input, so "abc" yields 4. With an explicit length the
  // output is terminated only if the source range held a zero.
  const size_t length = srcBytes == -1 ? std::strlen(src) + 1 : size_t(srcBytes);
  const std::string_view in(src, length);
  std::u16string result;
  if (IsUtf8CodePage(codePage)) {
    // The decoder runs first and the flag only decides whether its replacements count as failure;
    // dst is still untouched at this point.
    if (!DecodeUtf8Text(in, result) && (flags & MB_ERR_INVALID_CHARS)) {
      SetLastError(ERROR_NO_UNICODE_TRANSLATION);
      return 0;
    }
  } else {
    const char* name = IconvNameOfCodePage(codePage);
    std::string utf8;
    bool replaced = false;
    // The null test must come first, since iconv_open needs a real name. Both an unlisted code
    // page and one iconv cannot open end here.
    if (!name || !Iconv(name, "UTF-8", in, utf8, kReplacementUtf8, &replaced)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    if (replaced && (flags & MB_ERR_INVALID_CHARS)) {
      SetLastError(ERROR_NO_UNICODE_TRANSLATION);
      return 0;
    }
    DecodeUtf8Text(utf8, result);
  }
  return CopyOut(result, dst, dstChars);
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcChars, LPSTR dst, int dstBytes,
                        LPCSTR defaultChar, BOOL* usedDefaultChar) {
  // Cleared before the argument checks, so the caller does not read a stale value after a failure.
  if (usedDefaultChar) *usedDefaultChar = FALSE;
  if (!src || srcChars == 0 || srcChars < -1 || dstBytes < 0 || (dstBytes > 0 && !dst) ||
      (dst && static_cast<const void*>(dst) == static_cast<const void*>(src))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t length = 0;
  if (srcChars == -1) {
    while (src[length]) ++length;
    // Counts the terminator, so that it is converted too: "é" with -1 becomes C3 A9 00 in UTF-8
    // and the result is 3.
    ++length;
  } else {
    length = size_t(srcChars);
  }
  std::string utf8;
  const bool valid = EncodeUtf8Text(std::u16string_view(src, length), utf8);
  // Tested before the code page is looked at, so a lone surrogate is refused for every target when
  // the flag is set.
  if (!valid && (flags & WC_ERR_INVALID_CHARS)) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  std::string result;
  if (IsUtf8CodePage(codePage)) {
    result = std::move(utf8);
    // For UTF-8 only a lone surrogate can set this, as every other character has an encoding.
    if (!valid && usedDefaultChar) *usedDefaultChar = TRUE;
  } else {
    const char* name = IconvNameOfCodePage(codePage);
    std::string replacement = "?";
    // At most four bytes of defaultChar are used, and they are inserted as they are, so they must
    // already be in the target code page. A null or empty one leaves the "?".
    if (defaultChar && *defaultChar) replacement.assign(defaultChar, strnlen(defaultChar, 4));
    bool replaced = false;
    if (!name || !Iconv("UTF-8", name, utf8, result, replacement, &replaced)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    if (usedDefaultChar && replaced) *usedDefaultChar = TRUE;
  }
  return CopyOut(result, dst, dstBytes);
}
