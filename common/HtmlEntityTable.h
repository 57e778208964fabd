// The named character references of HTML 4.01, in the order of its entity sets.
#pragma once

#include "WinTypes.h"

struct HtmlEntity {
  const char* name;
  WCHAR character;
};

extern const HtmlEntity kHtmlEntities[];
extern const int kHtmlEntityCount;
