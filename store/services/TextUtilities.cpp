/*
 * Text helpers of the store: reading a whole file into a wide buffer, URL encoding, decoding of
 * HTML references and JSON escapes, and ASCII case-insensitive search and replace. ReadTextFileW
 * picks the conversion by the byte-order mark and leaves allocation and error numbers to small
 * helpers. UnescapeJsonText finishes with DecodeHtmlEntities, and ReplaceNoCase builds on the same
 * search as FindNoCase. The functions share only constants, so no order of calls is needed.
 */
#include "TextUtilities.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "CTiXML.h"
#include "HtmlEntityTable.h"

namespace {

const WCHAR kReplacement = 0xFFFD;

// The units of a code point: a surrogate pair above 0xFFFF; U+FFFD for 0, a surrogate or a value out of range.
CString CodePointText(unsigned long long value) {
  WCHAR units[3] = {};
  // A NUL must not reach the CString built below from a NUL-terminated array, as it would end the
  // text there.
  if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    units[0] = kReplacement;
  } else if (value > 0xFFFF) {
    // U+1F600 becomes 0xF600 after the subtraction, which gives the pair D83D DE00.
    value -= 0x10000;
    units[0] = static_cast<WCHAR>(0xD800 + (value >> 10));
    units[1] = static_cast<WCHAR>(0xDC00 + (value & 0x3FF));
  } else {
    units[0] = static_cast<WCHAR>(value);
  }
  return CString(units);
}

int HexValue(WCHAR c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

bool IsReferenceEnd(WCHAR c) { return c == u';' || c == u' ' || c == u'\t' || c == u'\n'; }

// A reference longer than this is none: names are short, and the search must stay linear on long texts.
const int kMaxReferenceLength = 40;

// Releases on every return path of ReadTextFileW what was opened so far, in reverse order: view,
// mapping, file. The mapped bytes are valid only while this object lives, so results are copied
// out of it.
class MappedFile {
public:
  ~MappedFile() {
    if (view) UnmapViewOfFile(view);
    if (mapping) CloseHandle(mapping);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  }
  HANDLE file = INVALID_HANDLE_VALUE;
  HANDLE mapping = nullptr;
  void* view = nullptr;
};

// The constant 0 lets callers report and leave in one statement; the error pointer may be null.
int Fail(int* error, int number) {
  if (error) *error = number;
  return 0;
}

// Converts bytes with the code page into a new buffer; see ReadTextFileW for the results.
int ConvertBytes(const char* bytes, int size, UINT codePage, WCHAR** buffer, int* count, int* error) {
  int length = MultiByteToWideChar(codePage, 0, bytes, size, nullptr, 0);
  if (length <= 0) {
    *count = 0;
    return 1;
  }
  WCHAR* out = static_cast<WCHAR*>(std::malloc(static_cast<size_t>(length) * sizeof(WCHAR)));
  if (!out) return Fail(error, ReadTextFileNoMemory);
  // The source size is passed explicitly, so no NUL is appended: the caller has to go by the
  // count.
  int again = MultiByteToWideChar(codePage, 0, bytes, size, out, length);
  if (again != length) {
    std::free(out);
    *buffer = nullptr;
    return Fail(error, ReadTextFileConversionChanged);
  }
  *buffer = out;
  *count = length;
  return 1;
}

// An empty text still gets a real allocation, so the caller can free the buffer as usual. Its one
// unit is not set.
int EmptyResult(WCHAR** buffer, int* count, int* error) {
  WCHAR* out = static_cast<WCHAR*>(std::malloc(sizeof(WCHAR)));
  if (!out) return Fail(error, ReadTextFileNoMemory);
  *buffer = out;
  *count = 0;
  return 1;
}

}  // namespace

// A byte-order mark wins over codePage, which applies only to files without one. The buffer comes
// from malloc, so it is released with free.
int ReadTextFileW(const WCHAR* path, WCHAR** buffer, int* count, UINT codePage, int* error) {
  if (!path || !buffer || !count) return Fail(error, ReadTextFileCannotOpen);
  MappedFile file;
  file.file = CreateFileForMapping(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                   nullptr);
  if (file.file == INVALID_HANDLE_VALUE) return Fail(error, ReadTextFileCannotOpen);
  DWORD high = 0;
  DWORD size = GetFileSize(file.file, &high);
  // INVALID_FILE_SIZE can also be the low half of a real size; only GetLastError tells the two
  // apart.
  if (size == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return Fail(error, ReadTextFileCannotOpen);
  // The conversions count in int: a file of 2 GiB or more is too large as well.
  if (high != 0 || size > 0x7FFFFFFFu) return Fail(error, ReadTextFileTooLarge);
  // Windows refuses to map a file of length zero, so this case must be settled before the mapping.
  if (size == 0) return EmptyResult(buffer, count, error);
  file.mapping = CreateFileMapping(file.file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (!file.mapping) return Fail(error, ReadTextFileCannotMap);
  file.view = MapViewOfFile(file.mapping, FILE_MAP_READ, 0, 0, 0);
  if (!file.view) return Fail(error, ReadTextFileCannotView);
  const unsigned char* bytes = static_cast<const unsigned char*>(file.view);

  if (size >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF))) {
    bool bigEndian = bytes[0] == 0xFE;
    // An odd last byte is dropped: a file of 7 bytes has 5 after the mark and gives 2 units.
    int length = static_cast<int>((size - 2) / 2);
    // At least one unit is requested, because malloc(0) may return null and would look like a lack
    // of memory.
    WCHAR* out = static_cast<WCHAR*>(std::malloc(static_cast<size_t>(length > 0 ? length : 1) * sizeof(WCHAR)));
    if (!out) return Fail(error, ReadTextFileNoMemory);
    for (int i = 0; i < length; ++i) {
      unsigned first = bytes[2 + 2 * i], second = bytes[3 + 2 * i];
      out[i] = static_cast<WCHAR>(bigEndian ? first * 256 + second : second * 256 + first);
    }
    *buffer = out;
    *count = length;
    return 1;
  }
  if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    // MultiByteToWideChar rejects a source length of 0, so a file with nothing but the mark is
    // handled here.
    if (size == 3) return EmptyResult(buffer, count, error);
    return ConvertBytes(reinterpret_cast<const char*>(bytes) + 3, static_cast<int>(size - 3), CP_UTF8, buffer, count,
                        error);
  }
  return ConvertBytes(reinterpret_cast<const char*>(bytes), static_cast<int>(size), codePage, buffer, count, error);
}

// Encodes one unit by itself, so surrogate pairs must be joined by the caller, as UrlEncode does.
// U+20AC gives E2 82 AC. For a NUL nothing is written and the result is -1.
int EncodeUtf8Char(unsigned char* buffer, WCHAR unit) {
  if (unit == 0) return -1;
  if (unit < 0x80) {
    buffer[0] = static_cast<unsigned char>(unit);
    return 1;
  }
  if (unit < 0x800) {
    buffer[0] = static_cast<unsigned char>(0xC0 | (unit >> 6));
    buffer[1] = static_cast<unsigned char>(0x80 | (unit & 0x3F));
    return 2;
  }
  buffer[0] = static_cast<unsigned char>(0xE0 | (unit >> 12));
  buffer[1] = static_cast<unsigned char>(0x80 | ((unit >> 6) & 0x3F));
  buffer[2] = static_cast<unsigned char>(0x80 | (unit & 0x3F));
  return 3;
}

CString UrlEncode(CString text) {
  static const char kHex[] = "0123456789ABCDEF";
  CString out;
  int length = text.GetLength();
  for (int i = 0; i < length; ++i) {
    unsigned char bytes[4];
    WCHAR unit = text[i];
    int n = 0;
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // A surrogate pair is one character: four bytes, as the server reads UTF-8.
      unsigned codePoint = 0x10000 + ((unit - 0xD800u) << 10) + (text[++i] - 0xDC00u);
      n = CTiXML::Utf8Encode(codePoint, reinterpret_cast<char*>(bytes));
    } else {
      n = EncodeUtf8Char(bytes, unit);
    }
    // For a NUL, n is -1 and the loop does not run, so the character vanishes from the output.
    for (int b = 0; b < n; ++b) {
      unsigned char c = bytes[b];
      // Only ASCII letters and digits pass unchanged; "-", "." and "_" are escaped as well, so
      // "a-b" becomes "a%2Db".
      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
        out += static_cast<WCHAR>(c);
      } else if (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r') {
        // Every white-space character becomes "+", line breaks included.
        out += u'+';
      } else {
        out += u'%';
        out += static_cast<WCHAR>(kHex[c >> 4]);
        out += static_cast<WCHAR>(kHex[c & 15]);
      }
    }
  }
  return out;
}

// Works in one pass and never reads its own output again, so "&amp;lt;" becomes "&lt;" and not
// "<".
void DecodeHtmlEntities(CString& text) {
  int length = text.GetLength();
  if (text.Find(u'&') < 0) return;
  CString out;
  out.Preallocate(length);
  const WCHAR* p = text.GetString();
  int i = 0;
  while (i < length) {
    if (p[i] != u'&') {
      out += p[i++];
      continue;
    }
    int end = -1;
    for (int k = i + 1; k < length && k <= i + kMaxReferenceLength; ++k) {
      if (IsReferenceEnd(p[k])) {
        end = k;
        break;
      }
    }
    bool decoded = false;
    if (end > i + 1) {
      if (p[i + 1] == u'#') {
        unsigned long long value = 0;
        // Reading two past the "&" stays inside the text: end is at least i + 2 here and below
        // length.
        bool hex = p[i + 2] == u'x' || p[i + 2] == u'X';
        for (int k = i + (hex ? 3 : 2); k < end; ++k) {
          int digit = hex ? HexValue(p[k]) : (p[k] >= u'0' && p[k] <= u'9' ? p[k] - u'0' : -1);
          // The first character that is no digit ends the number and the rest up to the end is
          // dropped: "&#65x;" gives "A". With no digits at all the value stays 0 and gives U+FFFD.
          if (digit < 0) break;
          value = value * (hex ? 16 : 10) + static_cast<unsigned>(digit);
          if (value > 0x10FFFF) value = 0x110000;  // out of range, and no overflow
        }
        out += CodePointText(value);
        decoded = true;
      } else if (end - i - 1 < 15) {
        std::string name;
        // A character outside ASCII becomes "?" instead of being cut down to its low byte, which
        // could turn it into a letter of another name.
        for (int k = i + 1; k < end; ++k) name += p[k] < 0x80 ? static_cast<char>(p[k]) : '?';
        int code = FindHtmlEntity(name.c_str());
        if (code > 0) {
          out += CodePointText(static_cast<unsigned>(code));
          decoded = true;
        }
      }
    }
    if (decoded) {
      // A blank, tab or line feed ends the reference and stays in the text; a ";" goes with it.
      i = p[end] == u';' ? end + 1 : end;
    } else {
      // Only the "&" is copied and the scan goes on right behind it, so in "AT&T &lt;" the second
      // reference is still found.
      out += p[i++];
    }
  }
  text = out;
}

CString DecodeHtmlEntities(const CString& text) {
  CString copy(text);
  DecodeHtmlEntities(copy);
  return copy;
}

void UnescapeJsonText(CString& text) {
  // Escapes, in one pass from the left, so that an escaped backslash is never read again.
  CString unescaped;
  int length = text.GetLength();
  for (int i = 0; i < length; ++i) {
    WCHAR c = text[i];
    if (c != u'\\' || i + 1 >= length) {
      unescaped += c;
      continue;
    }
    WCHAR next = text[i + 1];
    WCHAR simple = 0;
    switch (next) {
      case u'"': simple = u'"'; break;
      case u'\\': simple = u'\\'; break;
      case u'/': simple = u'/'; break;
      case u'b': simple = 0x08; break;
      case u'f': simple = 0x0C; break;
      case u'n': simple = u'\n'; break;
      case u'r': simple = u'\r'; break;
      case u't': simple = u'\t'; break;
      default: break;
    }
    if (simple) {
      unescaped += simple;
      ++i;
      continue;
    }
    if (next == u'u') {
      unsigned value = 0;
      int digits = 0;
      while (digits < 4 && i + 2 + digits < length && HexValue(text[i + 2 + digits]) >= 0)
        value = value * 16 + static_cast<unsigned>(HexValue(text[i + 2 + digits++]));
      // Units are taken one by one, so a pair of escapes makes a surrogate pair; none may be a NUL.
      unescaped += digits && value ? static_cast<WCHAR>(value) : kReplacement;
      // Stops on the last character of the escape, and the loop's own step moves past it: four
      // digits consume six characters in all.
      i += 1 + digits;
      continue;
    }
    unescaped += c;  // an unknown escape stays as it is
  }

  // Tags.
  CString plain;
  length = unescaped.GetLength();
  // A "<" behind the last ">" cannot open a tag and stays as text, as in "1 < 2". This also
  // guarantees that the Find below succeeds.
  int lastClose = unescaped.ReverseFind(u'>');
  for (int i = 0; i < length; ++i) {
    if (unescaped[i] == u'<' && i < lastClose) {
      int close = unescaped.Find(u'>', i);
      i = close;
      continue;
    }
    plain += unescaped[i];
  }
  DecodeHtmlEntities(plain);
  text = plain;
}

// Only s is folded to lower case, and only its ASCII letters, so what must be given in lower case
// or it never matches. An empty what matches at the start position.
int FindNoCase(const WCHAR* s, int length, int from, const WCHAR* what) {
  int n = 0;
  while (what[n]) ++n;
  for (int i = from < 0 ? 0 : from; i + n <= length; ++i) {
    int k = 0;
    while (k < n) {
      WCHAR c = s[i + k];
      if (c >= u'A' && c <= u'Z') c = static_cast<WCHAR>(c + 32);
      if (c != what[k]) break;
      ++k;
    }
    if (k == n) return i;
  }
  return -1;
}

int ReplaceNoCase(CString& text, const WCHAR* what, const WCHAR* with) {
  int n = 0;
  while (what[n]) ++n;
  // An empty search text would match at the same place again and again, and the loop below would
  // not end.
  if (n == 0) return 0;
  CString out;
  int count = 0, copied = 0;
  // The search runs on the unchanged text, so replacements are never searched again, and matches
  // do not overlap: "aa" is found once in "aaa".
  for (int at = FindNoCase(text, what); at >= 0; at = FindNoCase(text, what, at + n)) {
    out += text.Mid(copied, at - copied);
    out += with;
    copied = at + n;
    ++count;
  }
  if (count) text = out + text.Mid(copied);
  return count;
}
