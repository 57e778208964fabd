// What the channel and article lists share: up to 500 owned rows of one pitch drawn into a kinetic scroller, the
// selection with its keys, the loaded and busy states, and the one lock that guards rows, pictures and the
// scroller against the update thread.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <vector>

#include "CCriticalSection.h"
#include "CString.h"
#include "TouchRow.h"
#include "TouchScroller.h"

class CTouchRowList : public ITouchScrollbarClient {
public:
  static const int kMaxRows = 500;

  CTouchRowList();
  virtual ~CTouchRowList();
  CTouchRowList(const CTouchRowList&) = delete;
  CTouchRowList& operator=(const CTouchRowList&) = delete;

  int Draw(HWND owner, int userValue, HDC dc, int offsetX, int offsetY, int width, int height) override;
  int OnPress(HWND owner, int userValue, int x, int contentY) override;
  int OnPressCancel(HWND owner, int userValue) override;
  void OnTap(HWND owner, int userValue, int x, int contentY) override;
  int OnLButtonDown(HWND owner, WPARAM wParam, LPARAM lParam) override;
  int OnMouseMove(HWND owner, WPARAM wParam, LPARAM lParam) override;
  int OnLButtonUp(HWND owner, WPARAM wParam, LPARAM lParam) override;
  int OnTimer(HWND owner, UINT_PTR id) override;
  virtual int OnSize(int width, int height);

  // From any thread; off the window's thread it draws under the lock and only invalidates.
  void Redraw(BOOL update);
  void SetUpdating(int flag);
  void SelectNext();
  void SelectPrevious();
  void EnsureSelectedVisible();
  void ClearSelection();
  // The picture onto the owner's DC (its WM_PAINT).
  void Blit(HDC dc);
  // The selection when it names a row, else -1.
  int ValidSelected() const;
  bool IsBusy() const;
  int Pitch() const;

  CCriticalSection lock;
  int drawnCount = -1;
  int dirty = 0;
  int loaded = 0;
  TouchScroller scroller;
  int contentHeight = 0;
  std::vector<TouchRow*> rows;  // kMaxRows slots once created
  int count = 0;
  int selected = -1;

protected:
  // Row height h without the separator.
  virtual int RowHeight() const = 0;
  virtual int DrawItem(TouchRow* row, HDC target, int y, int width, int viewHeight, bool pressed) = 0;
  virtual CString EmptyText() const = 0;
  // Under the lock: what a tap on the row does; the returned call runs after the lock is released.
  virtual std::function<void()> TapAction(int index, int x) = 0;

  void Bind(int userValue, HWND owner, int x, int y, int width, int height);
  // Puts the row into slot `position`, moving the later rows down.
  void InsertRow(TouchRow* row, int position);
  void DeleteRows();
  void FreeAllPictures();
  // A row is drawn once into a picture of its own (width x Pitch()), then copied: the row's picture onto target at
  // y (the pitch drawn), or 0 when it has none yet; MakeRowPicture gives it one and returns its DC (null when it
  // cannot be made).
  int BlitRowPicture(TouchRow* row, HDC target, int y, int width) const;
  HDC MakeRowPicture(TouchRow* row, HDC target, int width) const;
  void SetRowBand(TouchRow* row, int index) const;
  // Runs the call with the lock released; false when the list was deleted meanwhile.
  bool RunOutsideLock(const std::function<void()>& call);
  // The shade value of a row: lighter further down while there are at most 90 rows.
  int RowShade(int index, int* step) const;

  // The screen's LOGPIXELSY, read again at each draw, insertion and size change.
  void RefreshMetrics();
  int Sy(int v) const { return v * dpiY / 96; }
  int Line() const { return dpiY / 96; }

  int dpiY = 96;
  HFONT normalFont = nullptr;
  HFONT boldFont = nullptr;
  HFONT smallFont = nullptr;

private:
  int PressedPending(HWND owner);
  bool OnWindowThread() const;

  int redrawing = 0;
  int updating = 0;
  DWORD windowThread = 0;
  std::function<void()> pendingTap;
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};
