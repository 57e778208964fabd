// The finger-scrolled list of one channel's articles: thumbnail, title (bold while unread), date, read and
// full-text state, a mark while a full-text download waits. Unread before read, newest first; the error article on
// top. A tap marks the row read (not on the picture strip) and calls the owner back.
#pragma once

#include "RgbaImage.h"
#include "TouchListItem.h"
#include "TouchRowList.h"

typedef void (*TouchListCallback)(HWND owner, int userValue, int index, int x);

class CTouchListCtrl : public CTouchRowList {
public:
  explicit CTouchListCtrl(int channel = 0);
  ~CTouchListCtrl() override;

  void Create(int userValue, HWND owner, int x, int y, int width, int height, TouchListCallback callback);
  void InsertArticle(LPCWSTR title, LPCWSTR dateKey, LPCWSTR link, LPCWSTR imagePath, LPCWSTR pageFile, int read,
                     int pending);
  void OpenSelected();
  void RemoveAllItems();
  TouchListItem* Row(int index) const { return static_cast<TouchListItem*>(rows[index]); }

  int channel;
  RgbaImage articleIcon;
  RgbaImage unreadIcon;
  RgbaImage unreadFullTextIcon;
  RgbaImage pendingMark;
  RgbaImage readIcon;
  RgbaImage readFullTextIcon;
  TouchListCallback callback = nullptr;

protected:
  int RowHeight() const override;
  int DrawItem(TouchRow* row, HDC target, int y, int width, int viewHeight, bool pressed) override;
  CString EmptyText() const override;
  std::function<void()> TapAction(int index, int x) override;
};
