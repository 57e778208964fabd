// What the channel and article rows share: the cached picture of the row and its key text (the feed address of a
// channel, the date key of an article).
#pragma once

#include "CString.h"
#include "MemoryDC.h"

struct TouchRow {
  MemoryDC* picture = nullptr;

  virtual ~TouchRow();
  virtual const CString& KeyText() const = 0;
};
