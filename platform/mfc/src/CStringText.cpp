#include "CStringText.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <locale.h>


namespace cstring_text {
namespace {

locale_t Utf8Locale() {
  static locale_t locale = [] {
    locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    if (!l) l = newlocale(LC_CTYPE_MASK, "C", nullptr);
    return l;
  }();
  return locale;
}

bool IsSurrogate(WCHAR ch) { return ch >= 0xD800 && ch <= 0xDFFF; }

}  // namespace

bool IsSpace(WCHAR ch) {
  if (ch < 0x80) return ch == ' ' || (ch >= 9 && ch <= 13);
  return !IsSurrogate(ch) && iswspace_l(static_cast<wint_t>(ch), Utf8Locale());
}

WCHAR ToUpper(WCHAR ch) {
  if (ch < 0x80) return (ch >= 'a' && ch <= 'z') ? static_cast<WCHAR>(ch - 32) : ch;
  if (IsSurrogate(ch)) return ch;
  wint_t r = towupper_l(static_cast<wint_t>(ch), Utf8Locale());
  return r <= 0xFFFF ? static_cast<WCHAR>(r) : ch;
}

WCHAR ToLower(WCHAR ch) {
  if (ch < 0x80) return (ch >= 'A' && ch <= 'Z') ? static_cast<WCHAR>(ch + 32) : ch;
  if (IsSurrogate(ch)) return ch;
  wint_t r = towlower_l(static_cast<wint_t>(ch), Utf8Locale());
  return r <= 0xFFFF ? static_cast<WCHAR>(r) : ch;
}

std::u16string FromUtf8(const char* text, size_t length) {
  std::u16string out;
  out.reserve(length);
  const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
  size_t i = 0;
  while (i < length) {
    unsigned c = s[i];
    if (c < 0x80) {
      out.push_back(static_cast<char16_t>(c));
      ++i;
      continue;
    }
    int extra = c >= 0xF0 && c <= 0xF4 ? 3 : c >= 0xE0 && c <= 0xEF ? 2 : c >= 0xC2 && c <= 0xDF ? 1 : -1;
    char32_t cp = extra == 3 ? (c & 0x07) : extra == 2 ? (c & 0x0F) : (c & 0x1F);
    bool ok = extra > 0;
    for (int k = 1; ok && k <= extra; ++k) {
      if (i + static_cast<size_t>(k) >= length || (s[i + k] & 0xC0) != 0x80) ok = false;
      else cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    if (ok && ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF))))
      ok = false;
    if (!ok) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

namespace {

void Pad(std::u16string& out, int count, char16_t ch) {
  if (count > 0) out.append(static_cast<size_t>(count), ch);
}

void PutText(std::u16string& out, const std::u16string& text, bool left, int width, int precision) {
  size_t n = text.size();
  if (precision >= 0 && static_cast<size_t>(precision) < n) n = static_cast<size_t>(precision);
  int pad = width - static_cast<int>(n);
  if (!left) Pad(out, pad, u' ');
  out.append(text, 0, n);
  if (left) Pad(out, pad, u' ');
}

}  // namespace

// Wide printf semantics: %s and %c wide, %S/%hs and %C/%hc narrow (UTF-8), %ls/%lc wide; I64, ll, z sizes.
void FormatV(std::u16string& out, const WCHAR* format, va_list args) {
  va_list ap;
  va_copy(ap, args);
  for (const WCHAR* p = format; *p; ++p) {
    if (*p != u'%') {
      out.push_back(*p);
      continue;
    }
    const WCHAR* specStart = p;
    ++p;
    if (*p == u'%') {
      out.push_back(u'%');
      continue;
    }
    std::string flags;
    while (*p == u'-' || *p == u'+' || *p == u' ' || *p == u'#' || *p == u'0') flags.push_back(static_cast<char>(*p++));
    int width = -1, precision = -1;
    if (*p == u'*') {
      width = va_arg(ap, int);
      if (width < 0) {
        flags.push_back('-');
        width = -width;
      }
      ++p;
    } else {
      while (*p >= u'0' && *p <= u'9') width = (width < 0 ? 0 : width) * 10 + (*p++ - u'0');
    }
    if (*p == u'.') {
      ++p;
      precision = 0;
      if (*p == u'*') {
        precision = va_arg(ap, int);
        ++p;
      } else {
        while (*p >= u'0' && *p <= u'9') precision = precision * 10 + (*p++ - u'0');
      }
    }
    enum { kNone, kShort, kLong, kLongLong, kSize, kLongDouble } size = kNone;
    bool narrow = false, wide = false;
    for (bool more = true; more;) {
      switch (*p) {
        case u'h': size = kShort; narrow = true; ++p; if (*p == u'h') ++p; break;
        case u'l': size = size == kLong ? kLongLong : kLong; wide = true; ++p; break;
        case u'w': wide = true; ++p; break;
        case u'L': size = kLongDouble; ++p; break;
        case u'z': case u'j': case u't': size = kSize; ++p; break;
        case u'I':
          if (p[1] == u'6' && p[2] == u'4') { size = kLongLong; p += 3; }
          else if (p[1] == u'3' && p[2] == u'2') { size = kNone; p += 3; }
          else { size = kSize; ++p; }
          break;
        default: more = false;
      }
    }
    bool left = flags.find('-') != std::string::npos;
    WCHAR conv = *p;
    if (!conv) {
      out.append(specStart, p);
      break;
    }
    char buf[512];
    std::string spec = "%" + flags;
    if (width >= 0) spec += std::to_string(width > 400 ? 400 : width);
    if (precision >= 0 && conv != u's' && conv != u'S') spec += "." + std::to_string(precision > 300 ? 300 : precision);
    switch (conv) {
      case u'd': case u'i': case u'u': case u'x': case u'X': case u'o': {
        bool isSigned = conv == u'd' || conv == u'i';
        char c = static_cast<char>(conv);
        if (size == kLongLong || size == kSize) {
          spec += "ll";
          spec.push_back(c);
          if (size == kSize) {
            if (isSigned) std::snprintf(buf, sizeof buf, spec.c_str(), static_cast<long long>(va_arg(ap, ptrdiff_t)));
            else std::snprintf(buf, sizeof buf, spec.c_str(), static_cast<unsigned long long>(va_arg(ap, size_t)));
          } else if (isSigned) {
            std::snprintf(buf, sizeof buf, spec.c_str(), va_arg(ap, long long));
          } else {
            std::snprintf(buf, sizeof buf, spec.c_str(), va_arg(ap, unsigned long long));
          }
        } else {
          // long is 32 bits on the platform: a %ld argument is an int.
          if (size == kShort) spec += "h";
          spec.push_back(c);
          if (isSigned) std::snprintf(buf, sizeof buf, spec.c_str(), va_arg(ap, int));
          else std::snprintf(buf, sizeof buf, spec.c_str(), va_arg(ap, unsigned int));
        }
        for (char* b = buf; *b; ++b) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*b)));
        break;
      }
      case u'p': {
        std::snprintf(buf, sizeof buf, "%0*llX", static_cast<int>(sizeof(void*) * 2),
                      static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(va_arg(ap, void*))));
        PutText(out, std::u16string(buf, buf + std::strlen(buf)), left, width, -1);
        break;
      }
      case u'e': case u'E': case u'f': case u'F': case u'g': case u'G': case u'a': case u'A': {
        if (size == kLongDouble) spec += "L";
        spec.push_back(static_cast<char>(conv));
        if (size == kLongDouble) std::snprintf(buf, sizeof buf, spec.c_str(), va_arg(ap, long double));
        else std::snprintf(buf, sizeof buf, spec.c_str(), va_arg(ap, double));
        for (char* b = buf; *b; ++b) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*b)));
        break;
      }
      case u'c': case u'C': {
        int ch = va_arg(ap, int);
        bool isNarrow = conv == u'C' ? !wide : narrow;
        std::u16string text(1, isNarrow ? static_cast<char16_t>(static_cast<unsigned char>(ch)) : static_cast<char16_t>(ch));
        PutText(out, text, left, width, -1);
        break;
      }
      case u's': case u'S': {
        bool isNarrow = conv == u'S' ? !wide : narrow;
        std::u16string text;
        if (isNarrow) {
          const char* s = va_arg(ap, const char*);
          if (!s) s = "(null)";
          size_t n = precision >= 0 ? strnlen(s, static_cast<size_t>(precision)) : std::strlen(s);
          text = FromUtf8(s, n);
        } else {
          const WCHAR* s = va_arg(ap, const WCHAR*);
          if (!s) s = u"(null)";
          size_t n = 0;
          while (s[n] && (precision < 0 || n < static_cast<size_t>(precision))) ++n;
          text.assign(s, n);
        }
        PutText(out, text, left, width, precision);
        break;
      }
      case u'n':
        (void)va_arg(ap, int*);  // never written
        break;
      default:
        out.append(specStart, p + 1);
    }
  }
  va_end(ap);
}

}  // namespace cstring_text
