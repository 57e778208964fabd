// The channel list screen's category names, as the channel screens read and change them.
#pragma once

#include <afx.h>

#include "CList.h"

class CChannelListDlg;
class CChildView;

// The main window's view and its channel list screen (null when there is none).
CChildView* MainView();
CChannelListDlg* ChannelListScreen();

// "Google Reader" itself (any case) and its labels "Google Reader - ...".
bool IsReaderCategoryName(const CString& name);
// A name no category may take: the same names.
inline bool IsReservedCategoryName(const CString& name) { return IsReaderCategoryName(name); }
// A label category "Google Reader - label" (the case as written).
bool IsLabelCategory(const CString& name);

bool HasCategoryName(const CList<CString>& names, const CString& name, bool ignoreCase);
void ReplaceCategoryName(CList<CString>& names, const CString& oldName, const CString& newName);
void RemoveCategoryName(CList<CString>& names, const CString& name);
