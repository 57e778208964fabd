/*
 * Brings XML bytes of various encodings to UTF-8 that the parser can take. DecodeXmlBytes decides
 * by byte-order mark, then by the zero-byte pattern of UTF-16, then by the declaration, and passes
 * the text through CleanUtf8 in every case. Its flags tell the caller how the bytes were read and
 * whether the declaration still fits. XmlDepthWithin is a separate scan that measures element
 * nesting without building a tree.
 */
#include "XmlEncoding.h"

#include <cstring>

#include <CodePage.h>

#include "CTiXML.h"

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Line ends become line feeds, and every malformed UTF-8 sequence U+FFFD: TinyXML steps over a sequence by its
// lead byte alone, so a truncated one would take it past the end of the text.
std::string CleanUtf8(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 4);
  const char* b = text.data();
  size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    char c = b[i];
    if (static_cast<unsigned char>(c) < 0x80) {
      // Both CR LF and a lone CR become one line feed.
      if (c == '\r') {
        out += '\n';
        if (i + 1 < n && b[i + 1] == '\n') ++i;
      } else {
        out += c;
      }
      ++i;
      continue;
    }
    // A valid sequence encodes back to its own bytes.
    DWORD codePoint = 0;
    // A sequence has at most four bytes, and the decoder must not look beyond those that remain.
    int available = n - i < 4 ? static_cast<int>(n - i) : 4;
    i += static_cast<size_t>(CTiXML::Utf8Decode(b + i, 0, available, codePoint));
    char bytes[4];
    out.append(bytes, static_cast<size_t>(CTiXML::Utf8Encode(codePoint, bytes)));
  }
  return out;
}

// The iconv name for a declared encoding; ISO-8859-1 and ASCII are read as windows-1252, their superset.
std::string CharsetFor(const std::string& declared) {
  if (declared == "iso-8859-1" || declared == "iso8859-1" || declared == "iso_8859-1" || declared == "latin1" ||
      declared == "latin-1" || declared == "l1" || declared == "us-ascii" || declared == "ascii" ||
      declared == "iso-ir-100" || declared == "cp819" || declared == "ibm819")
    return "WINDOWS-1252";
  return declared;
}

}  // namespace

std::string DeclaredXmlEncoding(const char* data, size_t length) {
  size_t i = 0;
  if (length >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0) i = 3;
  while (i < length && IsBlank(data[i])) ++i;
  if (length - i < 5 || std::memcmp(data + i, "<?xml", 5) != 0) return {};
  size_t end = i;
  while (end + 1 < length && !(data[end] == '?' && data[end + 1] == '>') && end - i < 1024) ++end;
  std::string declaration(data + i, end - i);
  size_t at = declaration.find("encoding");
  if (at == std::string::npos) return {};
  at += 8;
  while (at < declaration.size() && IsBlank(declaration[at])) ++at;
  if (at >= declaration.size() || declaration[at] != '=') return {};
  ++at;
  while (at < declaration.size() && IsBlank(declaration[at])) ++at;
  if (at >= declaration.size() || (declaration[at] != '"' && declaration[at] != '\'')) return {};
  char quote = declaration[at++];
  // The value ends at the same kind of quote that opened it; without one, the rest of the
  // declaration is taken.
  size_t close = declaration.find(quote, at);
  std::string value = declaration.substr(at, close == std::string::npos ? std::string::npos : close - at);
  for (char& c : value) c = Lower(c);
  while (!value.empty() && IsBlank(value.back())) value.pop_back();
  while (!value.empty() && IsBlank(value.front())) value.erase(value.begin());
  return value;
}

bool ConvertCharsetToUtf8(const char* charset, const char* data, size_t length, std::string& out) {
  return tarvel::ConvertToUtf8(charset, std::string(data, length), out);
}

XmlText DecodeXmlBytes(const char* data, size_t length) {
  XmlText result;
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data);
  std::string text;
  const char* utf16 = nullptr;
  size_t skip = 0;
  if (length >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
    utf16 = "UTF-16LE";
    skip = 2;
  } else if (length >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
    utf16 = "UTF-16BE";
    skip = 2;
  } else if (length >= 4 && bytes[0] == '<' && bytes[1] == 0 && bytes[2] == '?' && bytes[3] == 0) {
    utf16 = "UTF-16LE";
  } else if (length >= 4 && bytes[0] == 0 && bytes[1] == '<' && bytes[2] == 0 && bytes[3] == '?') {
    utf16 = "UTF-16BE";
  }
  if (utf16) {
    // Index 6 is the first letter after "UTF-16", L or B.
    bool bigEndian = utf16[6] == 'B';
    std::u16string wide;
    wide.reserve((length - skip) / 2);
    // Units are assembled from bytes, so the machine's own byte order plays no part. An odd last
    // byte is dropped.
    for (size_t i = skip; i + 1 < length; i += 2)
      wide += static_cast<char16_t>(bigEndian ? bytes[i] << 8 | bytes[i + 1] : bytes[i + 1] << 8 | bytes[i]);
    text = tarvel::WideToUtf8(wide);
    result.converted = true;
    result.declaredUtf8 = false;
  } else if (length >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    // The mark outranks the declaration, which is not consulted on this path.
    result.hadUtf8Bom = true;
    text.assign(data, length);
  } else {
    std::string declared = DeclaredXmlEncoding(data, length);
    // An 8-bit file that calls itself UTF-16 has no other reading than UTF-8.
    if (declared.empty() || declared == "utf-8" || declared == "utf8" || declared == "utf-16" || declared == "utf16") {
      text.assign(data, length);
    } else {
      result.declaredUtf8 = false;
      std::string charset = CharsetFor(declared);
      // For example, byte E9 declared as iso-8859-1 becomes the two bytes C3 A9.
      if (ConvertCharsetToUtf8(charset.c_str(), data, length, text)) {
        result.converted = true;
      } else {
        // Records the name as declared, not the mapped one. The bytes are then taken as UTF-8, and
        // CleanUtf8 replaces what does not fit.
        result.unknownEncoding = declared;
        text.assign(data, length);
      }
    }
  }
  result.utf8 = CleanUtf8(text);
  return result;
}

// Tags are counted, not matched by name. "<a><b/></a>" reaches depth 1, because an empty element
// opens no level. Constructs left unclosed end the scan at the end of the text.
bool XmlDepthWithin(const std::string& text, int maxDepth) {
  int depth = 0;
  size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    size_t lt = text.find('<', i);
    if (lt == std::string::npos) break;
    i = lt + 1;
    // Comments and CDATA sections are tested before the general "<!" case, which would otherwise
    // end them at the first ">".
    if (text.compare(lt, 4, "<!--") == 0) {
      size_t end = text.find("-->", lt + 4);
      i = end == std::string::npos ? n : end + 3;
    } else if (text.compare(lt, 9, "<![CDATA[") == 0) {
      size_t end = text.find("]]>", lt + 9);
      i = end == std::string::npos ? n : end + 3;
    } else if (text.compare(lt, 2, "<?") == 0) {
      size_t end = text.find("?>", lt + 2);
      i = end == std::string::npos ? n : end + 2;
    } else if (text.compare(lt, 2, "<!") == 0) {
      // A document type may hold declarations in brackets, so a ">" counts as its end only outside
      // them: "<!DOCTYPE a [<!ELEMENT b ANY>]>" is skipped as one piece.
      int brackets = 0;
      while (i < n && !(text[i] == '>' && brackets <= 0)) {
        if (text[i] == '[') ++brackets;
        if (text[i] == ']') --brackets;
        ++i;
      }
      ++i;
    } else if (text.compare(lt, 2, "</") == 0) {
      // A stray end tag cannot push the depth below zero and so make room for extra levels.
      if (depth > 0) --depth;
      size_t end = text.find('>', lt);
      i = end == std::string::npos ? n : end + 1;
    } else {
      // A ">" inside a quoted attribute value does not end the tag.
      char quote = 0;
      while (i < n && (quote || text[i] != '>')) {
        if (quote) {
          if (text[i] == quote) quote = 0;
        } else if (text[i] == '"' || text[i] == '\'') {
          quote = text[i];
        }
        ++i;
      }
      bool empty = i < n && i > lt + 1 && text[i - 1] == '/';
      if (!empty && ++depth > maxDepth) return false;
      ++i;
    }
  }
  return true;
}
