// One walk of Channels.opml into the channel list: a row for each channel that passes the category filter, the
// category and label lists in load order, and every feed address met. The outline being read is kept here (view
// state, user-interface thread only).
#pragma once

#include <afx.h>

#include <functional>
#include <set>

#include "CList.h"
#include "CTouchChannelCtrl.h"

class COPMLXML;

#define GOOGLE_READER_CATEGORY u"Google Reader"
#define GOOGLE_READER_LABEL_SEPARATOR u" - "

struct ChannelListTargets {
  CTouchChannelCtrl* channelCtrl = nullptr;
  CList<CString>* categories = nullptr;
  CList<CString>* labels = nullptr;
  std::set<CString>* feedUrls = nullptr;
  std::function<bool(const CString& feedUrl)> isQueued;  // the running update's queue holds the address
};

class CChannelListWalk {
public:
  CChannelListWalk() { Reset(); }

  // One attribute of an outline (parent text, name, value); empty name and value end the outline.
  void OnAttribute(const CString& filter, const ChannelListTargets& targets, const CString& parent,
                   const CString& name, const CString& value);
  // Forgets a half-read outline (before each walk).
  void Reset();

private:
  int m_bShow;
  int m_nChannel;
  CString m_strTitle;
  CString m_strUrl;
  CString m_strLastUpdate;
  int m_nItemCount;
  int m_nNewItemCount;
};

// The list file: the data root's "\ChannelData\Channels.opml" when it exists, else the program folder's; each
// ChannelData folder is created when missing.
CString FindChannelListFile();

// Empties the rows and lists and walks the store's file; a file that is missing or does not load gives the empty
// channel list (nothing saved). Rows drop their pictures; in the soft-key layout row 0 is selected.
void LoadChannelList(COPMLXML* store, CChannelListWalk* walk, const ChannelListTargets& targets,
                     CList<CString>* readerFeeds);

// Takes the row at index out of the list (nothing when index is not a row): the rows below move up one pitch and
// drop their pictures, the selection stays within the list; the list is redrawn.
void RemoveChannelRow(CTouchChannelCtrl* ctrl, int index);
