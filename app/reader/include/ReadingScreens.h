// Hooks the reading screens into the program: the channel list opens the headline list, and the screens read the
// application's download manager and reader font size.
#pragma once
#include <afxwin.h>

#include "CChannelListDlg.h"

// Runs the headline list of a channel modally; its counts when it closed go to result.
bool RunHeadlineList(CWnd* parent, const CString& name, const CString& feedUrl, int channel,
                     HeadlineListResult* result);
void InstallReadingScreens();
