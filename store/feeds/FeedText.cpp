/*
 * Converts feed texts between UTF-8 bytes, wide strings and HTML. DecodeFeedEntities takes wide
 * text and DecodeFeedText takes bytes; both find references with ReferenceLength and hand them to
 * AppendReference, so they agree on what is decoded and what stays escaped. AppendReference keeps
 * a per-thread cache of decoded references, which needs no lock. DecodeFeedText and Utf8ToWide
 * size their output by the byte count first and cut it to the units written at the end.
 */
#include "FeedText.h"

#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

#include "CTiXML.h"
#include "TextUtilities.h"
#include "XmlWriter.h"

namespace {

// A blank, tab or line feed ends a reference as ";" does, and it counts as part of the reference's
// length.
bool IsTerminator(WCHAR c) { return c == u';' || c == u' ' || c == u'\t' || c == u'\n'; }

bool IsMarkupName(const WCHAR* name, int length) {
  static const WCHAR* const kNames[] = {u"lt", u"gt", u"amp", u"quot", u"apos"};
  for (const WCHAR* n : kNames) {
    int k = 0;
    while (k < length && n[k] && n[k] == name[k]) ++k;
    // Both names must end together: "am" runs out while "amp" still has a letter, so it does not
    // match. The comparison is case-sensitive.
    if (k == length && !n[k]) return true;
  }
  return false;
}

// A numeric reference ("#60", "#x3C") that names "<", ">", "&", '"' or "'".
bool IsMarkupNumber(const WCHAR* name, int length) {
  if (length < 2 || name[0] != u'#') return false;
  unsigned long value = 0;
  int i = 1;
  bool hex = name[1] == u'x' || name[1] == u'X';
  if (hex) ++i;
  if (i >= length) return false;
  for (; i < length; ++i) {
    WCHAR c = name[i];
    int digit;
    if (c >= u'0' && c <= u'9') digit = c - u'0';
    else if (hex && c >= u'a' && c <= u'f') digit = c - u'a' + 10;
    else if (hex && c >= u'A' && c <= u'F') digit = c - u'A' + 10;
    else return false;
    value = value * (hex ? 16 : 10) + static_cast<unsigned long>(digit);
    // Checked after each digit so that the value cannot wrap round. In 32 bits "#4294967356" would
    // come out as 60, the code of "<".
    if (value > 0x10FFFF) return false;
  }
  return value == u'<' || value == u'>' || value == u'&' || value == u'"' || value == u'\'';
}

}  // namespace

CString EscapeHtml(const CString& text) {
  const WCHAR* s = text.GetString();
  int length = text.GetLength();
  int i = 0;
  while (i < length && s[i] != u'&' && s[i] != u'<' && s[i] != u'>' && s[i] != u'"' && s[i] != u'\'') ++i;
  if (i == length) return text;
  CString out(s, i);
  for (; i < length; ++i) {
    switch (s[i]) {
      case u'&': out += u"&amp;"; break;
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      case u'"': out += u"&quot;"; break;
      // The numeric form is used because HTML 4 defines no "&apos;".
      case u'\'': out += u"&#39;"; break;
      default: out += s[i]; break;
    }
  }
  return out;
}

namespace {

// The length of the character reference at s[0] (a "&"), its terminator included; 0 when none starts there.
// length counts the units available (at least 34, or up to the end of the text).
int ReferenceLength(const WCHAR* s, int length) {
  int end = 1;
  while (end < length && !IsTerminator(s[end]) && s[end] != u'&' && s[end] != u'<' && end <= 32) ++end;
  // No reference starts here when the name is empty ("& "), when it runs into another "&" or a
  // "<", or when no terminator follows within the limit. "&eacute;" stops at end 7 and gives 8.
  if (end >= length || !IsTerminator(s[end]) || end == 1) return 0;
  return end + 1;
}

// A reference as it stands when it names a markup-significant character, else decoded.
void AppendReference(std::u16string& out, const WCHAR* reference, int length) {
  // Takes off the "&" and the terminator. Because these references stay as written, "&amp;lt;"
  // comes out unchanged and cannot turn into a tag.
  if (IsMarkupName(reference + 1, length - 2) || IsMarkupNumber(reference + 1, length - 2)) {
    out.append(reference, static_cast<size_t>(length));
    return;
  }
  // Feeds repeat the same few references; each is decoded once per thread.
  thread_local std::unordered_map<std::u16string_view, std::u16string> decodedReferences;
  // Owns the characters that the map's keys point to. A deque leaves its elements in place when it
  // grows at the end; in a vector, short strings would move and the keys would dangle.
  thread_local std::deque<std::u16string> referenceNames;
  std::u16string_view key(reference, static_cast<size_t>(length));
  auto found = decodedReferences.find(key);
  if (found == decodedReferences.end()) {
    CString decoded = DecodeHtmlEntities(CString(reference, length));
    // Bounds the memory a feed full of odd references can take. The map is emptied first, as its
    // keys refer to the names.
    if (decodedReferences.size() >= 1024) {
      decodedReferences.clear();
      referenceNames.clear();
    }
    // The key used for the lookup views the caller's buffer, so the entry must be stored under the
    // copy instead.
    const std::u16string& name = referenceNames.emplace_back(key);
    found = decodedReferences.emplace(name, std::u16string(decoded.GetString(), decoded.GetLength())).first;
  }
  out.append(found->second);
}

// One UTF-8 sequence at text[i] as Utf8ToWide reads it: the units written to out (1 or 2) and the bytes used.
int DecodeUtf8Unit(const char* text, size_t i, size_t length, WCHAR* out, size_t& used) {
  unsigned char c = static_cast<unsigned char>(text[i]);
  if (c && c < 0x80) {
    out[0] = c;
    used = 1;
    return 1;
  }
  DWORD codePoint = 0;
  int n = CTiXML::Utf8Decode(text, static_cast<int>(i), static_cast<int>(length), codePoint);
  used = n > 0 ? static_cast<size_t>(n) : 0;
  if (n <= 0) return 0;
  if (codePoint == 0) codePoint = 0xFFFD;
  if (codePoint > 0xFFFF) {
    // U+1F600 leaves 0xF600 here, which gives the pair D83D DE00.
    codePoint -= 0x10000;
    out[0] = static_cast<char16_t>(0xD800 + (codePoint >> 10));
    out[1] = static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF));
    return 2;
  }
  out[0] = static_cast<char16_t>(codePoint);
  return 1;
}

}  // namespace

CString DecodeFeedEntities(const CString& text) {
  const WCHAR* s = text.GetString();
  int length = text.GetLength();
  int amp = text.Find(u'&');
  if (amp < 0) return text;
  std::u16string out(s, static_cast<size_t>(amp));
  out.reserve(static_cast<size_t>(length));
  int i = amp;
  while (i < length) {
    if (s[i] != u'&') {
      int next = i;
      while (next < length && s[next] != u'&') ++next;
      out.append(s + i, static_cast<size_t>(next - i));
      i = next;
      continue;
    }
    int reference = ReferenceLength(s + i, length - i);
    if (reference) {
      AppendReference(out, s + i, reference);
      i += reference;
    } else {
      // An "&" that starts no reference is kept, and the scan goes on with the very next unit.
      out += u'&';
      ++i;
    }
  }
  return CString(out.data(), static_cast<int>(out.size()));
}

CString DecodeFeedText(const char* text, size_t length) {
  if (!text || !length) return CString();
  // At most one unit per byte: a reference never decodes to more units than it is long.
  std::u16string out(length, u'\0');
  size_t n = 0;
  size_t i = 0;
  while (i < length) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // The unsigned subtraction turns byte 0 into a huge number, so this one comparison accepts 1
    // to 127 and sends zero and multi-byte sequences to the slower path.
    if (c - 1u < 0x7Fu && c != '&') {
      out[n++] = c;
      ++i;
      continue;
    }
    if (c != '&') {
      size_t used = 0;
      int units = DecodeUtf8Unit(text, i, length, &out[n], used);
      // A decoder result of zero or less ends the text here; what was decoded so far is returned.
      if (!units) break;
      n += static_cast<size_t>(units);
      i += used;
      continue;
    }
    // The "&" and the units after it, as many as a reference may span; where each unit starts in the bytes.
    WCHAR ahead[36];
    // The loop may start a step with 33 units and add a surrogate pair, reaching 35, so 36 entries
    // are enough.
    size_t starts[36];
    int units = 0;
    size_t at = i;
    while (units < 34 && at < length) {
      size_t used = 0;
      int got = DecodeUtf8Unit(text, at, length, ahead + units, used);
      if (!got) break;
      starts[units] = at;
      // Both halves of a pair map to the byte where the sequence starts.
      if (got == 2) starts[units + 1] = at;
      units += got;
      at += used;
    }
    int reference = ReferenceLength(ahead, units);
    if (reference) {
      // Cut to the units in use so that the append lands right behind them. Afterwards the string
      // must grow again to hold one unit for each remaining byte, because the code above writes by
      // index without checking the size.
      out.resize(n);
      AppendReference(out, ahead, reference);
      n = out.size();
      // A reference ends with its one-byte terminator.
      i = starts[reference - 1] + 1;
      if (out.size() < n + (length - i)) out.resize(n + (length - i));
    } else {
      out[n++] = u'&';
      ++i;
    }
  }
  return CString(out.data(), static_cast<int>(n));
}

CString Utf8ToWide(const char* text, size_t length) {
  if (!text || !length) return CString();
  // One UTF-16 unit per byte at most: the text is written straight into the result.
  CString result;
  WCHAR* out = result.GetBufferSetLength(static_cast<int>(length));
  size_t n = 0;
  size_t i = 0;
  while (i < length) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c && c < 0x80) {
      out[n++] = c;
      ++i;
      continue;
    }
    DWORD codePoint = 0;
    int used = CTiXML::Utf8Decode(text, static_cast<int>(i), static_cast<int>(length), codePoint);
    if (used <= 0) break;
    i += static_cast<size_t>(used);
    if (codePoint == 0) codePoint = 0xFFFD;
    if (codePoint > 0xFFFF) {
      codePoint -= 0x10000;
      out[n++] = static_cast<char16_t>(0xD800 + (codePoint >> 10));
      out[n++] = static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF));
    } else {
      out[n++] = static_cast<char16_t>(codePoint);
    }
  }
  result.ReleaseBufferSetLength(static_cast<int>(n));
  return result;
}

unsigned int FeedTextHash(const CString& text) {
  unsigned int h = 2166136261u;
  const WCHAR* s = text.GetString();
  for (int i = 0, n = text.GetLength(); i < n; ++i) {
    // Each unit is hashed low byte first, then high byte, so the result does not depend on the
    // machine's byte order. An empty text gives the starting value.
    h ^= static_cast<unsigned int>(s[i] & 0xFF);
    h *= 16777619u;
    h ^= static_cast<unsigned int>(s[i] >> 8);
    h *= 16777619u;
  }
  return h;
}

std::string EscapeHtmlUtf8(const std::string& text) { return EscapeMarkupText(text, true); }
