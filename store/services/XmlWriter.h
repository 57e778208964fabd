// The text form of a TinyXML document, laid out as TinyXML's printer lays it out, with every text and attribute
// value escaped so that it reads back unchanged (TinyXML's own printer passes a literal "&#x" through as it is).
#pragma once

#include <string>

#include <tinyxml.h>

// Markup characters and control characters of a text or attribute value as references.
std::string EscapeXmlText(const std::string& text);
// "&", "<" and ">" (with quotes also '"') as character references, every other byte as it is.
std::string EscapeMarkupText(const std::string& text, bool quotes = false);
// The document, with a UTF-8 byte-order mark first when bom is set.
std::string WriteXmlDocument(const TiXmlDocument& document, bool bom);
// The markup of the nodes inside parent as HTML takes it, with nothing added between them: texts and attribute
// values escaped, CDATA as it stands, comments left out, an empty element as "<name />" only when HTML knows it
// as empty (br, img, ...), else "<name></name>".
std::string WriteXmlMarkup(const TiXmlNode& parent);
