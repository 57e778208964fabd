// The bytes of an XML file as UTF-8 text for the parser: byte-order mark and declaration read, other encodings
// converted, line ends made line feeds, malformed UTF-8 replaced by U+FFFD.
#pragma once

#include <cstddef>
#include <string>

struct XmlText {
  std::string utf8;        // the document as UTF-8, a UTF-8 byte-order mark kept in front when the file had one
  bool hadUtf8Bom = false;
  bool converted = false;  // the bytes were in another encoding: the declaration must now say UTF-8
  bool declaredUtf8 = true;  // the declaration names UTF-8, names nothing, or is missing
  std::string unknownEncoding;  // a declared encoding that could not be converted (the text is read as UTF-8)
};

// The encoding named by the XML declaration at the start of the bytes, lower-cased; empty when none is named.
std::string DeclaredXmlEncoding(const char* data, size_t length);
XmlText DecodeXmlBytes(const char* data, size_t length);
// Converts bytes of a named character set to UTF-8; bytes it cannot read become U+FFFD. False when the set is unknown.
bool ConvertCharsetToUtf8(const char* charset, const char* data, size_t length, std::string& out);
// The element nesting of the markup stays within maxDepth (comments, sections and quoted values skipped).
bool XmlDepthWithin(const std::string& text, int maxDepth);
