// The named character references of HTML 4.01, in the order of its entity sets.
#pragma once

#include "WinTypes.h"

struct HtmlEntity {
  const char* name;
  WCHAR character;
};

extern const HtmlEntity kHtmlEntities[];
extern const int kHtmlEntityCount;

// The character of a name (case counts), or -1 when there is no such entity.
int FindHtmlEntity(const char* name);
