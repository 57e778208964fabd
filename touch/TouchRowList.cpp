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

CTouchRowList::~CTouchRowList() {
  *alive = false;
  scroller.Release();
  DeleteRows();
  DeleteObject(normalFont);
  DeleteObject(boldFont);
  DeleteObject(smallFont);
}

void CTouchRowList::Bind(int userValue, HWND owner, int x, int y, int width, int height) {
  CSingleLock hold(&lock, TRUE);
  windowThread = GetWindowThreadProcessId(owner, nullptr);
  RefreshMetrics();
  DeleteRows();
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

void CTouchRowList::SetRowBand(TouchRow* row, int index) const {
  row->top = index * Pitch();
  row->bottom = row->top + Pitch();
}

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

int CTouchRowList::BlitRowPicture(TouchRow* row, HDC target, int y, int width) const {
  if (!row->picture) return 0;
  int p = Pitch();
  BitBlt(target, 0, y, width, p, row->picture->hdc, 0, 0, SRCCOPY);
  return p;
}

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

int CTouchRowList::ValidSelected() const {
  if (selected < 0 || selected >= count || selected >= static_cast<int>(rows.size()) || !rows[selected]) return -1;
  return selected;
}

bool CTouchRowList::IsBusy() const { return redrawing || updating; }

bool CTouchRowList::OnWindowThread() const { return windowThread == 0 || windowThread == GetCurrentThreadId(); }

int CTouchRowList::RowShade(int index, int* step) const {
  *step = count > 0 ? 90 / count : 0;
  return 160 - index * *step;
}

int CTouchRowList::Draw(HWND, int, HDC dc, int, int o, int W, int V) {
  CSingleLock hold(&lock, TRUE);
  RefreshMetrics();
  int s = Line();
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
    if (g_bTouchEdition) {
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
    if (!scroller.scrolling && !scroller.tracking && (o > 0 || o < lowest)) {
      o = o > 0 ? 0 : lowest;
      scroller.offset = o;
    }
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
    if (!row) continue;
    bool visible = (row->top + o >= 0 && row->top + o <= V) || (row->bottom + o >= 0 && row->bottom + o <= V);
    if (!visible) continue;
    if (first < 0) first = i;
    if (i == pressed) FreeItemCache(row);
    DrawItem(row, dc, row->top + o, W, V, i == pressed);
  }
  SelectObject(dc, oldFont);
  SetTextColor(dc, oldColour);
  if (full) {
    drawnCount = count;
    dirty = 0;
  } else if (first >= 0) {
    int u = V / p + 1;
    for (int i = 0; i < count; ++i)
      if (rows[i] && rows[i]->picture && (i <= first - u / 2 || i >= first + 3 * u / 2)) FreeItemCache(rows[i]);
  }
  int below = count * p + o;
  if (below < V) FillSolid(dc, RECT{0, std::max(below, 0), W, V}, TouchShade(70));
  if (g_bTouchEdition) {
    ShadeRect(dc, 0, 0, W, s, RGB(0, 0, 0), 90);
    ShadeRect(dc, 0, s, W, s, RGB(0, 0, 0), 45);
  }
  return H;
}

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
    tap.swap(pendingTap);
  }
  if (tap && RunOutsideLock(tap)) Redraw(TRUE);
  return result;
}

int CTouchRowList::OnTimer(HWND owner, UINT_PTR id) {
  CSingleLock hold(&lock, TRUE);
  return scroller.OnTimer(owner, id);
}

bool CTouchRowList::RunOutsideLock(const std::function<void()>& call) {
  std::shared_ptr<bool> token = alive;
  call();
  return *token;
}

int CTouchRowList::OnSize(int width, int height) {
  CSingleLock hold(&lock, TRUE);
  RefreshMetrics();
  FreeAllPictures();
  dirty = 1;
  return scroller.Resize(width, height);
}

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
  int previous = current <= 0 ? count - 1 : current - 1;
  while (previous >= 0 && !rows[previous]) --previous;
  if (previous < 0) return;
  selected = previous;
  EnsureSelectedVisible();
}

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
  if (index >= 0) FreeItemCache(rows[index]);
  selected = -1;
}

void CTouchRowList::Blit(HDC dc) {
  CSingleLock hold(&lock, TRUE);
  scroller.Blit(dc);
}
