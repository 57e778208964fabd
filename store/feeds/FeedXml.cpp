/*
 * Looks up names and text in TinyXML elements, ignoring ASCII case for names.
 */
#include "FeedXml.h"

#include <strings.h>
#include <tinyxml.h>

bool NameIs(const char* name, const char* want) { return name && strcasecmp(name, want) == 0; }

const char* AttributeNoCase(const TiXmlElement* element, const char* name) {
  for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next())
    if (NameIs(a->Name(), name)) return a->Value();
  return nullptr;
}

std::string ElementUtf8Text(const TiXmlElement* element) {
  std::string text;
  // Takes direct children only: text inside nested elements is left out, and comments between two
  // pieces of text do not separate them.
  for (const TiXmlNode* child = element->FirstChild(); child; child = child->NextSibling())
    if (const TiXmlText* t = child->ToText()) text += t->ValueStr();
  return text;
}
