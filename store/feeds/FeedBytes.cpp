/*
 * Rewrites a feed's raw bytes so that an "&" which starts no XML reference becomes "&amp;". Two
 * cursors run through the document, the next "&" and the next "<", and whichever comes first
 * decides the step. A "<" that opens a CDATA section, comment, instruction or document type moves
 * the scan past that construct; an "&" goes to IsXmlReference. Output is built lazily: unchanged
 * stretches are copied when a repair is made, and out is touched after at least one.
 */
#include "FeedBytes.h"

#include <cstring>

namespace {

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether the text at p (a "&") starts a reference TinyXML reads: one of the five named ones or a numeric one.
bool IsXmlReference(const char* p, const char* end) {
  static const char* const kNames[] = {"amp;", "lt;", "gt;", "quot;", "apos;"};
  const char* q = p + 1;
  for (const char* name : kNames) {
    size_t n = strlen(name);
    if (static_cast<size_t>(end - q) >= n && memcmp(q, name, n) == 0) return true;
  }
  if (q < end && *q == '#') {
    ++q;
    // Only a lower-case "x" marks a hexadecimal number: "&#x41;" is a reference, while "&#X41;"
    // has no decimal digit after the "#" and gets escaped.
    bool hex = q < end && *q == 'x';
    if (hex) ++q;
    const char* digits = q;
    while (q < end && (hex ? IsHex(*q) : IsDigit(*q))) ++q;
    return q > digits && q < end && *q == ';';
  }
  return false;
}

bool StartsWith(const char* p, const char* end, const char* text) {
  size_t n = strlen(text);
  return static_cast<size_t>(end - p) >= n && memcmp(p, text, n) == 0;
}

// Where the construct starting at p ends (just after it), or end.
const char* Skip(const char* p, const char* end, const char* closing) {
  size_t n = strlen(closing);
  if (p >= end) return end;
  const void* found = memmem(p, static_cast<size_t>(end - p), closing, n);
  // An unclosed construct runs to the end of the document, so nothing after its opening is
  // changed.
  return found ? static_cast<const char*>(found) + n : end;
}

const char* SkipDoctype(const char* p, const char* end) {
  // A ">" ends the document type only outside quotes and outside the bracketed subset. In
  // <!DOCTYPE rss [<!ENTITY a "x">]> the first ">" stands at bracket depth 1, so the last one is
  // taken.
  int bracket = 0;
  char quote = 0;
  for (const char* q = p; q < end; ++q) {
    if (quote) {
      if (*q == quote) quote = 0;
    } else if (*q == '"' || *q == '\'') {
      quote = *q;
    } else if (*q == '[') {
      ++bracket;
    } else if (*q == ']') {
      if (bracket) --bracket;
    } else if (*q == '>' && !bracket) {
      return q + 1;
    }
  }
  return end;
}

bool AsciiCompatible(const char* data, size_t length) {
  size_t head = length < 4 ? length : 4;
  for (size_t i = 0; i < head; ++i)
    if (data[i] == 0) return false;  // UTF-16 or UTF-32, with or without a mark
  if (length >= 2 && ((data[0] == '\xFF' && data[1] == '\xFE') || (data[0] == '\xFE' && data[1] == '\xFF'))) return false;
  // The declaration names the encoding within its first line.
  size_t scan = length < 200 ? length : 200;
  std::string declaration(data, scan);
  for (char& c : declaration)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  size_t close = declaration.find("?>");
  // rfind with position 0 tests the prefix alone. Encoding names are looked for just in a
  // declaration that opens the document, with or without a UTF-8 mark, so an article that mentions
  // "utf-16" does not stop the repair.
  if (declaration.rfind("<?xml", 0) == 0 || declaration.rfind("\xEF\xBB\xBF<?xml", 0) == 0) {
    std::string head2 = declaration.substr(0, close);
    if (head2.find("utf-16") != std::string::npos || head2.find("utf-32") != std::string::npos ||
        head2.find("ucs-2") != std::string::npos || head2.find("iso-2022") != std::string::npos ||
        head2.find("utf-7") != std::string::npos)
      return false;
  }
  return true;
}

}  // namespace

bool RepairStrayAmpersands(const char* data, size_t length, std::string& out) {
  if (!data || !length || !memchr(data, '&', length) || !AsciiCompatible(data, length)) return false;
  const char* p = data;
  const char* end = data + length;
  const char* copied = data;
  std::string repaired;
  bool changed = false;
  // The next "<" at or after p, null when there is none.
  const char* tag = static_cast<const char*>(memchr(data, '<', length));
  const char* next = nullptr;  // the next "&" at or after p
  while (p < end) {
    // Both cursors are searched again only once p has passed them, which keeps the scan linear
    // when there are many tags and few ampersands, or the reverse.
    if (!next || next < p) next = static_cast<const char*>(memchr(p, '&', static_cast<size_t>(end - p)));
    if (!next) break;
    if (tag && tag < p) tag = static_cast<const char*>(memchr(p, '<', static_cast<size_t>(end - p)));
    if (tag && tag < next) {
      if (StartsWith(tag, end, "<![CDATA[")) p = Skip(tag + 9, end, "]]>");
      else if (StartsWith(tag, end, "<!--")) p = Skip(tag + 4, end, "-->");
      else if (StartsWith(tag, end, "<?")) p = Skip(tag + 2, end, "?>");
      else if (StartsWith(tag, end, "<!")) p = SkipDoctype(tag + 2, end);
      else p = tag + 1;
      continue;
    }
    if (!IsXmlReference(next, end)) {
      if (!changed) repaired.reserve(length + length / 64 + 16);
      // Copies up to and including the "&", then adds the rest of the reference: for "AT&T" the
      // output gets "AT&" and "amp;", and copied now points at the second "T".
      repaired.append(copied, static_cast<size_t>(next + 1 - copied));
      repaired.append("amp;");
      copied = next + 1;
      changed = true;
    }
    p = next + 1;
  }
  if (!changed) return false;
  repaired.append(copied, static_cast<size_t>(end - copied));
  out.swap(repaired);
  return true;
}
