/*
 * Reads a channel row's category; the row must not be null.
 */
#include "TouchChannelItem.h"

CString GetItemCategory(const TouchChannelItem* row) { return row->category; }
