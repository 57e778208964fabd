// Small questions the feed readers ask of TinyXML elements.
#pragma once

#include <string>

class TiXmlElement;

// The name equals want without regard to ASCII case; a null name equals nothing.
bool NameIs(const char* name, const char* want);
// The value of the first attribute whose name equals name without regard to case, or null.
const char* AttributeNoCase(const TiXmlElement* element, const char* name);
// The element's own text: its text and CDATA children joined, as UTF-8.
std::string ElementUtf8Text(const TiXmlElement* element);
