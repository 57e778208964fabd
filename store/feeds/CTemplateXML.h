// A site template: reports its name, its channel's name and address and its article script while it is walked.
#pragma once

#include <afx.h>

#include "CTiXML.h"

class TiXmlElement;

// (context, group, name, value) with the groups "template", "channel" and "parse_article".
typedef void (*TemplateCallback)(void* context, CString group, CString name, CString value);

class CTemplateXML : public CTiXML {
public:
  CTemplateXML(TemplateCallback templateCallback, void* callbackContext);
  ~CTemplateXML();

  void HandleNode(TiXmlElement* parent, TiXmlElement* element) override;
  void Walk(TiXmlElement* parent, TiXmlElement* node) override;

  TemplateCallback templateCallback;
  void* callbackContext;
};
