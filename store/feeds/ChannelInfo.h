// The channel elements that the information page shows and the walk reports, with their captions.
#pragma once

#include <afx.h>

struct ChannelElement {
  const char* name;
  const WCHAR* caption;
};

// The element of that name, or null.
const ChannelElement* FindChannelElement(const char* name);
