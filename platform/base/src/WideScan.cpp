/*
 * Implements scanf-style parsing of UTF-16 input. vswscanf walks format and input side by side;
 * for each conversion it finds the extent of the field, parses or copies it, and stores the result
 * through the next pointer of the argument list. Pointers are taken from the list only when
 * something is stored, so suppressed conversions use none. Text goes out as UTF-16 or as narrow
 * bytes, depending on the modifier and the conversion letter.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "CodePage.h"
#include "WideFormat.h"
#include "WideString.h"

namespace {

// Double is what a single l selects. It matters for floating-point targets, and integer
// conversions turn it back into Default.
enum class Size { Default, Char, Short, LongLong, SizeT, Double, LongDouble };

// The struct lets the list be passed by reference, so a pointer taken in a helper is also consumed
// for vswscanf.
struct Args {
  va_list ap;
};

// The size selects the pointer type and so how many bytes are written; it must match the caller's
// variable. Larger values are cut to the target: 300 stored through "%hhd" becomes 44.
void StoreSigned(Args& args, Size size, int64_t v) {
  switch (size) {
    case Size::Char: *va_arg(args.ap, signed char*) = static_cast<signed char>(v); break;
    case Size::Short: *va_arg(args.ap, short*) = static_cast<short>(v); break;
    case Size::LongLong: *va_arg(args.ap, long long*) = v; break;
    case Size::SizeT: *va_arg(args.ap, ptrdiff_t*) = static_cast<ptrdiff_t>(v); break;
    default: *va_arg(args.ap, int*) = static_cast<int>(v); break;
  }
}

void StoreUnsigned(Args& args, Size size, uint64_t v) {
  switch (size) {
    case Size::Char: *va_arg(args.ap, unsigned char*) = static_cast<unsigned char>(v); break;
    case Size::Short: *va_arg(args.ap, unsigned short*) = static_cast<unsigned short>(v); break;
    case Size::LongLong: *va_arg(args.ap, unsigned long long*) = v; break;
    case Size::SizeT: *va_arg(args.ap, size_t*) = static_cast<size_t>(v); break;
    default: *va_arg(args.ap, unsigned int*) = static_cast<unsigned int>(v); break;
  }
}

// The units of a field: at most `width` (0: no limit) from `in`, copied so that a parser stops at the width.
std::u16string Field(const WCHAR* in, int width) {
  // Without a width a numeric field is copied up to 512 units, and digits beyond that stay in the
  // input.
  const size_t limit = width > 0 ? size_t(width) : 512;
  return std::u16string(in, wcsnlen(in, limit));
}

// Parses a scanset after "[" (f points past it); returns the position after "]", or nullptr when unterminated.
const WCHAR* ParseSet(const WCHAR* f, bool& negate, std::u16string& set) {
  negate = false;
  if (*f == '^') {
    negate = true;
    ++f;
  }
  // A "]" directly after "[" or "[^" is a member of the set, not its end: "[]a]" accepts "]" and
  // "a". Characters are appended, so set must be empty on entry.
  if (*f == ']') set.push_back(*f++);
  while (*f && *f != ']') set.push_back(*f++);
  return *f == ']' ? f + 1 : nullptr;
}

bool InSet(WCHAR c, bool negate, const std::u16string& set) {
  bool found = false;
  for (size_t i = 0; i < set.size() && !found; ++i) {
    // A "-" between two members forms a range, so "a-z" is consumed as three units. At the start
    // or end of the set it stands for itself.
    if (i + 2 < set.size() && set[i + 1] == '-') {
      found = c >= set[i] && c <= set[i + 2];
      i += 2;
    } else {
      found = c == set[i];
    }
  }
  return found != negate;
}

// The end of a text field at in: the units for which `take` holds, at most width (0: no limit). For a narrow
// target the width bounds the UTF-8 bytes stored, so that the width given for a buffer keeps it whole.
template <class Take>
const WCHAR* TextEnd(const WCHAR* in, int width, bool narrow, Take take) {
  size_t used = 0;
  while (*in && take(*in)) {
    const bool pair = *in >= 0xD800 && *in <= 0xDBFF && in[1] >= 0xDC00 && in[1] <= 0xDFFF;
    const size_t units = pair ? 2 : 1;
    // The cost is the UTF-8 length for a narrow target. With width 5, "né€" costs 1, 2 and 3
    // bytes, so the field ends after "né". The terminator is not included and needs one byte more.
    const size_t cost = !narrow ? units : pair ? 4 : *in < 0x80 ? 1 : *in < 0x800 ? 2 : 3;
    if (width > 0 && used + cost > size_t(width)) break;
    used += cost;
    in += units;
  }
  return in;
}

void StoreText(Args& args, bool narrow, const WCHAR* start, size_t length, bool terminate) {
  if (narrow) {
    char* out = va_arg(args.ap, char*);
    if (terminate) {
      const std::string s = tarvel::WideToUtf8(std::u16string_view(start, length));
      std::memcpy(out, s.c_str(), s.size() + 1);
    } else {
      // Without a terminator the caller expects one byte per input unit, so anything outside ASCII
      // becomes "?" rather than a longer UTF-8 sequence.
      for (size_t i = 0; i < length; ++i) out[i] = start[i] < 0x80 ? char(start[i]) : '?';
    }
  } else {
    WCHAR* out = va_arg(args.ap, WCHAR*);
    wmemcpy(out, start, length);
    if (terminate) out[length] = 0;
  }
}

}  // namespace

int vswscanf(const WCHAR* input, const WCHAR* format, va_list ap) {
  if (!input || !format) return EOF;
  Args args;
  // Works on a copy, so the caller's list stays unread. The loop below is left by break only,
  // never by return, so that va_end is reached.
  va_copy(args.ap, ap);
  const WCHAR* in = input;
  const WCHAR* f = format;
  int assigned = 0;
  // Set by suppressed conversions too, which assigned leaves out; the return value needs both.
  bool converted = false;
  bool inputEnded = false;
  while (*f) {
    // White space in the format matches any run of it in the input, including none.
    if (tarvel::WideIsSpace(*f)) {
      while (tarvel::WideIsSpace(*f)) ++f;
      while (tarvel::WideIsSpace(*in)) ++in;
      continue;
    }
    // Plain characters must match exactly. For "%%" white space in the input is skipped first, and
    // f then points at the second "%", which is compared like any other character.
    if (*f != '%' || f[1] == '%') {
      if (*f == '%') {
        ++f;
        while (tarvel::WideIsSpace(*in)) ++in;
      }
      if (!*in) inputEnded = true;
      if (*in != *f) break;
      ++in;
      ++f;
      continue;
    }
    ++f;
    bool suppress = false;
    if (*f == '*') {
      suppress = true;
      ++f;
    }
    int width = 0;
    while (*f >= '0' && *f <= '9') width = std::min(width * 10 + (*f++ - '0'), 1 << 20);
    Size size = Size::Default;
    bool narrow = false, wide = false;
    for (bool more = true; more;) {
      switch (*f) {
        case 'h': size = size == Size::Short ? Size::Char : Size::Short; narrow = true; ++f; break;
        // A first l selects Double and a second LongLong, so "%lf" stores a double and "%lld" a
        // 64-bit integer.
        case 'l': size = size == Size::Double ? Size::LongLong : Size::Double; wide = true; ++f; break;
        case 'w': wide = true; ++f; break;
        case 'L': size = Size::LongDouble; ++f; break;
        case 'z': case 't': size = Size::SizeT; ++f; break;
        case 'j': size = Size::LongLong; ++f; break;
        case 'I':
          if (f[1] == '6' && f[2] == '4') size = Size::LongLong, f += 3;
          else if (f[1] == '3' && f[2] == '2') size = Size::Default, f += 3;
          else size = Size::SizeT, ++f;
          break;
        default: more = false;
      }
    }
    const WCHAR conversion = *f;
    if (!conversion) break;
    ++f;
    // "l" of an integer is the platform's 32-bit long.
    const Size intSize = size == Size::Double ? Size::Default : size;
    // Stores the number of input units read so far. It comes before the end-of-input check, so it
    // also works when the input is used up, and it does not count as an assignment.
    if (conversion == 'n') {
      if (!suppress) StoreSigned(args, intSize, in - input);
      continue;
    }
    // c and [ take white space as data, so it is not skipped for them.
    if (conversion != 'c' && conversion != '[')
      while (tarvel::WideIsSpace(*in)) ++in;
    if (!*in) {
      inputEnded = true;
      break;
    }
    bool ok = true;
    switch (conversion) {
      case 'd': case 'i': case 'u': case 'x': case 'X': case 'o': {
        // Base 0 lets the prefix of the number decide: with "%i", "0x1F" gives 31 and "010" gives
        // 8.
        const int base = conversion == 'd' || conversion == 'u' ? 10 : conversion == 'i' ? 0 : conversion == 'o' ? 8 : 16;
        const std::u16string field = Field(in, width);
        WCHAR* end = nullptr;
        if (conversion == 'd' || conversion == 'i') {
          const int64_t v = _wcstoi64(field.c_str(), &end, base);
          // Nothing was parsed. The break leaves only the switch; the check of ok after it ends
          // the scan.
          if (end == field.c_str()) { ok = false; break; }
          if (!suppress) StoreSigned(args, intSize, v);
        } else {
          const uint64_t v = _wcstoui64(field.c_str(), &end, base);
          if (end == field.c_str()) { ok = false; break; }
          if (!suppress) StoreUnsigned(args, intSize, v);
        }
        in += end - field.c_str();
        break;
      }
      case 'e': case 'E': case 'f': case 'F': case 'g': case 'G': case 'a': case 'A': {
        const std::u16string field = Field(in, width);
        WCHAR* end = nullptr;
        const double v = wcstod(field.c_str(), &end);
        if (end == field.c_str()) { ok = false; break; }
        if (!suppress) {
          // The pointer type follows the size, with float as the default, unlike printf, where a
          // float arrives as a double.
          if (size == Size::Double) *va_arg(args.ap, double*) = v;
          else if (size == Size::LongDouble) *va_arg(args.ap, long double*) = v;
          else *va_arg(args.ap, float*) = static_cast<float>(v);
        }
        in += end - field.c_str();
        break;
      }
      case 's': case 'S': {
        const bool toNarrow = !wide && (narrow || conversion == 'S');
        const WCHAR* start = in;
        in = TextEnd(in, width, toNarrow, [](WCHAR c) { return !tarvel::WideIsSpace(c); });
        if (in == start) { ok = false; break; }
        if (!suppress) StoreText(args, toNarrow, start, size_t(in - start), true);
        break;
      }
      case 'c': case 'C': {
        const int count = width > 0 ? width : 1;
        const size_t available = wcsnlen(in, size_t(count));
        // Needs exactly count units: "%3c" on "ab" fails and stores nothing.
        if (available < size_t(count)) {
          ok = false;
          inputEnded = true;
          break;
        }
        if (!suppress) StoreText(args, !wide && (narrow || conversion == 'C'), in, available, false);
        in += available;
        break;
      }
      case '[': {
        bool negate;
        std::u16string set;
        const WCHAR* next = ParseSet(f, negate, set);
        if (!next) { ok = false; break; }
        // Only "[" has been consumed so far, so f must move past the set before the scan goes on.
        f = next;
        const WCHAR* start = in;
        in = TextEnd(in, width, narrow, [&](WCHAR c) { return InSet(c, negate, set); });
        if (in == start) { ok = false; break; }
        if (!suppress) StoreText(args, narrow, start, size_t(in - start), true);
        break;
      }
      default: ok = false;
    }
    if (!ok) break;
    converted = true;
    if (!suppress) ++assigned;
  }
  va_end(args.ap);
  // EOF means the input ran out before any conversion succeeded: "%d" gives EOF on empty input but
  // 0 on "abc". "%*d %d" on "5" gives 0, because the suppressed conversion succeeded.
  return inputEnded && !converted ? EOF : assigned;
}

int swscanf(const WCHAR* input, const WCHAR* format, ...) {
  va_list args;
  va_start(args, format);
  const int r = vswscanf(input, format, args);
  va_end(args);
  return r;
}
