/*
 * Implements the combo box as two windows: the closed field, and a popup that shows the rows while
 * the list is dropped. Both work on one ComboState per combo handle, fetched through StateOf; the
 * popup finds its combo by the handle in its GWL_USERDATA. A click on the field opens the list and
 * gives it the mouse capture, the list tracks the row under the pointer, and a release on a row
 * closes it and selects that row. The parent follows along through CBN_ notifications.
 * WM_NCDESTROY closes the list and then drops the state.
 */
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Controls.h"
#include "GdiDrawing.h"
#include "GdiText.h"
#include "StandardClasses.h"
#include "WideString.h"

namespace user {

namespace {

struct Item {
  std::u16string text;
  LPARAM data = 0;
};

// The state of one combo. The selection is an index into items, or -1 for none, and must be
// adjusted whenever items are inserted or removed. An itemHeight of 0 means it is computed.
struct ComboState {
  std::vector<Item> items;
  int selection = -1;
  int itemHeight = 0;
  HWND list = nullptr;  // the dropped list, while it shows
  // The highlighted row of the dropped list, -1 for none. It becomes the selection only when the
  // list closes with a choice.
  int hot = -1;
};

// Guards the map, not the fields of the states in it; those are used after the lock is released.
std::mutex g_lock;
std::map<HWND, std::shared_ptr<ComboState>> g_combos;

// Creates the state on first use, so it never returns null. The shared pointer keeps a state alive
// for a caller still using it when WM_NCDESTROY erases the map entry. Calling this after that
// erase would create a fresh, empty entry.
std::shared_ptr<ComboState> StateOf(HWND combo) {
  std::lock_guard<std::mutex> guard(g_lock);
  auto& s = g_combos[combo];
  if (!s) s = std::make_shared<ComboState>();
  return s;
}

DWORD Style(HWND combo) { return static_cast<DWORD>(GetWindowLong(combo, GWL_STYLE)); }

// A height set by CB_SETITEMHEIGHT wins. Otherwise it is the larger of three quarters of a menu
// height and the field's own height: a menu height of 40 and a field 24 high give max(30, 24) =
// 30. Painting and hit testing both use this, so rows line up.
int ItemHeight(HWND combo, const ComboState& s) {
  if (s.itemHeight > 0) return s.itemHeight;
  RECT r;
  GetClientRect(combo, &r);
  return std::max<int>(GetSystemMetrics(SM_CYMENU) * 3 / 4, r.bottom);
}

// Case-insensitive, as the list sorts.
int Compare(const std::u16string& a, const std::u16string& b) { return _wcsicmp(a.c_str(), b.c_str()); }

// Does nothing when the index is already selected, so no repeated CBN_SELCHANGE goes out. Keyboard
// and list choices pass notify as true; CB_SETCURSEL and CB_SELECTSTRING pass false, so a parent
// that sets the selection is not notified of its own change.
void Select(HWND combo, ComboState& s, int index, bool notify) {
  if (index == s.selection) return;
  s.selection = index;
  InvalidateRect(combo, nullptr, TRUE);
  if (notify) NotifyParent(combo, CBN_SELCHANGE);
}

LRESULT CALLBACK ListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam);

// Registers the popup's class on first use. The static initialiser runs once, even when several
// threads arrive together.
const char16_t* ListClass() {
  static bool registered = [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = ListProc;
    wc.lpszClassName = u"ComboLBox";
    return RegisterClass(&wc) != 0;
  }();
  (void)registered;
  return u"ComboLBox";
}

// Closes the list if one is open; otherwise returns without notifying, so callers need not check.
// A chosen row that differs from the selection yields CBN_SELENDOK, CBN_SELCHANGE, CBN_CLOSEUP.
// Choosing the same row again skips CBN_SELCHANGE, and a cancel sends CBN_SELENDCANCEL before
// CBN_CLOSEUP.
void CloseList(HWND combo, bool chosen) {
  auto s = StateOf(combo);
  HWND list = s->list;
  if (!list) return;
  // Cleared before the calls below, which can run other window procedures: a nested CloseList then
  // finds no list and returns instead of destroying it twice.
  s->list = nullptr;
  if (GetCapture() == list) ReleaseCapture();
  DestroyWindow(list);
  if (chosen && s->hot >= 0 && s->hot != s->selection) {
    NotifyParent(combo, CBN_SELENDOK);
    Select(combo, *s, s->hot, true);
  } else {
    NotifyParent(combo, chosen ? CBN_SELENDOK : CBN_SELENDCANCEL);
  }
  NotifyParent(combo, CBN_CLOSEUP);
}

void OpenList(HWND combo) {
  auto s = StateOf(combo);
  if (s->list) return;
  // Sent before the items are counted, so a parent that fills the combo in response gets a list of
  // the right height.
  NotifyParent(combo, CBN_DROPDOWN);
  RECT r;
  GetWindowRect(combo, &r);
  int rowHeight = ItemHeight(combo, *s);
  // At least one row, so an empty list still shows, and at most eight. Three items of height 30
  // give 3 * 30 + 2 = 92 pixels.
  int rows = std::max<int>(1, std::min<int>(static_cast<int>(s->items.size()), 8));
  int height = rows * rowHeight + 2;
  int screenH = GetSystemMetrics(SM_CYSCREEN);
  // Drops below the field if it fits, else above it, but not past the top of the screen. On a
  // screen 320 high, a field from 280 to 310 with a list of 92 would end at 402, so the list goes
  // to 280 - 92 = 188.
  int top = r.bottom + height <= screenH ? r.bottom : std::max<int>(0, r.top - height);
  s->hot = s->selection;
  s->list = CreateWindowEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, ListClass(), u"", WS_POPUP | WS_BORDER, r.left, top,
                           r.right - r.left, height, nullptr, nullptr, nullptr, nullptr);
  // Messages sent while the popup is being created arrive before this is set; ListProc hands those
  // to the default procedure.
  SetWindowLong(s->list, GWL_USERDATA, reinterpret_cast<LONG_PTR>(combo));
  // Shown without activation, because a combo that loses the focus closes its list in
  // WM_KILLFOCUS.
  ShowWindow(s->list, SW_SHOWNA);
  // With the capture the list also gets clicks outside itself, which is how it knows to close.
  SetCapture(s->list);
}

// Paints either window from the combo's state: the field with the selected text and arrow, or the
// list's rows. The paint DC belongs to window, while font, colours and enabled state come from
// combo.
void PaintRows(HWND window, HWND combo, bool list) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  auto s = StateOf(combo);
  RECT r;
  GetClientRect(window, &r);
  HBRUSH back = list ? GetSysColorBrush(COLOR_WINDOW) : ControlColors(combo, dc, WM_CTLCOLOREDIT);
  FillRect(dc, &r, back);
  HGDIOBJ old = SelectControlFont(combo, dc);
  SetBkMode(dc, TRANSPARENT);
  COLORREF ink = IsWindowEnabled(combo) ? GetSysColor(COLOR_WINDOWTEXT) : GetSysColor(COLOR_GRAYTEXT);
  int pad = std::max(2, static_cast<int>(r.bottom / 8));
  if (!list) {
    // The arrow gets a square as wide as the field is high, and the text ends where that square
    // begins.
    int arrow = r.bottom;
    if (s->selection >= 0 && static_cast<size_t>(s->selection) < s->items.size()) {
      const auto& text = s->items[static_cast<size_t>(s->selection)].text;
      RECT t{pad * 2, 0, r.right - arrow, r.bottom};
      SetTextColor(dc, ink);
      DrawText(dc, text.c_str(), static_cast<int>(text.size()), &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    }
    // The drop-down arrow: a small triangle of lines.
    HPEN pen = CreatePen(PS_SOLID, 1, ink);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    // Each line is one pixel shorter at both ends than the one above. With arrow = 24, half is 4:
    // the lines run 9, 7, 5, 3 and 1 pixels wide. The + 1 is there because LineTo leaves out its
    // end point.
    int cx = r.right - arrow / 2, cy = r.bottom / 2, half = std::max(2, arrow / 6);
    for (int i = 0; i <= half; ++i) {
      MoveToEx(dc, cx - half + i, cy - half / 2 + i, nullptr);
      LineTo(dc, cx + half - i + 1, cy - half / 2 + i);
    }
    SelectObject(dc, oldPen);
    DeleteObject(pen);
  } else {
    int rowHeight = ItemHeight(combo, *s);
    for (size_t i = 0; i < s->items.size(); ++i) {
      RECT row{0, static_cast<int>(i) * rowHeight, r.right, static_cast<int>(i + 1) * rowHeight};
      // Rows below the visible part are not drawn.
      if (row.top >= r.bottom) break;
      bool hot = static_cast<int>(i) == s->hot;
      if (hot) FillRect(dc, &row, GetSysColorBrush(COLOR_HIGHLIGHT));
      SetTextColor(dc, hot ? GetSysColor(COLOR_HIGHLIGHTTEXT) : ink);
      RECT t{pad * 2, row.top, r.right - pad, row.bottom};
      DrawText(dc, s->items[i].text.c_str(), static_cast<int>(s->items[i].text.size()), &t,
               DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    }
  }
  SelectObject(dc, old);
  EndPaint(window, &ps);
}

// Handles the mouse for the dropped list. Coordinates are relative to the list and may lie outside
// it, because it holds the capture.
LRESULT CALLBACK ListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND combo = reinterpret_cast<HWND>(GetWindowLong(list, GWL_USERDATA));
  if (!combo) return DefWindowProc(list, message, wParam, lParam);
  switch (message) {
    case WM_PAINT: PaintRows(list, combo, true); return 0;
    case WM_ERASEBKGND: return 1;
    // A click must not activate the popup, or the combo would lose the focus and close it before
    // the release could choose a row.
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP: {
      RECT r;
      GetClientRect(list, &r);
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      bool inside = PtInRect(&r, p) != 0;
      // A press outside cancels. The list window is destroyed by then, so the handler returns
      // without touching it again.
      if (message == WM_LBUTTONDOWN && !inside) {
        CloseList(combo, false);
        return 0;
      }
      auto s = StateOf(combo);
      // Row from the pointer's height: at y = 65 with rows of 30, 65 / 30 = 2, the third row.
      // Points outside, or below the last item, give -1.
      int row = inside ? p.y / ItemHeight(combo, *s) : -1;
      if (row >= static_cast<int>(s->items.size())) row = -1;
      // Leaving the list keeps the last highlight, and a repaint is asked for just when the row
      // changes.
      if (inside && row != s->hot) {
        s->hot = row;
        InvalidateRect(list, nullptr, FALSE);
      }
      // A release off any row leaves the list open. That includes the release of the very click
      // that opened it, which lands on the field outside the list.
      if (message == WM_LBUTTONUP && inside && row >= 0) CloseList(combo, true);
      return 0;
    }
    default: return DefWindowProc(list, message, wParam, lParam);
  }
}

// Adds an item and returns its index. A negative position means the sorted place with CBS_SORT,
// else the end; a position beyond the end returns CB_ERR. Null text is stored as an empty string.
int Insert(HWND combo, int at, const char16_t* text) {
  auto s = StateOf(combo);
  Item item{text ? text : u"", 0};
  size_t index;
  if (at < 0 && (Style(combo) & CBS_SORT)) {
    // Walks past items that compare equal, so a duplicate goes after those already there.
    index = 0;
    while (index < s->items.size() && Compare(s->items[index].text, item.text) <= 0) ++index;
  } else if (at < 0 || static_cast<size_t>(at) > s->items.size()) {
    if (at >= 0) return CB_ERR;
    index = s->items.size();
  } else {
    index = static_cast<size_t>(at);
  }
  s->items.insert(s->items.begin() + static_cast<std::ptrdiff_t>(index), item);
  // Keeps the selection on the same item: with item 2 selected, an insert at 1 or 2 moves it to 3,
  // an insert at 3 leaves it. No selection (-1) stays -1.
  if (s->selection >= static_cast<int>(index)) ++s->selection;
  InvalidateRect(combo, nullptr, TRUE);
  return static_cast<int>(index);
}

// Searches from the item behind after and wraps round, ending with after itself. With 5 items and
// after = 2 the order is 3, 4, 0, 1, 2; after = -1 starts at item 0. On an empty list the loop
// body, with its division by count, does not run.
int Find(const ComboState& s, int after, const char16_t* text, bool exact) {
  if (!text) return CB_ERR;
  std::u16string wanted = text;
  size_t count = s.items.size();
  for (size_t k = 0; k < count; ++k) {
    size_t i = (static_cast<size_t>(after + 1) + k) % count;
    const std::u16string& t = s.items[i].text;
    // A prefix search ignores case too: "ap" finds "Apple". The length test comes first so that
    // shorter items are skipped.
    if (exact ? Compare(t, wanted) == 0 : (t.size() >= wanted.size() && Compare(t.substr(0, wanted.size()), wanted) == 0))
      return static_cast<int>(i);
  }
  return CB_ERR;
}

}  // namespace

LRESULT CALLBACK ComboBoxProc(HWND combo, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: PaintRows(combo, combo, false); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SETFONT: return SetFontAndRepaint(combo, wParam, lParam);
    case WM_GETFONT: return reinterpret_cast<LRESULT>(ControlFont(combo));
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_LBUTTONDOWN:
      if (GetWindowLong(combo, GWL_STYLE) & WS_TABSTOP) SetFocus(combo);
      // The same click toggles: it cancels an open list or opens a closed one.
      if (StateOf(combo)->list) CloseList(combo, false);
      else OpenList(combo);
      return 0;
    case WM_KEYDOWN: {
      auto s = StateOf(combo);
      int count = static_cast<int>(s->items.size());
      if (!count) return 0;
      int next = s->selection;
      // With nothing selected (-1), down gives 0 and up gives max(0, -2) = 0, so either key lands
      // on the first item. At the ends the selection stays where it is.
      if (wParam == VK_DOWN) next = std::min(count - 1, next + 1);
      else if (wParam == VK_UP) next = std::max(0, next - 1);
      else if (wParam == VK_HOME) next = 0;
      else if (wParam == VK_END) next = count - 1;
      else return 0;
      Select(combo, *s, next, true);
      return 0;
    }
    case WM_SETFOCUS: NotifyParent(combo, CBN_SETFOCUS); InvalidateRect(combo, nullptr, TRUE); return 0;
    case WM_KILLFOCUS:
      CloseList(combo, false);
      NotifyParent(combo, CBN_KILLFOCUS);
      InvalidateRect(combo, nullptr, TRUE);
      return 0;
    case WM_ENABLE: InvalidateRect(combo, nullptr, TRUE); return 0;
    case CB_ADDSTRING: return Insert(combo, -1, reinterpret_cast<const char16_t*>(lParam));
    case CB_INSERTSTRING: return Insert(combo, static_cast<int>(wParam), reinterpret_cast<const char16_t*>(lParam));
    case CB_DELETESTRING: {
      auto s = StateOf(combo);
      if (wParam >= s->items.size()) return CB_ERR;
      s->items.erase(s->items.begin() + static_cast<std::ptrdiff_t>(wParam));
      // Deleting the selected item clears the selection without notifying. Deleting one before it
      // shifts the index: selection 3 becomes 2 when item 1 goes.
      if (s->selection == static_cast<int>(wParam)) s->selection = -1;
      else if (s->selection > static_cast<int>(wParam)) --s->selection;
      InvalidateRect(combo, nullptr, TRUE);
      return static_cast<LRESULT>(s->items.size());
    }
    case CB_RESETCONTENT: {
      auto s = StateOf(combo);
      s->items.clear();
      s->selection = -1;
      InvalidateRect(combo, nullptr, TRUE);
      return 0;
    }
    case CB_GETCOUNT: return static_cast<LRESULT>(StateOf(combo)->items.size());
    case CB_GETCURSEL: return StateOf(combo)->selection;
    case CB_SETCURSEL: {
      auto s = StateOf(combo);
      int index = static_cast<int>(wParam);
      // An index out of range, such as -1, clears the selection and answers CB_ERR, so that result
      // does not mean nothing changed.
      if (index < 0 || static_cast<size_t>(index) >= s->items.size()) {
        Select(combo, *s, -1, false);
        return CB_ERR;
      }
      Select(combo, *s, index, false);
      return index;
    }
    case CB_GETLBTEXT: {
      auto s = StateOf(combo);
      if (wParam >= s->items.size() || !lParam) return CB_ERR;
      const auto& t = s->items[wParam].text;
      // The message carries no buffer size. The caller must provide room for the length from
      // CB_GETLBTEXTLEN plus one for the closing null.
      std::copy(t.begin(), t.end(), reinterpret_cast<char16_t*>(lParam));
      reinterpret_cast<char16_t*>(lParam)[t.size()] = 0;
      return static_cast<LRESULT>(t.size());
    }
    case CB_GETLBTEXTLEN: {
      auto s = StateOf(combo);
      return wParam < s->items.size() ? static_cast<LRESULT>(s->items[wParam].text.size()) : CB_ERR;
    }
    case CB_GETITEMDATA: {
      auto s = StateOf(combo);
      return wParam < s->items.size() ? s->items[wParam].data : CB_ERR;
    }
    case CB_SETITEMDATA: {
      auto s = StateOf(combo);
      if (wParam >= s->items.size()) return CB_ERR;
      s->items[wParam].data = lParam;
      return TRUE;
    }
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT: {
      auto s = StateOf(combo);
      return Find(*s, static_cast<int>(wParam), reinterpret_cast<const char16_t*>(lParam), message == CB_FINDSTRINGEXACT);
    }
    case CB_SELECTSTRING: {
      auto s = StateOf(combo);
      int found = Find(*s, static_cast<int>(wParam), reinterpret_cast<const char16_t*>(lParam), false);
      // When nothing matches, the selection stays as it was and CB_ERR is returned.
      if (found >= 0) Select(combo, *s, found, false);
      return found;
    }
    case CB_SHOWDROPDOWN:
      if (wParam) OpenList(combo);
      else CloseList(combo, false);
      return TRUE;
    case CB_GETDROPPEDSTATE: return StateOf(combo)->list != nullptr;
    case CB_SETITEMHEIGHT:
      StateOf(combo)->itemHeight = static_cast<int>(lParam);
      return 0;
    case CB_GETITEMHEIGHT: return ItemHeight(combo, *StateOf(combo));
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
      auto s = StateOf(combo);
      // The combo's window text is the text of the selected item, or empty when none is selected.
      std::u16string text = s->selection >= 0 ? s->items[static_cast<size_t>(s->selection)].text : u"";
      if (message == WM_GETTEXTLENGTH) return static_cast<LRESULT>(text.size());
      if (!lParam || !wParam) return 0;
      // wParam counts the closing null, so one place is kept for it: "Monday" with wParam 4 copies
      // "Mon" and returns 3. The zero check above keeps wParam - 1 from wrapping round.
      size_t n = std::min(text.size(), static_cast<size_t>(wParam - 1));
      std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), reinterpret_cast<char16_t*>(lParam));
      reinterpret_cast<char16_t*>(lParam)[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_NCDESTROY: {
      // The popup has no owner, so it would not go away with the combo. It must be closed before
      // the erase below, as CloseList gets the popup's handle from the state.
      CloseList(combo, false);
      {
        std::lock_guard<std::mutex> guard(g_lock);
        g_combos.erase(combo);
      }
      ForgetControl(combo);
      return DefWindowProc(combo, message, wParam, lParam);
    }
    default: return DefWindowProc(combo, message, wParam, lParam);
  }
}

}  // namespace user
