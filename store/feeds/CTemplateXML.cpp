/*
 * Turns a parsed site template into callback reports. Walk first hands the given element to
 * HandleNode, which reports its name attribute if the element is a template, then goes through
 * that element's direct children and reports channels and article scripts in document order.
 * Deeper levels are not searched, and with a null callback nothing is reported.
 */
#include "CTemplateXML.h"

#include <string>
#include <tinyxml.h>

#include "FeedXml.h"

CTemplateXML::CTemplateXML(TemplateCallback templateCallback, void* callbackContext)
    : templateCallback(templateCallback), callbackContext(callbackContext) {}

CTemplateXML::~CTemplateXML() = default;

void CTemplateXML::HandleNode(TiXmlElement* parent, TiXmlElement* element) {
  if (!element || !templateCallback || !NameIs(element->Value(), "template")) return;
  for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
    if (!NameIs(a->Name(), "name")) continue;
    CString value = ToWide(a->Value());
    value.Trim();
    templateCallback(callbackContext, CString(u"template"), ToWide(a->Name()), value);
  }
}

void CTemplateXML::Walk(TiXmlElement* parent, TiXmlElement* node) {
  if (!node) return;
  HandleNode(parent, node);
  for (TiXmlElement* child = node->FirstChildElement(); child; child = child->NextSiblingElement()) {
    const char* name = child->Value();
    if (NameIs(name, "channel")) {
      // Fresh for each channel, so a missing name or url is reported as an empty string and not as
      // the previous channel's; if a field is repeated, the last one wins.
      CString title, address;
      for (TiXmlElement* field = child->FirstChildElement(); field; field = field->NextSiblingElement()) {
        if (NameIs(field->Value(), "name")) title = ToWide(ElementUtf8Text(field)).Trim();
        else if (NameIs(field->Value(), "url")) address = ToWide(ElementUtf8Text(field)).Trim();
      }
      if (templateCallback) templateCallback(callbackContext, CString(u"channel"), title, address);
    } else if (NameIs(name, "parse_article")) {
      // The script keeps its lines as written.
      if (templateCallback)
        templateCallback(callbackContext, CString(u"parse_article"), ToWide(name), ToWide(ElementUtf8Text(child)));
    }
  }
}
