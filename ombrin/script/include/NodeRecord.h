// One element found by a tree build of the HTML node scanner.
#pragma once

#include "WinTypes.h"

struct NodeRecord {
  int id = -1;            // 1, 2, 3, ... in the order the start tags appear within one build
  WCHAR name[16] = {};    // upper case, at most 15 characters
  int start = -1;         // position of the element's "<"
  int end = -1;           // position of the ">" of its end tag; -1 while open
  int parentId = -1;
  int tagEnd = -1;        // end (exclusive) of its start tag: after its first ">", or at the "<" of the next tag
};
