// One row of the channel list.
#pragma once

#include "CString.h"
#include "TouchRow.h"

#define RowQueued 2

struct TouchChannelItem : TouchRow {
  int channel = 0;
  CString name;
  CString feedUrl;
  CString lastUpdate;
  CString category;
  int itemCount = 0;
  int newItemCount = 0;
  int state = 0;  // 0 none; 1 or 2 (RowQueued) draw the update mark

  const CString& KeyText() const override { return feedUrl; }
};

CString GetItemCategory(const TouchChannelItem* row);
