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
#include "TouchTopShadow.h"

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
  // A row being drawn into its own picture: BeginRow makes the picture (dc null when it cannot) and draws the row's
  // shaded background with the font selected; DrawRowTitle draws the first line's white text from x = left and
  // leaves the DC grey in the second line's font; FinishRow draws the separator, puts the DC's font and colour back
  // and copies the picture onto target at y, returning the pitch.
  struct RowPicture {
    HDC dc = nullptr;
    int shade = 0;
    HGDIOBJ oldFont = nullptr;
    COLORREF oldColour = 0;
  };
  RowPicture BeginRow(TouchRow* row, HDC target, int width, HFONT font, bool pressed) const;
  void DrawRowTitle(RowPicture& picture, LPCWSTR title, int left, int width) const;
  int FinishRow(const RowPicture& picture, HDC target, int y, int width) const;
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
  // A row of the picture kept in the scroller's buffer, as it was drawn.
  struct KeptRow {
    int index;
    TouchRow* row;
    int top;
    MemoryDC* picture;
  };
  // What the buffer's picture was drawn from; when only the offset changed since, the picture is moved and only
  // the rows it uncovers are drawn.
  struct KeptView {
    bool valid = false;
    int generation = 0;
    int offset = 0;
    int width = 0;
    int height = 0;
    int dpi = 0;
    int pitch = 0;
    int touch = 0;
    COLORREF fills[3] = {0, 0, 0};
    std::vector<KeptRow> rows;
  };

  // Draws the whole view; the top shadow into dc too when shade is set. A stale offset may be set to an end.
  int DrawView(HDC dc, int* offset, int W, int V, bool shade);
  // Moves the kept picture to the offset and draws what it uncovers; false when the picture cannot be kept.
  bool MoveKeptView(HDC dc, int offset, int W, int V);
  // View rows [from, to) at the offset, drawn shift rows lower in dc and clipped to them.
  void DrawBand(HDC dc, int offset, int W, int V, int from, int to, int shift);
  // Records the rows in view (visibleRows) as drawn at the offset.
  void KeepView(int offset, int W, int V);
  // visibleRows: the indices of the rows in view at the offset; false when a slot is empty.
  bool FindVisibleRows(int offset, int V);
  void FreeFarPictures(int first, int V);
  static bool RowVisible(const TouchRow* row, int offset, int V) {
    return (row->top + offset >= 0 && row->top + offset <= V) ||
           (row->bottom + offset >= 0 && row->bottom + offset <= V);
  }
  void FillColours(COLORREF fills[3]) const;

  KeptView kept;
  std::vector<int> visibleRows;
  TouchTopShadow topShadow;
  int PressedPending(HWND owner);
  bool OnWindowThread() const;

  int redrawing = 0;
  int updating = 0;
  DWORD windowThread = 0;
  std::function<void()> pendingTap;
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};
