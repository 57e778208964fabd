// The saved list of Google Reader subscriptions: reports every subscription that has a feed address and a title.
#pragma once

#include <afx.h>

#include "CTiXML.h"

class TiXmlElement;

// (context, title, feed address, labels joined by ";"); the result is ignored.
typedef int (*SubscriptionCallback)(void* context, CString title, CString feedUrl, CString labels);

class CPLChannelXML : public CTiXML {
public:
  CPLChannelXML(void* callbackContext, SubscriptionCallback subscriptionCallback);
  ~CPLChannelXML();

  void HandleNode(TiXmlElement* parent, TiXmlElement* element) override;

  // Always 0.
  int ParseSubscriptions();
  // 1 when the subscription was reported.
  int ParseObject(TiXmlElement* object);

  void* callbackContext;
  SubscriptionCallback subscriptionCallback;
};
