// The main view's commands on the channels of its list: properties, marking read or unread, deleting all data,
// changing a channel's category and exporting the channel list.
#pragma once

#include <afx.h>

class CChildView;

// Makes the main view run these commands (the program calls it once before start-up).
void InstallChannelScreens();

// The view's command handler for the ids of the channel commands.
void RunChannelCommand(CChildView* view, UINT id);

// all: every row, else the selected one; read: mark read, else unread.
void MarkChannels(CChildView* view, int all, int read);
void DeleteAllData(CChildView* view);
void ExportOpml(CChildView* view);
void ChangeCategory(CChildView* view);
void ChannelProperties(CChildView* view);
