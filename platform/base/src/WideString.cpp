/*
 * Implements the C runtime and Windows string functions on zero-terminated strings of 16-bit WCHAR
 * units. Case folding, case-insensitive comparison and character classes share a pair of mapping
 * functions, which settle the low ranges by arithmetic, ask a cached Unicode locale for the rest
 * and use small built-in tables without one. Text-to-integer calls parse sign and magnitude once
 * and then clamp to the width of the result; integer-to-text calls build the digits in a local
 * buffer or straight in the caller's. The bounded families differ in how they fail: the _s copy
 * and append functions mostly empty the target, while the StringCch and StringCb ones keep a
 * terminated, cut text.
 */
#include "WideString.h"

#include <cerrno>
#include <clocale>
#include <cstring>
#include <limits>
#include <locale.h>
#include <wctype.h>

namespace tarvel {
namespace {

// A locale-independent source of Unicode case mappings and classes; null when the C library has none.
locale_t UnicodeLocale() {
  // The handle is made on the first call, under the thread-safe initialisation of function
  // statics, and is kept for the life of the process. Both spellings of the name are tried because
  // C libraries register the locale differently.
  static locale_t locale = [] {
    locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    if (!l) l = newlocale(LC_CTYPE_MASK, "C.utf8", locale_t(0));
    return l;
  }();
  return locale;
}

// Both ends are included.
bool InPairRange(unsigned c, unsigned first, unsigned last) { return c >= first && c <= last; }

// Fallback mappings when no Unicode locale is present: Latin Extended-A, Greek and Cyrillic.
unsigned FallbackLower(unsigned c) {
  // In these blocks capitals and small letters alternate, with the capital on the even code, so
  // 0x100 gives 0x101. The gaps between the ranges hold characters that break the pattern, such as
  // 0x130 and 0x131.
  if ((InPairRange(c, 0x100, 0x12F) || InPairRange(c, 0x132, 0x137) || InPairRange(c, 0x14A, 0x177) ||
       InPairRange(c, 0x460, 0x481) || InPairRange(c, 0x48A, 0x4BF) || InPairRange(c, 0x4D0, 0x52F)) && !(c & 1))
    return c + 1;
  // Here the parity is reversed: the capital is odd, so 0x139 gives 0x13A.
  if ((InPairRange(c, 0x139, 0x148) || InPairRange(c, 0x179, 0x17E)) && (c & 1)) return c + 1;
  // This capital's small form lies outside the block, in Latin-1.
  if (c == 0x178) return 0xFF;
  // 0x3A2 is an unassigned hole in the Greek capitals and must stay as it is.
  if (InPairRange(c, 0x391, 0x3AB) && c != 0x3A2) return c + 0x20;
  if (InPairRange(c, 0x410, 0x42F)) return c + 0x20;
  if (InPairRange(c, 0x400, 0x40F)) return c + 0x50;
  return c;
}

// Inverse of FallbackLower: the same ranges with the parity test and the offsets turned round, so
// a change to one table needs the same change in the other.
unsigned FallbackUpper(unsigned c) {
  if ((InPairRange(c, 0x100, 0x12F) || InPairRange(c, 0x132, 0x137) || InPairRange(c, 0x14A, 0x177) ||
       InPairRange(c, 0x460, 0x481) || InPairRange(c, 0x48A, 0x4BF) || InPairRange(c, 0x4D0, 0x52F)) && (c & 1))
    return c - 1;
  if ((InPairRange(c, 0x139, 0x148) || InPairRange(c, 0x179, 0x17E)) && !(c & 1)) return c - 1;
  if (c == 0xFF) return 0x178;
  // 0x3C2, the final sigma, would land on the unassigned 0x3A2, so it is left alone.
  if (InPairRange(c, 0x3B1, 0x3CB) && c != 0x3C2) return c - 0x20;
  if (InPairRange(c, 0x430, 0x44F)) return c - 0x20;
  if (InPairRange(c, 0x450, 0x45F)) return c - 0x50;
  return c;
}

// A mapping that does not fit one 16-bit unit is dropped and the character kept, since the callers
// replace units in place and cannot grow the text.
WCHAR Bmp(wint_t mapped, WCHAR original) { return mapped <= 0xFFFF ? WCHAR(mapped) : original; }

}  // namespace

// Maps one unit to one unit, so a string never changes length. Codes below 0x100 are settled here
// without the locale and give the same result on every system.
WCHAR WideLower(WCHAR c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? WCHAR(c + 32) : c;
  // 0xD7 is the multiplication sign, which sits among the Latin-1 capitals but has no case.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return WCHAR(c + 32);
  if (c < 0x100) return c;
  // Half of a surrogate pair is not a character by itself, so it passes through unchanged and the
  // pair stays intact.
  if (c >= 0xD800 && c <= 0xDFFF) return c;
  if (locale_t l = UnicodeLocale()) return Bmp(towlower_l(c, l), c);
  return WCHAR(FallbackLower(c));
}

WCHAR WideUpper(WCHAR c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') ? WCHAR(c - 32) : c;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return WCHAR(c - 32);
  if (c >= 0xD800 && c <= 0xDFFF) return c;
  // 0xFF and 0xB5 go on to the tables because their capitals lie outside Latin-1; 0xFF becomes
  // 0x178. Other codes that reach this point below 0x100 have no single-unit capital.
  if (c < 0x100 && c != 0xFF && c != 0xB5) return c;
  if (locale_t l = UnicodeLocale()) return Bmp(towupper_l(c, l), c);
  return WCHAR(FallbackUpper(c));
}

// A fixed list, independent of the locale. It includes the no-break spaces and 0xFEFF, so the
// number parsers also skip a leading byte order mark.
bool WideIsSpace(WCHAR c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 ||
         c == 0xFEFF;
}

bool WideIsDigit(WCHAR c) { return c >= '0' && c <= '9'; }

bool WideIsXDigit(WCHAR c) { return WideIsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool WideIsAlpha(WCHAR c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  if (c < 0x100) return c >= 0xC0 ? c != 0xD7 && c != 0xF7 : (c == 0xAA || c == 0xB5 || c == 0xBA);
  if (c >= 0xD800 && c <= 0xDFFF) return false;
  if (locale_t l = UnicodeLocale()) return iswalpha_l(c, l) != 0;
  // Without a locale, a character counts as a letter when it has a case mapping, so letters of
  // scripts without case give false.
  return WideLower(c) != c || WideUpper(c) != c;
}

bool WideIsUpper(WCHAR c) { return WideLower(c) != c; }
// 0xDF, the sharp s, is a small letter without a one-unit capital, so the mapping test alone would
// miss it.
bool WideIsLower(WCHAR c) { return WideUpper(c) != c || c == 0xDF; }

bool WideIsPunct(WCHAR c) {
  if (c < 0x80) return c > 0x20 && c < 0x7F && !WideIsAlpha(c) && !WideIsDigit(c);
  if (c < 0xC0) return c > 0xA0;
  if (c >= 0xD800 && c <= 0xDFFF) return false;
  if (locale_t l = UnicodeLocale()) return iswpunct_l(c, l) != 0;
  return false;
}

}  // namespace tarvel

using tarvel::WideLower;
using tarvel::WideUpper;

// ---- length, copy, concatenation

size_t wcslen(const WCHAR* s) {
  const WCHAR* p = s;
  while (*p) ++p;
  return size_t(p - s);
}

size_t wcsnlen(const WCHAR* s, size_t max) {
  size_t n = 0;
  while (n < max && s[n]) ++n;
  return n;
}

// The target must have room for the source and its terminator, and the two must not overlap.
WCHAR* wcscpy(WCHAR* dst, const WCHAR* src) {
  WCHAR* d = dst;
  while ((*d++ = *src++) != 0) {
  }
  return dst;
}

// Fills exactly count units. A shorter source is padded with zeros, but a source of count units or
// more leaves the target without a terminator.
WCHAR* wcsncpy(WCHAR* dst, const WCHAR* src, size_t count) {
  size_t i = 0;
  for (; i < count && src[i]; ++i) dst[i] = src[i];
  for (; i < count; ++i) dst[i] = 0;
  return dst;
}

WCHAR* wcscat(WCHAR* dst, const WCHAR* src) {
  wcscpy(dst + wcslen(dst), src);
  return dst;
}

// Unlike wcsncpy this always terminates, so up to count + 1 units are written after the existing
// text.
WCHAR* wcsncat(WCHAR* dst, const WCHAR* src, size_t count) {
  WCHAR* d = dst + wcslen(dst);
  size_t i = 0;
  for (; i < count && src[i]; ++i) d[i] = src[i];
  d[i] = 0;
  return dst;
}

// ---- comparison

int wcscmp(const WCHAR* a, const WCHAR* b) {
  while (*a && *a == *b) ++a, ++b;
  // Units are widened to int before the subtraction, so the sign follows the unsigned unit values.
  return int(*a) - int(*b);
}

int wcsncmp(const WCHAR* a, const WCHAR* b, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    // The test for zero ends the loop when both strings finish together; the difference is then 0.
    // Nothing after a terminator is read.
    if (a[i] != b[i] || !a[i]) return int(a[i]) - int(b[i]);
  }
  return 0;
}

// Folds both sides to lower case unit by unit, and the result is the difference of the folded
// units.
int _wcsnicmp(const WCHAR* a, const WCHAR* b, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const int ca = WideLower(a[i]);
    const int cb = WideLower(b[i]);
    if (ca != cb || !ca) return ca - cb;
  }
  return 0;
}

// The largest possible count leaves the terminator as the only practical stop.
int _wcsicmp(const WCHAR* a, const WCHAR* b) { return _wcsnicmp(a, b, std::numeric_limits<size_t>::max()); }

// ---- search

const WCHAR* wcschr(const WCHAR* s, WCHAR c) {
  for (;; ++s) {
    // Comparing before the end test lets a search for 0 return the terminator's position.
    if (*s == c) return s;
    if (!*s) return nullptr;
  }
}
WCHAR* wcschr(WCHAR* s, WCHAR c) { return const_cast<WCHAR*>(wcschr(static_cast<const WCHAR*>(s), c)); }

const WCHAR* wcsrchr(const WCHAR* s, WCHAR c) {
  const WCHAR* found = nullptr;
  for (;; ++s) {
    // The terminator is also compared here, so a search for 0 finds the end of the string.
    if (*s == c) found = s;
    if (!*s) return found;
  }
}
WCHAR* wcsrchr(WCHAR* s, WCHAR c) { return const_cast<WCHAR*>(wcsrchr(static_cast<const WCHAR*>(s), c)); }

const WCHAR* wcsstr(const WCHAR* s, const WCHAR* find) {
  // An empty search text matches at the start, even in an empty string.
  if (!*find) return s;
  const size_t n = wcslen(find);
  for (; *s; ++s) {
    if (*s == *find && wcsncmp(s, find, n) == 0) return s;
  }
  return nullptr;
}
WCHAR* wcsstr(WCHAR* s, const WCHAR* find) { return const_cast<WCHAR*>(wcsstr(static_cast<const WCHAR*>(s), find)); }

const WCHAR* wcspbrk(const WCHAR* s, const WCHAR* set) {
  for (; *s; ++s) {
    for (const WCHAR* p = set; *p; ++p)
      if (*p == *s) return s;
  }
  return nullptr;
}
WCHAR* wcspbrk(WCHAR* s, const WCHAR* set) { return const_cast<WCHAR*>(wcspbrk(static_cast<const WCHAR*>(s), set)); }

// Length of the leading run made only of units from set; an empty set gives 0.
size_t wcsspn(const WCHAR* s, const WCHAR* set) {
  size_t n = 0;
  for (; s[n]; ++n) {
    const WCHAR* p = set;
    while (*p && *p != s[n]) ++p;
    // The inner scan reached the end of set, so this unit is not in it and the run stops.
    if (!*p) break;
  }
  return n;
}

size_t wcscspn(const WCHAR* s, const WCHAR* set) {
  size_t n = 0;
  for (; s[n]; ++n) {
    for (const WCHAR* p = set; *p; ++p)
      if (*p == s[n]) return n;
  }
  return n;
}

// ---- tokens

WCHAR* wcstok(WCHAR* s, const WCHAR* delim, WCHAR** context) {
  if (!s) s = *context;
  if (!s) return nullptr;
  s += wcsspn(s, delim);
  if (!*s) {
    *context = s;
    // The context now points at the terminator, so further calls with null keep returning null.
    return nullptr;
  }
  WCHAR* end = s + wcscspn(s, delim);
  if (*end) {
    *end = 0;
    *context = end + 1;
  } else {
    *context = end;
  }
  return s;
}

WCHAR* wcstok_s(WCHAR* s, const WCHAR* delim, WCHAR** context) { return wcstok(s, delim, context); }

WCHAR* wcstok(WCHAR* s, const WCHAR* delim) {
  // One position per thread: starting on a second string drops the place in the first. Use the
  // form with a context for nested splitting.
  thread_local WCHAR* t_context = nullptr;
  return wcstok(s, delim, &t_context);
}

// ---- duplicates and case

WCHAR* _wcsdup(const WCHAR* s) {
  if (!s) return nullptr;
  const size_t n = wcslen(s) + 1;
  auto* copy = static_cast<WCHAR*>(std::malloc(n * sizeof(WCHAR)));
  if (copy) std::memcpy(copy, s, n * sizeof(WCHAR));
  return copy;
}

WCHAR* _wcslwr(WCHAR* s) {
  if (s)
    for (WCHAR* p = s; *p; ++p) *p = WideLower(*p);
  return s;
}

WCHAR* _wcsupr(WCHAR* s) {
  if (s)
    for (WCHAR* p = s; *p; ++p) *p = WideUpper(*p);
  return s;
}

WCHAR* _wcsrev(WCHAR* s) {
  if (!s) return s;
  size_t n = wcslen(s);
  // Swaps from both ends up to the middle; with an odd length the middle unit stays where it is.
  for (size_t i = 0; i < n / 2; ++i) {
    WCHAR t = s[i];
    s[i] = s[n - 1 - i];
    s[n - 1 - i] = t;
  }
  return s;
}

namespace {

// A case change in place of a text that must end within size units.
errno_t ChangeCaseBounded(WCHAR* s, size_t size, WCHAR* (*change)(WCHAR*)) {
  if (!s || size == 0) return EINVAL;
  // No terminator within size: changing case would run past the buffer, so the text is emptied and
  // the call fails.
  if (wcsnlen(s, size) == size) {
    s[0] = 0;
    return EINVAL;
  }
  change(s);
  return 0;
}

}  // namespace

errno_t _wcslwr_s(WCHAR* s, size_t size) { return ChangeCaseBounded(s, size, _wcslwr); }
errno_t _wcsupr_s(WCHAR* s, size_t size) { return ChangeCaseBounded(s, size, _wcsupr); }

// ---- numbers from text

namespace {

int DigitValue(WCHAR c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  // Larger than any accepted base, so the terminator or any foreign character ends the digit loop.
  return 99;
}

// Parses [space][sign][prefix]digits. magnitude saturates at UINT64_MAX (overflow set).
struct ParsedNumber {
  bool negative = false;
  bool overflow = false;
  bool any = false;
  uint64_t magnitude = 0;
  const WCHAR* end = nullptr;
};

// Reads a sign and magnitude without applying the width of a result type; the clamp functions do
// that. With a bad base or no digit, any stays false and end stays at s.
ParsedNumber ParseNumber(const WCHAR* s, int base) {
  ParsedNumber r;
  r.end = s;
  if (!s || base < 0 || base == 1 || base > 36) return r;
  const WCHAR* p = s;
  while (tarvel::WideIsSpace(*p)) ++p;
  if (*p == '+' || *p == '-') r.negative = *p++ == '-';
  // The prefix counts only when a hex digit follows: "0x1F" gives 31, while "0xg" gives 0 and ends
  // at the x. The left-to-right tests also keep p[1] and p[2] from being read beyond a terminator.
  if ((base == 0 || base == 16) && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && DigitValue(p[2]) < 16) {
    p += 2;
    base = 16;
  } else if (base == 0) {
    // For base 0 the leading zero itself is left in place, so "0" still has a digit to parse and
    // "010" gives 8.
    base = p[0] == '0' ? 8 : 10;
  }
  for (int d; (d = DigitValue(*p)) < base; ++p) {
    r.any = true;
    // Rearranged from magnitude * base + d > UINT64_MAX so that the test itself cannot overflow.
    // Digits are still consumed after an overflow, which puts end behind the whole number.
    if (r.magnitude > (UINT64_MAX - uint64_t(d)) / uint64_t(base)) {
      r.overflow = true;
      r.magnitude = UINT64_MAX;
    } else if (!r.overflow) {
      r.magnitude = r.magnitude * uint64_t(base) + uint64_t(d);
    }
  }
  if (r.any) r.end = p;
  return r;
}

// The negative side reaches one further than the positive: for 32 bits, "-2147483648" is accepted
// and "-2147483649" gives min with ERANGE. errno is left alone on success, so callers that test it
// must clear it first.
int64_t SignedClamp(const ParsedNumber& n, int64_t min, int64_t max) {
  if (n.negative) {
    if (n.overflow || n.magnitude > uint64_t(max) + 1) {
      errno = ERANGE;
      return min;
    }
    // The lowest value is returned directly, because its magnitude has no positive int64_t to
    // negate.
    return n.magnitude == uint64_t(max) + 1 ? min : -int64_t(n.magnitude);
  }
  if (n.overflow || n.magnitude > uint64_t(max)) {
    errno = ERANGE;
    return max;
  }
  return int64_t(n.magnitude);
}

uint64_t UnsignedClamp(const ParsedNumber& n, uint64_t max) {
  if (n.overflow || n.magnitude > max) {
    errno = ERANGE;
    return max;
  }
  // A minus sign wraps round within the width instead of failing: "-1" with a 32-bit max gives
  // 4294967295 and no ERANGE.
  return n.negative ? (0 - n.magnitude) & max : n.magnitude;
}

template <class T>
void SetEnd(WCHAR** end, const ParsedNumber& n, const WCHAR* s) {
  // Without digits the end goes back to the very start, before any spaces or sign that were
  // skipped.
  if (end) *end = const_cast<WCHAR*>(n.any ? n.end : s);
}

}  // namespace

long wcstol(const WCHAR* s, WCHAR** end, int base) {
  ParsedNumber n = ParseNumber(s, base);
  SetEnd<long>(end, n, s);
  // Limited to 32 bits even where long has 64, so results do not depend on the platform's long.
  return long(SignedClamp(n, INT32_MIN, INT32_MAX));
}

unsigned long wcstoul(const WCHAR* s, WCHAR** end, int base) {
  ParsedNumber n = ParseNumber(s, base);
  SetEnd<long>(end, n, s);
  return static_cast<unsigned long>(UnsignedClamp(n, UINT32_MAX));
}

__int64 _wcstoi64(const WCHAR* s, WCHAR** end, int base) {
  ParsedNumber n = ParseNumber(s, base);
  SetEnd<long>(end, n, s);
  return SignedClamp(n, INT64_MIN, INT64_MAX);
}

unsigned __int64 _wcstoui64(const WCHAR* s, WCHAR** end, int base) {
  ParsedNumber n = ParseNumber(s, base);
  SetEnd<long>(end, n, s);
  return UnsignedClamp(n, UINT64_MAX);
}

// Out-of-range text is clamped and sets errno; null and text without digits give 0.
int _wtoi(const WCHAR* s) { return s ? int(SignedClamp(ParseNumber(s, 10), INT32_MIN, INT32_MAX)) : 0; }
long _wtol(const WCHAR* s) { return s ? long(SignedClamp(ParseNumber(s, 10), INT32_MIN, INT32_MAX)) : 0; }
__int64 _wtoi64(const WCHAR* s) { return s ? SignedClamp(ParseNumber(s, 10), INT64_MIN, INT64_MAX) : 0; }

// Copies the leading ASCII part into a narrow buffer and lets the C library parse it. At most 159
// units are considered, and the first non-ASCII unit ends the copy.
double wcstod(const WCHAR* s, WCHAR** end) {
  if (end) *end = const_cast<WCHAR*>(s);
  if (!s) return 0.0;
  const WCHAR* p = s;
  while (tarvel::WideIsSpace(*p)) ++p;
  char buf[160];
  size_t n = 0;
  while (n + 1 < sizeof buf && p[n] > 0 && p[n] < 0x80) {
    buf[n] = char(p[n]);
    ++n;
  }
  buf[n] = 0;
  // Pins the decimal separator to a point whatever locale the program has set. Created once and
  // kept.
  static locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", locale_t(0));
  char* stop = buf;
  double value = cLocale ? strtod_l(buf, &stop, cLocale) : std::strtod(buf, &stop);
  // Each unit became exactly one byte, so the byte offset is also the offset in the wide text.
  if (stop != buf && end) *end = const_cast<WCHAR*>(p + (stop - buf));
  return value;
}

double _wtof(const WCHAR* s) { return wcstod(s, nullptr); }

// ---- numbers to text

namespace {

// Writes value (with an optional minus sign) into out, which has room for 66 units.
size_t FormatUnsigned(uint64_t value, bool negative, int radix, WCHAR* out) {
  WCHAR digits[65];
  size_t n = 0;
  if (radix < 2 || radix > 36) radix = 10;
  // The body runs at least once, so zero gives "0".
  do {
    const int d = int(value % unsigned(radix));
    digits[n++] = WCHAR(d < 10 ? '0' + d : 'a' + d - 10);
    value /= unsigned(radix);
  } while (value);
  size_t len = 0;
  if (negative) out[len++] = '-';
  while (n) out[len++] = digits[--n];
  out[len] = 0;
  return len;
}

// Only decimal shows a minus sign. Other radixes show the two's complement bits cut by the mask:
// -1 in radix 16 gives eight f digits with the 32-bit mask and sixteen with the 64-bit one.
size_t FormatSigned(int64_t value, uint64_t unsignedMask, int radix, WCHAR* out) {
  // Negating as unsigned also works for INT64_MIN, which has no positive counterpart.
  if (radix == 10 && value < 0) return FormatUnsigned(0 - uint64_t(value), true, radix, out);
  return FormatUnsigned(uint64_t(value) & unsignedMask, false, radix, out);
}

errno_t CopyNumber(const WCHAR* text, size_t len, WCHAR* buf, size_t size, int radix) {
  if (!buf || size == 0) return EINVAL;
  buf[0] = 0;
  if (radix < 2 || radix > 36) return EINVAL;
  // len leaves out the terminator, so five digits need a size of 6. On failure buf holds an empty
  // string.
  if (len + 1 > size) return ERANGE;
  wmemcpy(buf, text, len + 1);
  return 0;
}

}  // namespace

WCHAR* _itow(int value, WCHAR* buf, int radix) {
  FormatSigned(value, UINT32_MAX, radix, buf);
  return buf;
}
WCHAR* _ltow(long value, WCHAR* buf, int radix) {
  // Keeps the low 32 bits of long, as the mask expects.
  FormatSigned(int32_t(value), UINT32_MAX, radix, buf);
  return buf;
}
WCHAR* _ultow(unsigned long value, WCHAR* buf, int radix) {
  FormatUnsigned(uint32_t(value), false, radix, buf);
  return buf;
}
WCHAR* _i64tow(__int64 value, WCHAR* buf, int radix) {
  FormatSigned(value, UINT64_MAX, radix, buf);
  return buf;
}
WCHAR* _ui64tow(unsigned __int64 value, WCHAR* buf, int radix) {
  FormatUnsigned(value, false, radix, buf);
  return buf;
}

errno_t _itow_s(int value, WCHAR* buf, size_t size, int radix) {
  WCHAR t[66];
  // The formatting call is an argument, so t is filled before CopyNumber starts to read it.
  return CopyNumber(t, FormatSigned(value, UINT32_MAX, radix, t), buf, size, radix);
}
errno_t _ltow_s(long value, WCHAR* buf, size_t size, int radix) {
  WCHAR t[66];
  return CopyNumber(t, FormatSigned(int32_t(value), UINT32_MAX, radix, t), buf, size, radix);
}
errno_t _ultow_s(unsigned long value, WCHAR* buf, size_t size, int radix) {
  WCHAR t[66];
  return CopyNumber(t, FormatUnsigned(uint32_t(value), false, radix, t), buf, size, radix);
}
errno_t _i64tow_s(__int64 value, WCHAR* buf, size_t size, int radix) {
  WCHAR t[66];
  return CopyNumber(t, FormatSigned(value, UINT64_MAX, radix, t), buf, size, radix);
}
errno_t _ui64tow_s(unsigned __int64 value, WCHAR* buf, size_t size, int radix) {
  WCHAR t[66];
  return CopyNumber(t, FormatUnsigned(value, false, radix, t), buf, size, radix);
}

// ---- unit arrays

WCHAR* wmemcpy(WCHAR* dst, const WCHAR* src, size_t count) {
  // memcpy must not be given null pointers even for zero bytes, so an empty copy skips it.
  if (count) std::memcpy(dst, src, count * sizeof(WCHAR));
  return dst;
}
WCHAR* wmemmove(WCHAR* dst, const WCHAR* src, size_t count) {
  if (count) std::memmove(dst, src, count * sizeof(WCHAR));
  return dst;
}
WCHAR* wmemset(WCHAR* dst, WCHAR c, size_t count) {
  for (size_t i = 0; i < count; ++i) dst[i] = c;
  return dst;
}
// Compares whole units; comparing raw bytes would give a different order on little-endian
// machines.
int wmemcmp(const WCHAR* a, const WCHAR* b, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return 0;
}
const WCHAR* wmemchr(const WCHAR* s, WCHAR c, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (s[i] == c) return s + i;
  return nullptr;
}
WCHAR* wmemchr(WCHAR* s, WCHAR c, size_t count) {
  return const_cast<WCHAR*>(wmemchr(static_cast<const WCHAR*>(s), c, count));
}

// ---- bounded forms

errno_t wcsncpy_s(WCHAR* dst, size_t size, const WCHAR* src, size_t count) {
  if (!dst || size == 0) return EINVAL;
  if (!src) {
    dst[0] = 0;
    return count == 0 ? 0 : EINVAL;
  }
  // For _TRUNCATE it is enough to look at size units, since reaching size already proves that the
  // text does not fit.
  const size_t len = wcsnlen(src, count == _TRUNCATE ? size : count);
  if (len < size) {
    wmemcpy(dst, src, len);
    dst[len] = 0;
    return 0;
  }
  if (count == _TRUNCATE) {
    wmemcpy(dst, src, size - 1);
    dst[size - 1] = 0;
    return STRUNCATE;
  }
  dst[0] = 0;
  return ERANGE;
}

errno_t wcscpy_s(WCHAR* dst, size_t size, const WCHAR* src) {
  if (!dst || size == 0) return EINVAL;
  if (!src) {
    dst[0] = 0;
    return EINVAL;
  }
  const size_t len = wcsnlen(src, size);
  if (len >= size) {
    dst[0] = 0;
    return ERANGE;
  }
  wmemcpy(dst, src, len + 1);
  return 0;
}

errno_t wcsncat_s(WCHAR* dst, size_t size, const WCHAR* src, size_t count) {
  if (!dst || size == 0) return EINVAL;
  const size_t have = wcsnlen(dst, size);
  // An unterminated target has no end to append to.
  if (have == size || (!src && count)) {
    dst[0] = 0;
    return EINVAL;
  }
  if (!src) return 0;
  errno_t r = wcsncpy_s(dst + have, size - have, src, count);
  // The inner copy emptied only the tail; this drops the old text as well. A STRUNCATE result
  // keeps the joined, shortened text.
  if (r == ERANGE) dst[0] = 0;
  return r;
}

errno_t wcscat_s(WCHAR* dst, size_t size, const WCHAR* src) {
  if (!dst || size == 0) return EINVAL;
  const size_t have = wcsnlen(dst, size);
  if (have == size || !src) {
    dst[0] = 0;
    return EINVAL;
  }
  errno_t r = wcscpy_s(dst + have, size - have, src);
  if (r) dst[0] = 0;
  return r;
}

errno_t wmemcpy_s(WCHAR* dst, size_t size, const WCHAR* src, size_t count) {
  if (count == 0) return 0;
  if (!dst) return EINVAL;
  if (!src || count > size) {
    // On failure the whole target is cleared, so size must be its real length in units. wmemmove_s
    // leaves its target untouched instead.
    wmemset(dst, 0, size);
    return src ? ERANGE : EINVAL;
  }
  wmemcpy(dst, src, count);
  return 0;
}

errno_t wmemmove_s(WCHAR* dst, size_t size, const WCHAR* src, size_t count) {
  if (count == 0) return 0;
  if (!dst || !src) return EINVAL;
  if (count > size) return ERANGE;
  wmemmove(dst, src, count);
  return 0;
}

// ---- window system string functions

int lstrlen(const WCHAR* s) { return s ? int(wcslen(s)) : 0; }
WCHAR* lstrcpy(WCHAR* dst, const WCHAR* src) { return wcscpy(dst, src ? src : u""); }
WCHAR* lstrcat(WCHAR* dst, const WCHAR* src) { return wcscat(dst, src ? src : u""); }

// max counts the terminator, so at most max - 1 units are copied and a longer source is cut
// silently.
WCHAR* lstrcpyn(WCHAR* dst, const WCHAR* src, int max) {
  if (!dst || max <= 0) return dst;
  int i = 0;
  if (src)
    for (; i < max - 1 && src[i]; ++i) dst[i] = src[i];
  dst[i] = 0;
  return dst;
}

namespace {
int Sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }
}  // namespace

int lstrcmp(const WCHAR* a, const WCHAR* b) { return Sign(wcscmp(a ? a : u"", b ? b : u"")); }
int lstrcmpi(const WCHAR* a, const WCHAR* b) { return Sign(_wcsicmp(a ? a : u"", b ? b : u"")); }

WCHAR* CharLower(WCHAR* s) {
  const uintptr_t v = reinterpret_cast<uintptr_t>(s);
  // A value below 0x10000 is a single character passed in the pointer and is returned the same
  // way. Null falls in this range and comes back as null.
  if (v < 0x10000) return reinterpret_cast<WCHAR*>(uintptr_t(WideLower(WCHAR(v))));
  return _wcslwr(s);
}

WCHAR* CharUpper(WCHAR* s) {
  const uintptr_t v = reinterpret_cast<uintptr_t>(s);
  if (v < 0x10000) return reinterpret_cast<WCHAR*>(uintptr_t(WideUpper(WCHAR(v))));
  return _wcsupr(s);
}

DWORD CharLowerBuff(WCHAR* s, DWORD count) {
  if (!s) return 0;
  // Converts exactly count units, zeros included, and needs no terminator.
  for (DWORD i = 0; i < count; ++i) s[i] = WideLower(s[i]);
  return count;
}

DWORD CharUpperBuff(WCHAR* s, DWORD count) {
  if (!s) return 0;
  for (DWORD i = 0; i < count; ++i) s[i] = WideUpper(s[i]);
  return count;
}

// Moves by one unit and stays put at the terminator.
WCHAR* CharNext(const WCHAR* s) { return const_cast<WCHAR*>(*s ? s + 1 : s); }
WCHAR* CharPrev(const WCHAR* start, const WCHAR* s) { return const_cast<WCHAR*>(s > start ? s - 1 : start); }

// ---- safe string functions

namespace {

HRESULT CopyN(WCHAR* dst, size_t cch, const WCHAR* src, size_t count) {
  if (!dst || cch == 0 || cch > STRSAFE_MAX_CCH) return STRSAFE_E_INVALID_PARAMETER;
  if (!src) src = u"";
  size_t i = 0;
  for (; i < count && src[i]; ++i) {
    // The last unit is kept for the terminator. With cch 3 and "abc", two units are copied and the
    // third step stores the terminator and reports the failure, leaving "ab".
    if (i + 1 == cch) {
      dst[i] = 0;
      return STRSAFE_E_INSUFFICIENT_BUFFER;
    }
    dst[i] = src[i];
  }
  dst[i] = 0;
  return S_OK;
}

HRESULT CatN(WCHAR* dst, size_t cch, const WCHAR* src, size_t count) {
  if (!dst || cch == 0 || cch > STRSAFE_MAX_CCH) return STRSAFE_E_INVALID_PARAMETER;
  const size_t have = wcsnlen(dst, cch);
  // No terminator within cch; the target is left as it was.
  if (have == cch) return STRSAFE_E_INVALID_PARAMETER;
  return CopyN(dst + have, cch - have, src, count);
}

}  // namespace

HRESULT StringCchCopy(WCHAR* dst, size_t cch, const WCHAR* src) { return CopyN(dst, cch, src, SIZE_MAX); }
HRESULT StringCchCopyN(WCHAR* dst, size_t cch, const WCHAR* src, size_t count) { return CopyN(dst, cch, src, count); }
HRESULT StringCchCat(WCHAR* dst, size_t cch, const WCHAR* src) { return CatN(dst, cch, src, SIZE_MAX); }
HRESULT StringCchCatN(WCHAR* dst, size_t cch, const WCHAR* src, size_t count) { return CatN(dst, cch, src, count); }

HRESULT StringCchLength(const WCHAR* s, size_t max, size_t* length) {
  if (length) *length = 0;
  if (!s || max > STRSAFE_MAX_CCH) return STRSAFE_E_INVALID_PARAMETER;
  const size_t n = wcsnlen(s, max);
  // The terminator must lie within max, so "abc" needs a max of at least 4.
  if (n == max) return STRSAFE_E_INVALID_PARAMETER;
  if (length) *length = n;
  return S_OK;
}

// Sizes in bytes are rounded down to whole units; a size of one byte becomes 0 and is refused.
HRESULT StringCbCopy(WCHAR* dst, size_t cb, const WCHAR* src) { return CopyN(dst, cb / sizeof(WCHAR), src, SIZE_MAX); }
HRESULT StringCbCopyN(WCHAR* dst, size_t cb, const WCHAR* src, size_t cbCount) {
  return CopyN(dst, cb / sizeof(WCHAR), src, cbCount / sizeof(WCHAR));
}
HRESULT StringCbCat(WCHAR* dst, size_t cb, const WCHAR* src) { return CatN(dst, cb / sizeof(WCHAR), src, SIZE_MAX); }
HRESULT StringCbCatN(WCHAR* dst, size_t cb, const WCHAR* src, size_t cbCount) {
  return CatN(dst, cb / sizeof(WCHAR), src, cbCount / sizeof(WCHAR));
}

HRESULT StringCbLength(const WCHAR* s, size_t maxBytes, size_t* bytes) {
  size_t n = 0;
  HRESULT hr = StringCchLength(s, maxBytes / sizeof(WCHAR), &n);
  // n is still 0 after a failure, so the caller then gets 0 bytes.
  if (bytes) *bytes = n * sizeof(WCHAR);
  return hr;
}
