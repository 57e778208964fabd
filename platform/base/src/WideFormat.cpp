/*
 * Expands printf-style formats into char16_t or char text, with one set of templates for both
 * widths. The public functions hand their va_list to Run, which copies it for Format; Format
 * parses each % specification into a Spec, reads its argument and sends the resulting text to a
 * Sink. The Sink goes on counting after its buffer is full, and length queries and cut detection
 * rest on that count. The bounded functions share FormatBounded and differ in how they report a
 * cut, for example as -1 with the shortened text kept, an emptied buffer or an HRESULT.
 */
#include "WideFormat.h"

#include <clocale>
#include <climits>
#include <cstdio>
#include <cstring>
#include <locale.h>

#include "CodePage.h"
#include "WideString.h"

namespace {

// Collects the output: into a caller's buffer (keeping at most `room` units) or into a string.
template <class Ch>
struct Sink {
  Ch* buf = nullptr;
  // Excludes the terminator, which FormatBounded writes itself. With no string and a room of 0 the
  // sink only counts, so buf may then be null.
  size_t room = 0;
  std::basic_string<Ch>* str = nullptr;
  // Units produced so far, including those that did not fit; it can therefore exceed room and must
  // not be used as an index without a check.
  size_t total = 0;
  bool failed = false;

  // Keeps total within INT_MAX, since the public functions return it as an int. The subtraction
  // cannot wrap because total never passes INT_MAX, whereas total + n could.
  bool Grow(size_t n) {
    if (n > size_t(INT_MAX) - total) {
      failed = true;
      return false;
    }
    return true;
  }
  void Put(const Ch* p, size_t n) {
    if (!n || !Grow(n)) return;
    if (str) {
      str->append(p, n);
    } else if (total < room) {
      // Copies just the part that still fits: with room 5, total 3 and n 4, two units are stored
      // and total becomes 7.
      std::memcpy(buf + total, p, std::min(n, room - total) * sizeof(Ch));
    }
    total += n;
  }
  void Fill(Ch c, size_t n) {
    if (!n || !Grow(n)) return;
    if (str) {
      str->append(n, c);
    } else {
      // The bound on room ends the loop early, so a huge width costs no more than the buffer's
      // size.
      for (size_t i = total; i < room && i < total + n; ++i) buf[i] = c;
    }
    total += n;
  }
};

// A va_list can be an array type, which decays to a pointer when passed as a parameter. Wrapped in
// a struct it can be passed by reference, so each va_arg in a helper advances the one list that
// Format reads from.
struct Args {
  va_list ap;
};

// Long32 is what a single l selects. The integer readers give it no case of its own, so it is read
// as a 32-bit int like Default.
enum class Size { Default, Char, Short, Long32, LongLong, SizeT, LongDouble };

struct Spec {
  bool left = false, plus = false, space = false, zero = false, alt = false;
  int width = 0;
  // -1 means that no precision was given, which differs from 0: "%.0d" of 0 prints no digits, "%d"
  // of 0 prints "0".
  int precision = -1;
  Size size = Size::Default;
  bool narrowMod = false;  // h
  bool wideMod = false;    // l or w
};

// Reads a decimal number of a format, saturating at INT_MAX.
template <class Ch>
int ReadNumber(const Ch*& f) {
  // Clamping after each digit keeps v * 10 far inside long long however many digits follow.
  // Without digits the result is 0, so "%.f" means precision 0.
  long long v = 0;
  while (*f >= '0' && *f <= '9') {
    v = std::min<long long>(v * 10 + (*f - '0'), INT_MAX);
    ++f;
  }
  return int(v);
}

// Called once before and once after the body with the same length. The test spec.left != before
// lets just one of the two calls write: the first for right alignment, the second for left.
template <class Ch>
void Pad(Sink<Ch>& sink, const Spec& spec, size_t length, bool before) {
  if (spec.width > 0 && size_t(spec.width) > length && spec.left != before) sink.Fill(Ch(' '), spec.width - length);
}

// The width counts units of the output, so text must already be converted to Ch when it gets here.
template <class Ch>
void PutPadded(Sink<Ch>& sink, const Spec& spec, const Ch* text, size_t length) {
  Pad(sink, spec, length, true);
  sink.Put(text, length);
  Pad(sink, spec, length, false);
}

// A text argument. Precision bounds the units read from the argument.
template <class Ch>
void PutText(Sink<Ch>& sink, const Spec& spec, bool wideArg, const void* arg) {
  // The limit is also passed to the length functions, so an argument with a precision need not be
  // terminated within that many units.
  const size_t limit = spec.precision >= 0 ? size_t(spec.precision) : SIZE_MAX;
  // The replacement text is narrow, so wideArg has to be cleared as well. Precision still applies:
  // "%.3s" of a null pointer prints "(nu".
  if (!arg) {
    wideArg = false;
    arg = "(null)";
  }
  if constexpr (sizeof(Ch) == sizeof(char16_t)) {
    if (wideArg) {
      const auto* p = static_cast<const char16_t*>(arg);
      size_t n = wcsnlen(p, limit);
      // Only a cut by the precision can split a pair here. "%.1s" of a character stored as two
      // surrogates therefore prints nothing instead of a lone half.
      if (n && n == limit && p[n - 1] >= 0xD800 && p[n - 1] <= 0xDBFF) --n;  // no half pair
      PutPadded(sink, spec, p, n);
    } else {
      const auto* p = static_cast<const char*>(arg);
      // The precision counts bytes of the UTF-8 argument, before conversion, while the width
      // counts the UTF-16 units that come out.
      const std::u16string w = tarvel::Utf8ToWide(std::string_view(p, strnlen(p, limit)));
      PutPadded(sink, spec, w.data(), w.size());
    }
  } else {
    if (wideArg) {
      const auto* p = static_cast<const char16_t*>(arg);
      const std::string s = tarvel::WideToUtf8(std::u16string_view(p, wcsnlen(p, limit)));
      PutPadded(sink, spec, s.data(), s.size());
    } else {
      const auto* p = static_cast<const char*>(arg);
      PutPadded(sink, spec, p, strnlen(p, limit));
    }
  }
}

// A single byte of 0x80 or more is no complete UTF-8 character, so in wide output it becomes
// U+FFFD. In narrow output a wide character may take several bytes, and the width then counts
// those bytes.
template <class Ch>
void PutChar(Sink<Ch>& sink, const Spec& spec, bool wideArg, int value) {
  if constexpr (sizeof(Ch) == sizeof(char16_t)) {
    char16_t c = wideArg ? char16_t(value) : (static_cast<unsigned char>(value) < 0x80 ? char16_t(value & 0x7F)
                                                                                        : char16_t(0xFFFD));
    PutPadded(sink, spec, &c, 1);
  } else {
    if (wideArg) {
      const char16_t c = char16_t(value);
      const std::string s = tarvel::WideToUtf8(std::u16string_view(&c, 1));
      PutPadded(sink, spec, s.data(), s.size());
    } else {
      const char c = char(value);
      PutPadded(sink, spec, &c, 1);
    }
  }
}

// Lays a number out as padding, prefix, zeros, digits, padding. The sign arrives separately from
// the magnitude, so that one digit loop serves signed and unsigned values.
template <class Ch>
void PutInteger(Sink<Ch>& sink, const Spec& spec, uint64_t magnitude, bool negative, bool isSigned, int base,
                bool upper) {
  // The longest case is a 64-bit value in octal, which takes 22 digits. They are stored lowest
  // first and reversed when copied to text.
  char digits[24];
  size_t n = 0;
  const char* alphabet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  for (uint64_t v = magnitude; v; v /= unsigned(base)) digits[n++] = alphabet[v % unsigned(base)];
  if (magnitude == 0 && spec.precision != 0) digits[n++] = '0';
  char prefix[3];
  size_t prefixLength = 0;
  if (isSigned) {
    if (negative) prefix[prefixLength++] = '-';
    else if (spec.plus) prefix[prefixLength++] = '+';
    else if (spec.space) prefix[prefixLength++] = ' ';
  }
  if (spec.alt && base == 16 && magnitude) {
    prefix[prefixLength++] = '0';
    prefix[prefixLength++] = upper ? 'X' : 'x';
  }
  // Precision is a minimum number of digits: "%.5d" of 42 has n = 2 and gets 3 zeros, giving
  // "00042".
  size_t zeros = spec.precision > 0 && size_t(spec.precision) > n ? size_t(spec.precision) - n : 0;
  // The # flag makes an octal number start with 0, adding a zero only when none is there: 8 prints
  // as "010", 0 stays "0", and 0 with precision 0, which has no digits, still prints "0".
  if (spec.alt && base == 8 && zeros == 0 && (n == 0 || digits[n - 1] != '0')) zeros = 1;
  // Zero padding yields to left alignment and to an explicit precision. The zeros go after the
  // prefix: "%05d" of -42 has a prefix of 1 and 2 digits, so 2 zeros give "-0042". Since they fill
  // the width, Pad then adds nothing.
  if (spec.zero && !spec.left && spec.precision < 0 && size_t(spec.width) > prefixLength + n + zeros)
    zeros = size_t(spec.width) - prefixLength - n;
  // Holds the prefix first and is reused for the digits. The zeros go through Fill, so their
  // number is not bounded by this array.
  Ch text[24 + 3];
  size_t length = 0;
  for (size_t i = 0; i < prefixLength; ++i) text[length++] = Ch(prefix[i]);
  const size_t bodyLength = length + zeros + n;
  Pad(sink, spec, bodyLength, true);
  sink.Put(text, length);
  sink.Fill(Ch('0'), zeros);
  length = 0;
  while (n) text[length++] = Ch(digits[--n]);
  sink.Put(text, length);
  Pad(sink, spec, bodyLength, false);
}

// Created on first use and kept for the life of the process. It can be null if creation fails, and
// PutFloat then formats in the current locale.
locale_t CLocale() {
  static locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
  return locale;
}

// Rebuilds the specification as a narrow format and lets snprintf do the conversion, including the
// width, so Pad is not used here. Width and precision are passed through "*", which keeps the
// format well within 32 bytes whatever their values.
template <class Ch>
void PutFloat(Sink<Ch>& sink, const Spec& spec, Ch conversion, Args& args) {
  char format[32];
  size_t f = 0;
  format[f++] = '%';
  if (spec.left) format[f++] = '-';
  if (spec.plus) format[f++] = '+';
  if (spec.space) format[f++] = ' ';
  if (spec.zero) format[f++] = '0';
  if (spec.alt) format[f++] = '#';
  format[f++] = '*';
  format[f++] = '.';
  format[f++] = '*';
  if (spec.size == Size::LongDouble) format[f++] = 'L';
  format[f++] = char(conversion);
  format[f] = 0;
  const int precision = spec.precision >= 0 ? spec.precision : 6;
  char small[128];
  std::string large;
  const char* text = small;
  int length;
  // uselocale changes the calling thread only. The C locale makes the decimal point "." whatever
  // the program has set, and the old locale must be restored before any return.
  locale_t old = CLocale() ? uselocale(CLocale()) : locale_t(0);
  if (spec.size == Size::LongDouble) {
    long double v = va_arg(args.ap, long double);
    length = std::snprintf(small, sizeof small, format, spec.width, precision, v);
    if (length >= int(sizeof small)) {
      large.resize(size_t(length) + 1);
      std::snprintf(large.data(), large.size(), format, spec.width, precision, v);
      text = large.data();
    }
  } else {
    // The value is read once and kept, because va_arg advances the list and the second snprintf
    // needs the same number.
    double v = va_arg(args.ap, double);
    length = std::snprintf(small, sizeof small, format, spec.width, precision, v);
    // A result of 128 or more did not fit with its terminator. "%f" of 1e200 takes 208 characters,
    // so it is formatted again into a string of the exact size.
    if (length >= int(sizeof small)) {
      large.resize(size_t(length) + 1);
      std::snprintf(large.data(), large.size(), format, spec.width, precision, v);
      text = large.data();
    }
  }
  if (old) uselocale(old);
  if (length < 0) {
    sink.failed = true;
    return;
  }
  for (int i = 0; i < length; ++i) {
    const Ch c = Ch(static_cast<unsigned char>(text[i]));
    sink.Put(&c, 1);
  }
}

// Types smaller than int arrive promoted to int, so they are read as int and cut down afterwards:
// "%hhu" of 300 prints 44. Reading any other width than the caller passed would put later
// arguments out of step.
uint64_t ReadUnsigned(Args& args, Size size) {
  switch (size) {
    case Size::Char: return static_cast<unsigned char>(va_arg(args.ap, int));
    case Size::Short: return static_cast<unsigned short>(va_arg(args.ap, int));
    case Size::LongLong: return va_arg(args.ap, unsigned long long);
    case Size::SizeT: return va_arg(args.ap, size_t);
    default: return va_arg(args.ap, unsigned int);
  }
}

// The cast also restores the sign of the small type: "%hhd" of 200 prints -56.
int64_t ReadSigned(Args& args, Size size) {
  switch (size) {
    case Size::Char: return static_cast<signed char>(va_arg(args.ap, int));
    case Size::Short: return static_cast<short>(va_arg(args.ap, int));
    case Size::LongLong: return va_arg(args.ap, long long);
    case Size::SizeT: return va_arg(args.ap, ptrdiff_t);
    default: return va_arg(args.ap, int);
  }
}

// Walks the format once, passing runs of plain text on whole. It stops at the terminator or as
// soon as the sink has failed, so no further arguments are read after a failure.
template <class Ch>
void Format(Sink<Ch>& sink, const Ch* f, Args& args) {
  constexpr bool wideFormat = sizeof(Ch) == sizeof(char16_t);
  while (*f && !sink.failed) {
    if (*f != '%') {
      const Ch* start = f;
      while (*f && *f != '%') ++f;
      sink.Put(start, size_t(f - start));
      continue;
    }
    ++f;
    Spec spec;
    for (;; ++f) {
      if (*f == '-') spec.left = true;
      else if (*f == '+') spec.plus = true;
      else if (*f == ' ') spec.space = true;
      else if (*f == '0') spec.zero = true;
      else if (*f == '#') spec.alt = true;
      else break;
    }
    if (*f == '*') {
      ++f;
      int w = va_arg(args.ap, int);
      // A negative width from an argument means left alignment. INT_MIN has no positive
      // counterpart in int, so it becomes INT_MAX.
      if (w < 0) {
        spec.left = true;
        w = w == INT_MIN ? INT_MAX : -w;
      }
      spec.width = w;
    } else {
      spec.width = ReadNumber(f);
    }
    if (*f == '.') {
      ++f;
      if (*f == '*') {
        ++f;
        const int p = va_arg(args.ap, int);
        // A negative precision from an argument counts as not given.
        spec.precision = p < 0 ? -1 : p;
      } else {
        spec.precision = ReadNumber(f);
      }
    }
    // Takes modifiers in a row until another character appears. Repetition changes the size: h
    // then hh gives Short then Char, l then ll gives Long32 then LongLong.
    for (bool more = true; more;) {
      switch (*f) {
        case 'h':
          spec.size = spec.size == Size::Short ? Size::Char : Size::Short;
          spec.narrowMod = true;
          ++f;
          break;
        case 'l':
          spec.size = spec.size == Size::Long32 ? Size::LongLong : Size::Long32;
          spec.wideMod = true;
          ++f;
          break;
        case 'w':
          spec.wideMod = true;
          ++f;
          break;
        case 'L':
          spec.size = Size::LongDouble;
          ++f;
          break;
        case 'z':
        case 'j':
        case 't':
          spec.size = *f == 'j' ? Size::LongLong : Size::SizeT;
          ++f;
          break;
        case 'I':
          // Tested left to right, so f[2] is read only after f[1] matched and the scan cannot pass
          // the terminator.
          if (f[1] == '6' && f[2] == '4') {
            spec.size = Size::LongLong;
            f += 3;
          } else if (f[1] == '3' && f[2] == '2') {
            spec.size = Size::Long32;
            f += 3;
          } else {
            spec.size = Size::SizeT;
            ++f;
          }
          break;
        default:
          more = false;
      }
    }
    const Ch conversion = *f;
    // A format that ends inside a specification ends the output there: "abc%5" prints "abc".
    if (!conversion) break;
    ++f;
    switch (conversion) {
      case 'd':
      case 'i': {
        const int64_t v = ReadSigned(args, spec.size);
        // The negation is done in unsigned arithmetic, because -v would overflow for INT64_MIN.
        PutInteger(sink, spec, v < 0 ? 0 - uint64_t(v) : uint64_t(v), v < 0, true, 10, false);
        break;
      }
      case 'u': PutInteger(sink, spec, ReadUnsigned(args, spec.size), false, false, 10, false); break;
      case 'x': PutInteger(sink, spec, ReadUnsigned(args, spec.size), false, false, 16, false); break;
      case 'X': PutInteger(sink, spec, ReadUnsigned(args, spec.size), false, false, 16, true); break;
      case 'o': PutInteger(sink, spec, ReadUnsigned(args, spec.size), false, false, 8, false); break;
      case 'p': {
        Spec p = spec;
        // Pointers print at full length in upper case without 0x, as 16 digits when a pointer has
        // 8 bytes. Width and left alignment still apply.
        p.precision = 2 * int(sizeof(void*));
        p.alt = p.zero = p.plus = p.space = false;
        PutInteger(sink, p, uintptr_t(va_arg(args.ap, void*)), false, false, 16, true);
        break;
      }
      case 'c':
      case 'C': {
        // Lower case means the width of the format itself, upper case the other one. An l or w
        // overrides this and also wins over h, so "%hs" is narrow and "%ls" wide in both kinds of
        // format.
        const bool wide = spec.wideMod || (!spec.narrowMod && ((conversion == 'c') == wideFormat));
        PutChar(sink, spec, wide, va_arg(args.ap, int));
        break;
      }
      case 's':
      case 'S': {
        const bool wide = spec.wideMod || (!spec.narrowMod && ((conversion == 's') == wideFormat));
        PutText(sink, spec, wide, va_arg(args.ap, const void*));
        break;
      }
      case 'e':
      case 'E':
      case 'f':
      case 'F':
      case 'g':
      case 'G':
      case 'a':
      case 'A': PutFloat(sink, spec, conversion, args); break;
      // Nothing is stored through the pointer, but it must be consumed so that the next
      // specification reads its own argument.
      case 'n': (void)va_arg(args.ap, void*); break;
      default: sink.Put(&conversion, 1); break;  // "%%" and unknown conversions print the character
    }
  }
}

// Formats with a copy of args, so that the caller's list stays unread.
template <class Ch>
void Run(Sink<Ch>& sink, const Ch* format, va_list args) {
  Args a;
  va_copy(a.ap, args);
  Format(sink, format, a);
  va_end(a.ap);
}

template <class Ch>
int FormatString(std::basic_string<Ch>& out, const Ch* format, va_list args) {
  // The string is emptied before any argument is read, so no argument may point into its text.
  // After a failure it holds what was produced up to then.
  out.clear();
  if (!format) return -1;
  Sink<Ch> sink;
  sink.str = &out;
  Run(sink, format, args);
  return sink.failed ? -1 : int(sink.total);
}

// Keeps the stored text whole: no half surrogate pair, no half UTF-8 sequence at a cut.
size_t WholeLength(const char16_t* buf, size_t length) {
  if (length && buf[length - 1] >= 0xD800 && buf[length - 1] <= 0xDBFF) --length;
  return length;
}

// Looks back over continuation bytes for the lead byte of the last sequence and drops that
// sequence if it is incomplete. Ending in E2 82, the lead needs 3 bytes but only 2 are there, so
// both go; with E2 82 AC all three stay.
size_t WholeLength(const char* buf, size_t length) {
  for (size_t back = 1; back <= 4 && back <= length; ++back) {
    const auto c = static_cast<unsigned char>(buf[length - back]);
    if ((c & 0xC0) == 0x80) continue;
    const size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    return need > back ? length - back : length;
  }
  return length;
}

// Formats into buf (count units with the terminator). Returns the full length, or -1 on a format error;
// `cut` tells whether the text was shortened.
template <class Ch>
int FormatBounded(Ch* buf, size_t count, const Ch* format, va_list args, bool& cut) {
  cut = false;
  if (!buf || count == 0) {
    // Without a buffer the text is only measured. It counts as cut, which makes BoundedResult
    // return -1, while _vscwprintf ignores the flag and uses the length.
    cut = true;
    if (!format) return -1;
    Sink<Ch> sink;
    Run(sink, format, args);
    return sink.failed ? -1 : int(sink.total);
  }
  // Leaves an empty string behind when the format is null.
  buf[0] = 0;
  if (!format) return -1;
  Sink<Ch> sink;
  sink.buf = buf;
  sink.room = count - 1;
  Run(sink, format, args);
  size_t stored = std::min(sink.total, count - 1);
  if (sink.total > count - 1) {
    cut = true;
    stored = WholeLength(buf, stored);
  }
  // stored is at most count - 1, so the terminator fits, also after a failure.
  buf[stored] = 0;
  return sink.failed ? -1 : int(sink.total);
}

// Reports a cut as -1 but leaves the shortened, terminated text in place. With count 4, "abc"
// returns 3, while "abcd" stores "abc" and returns -1.
template <class Ch>
int BoundedResult(Ch* buf, size_t count, const Ch* format, va_list args) {
  bool cut;
  const int length = FormatBounded(buf, count, format, args, cut);
  return cut ? -1 : length;
}

}  // namespace

// The variadic form of a function that takes a va_list: the arguments after `last`, passed on as args.
#define WITH_ARGS(last, call) \
  va_list args;               \
  va_start(args, last);       \
  const auto r = call;        \
  va_end(args);               \
  return r

int FormatWideV(std::u16string& out, const WCHAR* format, va_list args) { return FormatString(out, format, args); }

int FormatWide(std::u16string& out, const WCHAR* format, ...) {
  WITH_ARGS(format, FormatWideV(out, format, args));
}

int FormatNarrowV(std::string& out, const char* format, va_list args) { return FormatString(out, format, args); }

int FormatNarrow(std::string& out, const char* format, ...) {
  WITH_ARGS(format, FormatNarrowV(out, format, args));
}

int vswprintf(WCHAR* buf, size_t count, const WCHAR* format, va_list args) {
  return BoundedResult(buf, count, format, args);
}

int swprintf(WCHAR* buf, size_t count, const WCHAR* format, ...) {
  WITH_ARGS(format, vswprintf(buf, count, format, args));
}

int _vsnwprintf(WCHAR* buf, size_t count, const WCHAR* format, va_list args) {
  return BoundedResult(buf, count, format, args);
}

int _snwprintf(WCHAR* buf, size_t count, const WCHAR* format, ...) {
  WITH_ARGS(format, _vsnwprintf(buf, count, format, args));
}

// The length excludes the terminator, so a buffer for the text needs one unit more. The template
// argument is spelled out because nullptr gives nothing to deduce it from.
int _vscwprintf(const WCHAR* format, va_list args) {
  bool cut;
  return FormatBounded<char16_t>(nullptr, 0, format, args, cut);
}

int _scwprintf(const WCHAR* format, ...) {
  WITH_ARGS(format, _vscwprintf(format, args));
}

// Has no size parameter, so the buffer must hold whatever the format can produce up to
// WSPRINTF_LIMIT units with the terminator. A cut is not an error here: the length of the stored
// text is returned.
int wvsprintf(WCHAR* buf, const WCHAR* format, va_list args) {
  bool cut;
  const int length = FormatBounded(buf, WSPRINTF_LIMIT, format, args, cut);
  if (length < 0) return -1;
  return int(wcslen(buf));
}

int wsprintf(WCHAR* buf, const WCHAR* format, ...) {
  WITH_ARGS(format, wvsprintf(buf, format, args));
}

// Bounded by WSPRINTF_LIMIT like wvsprintf, but a cut returns -1.
int vswprintf(WCHAR* buf, const WCHAR* format, va_list args) {
  return BoundedResult(buf, WSPRINTF_LIMIT, format, args);
}

int swprintf(WCHAR* buf, const WCHAR* format, ...) {
  WITH_ARGS(format, vswprintf(buf, format, args));
}

// All or nothing: text that does not fit leaves an empty string, not a shortened one.
int vswprintf_s(WCHAR* buf, size_t size, const WCHAR* format, va_list args) {
  if (!buf || size == 0) return -1;
  bool cut;
  const int length = FormatBounded(buf, size, format, args, cut);
  if (cut || length < 0) {
    buf[0] = 0;
    return -1;
  }
  return length;
}

int swprintf_s(WCHAR* buf, size_t size, const WCHAR* format, ...) {
  WITH_ARGS(format, vswprintf_s(buf, size, format, args));
}

int _vsnwprintf_s(WCHAR* buf, size_t size, size_t count, const WCHAR* format, va_list args) {
  if (!buf || size == 0) return -1;
  bool cut;
  // A count below size, or _TRUNCATE, asks for shortening, so the cut text stays: size 10, count 3
  // and "abcdef" store "abc" and return -1. The added 1 makes room for the terminator and cannot
  // pass size.
  if (count == _TRUNCATE || count < size) {
    const size_t limit = count == _TRUNCATE ? size : count + 1;
    const int length = FormatBounded(buf, limit, format, args, cut);
    return cut || length < 0 ? -1 : length;
  }
  // Here count is no tighter than the buffer, so text that does not fit is an error: size 4, count
  // 8 and "abcdef" leave an empty string.
  const int length = FormatBounded(buf, size, format, args, cut);
  if (cut || length < 0) {
    buf[0] = 0;
    return -1;
  }
  return length;
}

int _snwprintf_s(WCHAR* buf, size_t size, size_t count, const WCHAR* format, ...) {
  WITH_ARGS(format, _vsnwprintf_s(buf, size, count, format, args));
}

HRESULT StringCchVPrintf(WCHAR* dst, size_t cch, const WCHAR* format, va_list args) {
  if (!dst || cch == 0 || cch > STRSAFE_MAX_CCH) return STRSAFE_E_INVALID_PARAMETER;
  bool cut;
  const int length = FormatBounded(dst, cch, format, args, cut);
  // A failure without a cut, such as a null format, is a bad parameter. A cut is reported as too
  // small a buffer, with the shortened text kept in dst.
  if (length < 0 && !cut) return STRSAFE_E_INVALID_PARAMETER;
  return cut ? STRSAFE_E_INSUFFICIENT_BUFFER : S_OK;
}

HRESULT StringCchPrintf(WCHAR* dst, size_t cch, const WCHAR* format, ...) {
  WITH_ARGS(format, StringCchVPrintf(dst, cch, format, args));
}

HRESULT StringCbVPrintf(WCHAR* dst, size_t cb, const WCHAR* format, va_list args) {
  // The size is in bytes and an odd one is rounded down: 7 bytes hold 3 units, and 1 byte becomes
  // 0, which is rejected as invalid.
  return StringCchVPrintf(dst, cb / sizeof(WCHAR), format, args);
}

HRESULT StringCbPrintf(WCHAR* dst, size_t cb, const WCHAR* format, ...) {
  WITH_ARGS(format, StringCbVPrintf(dst, cb, format, args));
}

int _vsnprintf(char* buf, size_t count, const char* format, va_list args) {
  return BoundedResult(buf, count, format, args);
}

int _snprintf(char* buf, size_t count, const char* format, ...) {
  WITH_ARGS(format, _vsnprintf(buf, count, format, args));
}
