/*
 * Implements a report-style list control and its column header. Window messages arrive in
 * ListViewProc, which finds the per-window ListState through StateOf, changes items or columns and
 * invalidates; Paint later redraws from that state. Row and column geometry is computed on demand
 * from style, font, image lists and the top index, and painting, hit testing and rectangle queries
 * share the same helpers. The header is a child window without data of its own that reads the
 * columns of its parent list. Changes are reported to the parent by synchronous WM_NOTIFY, whose
 * handler may refill the list, so loops that notify compare the generation counter afterwards.
 */
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "GdiDrawing.h"
#include "GdiText.h"
#include "StandardClasses.h"
#include "WideString.h"
#include "commctrl.h"

namespace user {

namespace {

struct Item {
  // Holds at least one entry from Insert on; sorting and searching read texts[0] without a check.
  // It may be shorter than the column count, which CellText covers.
  std::vector<std::u16string> texts;  // by sub-item
  // Index into the small image list; a negative value draws no icon.
  int image = 0;
  // LVIS bits, with the one-based state image number from bit 12 up.
  UINT state = 0;
  LPARAM data = 0;
};

struct Column {
  int fmt = LVCFMT_LEFT;
  int cx = 0;
  std::u16string text;
};

// Everything one list window remembers. The fields have no lock of their own.
struct ListState {
  std::vector<Item> items;
  std::vector<Column> columns;
  // Indexed by LVSIL value, 0 to 2. The handles are borrowed: a replaced one goes back to the
  // caller and is not destroyed here.
  HIMAGELIST images[3] = {};
  DWORD exStyle = 0;
  // Index of the first row shown. Scrolling moves by whole rows.
  int top = 0;
  // Selection mark, -1 for none. Inserting and deleting shift it so that it stays on the same
  // item.
  int mark = -1;
  int measured = 0;  // owner-draw row height from WM_MEASUREITEM
  unsigned generation = 0;  // grows with every refill (delete all, delete, insert)
  // Row the pen went down on, or -1; it decides whether the release counts as a click.
  int pressed = -1;
  HWND header = nullptr;
  // CLR_NONE_VALUE stands for no own colour: painting and the colour queries then use the system
  // colour.
  COLORREF back = CLR_NONE_VALUE, text = CLR_NONE_VALUE;
  static constexpr COLORREF CLR_NONE_VALUE = 0xFFFFFFFF;
};

// Guards the map only, not the contents of the states in it.
std::mutex g_lock;
std::map<HWND, std::shared_ptr<ListState>> g_lists;

// Creates the state on first use, so the result is never null. Callers hold a shared pointer,
// which keeps the state valid even if a notification handler destroys the window and WM_NCDESTROY
// erases the map entry.
std::shared_ptr<ListState> StateOf(HWND list) {
  std::lock_guard<std::mutex> guard(g_lock);
  auto& s = g_lists[list];
  if (!s) s = std::make_shared<ListState>();
  return s;
}

DWORD Style(HWND list) { return static_cast<DWORD>(GetWindowLong(list, GWL_STYLE)); }

// Measures with the control's font in a temporary memory DC. The old font is selected back before
// the DC is deleted. The result is at least 1, even if measuring fails.
int FontHeight(HWND list) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectControlFont(list, dc);
  SIZE size{};
  GetTextExtentPoint32(dc, u"Ay", 2, &size);
  SelectObject(dc, old);
  DeleteDC(dc);
  return std::max<int>(1, size.cy);
}

int TextWidth(HWND list, const std::u16string& text) {
  if (text.empty()) return 0;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectControlFont(list, dc);
  SIZE size{};
  GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  DeleteDC(dc);
  return size.cx;
}

// Zero without a small image list, so the text then starts right at the edge.
int IconWidth(const ListState& s) {
  int cx = 0, cy = 0;
  if (s.images[LVSIL_SMALL]) ImageList_GetIconSize(s.images[LVSIL_SMALL], &cx, &cy);
  return cx;
}

int StateIconWidth(const ListState& s) {
  int cx = 0, cy = 0;
  if (s.images[LVSIL_STATE]) ImageList_GetIconSize(s.images[LVSIL_STATE], &cx, &cy);
  return cx;
}

// A height set by the owner wins for owner-drawn lists. Otherwise the taller of text and icon
// counts: font 16 with 16-pixel icons gives max(18, 17) = 18, with 32-pixel icons 33. The result
// is above zero in both cases, which the divisions by it rely on.
int RowHeight(HWND list, const ListState& s) {
  if ((Style(list) & LVS_OWNERDRAWFIXED) && s.measured > 0) return s.measured;
  int cx = 0, cy = 0;
  if (s.images[LVSIL_SMALL]) ImageList_GetIconSize(s.images[LVSIL_SMALL], &cx, &cy);
  return std::max(FontHeight(list) + 2, cy + 1);
}

// Zero means no header is shown; the rows then start at the top, and LayoutHeader hides the child
// window.
int HeaderHeight(HWND list) {
  DWORD style = Style(list);
  if ((style & LVS_TYPEMASK) != LVS_REPORT || (style & LVS_NOCOLUMNHEADER)) return 0;
  return FontHeight(list) + 4;
}

// Rows are as wide as their columns together, not as the client area, so a tap to the right of the
// last column hits no row.
int RowsWidth(HWND list, const ListState& s) {
  int width = 0;
  for (const auto& c : s.columns) width += c.cx;
  if (s.columns.empty()) {
    RECT r;
    GetClientRect(list, &r);
    width = r.right;
  }
  return width;
}

// With a header of 20, rows of 18 and top 3, item 5 spans y 56 to 74. Items before top get a
// rectangle above the first visible row; nothing is clipped here.
RECT RowRect(HWND list, const ListState& s, int index) {
  int h = RowHeight(list, s);
  int y = HeaderHeight(list) + (index - s.top) * h;
  return RECT{0, y, RowsWidth(list, s), y + h};
}

// Counts rows that fit completely: a client height of 210 less a header of 20 holds 10 rows of 18.
// A client smaller than the header gives 0.
int CountPerPage(HWND list, const ListState& s) {
  RECT r;
  GetClientRect(list, &r);
  return std::max(0, static_cast<int>((r.bottom - HeaderHeight(list)) / RowHeight(list, s)));
}

// Sends the notification and waits for the parent's answer, 0 without a parent. The structure
// lives on this stack frame and is valid only during the call. The handler may change the list, so
// indices and references into items must be checked or fetched again afterwards.
LRESULT Notify(HWND list, UINT code, int item, int sub, UINT newState, UINT oldState, UINT changed, POINT at,
               LPARAM data) {
  NMLISTVIEW nm{};
  nm.hdr.hwndFrom = list;
  nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(list));
  nm.hdr.code = code;
  nm.iItem = item;
  nm.iSubItem = sub;
  nm.uNewState = newState;
  nm.uOldState = oldState;
  nm.uChanged = changed;
  nm.ptAction = at;
  nm.lParam = data;
  HWND parent = GetParent(list);
  return parent ? SendMessage(parent, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm)) : 0;
}

// Sets state bits of one item (-1: every item); LVN_ITEMCHANGED for each change. Stops when a handler refilled
// the list: nothing more changes on the old indices.
void SetState(HWND list, int index, UINT state, UINT mask) {
  auto s = StateOf(list);
  // Insert and the delete messages raise this number. A difference after a notification means that
  // the loop indices no longer name the same items.
  unsigned generation = s->generation;
  size_t from = index < 0 ? 0 : static_cast<size_t>(index);
  size_t to = index < 0 ? s->items.size() : std::min(s->items.size(), from + 1);
  for (size_t i = from; i < to; ++i) {
    if (s->generation != generation || i >= s->items.size()) return;
    UINT old = s->items[i].state;
    // Only bits in mask change: old focused (1), state and mask selected (2) give 3. An item that
    // already has the wanted bits sends nothing.
    UINT now = (old & ~mask) | (state & mask);
    if (now == old) continue;
    // In a single-selection list the previous selection goes first, with its own notification, so
    // the parent hears the loss before the gain.
    if ((now & LVIS_SELECTED) && !(old & LVIS_SELECTED) && (Style(list) & LVS_SINGLESEL)) {
      for (size_t k = 0; k < s->items.size(); ++k)
        if (k != i && (s->items[k].state & LVIS_SELECTED)) {
          UINT before = s->items[k].state;
          s->items[k].state &= ~LVIS_SELECTED;
          InvalidateRect(list, nullptr, TRUE);
          Notify(list, LVN_ITEMCHANGED, static_cast<int>(k), 0, s->items[k].state, before, LVIF_STATE, POINT{}, s->items[k].data);
          if (s->generation != generation) return;
        }
    }
    // At most one item keeps the focus. The others lose it without a notification.
    if ((now & LVIS_FOCUSED) && !(old & LVIS_FOCUSED))
      for (size_t k = 0; k < s->items.size(); ++k)
        if (k != i) s->items[k].state &= ~LVIS_FOCUSED;
    // Stored before notifying, so a handler that asks the list already sees the new state.
    s->items[i].state = now;
    if ((now & LVIS_SELECTED) && !(old & LVIS_SELECTED)) s->mark = static_cast<int>(i);
    InvalidateRect(list, nullptr, TRUE);
    Notify(list, LVN_ITEMCHANGED, static_cast<int>(i), 0, now, old, LVIF_STATE, POINT{}, s->items[i].data);
  }
}

// Asks the parent for the row height of an owner-drawn list. The font height plus 2 is filled in
// beforehand and stays if the parent does not answer or there is none.
void Measure(HWND list) {
  if (!(Style(list) & LVS_OWNERDRAWFIXED)) return;
  MEASUREITEMSTRUCT m{};
  m.CtlType = ODT_LISTVIEW;
  m.CtlID = static_cast<UINT>(GetDlgCtrlID(list));
  m.itemHeight = static_cast<UINT>(FontHeight(list) + 2);
  HWND parent = GetParent(list);
  if (parent) SendMessage(parent, WM_MEASUREITEM, m.CtlID, reinterpret_cast<LPARAM>(&m));
  StateOf(list)->measured = static_cast<int>(m.itemHeight);
  InvalidateRect(list, nullptr, TRUE);
}

// Fits the header to the client width. It must run again whenever font, style or size change,
// since HeaderHeight depends on the first two and the width on the last.
void LayoutHeader(HWND list) {
  auto s = StateOf(list);
  if (!s->header) return;
  RECT r;
  GetClientRect(list, &r);
  MoveWindow(s->header, 0, 0, r.right, HeaderHeight(list), TRUE);
  ShowWindow(s->header, HeaderHeight(list) ? SW_SHOWNA : SW_HIDE);
}

std::u16string CellText(const Item& item, size_t sub) { return sub < item.texts.size() ? item.texts[sub] : u""; }

// Left alignment is the fallback when neither the right nor the centre bit is set.
void DrawText1(HDC dc, const std::u16string& text, RECT r, int fmt) {
  UINT align = (fmt & LVCFMT_RIGHT) ? DT_RIGHT : (fmt & LVCFMT_CENTER) ? DT_CENTER : DT_LEFT;
  DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r,
           align | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
}

// Draws background and visible rows in one go; WM_ERASEBKGND does nothing, so the background has
// to be filled here.
void Paint(HWND list) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(list, &ps);
  auto s = StateOf(list);
  RECT client;
  GetClientRect(list, &client);
  // Only a brush created here is deleted; the system colour brush belongs to the system.
  HBRUSH back = s->back != ListState::CLR_NONE_VALUE ? CreateSolidBrush(s->back) : nullptr;
  FillRect(dc, &client, back ? back : GetSysColorBrush(COLOR_WINDOW));
  if (back) DeleteObject(back);
  DWORD style = Style(list);
  bool focused = GetFocus() == list;
  // Without the focus the selection is hidden unless the style asks to keep it. The item states
  // themselves do not change.
  bool showSelection = focused || (style & LVS_SHOWSELALWAYS);
  HGDIOBJ oldFont = SelectControlFont(list, dc);
  SetBkMode(dc, TRANSPARENT);
  // One more than the full rows, to cover a row cut off at the bottom.
  int rows = CountPerPage(list, *s) + 1;
  int pad = std::max(2, FontHeight(list) / 4);
  for (int i = s->top; i < static_cast<int>(s->items.size()) && i < s->top + rows; ++i) {
    RECT row = RowRect(list, *s, i);
    const Item& item = s->items[static_cast<size_t>(i)];
    bool selected = (item.state & LVIS_SELECTED) && showSelection;
    // The parent draws the whole row of an owner-drawn list, including highlight and focus;
    // nothing below applies to it.
    if (style & LVS_OWNERDRAWFIXED) {
      DRAWITEMSTRUCT d{};
      d.CtlType = ODT_LISTVIEW;
      d.CtlID = static_cast<UINT>(GetDlgCtrlID(list));
      d.itemID = static_cast<UINT>(i);
      d.itemAction = ODA_DRAWENTIRE;
      d.itemState = (selected ? ODS_SELECTED : 0) | ((item.state & LVIS_FOCUSED) && focused ? ODS_FOCUS : 0);
      d.hwndItem = list;
      d.hDC = dc;
      d.rcItem = row;
      d.itemData = static_cast<ULONG_PTR>(item.data);
      HWND parent = GetParent(list);
      if (parent) SendMessage(parent, WM_DRAWITEM, d.CtlID, reinterpret_cast<LPARAM>(&d));
      continue;
    }
    if (selected) FillRect(dc, &row, GetSysColorBrush(COLOR_HIGHLIGHT));
    COLORREF ink = selected ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                   : s->text != ListState::CLR_NONE_VALUE ? s->text
                                                          : GetSysColor(COLOR_WINDOWTEXT);
    SetTextColor(dc, ink);
    int x = 0;
    int stateIcon = StateIconWidth(*s);
    // State images are numbered from 1 and 0 means none: a state of 0x2000 gives number 2, which
    // draws image 1 of the list.
    UINT stateIndex = (item.state & LVIS_STATEIMAGEMASK) >> 12;
    if (stateIcon && stateIndex)
      ImageList_Draw(s->images[LVSIL_STATE], static_cast<int>(stateIndex) - 1, dc, x, row.top, ILD_NORMAL);
    x += stateIcon;
    int icon = IconWidth(*s);
    if (icon && item.image >= 0) ImageList_Draw(s->images[LVSIL_SMALL], item.image, dc, x, row.top, ILD_NORMAL);
    x += icon;
    // A list without columns still draws one cell, the first text across the client width.
    size_t columns = std::max<size_t>(1, s->columns.size());
    int left = 0;
    for (size_t c = 0; c < columns; ++c) {
      int width = s->columns.empty() ? client.right : s->columns[c].cx;
      // Icons take their room from column 0 only. With an icon of 16, padding 4 and columns of 100
      // and 60, the texts run from 20 to 96 and from 104 to 156. A column narrower than its
      // padding draws no text.
      RECT cell{c == 0 ? x + pad : left + pad, row.top, left + width - pad, row.bottom};
      if (cell.right > cell.left) DrawText1(dc, CellText(item, c), cell, s->columns.empty() ? 0 : s->columns[c].fmt);
      left += width;
    }
  }
  SelectObject(dc, oldFont);
  EndPaint(list, &ps);
}

// The inverse of RowRect. With a header of 20, rows of 18 and top 3, y 60 gives 3 + 40 / 18 = 5.
// The header, the space after the last item and the space beside the columns give -1.
int HitRow(HWND list, const ListState& s, POINT p) {
  if (p.y < HeaderHeight(list)) return -1;
  int index = s.top + (p.y - HeaderHeight(list)) / RowHeight(list, s);
  if (index < 0 || index >= static_cast<int>(s.items.size()) || p.x >= RowsWidth(list, s) || p.x < 0) return -1;
  return index;
}

// Scrolls as little as needed: with 10 rows per page and top 3, item 14 moves top to 5 and becomes
// the last full row. The page counts as at least 1, otherwise a tiny window would scroll past the
// item.
void EnsureVisible(HWND list, int index) {
  auto s = StateOf(list);
  int page = std::max(1, CountPerPage(list, *s));
  if (index < s->top) s->top = index;
  else if (index >= s->top + page) s->top = index - page + 1;
  s->top = std::max(0, s->top);
  InvalidateRect(list, nullptr, TRUE);
}

// Select one item by the pen or a key: the others lose the selection (single selection) and the focus.
void SelectOnly(HWND list, int index) {
  auto s = StateOf(list);
  unsigned generation = s->generation;
  // SetState clears the old selection by itself in a single-selection list; only multiple
  // selection needs this loop. If a handler refills the list meanwhile, index is stale and nothing
  // gets selected.
  if (!(Style(list) & LVS_SINGLESEL)) {
    for (size_t k = 0; k < s->items.size(); ++k)
      if (static_cast<int>(k) != index && (s->items[k].state & LVIS_SELECTED)) {
        SetState(list, static_cast<int>(k), 0, LVIS_SELECTED);
        if (s->generation != generation) return;
      }
  }
  SetState(list, index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

// Returns the index the item really got, which may differ from the requested one, or -1 for a null
// argument.
int Insert(HWND list, const LVITEM* in) {
  if (!in) return -1;
  auto s = StateOf(list);
  Item item;
  // LPSTR_TEXTCALLBACKW is a marker and not a readable pointer, so it must be tested before the
  // text is copied. It is stored as empty text.
  item.texts.push_back((in->mask & LVIF_TEXT) && in->pszText && in->pszText != LPSTR_TEXTCALLBACKW ? in->pszText : u"");
  if (in->mask & LVIF_IMAGE) item.image = in->iImage;
  if (in->mask & LVIF_PARAM) item.data = in->lParam;
  // The initial state is stored directly and sends no LVN_ITEMCHANGED.
  if (in->mask & LVIF_STATE) item.state = in->state & in->stateMask;
  DWORD style = Style(list);
  size_t at;
  // A sort style overrides the requested index. The scan ignores case and stops at the first item
  // that belongs after the new one, so equal texts keep insertion order: "APPLE" goes behind an
  // existing "apple".
  if (style & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) {
    bool down = (style & LVS_SORTDESCENDING) != 0;
    at = 0;
    while (at < s->items.size()) {
      int c = _wcsicmp(s->items[at].texts[0].c_str(), item.texts[0].c_str());
      if (down ? c < 0 : c > 0) break;
      ++at;
    }
  } else {
    // A negative index appends, and one past the end is cut back to the end.
    at = in->iItem < 0 ? s->items.size() : std::min(s->items.size(), static_cast<size_t>(in->iItem));
  }
  s->items.insert(s->items.begin() + static_cast<std::ptrdiff_t>(at), item);
  // The item under the mark moved down by one. A mark of -1 is never reached, as the insert
  // position is at least 0.
  if (s->mark >= static_cast<int>(at)) ++s->mark;
  // Raised before the notification, so an outer loop whose handler inserted items sees the
  // difference as soon as control returns to it.
  ++s->generation;
  InvalidateRect(list, nullptr, TRUE);
  Notify(list, LVN_INSERTITEM, static_cast<int>(at), 0, 0, 0, 0, POINT{}, item.data);
  return static_cast<int>(at);
}

BOOL SetItem(HWND list, const LVITEM* in) {
  auto s = StateOf(list);
  if (!in || in->iItem < 0 || static_cast<size_t>(in->iItem) >= s->items.size() || in->iSubItem < 0) return FALSE;
  Item& item = s->items[static_cast<size_t>(in->iItem)];
  if (in->mask & LVIF_TEXT) {
    size_t sub = static_cast<size_t>(in->iSubItem);
    // Cells between the known ones and the new one become empty: setting sub-item 3 on an item
    // with one text leaves four.
    if (item.texts.size() <= sub) item.texts.resize(sub + 1);
    item.texts[sub] = in->pszText && in->pszText != LPSTR_TEXTCALLBACKW ? in->pszText : u"";
  }
  // Image, data and state belong to the whole item, so for other sub-items they are ignored.
  if (in->iSubItem == 0) {
    if (in->mask & LVIF_IMAGE) item.image = in->iImage;
    if (in->mask & LVIF_PARAM) item.data = in->lParam;
  }
  InvalidateRect(list, nullptr, TRUE);
  // Comes last because SetState notifies the parent, and a handler that changes the items would
  // invalidate the item reference used above.
  if ((in->mask & LVIF_STATE) && in->iSubItem == 0) SetState(list, in->iItem, in->state, in->stateMask);
  return TRUE;
}

BOOL GetItem(HWND list, LVITEM* out) {
  auto s = StateOf(list);
  if (!out || out->iItem < 0 || static_cast<size_t>(out->iItem) >= s->items.size()) return FALSE;
  const Item& item = s->items[static_cast<size_t>(out->iItem)];
  // The text goes into the caller's buffer. cchTextMax includes the terminator, so with 5 "Monday"
  // becomes "Mond".
  if ((out->mask & LVIF_TEXT) && out->pszText && out->cchTextMax > 0) {
    std::u16string text = CellText(item, static_cast<size_t>(std::max(0, out->iSubItem)));
    size_t n = std::min(text.size(), static_cast<size_t>(out->cchTextMax - 1));
    std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), out->pszText);
    out->pszText[n] = 0;
  }
  if (out->mask & LVIF_IMAGE) out->iImage = item.image;
  if (out->mask & LVIF_PARAM) out->lParam = item.data;
  if (out->mask & LVIF_STATE) out->state = item.state & out->stateMask;
  return TRUE;
}

// Computes the rectangle of an item or of one of its cells, in client coordinates. Items scrolled
// out of view get one as well; only a null pointer, a bad index or a missing column fails.
BOOL ItemRect(HWND list, int index, int sub, int code, RECT* out) {
  auto s = StateOf(list);
  if (!out || index < 0 || static_cast<size_t>(index) >= s->items.size()) return FALSE;
  RECT row = RowRect(list, *s, index);
  int stateIcon = StateIconWidth(*s), icon = IconWidth(*s);
  int column0 = s->columns.empty() ? row.right : s->columns[0].cx;
  // A sub-item starts after the widths of the columns before it. It has no icon, so its icon
  // rectangle is empty.
  if (sub > 0) {
    if (static_cast<size_t>(sub) >= s->columns.size()) return FALSE;
    int left = 0;
    for (int c = 0; c < sub; ++c) left += s->columns[static_cast<size_t>(c)].cx;
    *out = RECT{left, row.top, left + s->columns[static_cast<size_t>(sub)].cx, row.bottom};
    if (code == LVIR_ICON) out->right = out->left;
    return TRUE;
  }
  switch (code) {
    case LVIR_ICON: *out = RECT{stateIcon, row.top, stateIcon + icon, row.bottom}; break;
    // The label ends with column 0, while the selection bounds below run across the full row.
    case LVIR_LABEL: *out = RECT{stateIcon + icon, row.top, column0, row.bottom}; break;
    case LVIR_SELECTBOUNDS: *out = RECT{stateIcon, row.top, row.right, row.bottom}; break;
    default: *out = row; break;
  }
  return TRUE;
}

// Searches from the item next to start, not start itself, so -1 begins with item 0. An item must
// have all wanted bits; with none given, the first neighbour matches. LVNI_ABOVE walks towards 0.
int NextItem(HWND list, int start, UINT flags) {
  auto s = StateOf(list);
  int count = static_cast<int>(s->items.size());
  UINT want = flags & (LVNI_SELECTED | LVNI_FOCUSED);
  int step = (flags & LVNI_ABOVE) ? -1 : 1;
  for (int i = start + step; i >= 0 && i < count; i += step)
    if ((s->items[static_cast<size_t>(i)].state & want) == want) return i;
  return -1;
}

// Reads columns and font from the parent list, so header and rows cannot disagree on widths.
LRESULT CALLBACK HeaderProc(HWND header, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND list = GetParent(header);
  switch (message) {
    case HDM_GETITEMCOUNT: return list ? static_cast<LRESULT>(StateOf(list)->columns.size()) : 0;
    case HDM_GETITEMRECT: {
      auto s = StateOf(list);
      RECT* out = reinterpret_cast<RECT*>(lParam);
      if (!out || wParam >= s->columns.size()) return FALSE;
      int left = 0;
      for (size_t c = 0; c < wParam; ++c) left += s->columns[c].cx;
      RECT r;
      GetClientRect(header, &r);
      *out = RECT{left, 0, left + s->columns[wParam].cx, r.bottom};
      return TRUE;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(header, &ps);
      RECT r;
      GetClientRect(header, &r);
      FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
      auto s = StateOf(list);
      HGDIOBJ old = SelectControlFont(list, dc);
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      int left = 0, pad = std::max(2, static_cast<int>(r.bottom / 6));
      for (const auto& c : s->columns) {
        RECT cell{left + pad, 0, left + c.cx - pad, r.bottom};
        if (cell.right > cell.left) DrawText1(dc, c.text, cell, c.fmt);
        left += c.cx;
        // A line one pixel wide closes each column at its right edge.
        RECT line{left - 1, pad, left, r.bottom - pad};
        FillRect(dc, &line, GetSysColorBrush(COLOR_GRAYTEXT));
      }
      SelectObject(dc, old);
      EndPaint(header, &ps);
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    // The column is looked up when the pen is lifted. The parent gets it in iSubItem, with iItem
    // -1; LVS_NOSORTHEADER turns this off.
    case WM_LBUTTONUP: {
      if (!list || (Style(list) & LVS_NOSORTHEADER)) return 0;
      auto s = StateOf(list);
      int x = GET_X_LPARAM(lParam), left = 0;
      for (size_t c = 0; c < s->columns.size(); ++c) {
        if (x >= left && x < left + s->columns[c].cx) {
          Notify(list, LVN_COLUMNCLICK, -1, static_cast<int>(c), 0, 0, 0, POINT{x, GET_Y_LPARAM(lParam)}, 0);
          break;
        }
        left += s->columns[c].cx;
      }
      return 0;
    }
    default: return DefWindowProc(header, message, wParam, lParam);
  }
}

}  // namespace

LRESULT CALLBACK ListViewProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      auto s = StateOf(list);
      // The header must exist before LayoutHeader, which does nothing without it.
      s->header = CreateWindowEx(0, WC_HEADER, u"", WS_CHILD, 0, 0, 0, 0, list, nullptr, nullptr, nullptr);
      LayoutHeader(list);
      Measure(list);
      return 0;
    }
    case WM_PAINT: Paint(list); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SETFONT:
      // The new font has to be stored first, as both header and row height are derived from it.
      SetControlFont(list, reinterpret_cast<HFONT>(wParam));
      LayoutHeader(list);
      Measure(list);
      if (LOWORD(lParam)) InvalidateRect(list, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(ControlFont(list));
    case WM_WINDOWPOSCHANGED:
      LayoutHeader(list);
      Measure(list);
      return DefWindowProc(list, message, wParam, lParam);
    case WM_STYLECHANGED:
      LayoutHeader(list);
      Measure(list);
      InvalidateRect(list, nullptr, TRUE);
      return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      // Whether the selection is drawn can depend on the focus, see Paint.
      InvalidateRect(list, nullptr, TRUE);
      NMHDR nm{list, static_cast<UINT_PTR>(GetDlgCtrlID(list)),
               static_cast<UINT>(message == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS)};
      if (HWND parent = GetParent(list)) SendMessage(parent, WM_NOTIFY, nm.idFrom, reinterpret_cast<LPARAM>(&nm));
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (GetFocus() != list) SetFocus(list);
      auto s = StateOf(list);
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      int row = HitRow(list, *s, p);
      // Remembered before SelectOnly, which notifies the parent; row is valid afterwards only if
      // the number is unchanged.
      unsigned generation = s->generation;
      s->pressed = -1;
      if (row >= 0) SelectOnly(list, row);
      if (s->generation != generation) return 0;  // refilled by a handler: the tap ends here
      s->pressed = row;
      if (message == WM_LBUTTONDBLCLK)
        Notify(list, NM_DBLCLK, row, 0, 0, 0, 0, p, row >= 0 ? s->items[static_cast<size_t>(row)].data : 0);
      return 0;
    }
    case WM_LBUTTONUP: {
      auto s = StateOf(list);
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      int row = HitRow(list, *s, p);
      bool pressedHere = s->pressed >= 0;
      s->pressed = -1;
      // A release on a row counts as a click only if the press was on a row too; off the rows it
      // is reported in any case, with -1. After a refill during the press, pressed is still -1, so
      // no click reaches the new content.
      if (pressedHere || row < 0) Notify(list, NM_CLICK, row, 0, 0, 0, 0, p, 0);
      return 0;
    }
    case WM_KEYDOWN: {
      auto s = StateOf(list);
      NMHDR nm{list, static_cast<UINT_PTR>(GetDlgCtrlID(list)), static_cast<UINT>(LVN_KEYDOWN)};
      (void)nm;
      int count = static_cast<int>(s->items.size());
      if (!count) return 0;
      // Is -1 when no item has the focus. Down then goes to item 0, as do Up and Page Up.
      int focus = NextItem(list, -1, LVNI_FOCUSED);
      int next = focus;
      switch (wParam) {
        case VK_DOWN: next = std::min(count - 1, focus + 1); break;
        case VK_UP: next = focus < 0 ? 0 : std::max(0, focus - 1); break;
        case VK_HOME: next = 0; break;
        case VK_END: next = count - 1; break;
        // Limited to the last item: from item 3 with 10 rows per page and 8 items it goes to item
        // 7.
        case VK_NEXT: next = std::min(count - 1, std::max(0, focus) + CountPerPage(list, *s)); break;
        case VK_PRIOR: next = std::max(0, focus - CountPerPage(list, *s)); break;
        case VK_RETURN: {
          NMHDR ret{list, static_cast<UINT_PTR>(GetDlgCtrlID(list)), static_cast<UINT>(NM_RETURN)};
          if (HWND parent = GetParent(list)) SendMessage(parent, WM_NOTIFY, ret.idFrom, reinterpret_cast<LPARAM>(&ret));
          return 0;
        }
        default: return 0;
      }
      // At either end next equals focus, and the key changes nothing.
      if (next != focus && next >= 0) {
        SelectOnly(list, next);
        EnsureVisible(list, next);
      }
      return 0;
    }
    case WM_NCDESTROY: {
      {
        std::lock_guard<std::mutex> guard(g_lock);
        // Drops the map's share of the state. The inner block releases g_lock before the calls
        // that follow.
        g_lists.erase(list);
      }
      ForgetControl(list);
      return DefWindowProc(list, message, wParam, lParam);
    }
    case LVM_GETITEMCOUNT: return static_cast<LRESULT>(StateOf(list)->items.size());
    case LVM_SETITEMCOUNT: return TRUE;
    case LVM_INSERTITEM: return Insert(list, reinterpret_cast<const LVITEM*>(lParam));
    case LVM_SETITEM: return SetItem(list, reinterpret_cast<const LVITEM*>(lParam));
    case LVM_GETITEM: return GetItem(list, reinterpret_cast<LVITEM*>(lParam));
    case LVM_SETITEMTEXT: {
      auto* in = reinterpret_cast<LVITEM*>(lParam);
      if (!in) return FALSE;
      // Works on a copy, so the caller's structure keeps its own item index and mask.
      LVITEM item = *in;
      item.iItem = static_cast<int>(wParam);
      item.mask = LVIF_TEXT;
      return SetItem(list, &item);
    }
    case LVM_GETITEMTEXT: {
      auto* out = reinterpret_cast<LVITEM*>(lParam);
      if (!out) return 0;
      out->iItem = static_cast<int>(wParam);
      out->mask = LVIF_TEXT;
      if (!GetItem(list, out)) return 0;
      // The length of the text as copied, without the terminator, so a short buffer gives a short
      // result.
      return static_cast<LRESULT>(std::char_traits<char16_t>::length(out->pszText));
    }
    case LVM_SETITEMSTATE: {
      auto* in = reinterpret_cast<LVITEM*>(lParam);
      if (!in) return FALSE;
      // An index of -1 applies the change to all items.
      SetState(list, static_cast<int>(wParam), in->state, in->stateMask);
      return TRUE;
    }
    case LVM_GETITEMSTATE: {
      auto s = StateOf(list);
      return wParam < s->items.size() ? static_cast<LRESULT>(s->items[wParam].state & static_cast<UINT>(lParam)) : 0;
    }
    case LVM_DELETEITEM: {
      auto s = StateOf(list);
      if (wParam >= s->items.size()) return FALSE;
      LPARAM data = s->items[wParam].data;
      // Sent before the item is erased, so the handler can still query it.
      Notify(list, LVN_DELETEITEM, static_cast<int>(wParam), 0, 0, 0, 0, POINT{}, data);
      s->items.erase(s->items.begin() + static_cast<std::ptrdiff_t>(wParam));
      if (s->mark == static_cast<int>(wParam)) s->mark = -1;
      else if (s->mark > static_cast<int>(wParam)) --s->mark;
      // Keeps top on an existing item when the end of the list goes away, and at 0 when the list
      // becomes empty.
      s->top = std::max(0, std::min(s->top, static_cast<int>(s->items.size()) - 1));
      ++s->generation;
      InvalidateRect(list, nullptr, TRUE);
      return TRUE;
    }
    case LVM_DELETEALLITEMS: {
      auto s = StateOf(list);
      // As with a single deletion, the parent is told while the items still exist. One message
      // covers them all.
      Notify(list, LVN_DELETEALLITEMS, -1, 0, 0, 0, 0, POINT{}, 0);
      s->items.clear();
      s->mark = -1;
      s->top = 0;
      s->pressed = -1;
      ++s->generation;
      InvalidateRect(list, nullptr, TRUE);
      return TRUE;
    }
    case LVM_GETNEXTITEM: return NextItem(list, static_cast<int>(wParam), static_cast<UINT>(lParam));
    case LVM_GETSELECTEDCOUNT: {
      auto s = StateOf(list);
      return std::count_if(s->items.begin(), s->items.end(), [](const Item& i) { return (i.state & LVIS_SELECTED) != 0; });
    }
    case LVM_GETSELECTIONMARK: return StateOf(list)->mark;
    case LVM_SETSELECTIONMARK: {
      auto s = StateOf(list);
      int old = s->mark;
      s->mark = static_cast<int>(lParam);
      return old;
    }
    case LVM_GETITEMRECT: {
      RECT* r = reinterpret_cast<RECT*>(lParam);
      // The caller passes the wanted part (LVIR code) in left, and the result overwrites it.
      return r ? ItemRect(list, static_cast<int>(wParam), 0, r->left, r) : FALSE;
    }
    case LVM_GETSUBITEMRECT: {
      RECT* r = reinterpret_cast<RECT*>(lParam);
      // Here top carries the sub-item index and left the LVIR code.
      return r ? ItemRect(list, static_cast<int>(wParam), r->top, r->left, r) : FALSE;
    }
    case LVM_GETITEMPOSITION: {
      POINT* p = reinterpret_cast<POINT*>(lParam);
      RECT r;
      if (!p || !ItemRect(list, static_cast<int>(wParam), 0, LVIR_BOUNDS, &r)) return FALSE;
      *p = POINT{r.left, r.top};
      return TRUE;
    }
    case LVM_HITTEST:
    case LVM_SUBITEMHITTEST: {
      auto* hit = reinterpret_cast<LVHITTESTINFO*>(lParam);
      if (!hit) return -1;
      auto s = StateOf(list);
      int row = HitRow(list, *s, hit->pt);
      hit->iItem = row;
      hit->iSubItem = 0;
      hit->flags = row >= 0 ? LVHT_ONITEMLABEL : LVHT_NOWHERE;
      if (row >= 0) {
        int left = 0;
        for (size_t c = 0; c < s->columns.size(); ++c) {
          // Column ranges include their left edge but not the right one, so neighbouring columns
          // never both match.
          if (hit->pt.x >= left && hit->pt.x < left + s->columns[c].cx) hit->iSubItem = static_cast<int>(c);
          left += s->columns[c].cx;
        }
        // Same order as in Paint: state icon, then icon, then the label for the rest of the row.
        if (hit->pt.x < StateIconWidth(*s)) hit->flags = LVHT_ONITEMSTATEICON;
        else if (hit->pt.x < StateIconWidth(*s) + IconWidth(*s)) hit->flags = LVHT_ONITEMICON;
      }
      return row;
    }
    case LVM_ENSUREVISIBLE: EnsureVisible(list, static_cast<int>(wParam)); return TRUE;
    case LVM_SCROLL: {
      auto s = StateOf(list);
      // The distance is in pixels and is cut to whole rows: 40 with rows of 18 moves two rows,
      // anything below 18 none. The limit below keeps the last page full.
      int rows = static_cast<int>(lParam) / RowHeight(list, *s);
      int maxTop = std::max(0, static_cast<int>(s->items.size()) - CountPerPage(list, *s));
      s->top = std::max(0, std::min(maxTop, s->top + rows));
      InvalidateRect(list, nullptr, TRUE);
      return TRUE;
    }
    case LVM_GETTOPINDEX: return StateOf(list)->top;
    case LVM_GETCOUNTPERPAGE: return CountPerPage(list, *StateOf(list));
    case LVM_REDRAWITEMS:
    case LVM_UPDATE: InvalidateRect(list, nullptr, TRUE); return TRUE;
    case LVM_INSERTCOLUMN: {
      auto* in = reinterpret_cast<const LVCOLUMN*>(lParam);
      if (!in) return -1;
      auto s = StateOf(list);
      Column c;
      if (in->mask & LVCF_FMT) c.fmt = in->fmt;
      if (in->mask & LVCF_WIDTH) c.cx = in->cx;
      if ((in->mask & LVCF_TEXT) && in->pszText) c.text = in->pszText;
      // A position past the end appends. The position really used is returned.
      size_t at = std::min(s->columns.size(), static_cast<size_t>(wParam));
      s->columns.insert(s->columns.begin() + static_cast<std::ptrdiff_t>(at), c);
      InvalidateRect(list, nullptr, TRUE);
      // The header is a window of its own and draws from these columns, so it has to be
      // invalidated separately.
      if (s->header) InvalidateRect(s->header, nullptr, TRUE);
      return static_cast<LRESULT>(at);
    }
    case LVM_SETCOLUMN:
    case LVM_GETCOLUMN: {
      auto s = StateOf(list);
      auto* col = reinterpret_cast<LVCOLUMN*>(lParam);
      if (!col || wParam >= s->columns.size()) return FALSE;
      Column& c = s->columns[wParam];
      if (message == LVM_GETCOLUMN) {
        if (col->mask & LVCF_FMT) col->fmt = c.fmt;
        if (col->mask & LVCF_WIDTH) col->cx = c.cx;
        if ((col->mask & LVCF_TEXT) && col->pszText && col->cchTextMax > 0) {
          size_t n = std::min(c.text.size(), static_cast<size_t>(col->cchTextMax - 1));
          std::copy(c.text.begin(), c.text.begin() + static_cast<std::ptrdiff_t>(n), col->pszText);
          col->pszText[n] = 0;
        }
        if (col->mask & LVCF_SUBITEM) col->iSubItem = static_cast<int>(wParam);
        return TRUE;
      }
      if (col->mask & LVCF_FMT) c.fmt = col->fmt;
      if (col->mask & LVCF_WIDTH) c.cx = col->cx;
      if ((col->mask & LVCF_TEXT) && col->pszText) c.text = col->pszText;
      InvalidateRect(list, nullptr, TRUE);
      if (s->header) InvalidateRect(s->header, nullptr, TRUE);
      return TRUE;
    }
    case LVM_DELETECOLUMN: {
      auto s = StateOf(list);
      if (wParam >= s->columns.size()) return FALSE;
      s->columns.erase(s->columns.begin() + static_cast<std::ptrdiff_t>(wParam));
      // The cells move along with the columns after the deleted one. The first text stays even
      // when column 0 goes, because each item must keep texts[0].
      for (auto& item : s->items)
        if (item.texts.size() > wParam && wParam > 0) item.texts.erase(item.texts.begin() + static_cast<std::ptrdiff_t>(wParam));
      InvalidateRect(list, nullptr, TRUE);
      return TRUE;
    }
    case LVM_GETCOLUMNWIDTH: {
      auto s = StateOf(list);
      return wParam < s->columns.size() ? s->columns[wParam].cx : 0;
    }
    case LVM_SETCOLUMNWIDTH: {
      auto s = StateOf(list);
      if (wParam >= s->columns.size()) return FALSE;
      // The width is a signed 16-bit value; without the cast to short, the negative autosize codes
      // would look like large widths.
      int width = static_cast<int>(static_cast<short>(LOWORD(lParam)));
      if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER) {
        // The widest cell decides, with the caption included only for USEHEADER. Half a font
        // height makes up for the padding in Paint, and column 0 adds its icons: text 60, font 16
        // and an icon of 16 give 60 + 8 + 16 = 84.
        int widest = width == LVSCW_AUTOSIZE_USEHEADER ? TextWidth(list, s->columns[wParam].text) : 0;
        for (const auto& item : s->items) widest = std::max(widest, TextWidth(list, CellText(item, wParam)));
        width = widest + FontHeight(list) / 2 + (wParam == 0 ? IconWidth(*s) + StateIconWidth(*s) : 0);
      }
      s->columns[wParam].cx = width;
      InvalidateRect(list, nullptr, TRUE);
      if (s->header) InvalidateRect(s->header, nullptr, TRUE);
      return TRUE;
    }
    case LVM_GETHEADER: return reinterpret_cast<LRESULT>(StateOf(list)->header);
    case LVM_SETIMAGELIST: {
      auto s = StateOf(list);
      if (wParam > 2) return 0;
      HIMAGELIST old = s->images[wParam];
      s->images[wParam] = reinterpret_cast<HIMAGELIST>(lParam);
      // A new small image list can change the row height, and an owner-drawn list asks its parent
      // again.
      Measure(list);
      InvalidateRect(list, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(old);
    }
    case LVM_GETIMAGELIST: return wParam <= 2 ? reinterpret_cast<LRESULT>(StateOf(list)->images[wParam]) : 0;
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      auto s = StateOf(list);
      DWORD old = s->exStyle;
      // A mask of 0 means all bits. With old 0x21, mask 0x20 and new value 0, the result is 0x01.
      DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFFu;
      s->exStyle = (old & ~mask) | (static_cast<DWORD>(lParam) & mask);
      InvalidateRect(list, nullptr, TRUE);
      return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return StateOf(list)->exStyle;
    case LVM_SETBKCOLOR: StateOf(list)->back = static_cast<COLORREF>(lParam); return TRUE;
    case LVM_GETBKCOLOR: {
      COLORREF c = StateOf(list)->back;
      return c == ListState::CLR_NONE_VALUE ? GetSysColor(COLOR_WINDOW) : c;
    }
    case LVM_SETTEXTCOLOR: StateOf(list)->text = static_cast<COLORREF>(lParam); return TRUE;
    case LVM_GETTEXTCOLOR: {
      COLORREF c = StateOf(list)->text;
      return c == ListState::CLR_NONE_VALUE ? GetSysColor(COLOR_WINDOWTEXT) : c;
    }
    case LVM_SETTEXTBKCOLOR: return TRUE;
    case LVM_GETSTRINGWIDTH: return lParam ? TextWidth(list, reinterpret_cast<const char16_t*>(lParam)) : 0;
    case LVM_FINDITEM: {
      auto* find = reinterpret_cast<const LVFINDINFO*>(lParam);
      if (!find) return -1;
      auto s = StateOf(list);
      int count = static_cast<int>(s->items.size());
      // The search begins after the given item, so -1 starts at item 0. With LVFI_WRAP it goes
      // round once: from item 2 of 5 the order is 3, 4, 0, 1, 2.
      int start = static_cast<int>(wParam) + 1;
      for (int k = 0; k < count; ++k) {
        int i = start + k;
        if (i >= count) {
          if (!(find->flags & LVFI_WRAP)) break;
          i -= count;
        }
        const Item& item = s->items[static_cast<size_t>(i)];
        // Data and text are separate tests; with both flags set, either match is enough.
        if ((find->flags & LVFI_PARAM) && item.data == find->lParam) return i;
        if ((find->flags & LVFI_STRING) && find->psz) {
          std::u16string wanted = find->psz;
          const std::u16string& t = item.texts[0];
          // LVFI_PARTIAL compares only as many characters as were asked for, so the text must
          // begin with them. Both forms ignore case.
          bool match = (find->flags & LVFI_PARTIAL)
                           ? t.size() >= wanted.size() && _wcsicmp(t.substr(0, wanted.size()).c_str(), wanted.c_str()) == 0
                           : _wcsicmp(t.c_str(), wanted.c_str()) == 0;
          if (match) return i;
        }
      }
      return -1;
    }
    case LVM_SORTITEMS: {
      auto s = StateOf(list);
      auto compare = reinterpret_cast<PFNLVCOMPARE>(lParam);
      if (!compare) return FALSE;
      std::vector<Item> items = s->items;  // the callback may ask the list
      // The callback gets the data values of two items, not their indices, plus the caller's
      // wParam. Items it calls equal keep their order.
      std::stable_sort(items.begin(), items.end(),
                       [&](const Item& a, const Item& b) { return compare(a.data, b.data, static_cast<LPARAM>(wParam)) < 0; });
      s->items = std::move(items);
      InvalidateRect(list, nullptr, TRUE);
      return TRUE;
    }
    default: return DefWindowProc(list, message, wParam, lParam);
  }
}

// Gives the header procedure a name outside this source, as HeaderProc is local to the unnamed
// namespace.
LRESULT CALLBACK ListHeaderProc(HWND header, UINT message, WPARAM wParam, LPARAM lParam) {
  return HeaderProc(header, message, wParam, lParam);
}

}  // namespace user

void InitCommonControls() { user::RegisterStandardClasses(); }

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
  if (!init) return FALSE;
  // The requested class set in init is not looked at; the same registration runs for any value.
  user::RegisterStandardClasses();
  return TRUE;
}
