// The finger-scrolled list of channels: site icon, name, last update, new and total counts, and a mark while the
// channel waits for an update. Rows are sorted by name; a tap or Enter calls the owner back.
#pragma once

#include "RgbaImage.h"
#include "TouchChannelItem.h"
#include "TouchRowList.h"

typedef void (*TouchChannelCallback)(HWND owner, int userValue, CString name, CString feedUrl, int channel, int x);

class CTouchChannelCtrl : public CTouchRowList {
public:
  CTouchChannelCtrl();
  ~CTouchChannelCtrl() override;

  void Create(int userValue, HWND owner, int x, int y, int width, int height, TouchChannelCallback callback);
  void InsertChannel(int channel, LPCWSTR name, LPCWSTR lastUpdate, LPCWSTR feedUrl, LPCWSTR category, int itemCount,
                     int newItemCount);
  int SetItemCounts(int channel, int itemCount, int newItemCount);
  int FindItemById(int channel);
  void ActivateSelected();
  void RemoveAllItems();
  TouchChannelItem* Row(int index) const { return static_cast<TouchChannelItem*>(rows[index]); }

  RgbaImage defaultIcon;
  RgbaImage markImage1;
  RgbaImage markImage2;
  TouchChannelCallback callback = nullptr;

protected:
  int RowHeight() const override;
  int DrawItem(TouchRow* row, HDC target, int y, int width, int viewHeight, bool pressed) override;
  CString EmptyText() const override;
  std::function<void()> TapAction(int index, int x) override;
};
