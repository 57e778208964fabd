// The Google Reader subscriptions taken into the channel list.
#pragma once

#include <afx.h>

class COPMLXML;

// Whether one of the labels (";"-separated) occurs in the filter as a whole word, without regard to case; an empty
// filter takes every subscription.
bool LabelFilterTakes(const CString& filter, const CString& labels);
// Adds the subscription to the category "Google Reader", or retitles the channel of that address; a title the
// category holds already gets " (2)", " (3)", ... Then sets its labels.
void StoreSubscription(COPMLXML& store, const CString& title, const CString& feedUrl, const CString& labels);
// The subscription-list callback; the context is the update engine.
int OnSubscriptionAttribute(void* context, CString title, CString feedUrl, CString labels);
