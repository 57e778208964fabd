/*
 * Picks the subscriptions out of an XML document that has already been loaded and passes each
 * usable one to a callback. ParseSubscriptions finds the lists named "subscriptions" and gives
 * their objects to ParseObject, which collects address, title and labels and makes the call.
 * Without a document or a root element nothing is reported.
 */
#include "CPLChannelXML.h"

#include <string>
#include <tinyxml.h>

#include "FeedXml.h"

CPLChannelXML::CPLChannelXML(void* callbackContext, SubscriptionCallback subscriptionCallback)
    : callbackContext(callbackContext), subscriptionCallback(subscriptionCallback) {}

CPLChannelXML::~CPLChannelXML() = default;

// Nothing is collected node by node; ParseSubscriptions goes through the document itself.
void CPLChannelXML::HandleNode(TiXmlElement* parent, TiXmlElement* element) {}

int CPLChannelXML::ParseSubscriptions() {
  TiXmlElement* root = m_pDocument ? m_pDocument->RootElement() : nullptr;
  if (!root) return 0;
  for (TiXmlElement* list = root->FirstChildElement(); list; list = list->NextSiblingElement()) {
    const char* name = list->Attribute("name");
    // The list is recognised by its name attribute alone; its tag is not checked.
    if (!NameIs(name, "subscriptions")) continue;
    for (TiXmlElement* object = list->FirstChildElement(); object; object = object->NextSiblingElement())
      if (NameIs(object->Value(), "object")) ParseObject(object);
  }
  return 0;
}

int CPLChannelXML::ParseObject(TiXmlElement* object) {
  CString address, title, labels;
  for (TiXmlElement* child = object->FirstChildElement(); child; child = child->NextSiblingElement()) {
    if (NameIs(child->Value(), "string")) {
      const char* name = child->Attribute("name");
      if (NameIs(name, "id")) {
        address = ToWide(ElementUtf8Text(child));
        address.Trim();
        if (address.GetLength() >= 5 && address.Left(5).CompareNoCase(u"feed/") == 0) address = address.Mid(5);
      } else if (NameIs(name, "title")) {
        title = ToWide(ElementUtf8Text(child));
        title.Trim();
      }
    } else if (NameIs(child->Value(), "list")) {
      for (TiXmlElement* entry = child->FirstChildElement(); entry; entry = entry->NextSiblingElement()) {
        for (TiXmlElement* field = entry->FirstChildElement(); field; field = field->NextSiblingElement()) {
          if (!NameIs(field->Value(), "string") || !NameIs(field->Attribute("name"), "label")) continue;
          CString label = ToWide(ElementUtf8Text(field));
          label.Trim();
          // The separator goes in only once there is text before it: "a" and "b" give "a;b".
          if (!labels.IsEmpty()) labels += u";";
          labels += label;
        }
      }
    }
  }
  if (address.IsEmpty() || title.IsEmpty() || !subscriptionCallback) return 0;
  subscriptionCallback(callbackContext, title, address, labels);
  return 1;
}
