/*
 * Keeps a scrolling list of rows it owns and reuses as much finished drawing as it can. Bind sets
 * up the slots and the scroller; after that the pen messages and timers pass through to the
 * scroller under the lock. Two caches save work: a bitmap for a row, and the scroller's buffer,
 * which Draw first tries to shift with MoveKeptView before it falls back to DrawView. The selected
 * row is drawn pressed, so its bitmap is dropped when the selection moves. Tap actions wait until
 * the lock is released, because they may destroy the list.
 */
#include "TouchRowList.h"

#include <algorithm>

#include "CSingleLock.h"
#include "ColourEffects.h"
#include "ScreenScale.h"
#include "TouchDrawing.h"
#include "TouchEdition.h"

CTouchRowList::CTouchRowList() {
  InitDpiScale();
  normalFont = CreateListFont(false, false);
  boldFont = CreateListFont(true, false);
  smallFont = CreateListFont(false, true);
}

// The flag is cleared first, so that a RunOutsideLock still on the stack learns that the list is
// gone.
CTouchRowList::~CTouchRowList() {
  *alive = false;
  scroller.Release();
  DeleteRows();
  DeleteObject(normalFont);
  DeleteObject(boldFont);
  DeleteObject(smallFont);
}

void CTouchRowList::Bind(int userValue, HWND owner, int x, int y, int width, int height) {
  // DeleteRows takes the same lock again below, so the lock must let its owning thread enter
  // twice.
  CSingleLock hold(&lock, TRUE);
  windowThread = GetWindowThreadProcessId(owner, nullptr);
  RefreshMetrics();
  DeleteRows();
  // The slots are made once, all empty; count tells how many from the start are in use.
  rows.assign(kMaxRows, nullptr);
  count = 0;
  scroller.Init(userValue, owner, this, x, y, width, height);
}

int CTouchRowList::Pitch() const { return RowHeight() + Line(); }

void CTouchRowList::RefreshMetrics() {
  HDC screen = GetDC(nullptr);
  dpiY = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
}

// Bands follow from the index alone, so a row that changes its slot needs a new band.
void CTouchRowList::SetRowBand(TouchRow* row, int index) const {
  row->top = index * Pitch();
  row->bottom = row->top + Pitch();
}

// Expects position within 0 to count and a free slot at count. Rows move from the end down so that
// none is overwritten: with 3 rows and position 1, slot 2 goes to 3, then 1 to 2.
void CTouchRowList::InsertRow(TouchRow* row, int position) {
  RefreshMetrics();
  for (int i = count; i > position; --i) {
    rows[i] = rows[i - 1];
    SetRowBand(rows[i], i);
  }
  row->lock = &lock;
  rows[position] = row;
  SetRowBand(row, position);
  ++count;
}

// Empties the slots but keeps them, so InsertRow can fill the list again without another Bind.
void CTouchRowList::DeleteRows() {
  CSingleLock hold(&lock, TRUE);
  for (TouchRow*& row : rows) {
    delete row;
    row = nullptr;
  }
  count = 0;
}

void CTouchRowList::FreeAllPictures() {
  for (int i = 0; i < count && i < static_cast<int>(rows.size()); ++i)
    if (rows[i] && rows[i]->picture) FreeItemCache(rows[i]);
}

// Returns 0 when the row has no picture yet, otherwise the height it copied.
int CTouchRowList::BlitRowPicture(TouchRow* row, HDC target, int y, int width) const {
  if (!row->picture) return 0;
  int p = Pitch();
  BitBlt(target, 0, y, width, p, row->picture->hdc, 0, 0, SRCCOPY);
  return p;
}

// The row must have no picture when this is called, since the pointer is overwritten. On failure
// the row is left as it was and the result is null.
HDC CTouchRowList::MakeRowPicture(TouchRow* row, HDC target, int width) const {
  auto* picture = new MemoryDC;
  if (!picture->Create(target, width, Pitch()).hdc) {
    picture->Release();
    delete picture;
    return nullptr;
  }
  row->picture = picture;
  return picture->hdc;
}

// Starts a row's picture; DrawRowTitle and then FinishRow must follow, because FinishRow puts back
// the colour that DrawRowTitle saved. A null dc in the result means that there is nothing to draw
// into.
CTouchRowList::RowPicture CTouchRowList::BeginRow(TouchRow* row, HDC target, int width, HFONT font,
                                                  bool pressed) const {
  RowPicture picture;
  picture.dc = MakeRowPicture(row, target, width);
  if (!picture.dc) return picture;
  int p = Pitch();
  picture.oldFont = SelectObject(picture.dc, font);
  int step = 0;
  // The top is index times pitch, so the division gives the index back.
  picture.shade = RowShade(row->top / p, &step);
  DrawRowBackground(picture.dc, width, p, picture.shade - 1, picture.shade - step - 3, pressed);
  return picture;
}

// Uses the upper half of the row and leaves the grey colour and the detail font selected for the
// text that comes next.
void CTouchRowList::DrawRowTitle(RowPicture& picture, LPCWSTR title, int left, int width) const {
  SetBkMode(picture.dc, TRANSPARENT);
  picture.oldColour = SetTextColor(picture.dc, RGB(255, 255, 255));
  DrawTextEllipsis(picture.dc, title, RECT{left, TouchSx(2), width - TouchSx(4), RowHeight() / 2},
                   DT_WORD_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
  SetTextColor(picture.dc, RGB(0xC0, 0xC0, 0xC0));
  SelectObject(picture.dc, g_bTouchEdition ? normalFont : smallFont);
}

// Draws the separator in the last Line() pixels and restores the font before the picture is copied
// to the target.
int CTouchRowList::FinishRow(const RowPicture& picture, HDC target, int y, int width) const {
  int h = RowHeight();
  int p = Pitch();
  SetTextColor(picture.dc, picture.oldColour);
  FillSolid(picture.dc, RECT{0, h, width, h + Line()}, TouchShade(picture.shade + 20));
  SelectObject(picture.dc, picture.oldFont);
  BitBlt(target, 0, y, width, p, picture.dc, 0, 0, SRCCOPY);
  return p;
}

// The stored index can outlive its row: 7 is still in selected after the list shrinks to 4 rows,
// and counts as no selection.
int CTouchRowList::ValidSelected() const {
  if (selected < 0 || selected >= count || selected >= static_cast<int>(rows.size()) || !rows[selected]) return -1;
  return selected;
}

bool CTouchRowList::IsBusy() const { return redrawing || updating; }

// Zero means that no window is bound yet, which counts as the right thread.
bool CTouchRowList::OnWindowThread() const { return windowThread == 0 || windowThread == GetCurrentThreadId(); }

// Spreads about 90 shades over the list: 10 rows give a step of 9, so row 3 gets 133. Above 90
// rows the step is 0 and all rows share 160.
int CTouchRowList::RowShade(int index, int* step) const {
  *step = count > 0 ? 90 / count : 0;
  return 160 - index * *step;
}

// The fills above the rows, on the edge line over them and below them. KeepView stores them so
// that MoveKeptView notices a change of colours.
void CTouchRowList::FillColours(COLORREF fills[3]) const {
  fills[0] = TouchShade(160);
  fills[1] = TouchShade(180);
  fills[2] = TouchShade(70);
}

int CTouchRowList::Draw(HWND, int, HDC dc, int, int o, int W, int V) {
  CSingleLock hold(&lock, TRUE);
  RefreshMetrics();
  // Into the scroller's own buffer the picture stays clean: the top shadow is laid over it when it is shown.
  bool own = scroller.buffer && dc == scroller.buffer->hdc && W == scroller.width && V == scroller.height;
  if (!own) return DrawView(dc, &o, W, V, true);
  int H;
  if (MoveKeptView(dc, o, W, V)) {
    H = std::max(count * Pitch(), V);
  } else {
    scroller.origin = 0;
    H = DrawView(dc, &o, W, V, false);
    kept.valid = false;
    // DrawView may have corrected o, so the visible rows are found only now.
    if (FindVisibleRows(o, V)) KeepView(o, W, V);
  }
  if (g_bTouchEdition) {
    topShadow.Update(scroller, Line());
  } else {
    topShadow.Clear();
  }
  scroller.shadow = &topShadow;
  return H;
}

int CTouchRowList::DrawView(HDC dc, int* offset, int W, int V, bool shade) {
  int s = Line();
  int& o = *offset;
  if (count == 0) {
    FillVertical(dc, RECT{0, 0, W, V}, TouchShade(160), TouchShade(70));
    SetBkMode(dc, TRANSPARENT);
    if (loaded) {
      COLORREF old = SetTextColor(dc, RGB(0xC0, 0xC0, 0xC0));
      HGDIOBJ oldFont = SelectObject(dc, normalFont);
      CString text = EmptyText();
      DrawTextEllipsis(dc, text, RECT{0, 0, W, V}, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
      SelectObject(dc, oldFont);
      SetTextColor(dc, old);
    }
    if (g_bTouchEdition && shade) {
      ShadeRect(dc, 0, 0, W, s, RGB(0, 0, 0), 90);
      ShadeRect(dc, 0, s, W, s, RGB(0, 0, 0), 45);
    }
    return V;
  }
  int p = Pitch();
  int H = std::max(count * p, V);
  bool full = count != drawnCount || dirty;
  if (full) {
    // A refill may leave the offset of a longer list: with nothing moving, it goes to the nearer end.
    int lowest = std::min(0, V - H);
    // With a view of 400 and content of 600 lowest is -200, so an offset of -500 becomes -200 and
    // 30 becomes 0.
    if (!scroller.scrolling && !scroller.tracking && (o > 0 || o < lowest)) {
      o = o > 0 ? 0 : lowest;
      scroller.offset = o;
    }
    // The shade step depends on count, so a new row count makes the old pictures wrong.
    FreeAllPictures();
  }
  if (o > 0) {
    FillSolid(dc, RECT{0, 0, W, o}, TouchShade(160));
    FillSolid(dc, RECT{0, o - s, W, o}, TouchShade(180));
  }
  int pressed = ValidSelected();
  int first = -1;
  COLORREF oldColour = SetTextColor(dc, RGB(255, 255, 255));
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ oldFont = SelectObject(dc, normalFont);
  for (int i = 0; i < count; ++i) {
    TouchRow* row = rows[i];
    if (!row || !RowVisible(row, o, V)) continue;
    if (first < 0) first = i;
    // The cached picture may show the row unpressed, so it has to be made again.
    if (i == pressed) FreeItemCache(row);
    DrawItem(row, dc, row->top + o, W, V, i == pressed);
  }
  SelectObject(dc, oldFont);
  SetTextColor(dc, oldColour);
  if (full) {
    drawnCount = count;
    dirty = 0;
  } else if (first >= 0) {
    FreeFarPictures(first, V);
  }
  int below = count * p + o;
  if (below < V) FillSolid(dc, RECT{0, std::max(below, 0), W, V}, TouchShade(70));
  if (g_bTouchEdition && shade) {
    ShadeRect(dc, 0, 0, W, s, RGB(0, 0, 0), 90);
    ShadeRect(dc, 0, s, W, s, RGB(0, 0, 0), 45);
  }
  return H;
}

// Keeps a margin around the view. With a view of 400, a pitch of 60 and first 20, u is 7 and rows
// 18 to 29 keep their pictures.
void CTouchRowList::FreeFarPictures(int first, int V) {
  int u = V / Pitch() + 1;
  for (int i = 0; i < count; ++i)
    if (rows[i] && rows[i]->picture && (i <= first - u / 2 || i >= first + 3 * u / 2)) FreeItemCache(rows[i]);
}

// Lists the rows in rising order, which the matching in MoveKeptView relies on. False means an
// empty slot among the used ones.
bool CTouchRowList::FindVisibleRows(int o, int V) {
  visibleRows.clear();
  for (int i = 0; i < count; ++i) {
    TouchRow* row = rows[i];
    if (!row) return false;
    if (RowVisible(row, o, V)) visibleRows.push_back(i);
  }
  return true;
}

void CTouchRowList::KeepView(int o, int W, int V) {
  kept.valid = false;
  kept.rows.clear();
  int p = Pitch();
  // Only a picture that covers the whole view from the rows and fills alone can be moved: no pressed row (it is
  // drawn afresh each time), no empty slot, no row taller than the view.
  if (count == 0 || ValidSelected() >= 0 || p > V || count != drawnCount || dirty) return;
  for (int i : visibleRows) {
    TouchRow* row = rows[i];
    if (!row->picture) return;
    // The pointers are kept for comparison; the list still owns the row and its picture.
    kept.rows.push_back(KeptRow{i, row, row->top, row->picture});
  }
  kept.generation = scroller.generation;
  kept.offset = o;
  kept.width = W;
  kept.height = V;
  kept.dpi = dpiY;
  kept.pitch = p;
  kept.touch = g_bTouchEdition;
  FillColours(kept.fills);
  kept.valid = true;
}

// Scrolls by moving the ring's origin and drawing just the uncovered band. False asks Draw for a
// full drawing.
bool CTouchRowList::MoveKeptView(HDC dc, int o, int W, int V) {
  if (!kept.valid) return false;
  // Cleared at once, so that an early return leaves no stale view behind.
  kept.valid = false;
  int p = Pitch();
  if (kept.generation != scroller.generation || kept.width != W || kept.height != V || kept.dpi != dpiY ||
      kept.pitch != p || kept.touch != g_bTouchEdition || count == 0 || count != drawnCount || dirty ||
      ValidSelected() >= 0 || p > V)
    return false;
  COLORREF fills[3];
  FillColours(fills);
  for (int k = 0; k < 3; ++k)
    if (fills[k] != kept.fills[k]) return false;
  int d = o - kept.offset;
  // A move of a whole view or more leaves no pixels to reuse.
  if (d >= V || d <= -V) return false;
  // Every row of the kept picture is as it was drawn: same slot, place and picture.
  for (const KeptRow& k : kept.rows)
    if (k.index >= count || rows[k.index] != k.row || k.row->top != k.top || k.row->picture != k.picture ||
        !k.picture)
      return false;
  if (!FindVisibleRows(o, V)) return false;
  // The view rows that keep their pixels; the band [bandTop, bandBottom) is drawn.
  int keepTop = d > 0 ? d : 0;
  int keepBottom = d < 0 ? V + d : V;
  int bandTop = d > 0 ? 0 : keepBottom;
  int bandBottom = d > 0 ? d : V;
  size_t next = 0;
  for (int i : visibleRows) {
    while (next < kept.rows.size() && kept.rows[next].index < i) ++next;
    if (next < kept.rows.size() && kept.rows[next].index == i) continue;
    // A row that was not in the kept picture may only appear in the band.
    int y = rows[i]->top + o;
    if (y < keepBottom && y + p > keepTop) return false;
  }
  // V is added because the remainder can be negative: origin 0 and d 30 give -30, hence 370.
  int origin = ((scroller.origin - d) % V + V) % V;
  scroller.origin = origin;
  if (bandTop < bandBottom) {
    int start = (bandTop + origin) % V;
    int split = bandTop + (V - start);
    if (split >= bandBottom) {
      DrawBand(dc, o, W, V, bandTop, bandBottom, start - bandTop);
    } else {
      DrawBand(dc, o, W, V, bandTop, split, start - bandTop);
      DrawBand(dc, o, W, V, split, bandBottom, -split);
    }
  }
  if (!visibleRows.empty()) FreeFarPictures(visibleRows.front(), V);
  KeepView(o, W, V);
  return kept.valid;
}

// Draws view lines from to to; adding shift turns a view line into a buffer line.
void CTouchRowList::DrawBand(HDC dc, int o, int W, int V, int from, int to, int shift) {
  int s = Line();
  int p = Pitch();
  // Rows can reach beyond the band, and the clip protects the pixels kept beside it. It is removed
  // at the end, or the second piece would be cut by the first one's clip.
  IntersectClipRect(dc, 0, from + shift, W, to + shift);
  if (o > from) {
    FillSolid(dc, RECT{0, shift, W, o + shift}, TouchShade(160));
    FillSolid(dc, RECT{0, o - s + shift, W, o + shift}, TouchShade(180));
  }
  COLORREF oldColour = SetTextColor(dc, RGB(255, 255, 255));
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ oldFont = SelectObject(dc, normalFont);
  for (int i : visibleRows) {
    TouchRow* row = rows[i];
    int y = row->top + o;
    if (y < to && y + p > from) DrawItem(row, dc, y + shift, W, V, false);
  }
  SelectObject(dc, oldFont);
  SetTextColor(dc, oldColour);
  int below = count * p + o;
  if (below < to) FillSolid(dc, RECT{0, std::max(below, 0) + shift, W, V + shift}, TouchShade(70));
  SelectClipRgn(dc, nullptr);
}

// y is in content coordinates, like the bands. A press that hits no row leaves nothing selected.
int CTouchRowList::OnPress(HWND, int, int, int y) {
  CSingleLock hold(&lock, TRUE);
  int old = ValidSelected();
  if (old >= 0) FreeItemCache(rows[old]);
  selected = -1;
  for (int i = 0; i < count; ++i)
    if (rows[i] && rows[i]->top <= y && y < rows[i]->bottom) {
      selected = i;
      break;
    }
  return 1;
}

int CTouchRowList::OnPressCancel(HWND, int) {
  ClearSelection();
  return 1;
}

void CTouchRowList::OnTap(HWND, int, int x, int y) {
  CSingleLock hold(&lock, TRUE);
  for (int i = 0; i < count; ++i)
    if (rows[i] && rows[i]->top <= y && y < rows[i]->bottom) {
      // Only stored here, as the lock is held; OnLButtonUp runs it after unlocking.
      pendingTap = TapAction(i, x);
      return;
    }
}

int CTouchRowList::OnLButtonDown(HWND owner, WPARAM w, LPARAM l) {
  CSingleLock hold(&lock, TRUE);
  return scroller.OnMouseDown(owner, w, l);
}

int CTouchRowList::OnMouseMove(HWND owner, WPARAM w, LPARAM l) {
  CSingleLock hold(&lock, TRUE);
  return scroller.OnMouseMove(owner, w, l);
}

int CTouchRowList::OnLButtonUp(HWND owner, WPARAM w, LPARAM l) {
  int result;
  std::function<void()> tap;
  {
    CSingleLock hold(&lock, TRUE);
    result = scroller.OnMouseUp(owner, w, l);
    // The swap empties pendingTap, so one tap runs once.
    tap.swap(pendingTap);
  }
  // When the action has destroyed the list, no member may be touched any more.
  if (tap && RunOutsideLock(tap)) Redraw(TRUE);
  return result;
}

int CTouchRowList::OnTimer(HWND owner, UINT_PTR id) {
  CSingleLock hold(&lock, TRUE);
  return scroller.OnTimer(owner, id);
}

bool CTouchRowList::RunOutsideLock(const std::function<void()>& call) {
  // This copy keeps the flag alive even if the call deletes the list.
  std::shared_ptr<bool> token = alive;
  call();
  return *token;
}

int CTouchRowList::OnSize(int width, int height) {
  CSingleLock hold(&lock, TRUE);
  RefreshMetrics();
  FreeAllPictures();
  // Pictures are as wide as the old view, so the next drawing must be a full one.
  dirty = 1;
  return scroller.Resize(width, height);
}

// From another thread the buffer is redrawn without an update, and the window is invalidated after
// unlocking so that its own thread paints.
void CTouchRowList::Redraw(BOOL update) {
  if (OnWindowThread()) {
    CSingleLock hold(&lock, TRUE);
    redrawing = 1;
    scroller.Redraw(update);
    redrawing = 0;
    return;
  }
  {
    CSingleLock hold(&lock, TRUE);
    redrawing = 1;
    scroller.Redraw(FALSE);
    redrawing = 0;
  }
  if (update) {
    RECT view{scroller.left, scroller.top, scroller.left + scroller.width, scroller.top + scroller.height};
    InvalidateRect(scroller.owner, &view, FALSE);
  }
}

void CTouchRowList::SetUpdating(int flag) {
  CSingleLock hold(&lock, TRUE);
  updating = flag;
}

void CTouchRowList::SelectNext() {
  CSingleLock hold(&lock, TRUE);
  if (IsBusy() || count == 0) return;
  int current = ValidSelected();
  if (current >= 0) FreeItemCache(rows[current]);
  // Wraps from the last row to the first; empty slots are skipped, and if none is filled up to the
  // end the selection stays.
  int next = current < 0 || current + 1 >= count ? 0 : current + 1;
  while (next < count && !rows[next]) ++next;
  if (next >= count) return;
  selected = next;
  EnsureSelectedVisible();
}

void CTouchRowList::SelectPrevious() {
  CSingleLock hold(&lock, TRUE);
  if (IsBusy() || count == 0) return;
  int current = ValidSelected();
  if (current >= 0) FreeItemCache(rows[current]);
  // No selection and row 0 both lead to the last row.
  int previous = current <= 0 ? count - 1 : current - 1;
  while (previous >= 0 && !rows[previous]) --previous;
  if (previous < 0) return;
  selected = previous;
  EnsureSelectedVisible();
}

// Scrolls just far enough: in a view of 400 at offset 0, a row from 420 to 480 moves the offset to
// -80. A row already in view is only redrawn, to show it pressed.
void CTouchRowList::EnsureSelectedVisible() {
  CSingleLock hold(&lock, TRUE);
  int index = ValidSelected();
  if (index < 0) return;
  TouchRow* row = rows[index];
  int o = scroller.offset;
  int V = scroller.height;
  if (row->top + o < 0) {
    scroller.SetOffset(-row->top, TRUE);
  } else if (row->bottom > V - o) {
    scroller.SetOffset(V - row->bottom, TRUE);
  } else {
    Redraw(TRUE);
  }
}

void CTouchRowList::ClearSelection() {
  CSingleLock hold(&lock, TRUE);
  int index = ValidSelected();
  // Nothing is redrawn here; without its picture the row comes out unpressed at the next drawing.
  if (index >= 0) FreeItemCache(rows[index]);
  selected = -1;
}

void CTouchRowList::Blit(HDC dc) {
  CSingleLock hold(&lock, TRUE);
  scroller.Blit(dc);
}
