// What the channel and article rows share: the cached picture of the row and its key text (the feed address of a
// channel, the date key of an article).
#pragma once

#include "CCriticalSection.h"
#include "CString.h"
#include "MemoryDC.h"

struct TouchRow {
  MemoryDC* picture = nullptr;
  int top = 0;     // the row's band in content coordinates
  int bottom = 0;
  CCriticalSection* lock = nullptr;  // the list's, once the row is in one: guards the picture

  virtual ~TouchRow();
  virtual const CString& KeyText() const = 0;
};
