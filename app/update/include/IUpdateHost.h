// What the update needs of the channel list and the main view. Every call is made on the user-interface thread;
// rows are found by their feed URL at the time of the call.
#pragma once

#include <afx.h>

#include <vector>

class COPMLXML;

struct ChannelRowInfo {
  CString feedUrl;
  CString category;
  int channelNumber = -1;
};

class IUpdateHost {
public:
  virtual ~IUpdateHost() = default;

  // False without a channel list screen or control.
  virtual bool HasChannelList() = 0;
  // Every row, in row order.
  virtual std::vector<ChannelRowInfo> GetRows() = 0;
  // State 0 normal, 2 queued: the first row with the URL (index: that row), its cached picture dropped, redrawn.
  virtual void SetRowState(const CString& feedUrl, int state) = 0;
  virtual void SetRowStateAt(int index, int state) = 0;
  // Every row whose state is not 0 gets 0.
  virtual void ClearRowStates() = 0;
  virtual void SetRowLastUpdate(const CString& feedUrl, const CString& text) = 0;
  virtual void SetRowCounts(const CString& feedUrl, int itemCount, int newItemCount) = 0;
  // Loads the channel list file again (after the subscriptions changed it).
  virtual void ReloadChannels() = 0;
  virtual COPMLXML* GetStore() = 0;
  // The window that answers WM_MAKE_THUMBNAIL (the channel list screen).
  virtual HWND GetThumbnailWindow() = 0;
  // The update state changed: soft key "Cancel" or "Refresh", the screen's busy state.
  virtual void OnUpdateStateChanged(int downloading) = 0;
  virtual void DrawProgress(int percent) = 0;
  virtual bool IsUpdateMode() = 0;
};
