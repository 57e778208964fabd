// What the headline list runs from screens that stand on it: its touch menu, the channel properties and the
// category editor. Those screens install themselves here; without them the commands do nothing.
#pragma once
#include <afxwin.h>

#include "CList.h"

class CNewsListDlg;

// The touch menu over the list, modal; it sends its commands to the list.
typedef void (*NewsListMenuRunner)(CNewsListDlg* list);
void SetNewsListMenuRunner(NewsListMenuRunner runner);
NewsListMenuRunner GetNewsListMenuRunner();

// The channel's properties, modal, with the values "UniqueID", "URL" and "Title".
typedef void (*ChannelPropertiesRunner)(CWnd* parent, const CString& uniqueId, const CString& url, const CString& title);
void SetChannelPropertiesRunner(ChannelPropertiesRunner runner);
ChannelPropertiesRunner GetChannelPropertiesRunner();

// The category editor in change mode over the names in their order; IDOK with the chosen category.
typedef int (*CategoryChangeRunner)(CWnd* parent, const CList<CString>& names, CString* chosen);
void SetCategoryChangeRunner(CategoryChangeRunner runner);
CategoryChangeRunner GetCategoryChangeRunner();
