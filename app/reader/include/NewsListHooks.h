// What the headline list runs from the channel screens that stand on it: the channel properties and the category
// editor. Those screens install themselves here; without them the commands do nothing.
#pragma once
#include <afxwin.h>

#include "CList.h"

// The channel's properties, modal: its number, feed address and title.
typedef void (*ChannelPropertiesRunner)(CWnd* parent, int channel, const CString& url, const CString& title);
void SetChannelPropertiesRunner(ChannelPropertiesRunner runner);
ChannelPropertiesRunner GetChannelPropertiesRunner();

// The category editor in change mode over the names in their order; IDOK with the chosen category.
typedef int (*CategoryChangeRunner)(CWnd* parent, const CList<CString>& names, CString* chosen);
void SetCategoryChangeRunner(CategoryChangeRunner runner);
CategoryChangeRunner GetCategoryChangeRunner();
