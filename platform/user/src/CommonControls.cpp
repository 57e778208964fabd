/*
 * Runs three controls, an up-down, a tab strip and a date-time picker, drawing them with GDI and
 * telling the parent of user changes through WM_NOTIFY. Each window procedure finds its state in a
 * map keyed by window handle; the entry appears on first access and goes at WM_NCDESTROY. Clicks
 * and keys that change a value pass through Step, SelectTab or Change, which update the state and
 * notify. The messages by which a program sets a position, selection or time write the state
 * directly and send no notification. One mutex guards the three maps, and it is released before
 * any message is sent.
 */
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Clock.h"
#include "GdiDrawing.h"
#include "GdiText.h"
#include "StandardClasses.h"
#include "commctrl.h"

namespace user {

namespace {

// Not recursive, so it must not be held across SendMessage: a parent that answers a notification
// by querying the control comes back through StateIn on the same thread.
std::mutex g_lock;

// Gets or creates the state, so callers never see null, even for a message that arrives before any
// setup. The returned shared_ptr keeps the state alive if the window is destroyed, and its entry
// erased, while a caller is still inside a notification. The lock covers the table lookup only,
// not later use of the fields.
template <class T>
std::shared_ptr<T> StateIn(std::map<HWND, std::shared_ptr<T>>& table, HWND window) {
  std::lock_guard<std::mutex> guard(g_lock);
  auto& s = table[window];
  if (!s) s = std::make_shared<T>();
  return s;
}

// Drops the table's reference only; a handler further up the stack may still hold the state. A
// later StateIn for the same handle would start again from defaults, which matters because handles
// can be reused.
template <class T>
void Forget(std::map<HWND, std::shared_ptr<T>>& table, HWND window) {
  std::lock_guard<std::mutex> guard(g_lock);
  table.erase(window);
}

// Fills in the sender fields, so callers set just the code and their own data. The parent's answer
// is returned, and without a parent the result is 0, which Step and SelectTab read as consent.
LRESULT SendNotify(HWND control, NMHDR* hdr) {
  hdr->hwndFrom = control;
  hdr->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(control));
  HWND parent = GetParent(control);
  return parent ? SendMessage(parent, WM_NOTIFY, hdr->idFrom, reinterpret_cast<LPARAM>(hdr)) : 0;
}

// Builds a filled triangle from parallel lines, one per pass. For a vertical arrow in a 16 by 16
// rectangle, half is 4 and the centre is 8, so an up arrow runs from y 6, one pixel wide, to y 10,
// nine pixels wide. When horizontal is set, up means pointing left.
void Arrow(HDC dc, RECT r, bool up, bool horizontal, COLORREF ink) {
  HPEN pen = CreatePen(PS_SOLID, 1, ink);
  HGDIOBJ old = SelectObject(dc, pen);
  int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  int half = std::max(2, static_cast<int>(std::min(r.right - r.left, r.bottom - r.top) / 4));
  for (int i = 0; i <= half; ++i) {
    if (horizontal) {
      int x = up ? cx + half / 2 - i : cx - half / 2 + i;
      MoveToEx(dc, x, cy - (half - i), nullptr);
      // LineTo leaves out its end point, so the extra 1 keeps the line symmetric about the centre
      // and makes the tip one pixel instead of nothing.
      LineTo(dc, x, cy + (half - i) + 1);
    } else {
      int y = up ? cy - half / 2 + i : cy + half / 2 - i;
      MoveToEx(dc, cx - i, y, nullptr);
      LineTo(dc, cx + i + 1, y);
    }
  }
  // The pen must be out of the DC before it is deleted, since GDI objects should not be deleted
  // while selected.
  SelectObject(dc, old);
  DeleteObject(pen);
}

// --- Up-down ---

struct UpDown {
  // The limits may be in either order, so code that clamps takes their min and max first. With
  // these defaults, moving up lowers the number from 100 toward 0.
  int lower = 100, upper = 0;  // the platform's default range is inverted
  int pos = 0;
  HWND buddy = nullptr;
};
std::map<HWND, std::shared_ptr<UpDown>> g_upDowns;

// Steps the position by one arrow press: up moves toward the upper limit.
void Step(HWND control, bool up) {
  // Holding the shared_ptr for the whole call keeps the state valid even if the parent destroys
  // the control while handling the notification.
  auto s = StateIn(g_upDowns, control);
  // The sign follows the order of the limits. With lower 100 and upper 0 the comparison is false,
  // so up gives -1 and down gives 1; with lower 0 and upper 100 it is the reverse.
  int delta = (s->upper >= s->lower) == up ? 1 : -1;
  NMUPDOWN nm{};
  nm.hdr.code = UDN_DELTAPOS;
  nm.iPos = s->pos;
  nm.iDelta = delta;
  if (SendNotify(control, &nm.hdr)) return;  // nonzero: the parent refuses
  int low = std::min(s->lower, s->upper), high = std::max(s->lower, s->upper);
  // Reads iDelta back from the structure because the parent may have changed it in its handler,
  // for instance to step by 5 instead of 1.
  int next = s->pos + nm.iDelta;
  // With UDS_WRAP, leaving one end lands on the other: in a range of 0 to 10, 10 plus 1 becomes 0.
  // Otherwise the value stops at the limit, and a press there ends below without a scroll message.
  if (next < low || next > high) {
    if (!(GetWindowLong(control, GWL_STYLE) & UDS_WRAP)) next = std::max(low, std::min(high, next));
    else next = next < low ? high : low;
  }
  if (next == s->pos) return;
  s->pos = next;
  bool horizontal = (GetWindowLong(control, GWL_STYLE) & UDS_HORZ) != 0;
  HWND parent = GetParent(control);
  // Sent after the position is stored, so a parent that asks for it in its scroll handler gets the
  // new value. MAKEWPARAM carries just the low 16 bits of the position; UDM_GETPOS32 gives the
  // full one.
  if (parent)
    SendMessage(parent, horizontal ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, next),
                reinterpret_cast<LPARAM>(control));
}

}  // namespace

LRESULT CALLBACK UpDownProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
  bool horizontal = (GetWindowLong(control, GWL_STYLE) & UDS_HORZ) != 0;
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(control, &ps);
      RECT r;
      GetClientRect(control, &r);
      FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
      RECT first = r, second = r;
      if (horizontal) first.right = second.left = (r.left + r.right) / 2;
      else first.bottom = second.top = (r.top + r.bottom) / 2;
      COLORREF ink = IsWindowEnabled(control) ? GetSysColor(COLOR_WINDOWTEXT) : GetSysColor(COLOR_GRAYTEXT);
      // Vertical: the up arrow on top; horizontal: the left arrow first.
      Arrow(dc, first, true, horizontal, ink);
      Arrow(dc, second, false, horizontal, ink);
      EndPaint(control, &ps);
      return 0;
    }
    // Claims the background as erased, because WM_PAINT fills the whole client area itself;
    // erasing first would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      RECT r;
      GetClientRect(control, &r);
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // In a horizontal control the right half raises the position; in a vertical one the upper
      // half does. In a client area 20 high, y 9 steps up and y 10 steps down.
      bool up = horizontal ? p.x >= (r.left + r.right) / 2 : p.y < (r.top + r.bottom) / 2;
      Step(control, up);
      return 0;
    }
    case WM_KEYDOWN:
      if (wParam == VK_UP || wParam == VK_RIGHT) Step(control, true);
      if (wParam == VK_DOWN || wParam == VK_LEFT) Step(control, false);
      return 0;
    case UDM_SETRANGE: {
      auto s = StateIn(g_upDowns, control);
      // The cast to short restores the sign of each 16-bit half, so a packed limit of 0xFFFB is
      // read as -5 rather than 65531.
      s->upper = static_cast<short>(LOWORD(lParam));
      s->lower = static_cast<short>(HIWORD(lParam));
      return 0;
    }
    case UDM_GETRANGE: {
      auto s = StateIn(g_upDowns, control);
      return MAKELONG(static_cast<WORD>(s->upper), static_cast<WORD>(s->lower));
    }
    case UDM_SETRANGE32: {
      auto s = StateIn(g_upDowns, control);
      s->lower = static_cast<int>(wParam);
      s->upper = static_cast<int>(lParam);
      return 0;
    }
    case UDM_GETRANGE32: {
      auto s = StateIn(g_upDowns, control);
      // Either pointer may be null when the caller wants just one limit.
      if (wParam) *reinterpret_cast<int*>(wParam) = s->lower;
      if (lParam) *reinterpret_cast<int*>(lParam) = s->upper;
      return 0;
    }
    case UDM_SETPOS:
    case UDM_SETPOS32: {
      auto s = StateIn(g_upDowns, control);
      int old = s->pos;
      // The 16-bit message carries a signed position in the low word, while the 32-bit one uses
      // all of lParam.
      int want = message == UDM_SETPOS ? static_cast<short>(LOWORD(lParam)) : static_cast<int>(lParam);
      // Clamps instead of rejecting: with limits 0 and 100, a request for 150 stores 100. The min
      // and max keep this right for an inverted range too.
      s->pos = std::max(std::min(s->lower, s->upper), std::min(std::max(s->lower, s->upper), want));
      return old;
    }
    case UDM_GETPOS: {
      auto s = StateIn(g_upDowns, control);
      return MAKELONG(static_cast<WORD>(s->pos), 0);
    }
    case UDM_GETPOS32: {
      auto s = StateIn(g_upDowns, control);
      // The optional flag reports an error, so FALSE means that the returned position is good.
      if (lParam) *reinterpret_cast<BOOL*>(lParam) = FALSE;
      return s->pos;
    }
    case UDM_SETBUDDY: {
      auto s = StateIn(g_upDowns, control);
      HWND old = s->buddy;
      s->buddy = reinterpret_cast<HWND>(wParam);
      return reinterpret_cast<LRESULT>(old);
    }
    case UDM_GETBUDDY: return reinterpret_cast<LRESULT>(StateIn(g_upDowns, control)->buddy);
    case WM_NCDESTROY: Forget(g_upDowns, control); return DefWindowProc(control, message, wParam, lParam);
    default: return DefWindowProc(control, message, wParam, lParam);
  }
}

namespace {

// --- Tab control ---

struct Tab {
  std::u16string text;
  int image = -1;
  LPARAM data = 0;
};
// selection is an index into tabs, or -1 when there is none. Insertions and deletions have to
// adjust it along with the vector.
struct Tabs {
  std::vector<Tab> tabs;
  int selection = -1;
};
std::map<HWND, std::shared_ptr<Tabs>> g_tabs;

// Measures with a memory DC so that it also works outside WM_PAINT, for hit tests and
// TCM_ADJUSTRECT. The height is one and a half times the text height: 16 pixels of text give a
// 24-pixel strip.
int TabHeight(HWND control) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectControlFont(control, dc);
  SIZE size{};
  GetTextExtentPoint32(dc, u"Ay", 2, &size);
  SelectObject(dc, old);
  DeleteDC(dc);
  return size.cy + size.cy / 2;
}

// Tabs share the client width equally, whatever their text. With a width of 300 and four tabs each
// gets 75, so index 2 covers 150 to 225. Painting, hit testing and TCM_GETITEMRECT all use this,
// so they agree on the edges. Division drops the remainder: three tabs in 100 pixels end at 99.
RECT TabRect(HWND control, const Tabs& s, size_t index) {
  RECT r;
  GetClientRect(control, &r);
  int height = TabHeight(control);
  int width = s.tabs.empty() ? 0 : r.right / static_cast<int>(s.tabs.size());
  bool bottom = (GetWindowLong(control, GWL_STYLE) & TCS_BOTTOM) != 0;
  int top = bottom ? r.bottom - height : 0;
  return RECT{width * static_cast<int>(index), top, width * static_cast<int>(index + 1), top + height};
}

// Order matters: the parent may refuse at TCN_SELCHANGING while the old selection is still in
// place, and TCN_SELCHANGE comes after the store so that TCM_GETCURSEL then gives the new index.
// The caller supplies a valid index.
void SelectTab(HWND control, int index) {
  NMHDR changing{nullptr, 0, static_cast<UINT>(TCN_SELCHANGING)};
  if (SendNotify(control, &changing)) return;
  StateIn(g_tabs, control)->selection = index;
  InvalidateRect(control, nullptr, TRUE);
  NMHDR changed{nullptr, 0, static_cast<UINT>(TCN_SELCHANGE)};
  SendNotify(control, &changed);
}

}  // namespace

LRESULT CALLBACK TabProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(control, &ps);
      RECT r;
      GetClientRect(control, &r);
      FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
      auto s = StateIn(g_tabs, control);
      HGDIOBJ old = SelectControlFont(control, dc);
      // Keeps the text from painting a background box over the tab's own fill.
      SetBkMode(dc, TRANSPARENT);
      for (size_t i = 0; i < s->tabs.size(); ++i) {
        RECT t = TabRect(control, *s, i);
        bool selected = static_cast<int>(i) == s->selection;
        FillRect(dc, &t, GetSysColorBrush(selected ? COLOR_WINDOW : COLOR_BTNFACE));
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        DrawText(dc, s->tabs[i].text.c_str(), static_cast<int>(s->tabs[i].text.size()), &t,
                 DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
        RECT edge{t.right - 1, t.top, t.right, t.bottom};
        FillRect(dc, &edge, GetSysColorBrush(COLOR_GRAYTEXT));
      }
      SelectObject(dc, old);
      EndPaint(control, &ps);
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_SETFONT:
      SetControlFont(control, reinterpret_cast<HFONT>(wParam));
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(ControlFont(control));
    case WM_LBUTTONDOWN: {
      auto s = StateIn(g_tabs, control);
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      for (size_t i = 0; i < s->tabs.size(); ++i) {
        RECT t = TabRect(control, *s, i);
        // A click on the tab that is already selected sends nothing, so the parent sees a
        // notification only for a real change.
        if (PtInRect(&t, p) && static_cast<int>(i) != s->selection) {
          SelectTab(control, static_cast<int>(i));
          // Stops at once, since the handlers that just ran may have changed the tab list this
          // loop walks.
          break;
        }
      }
      return 0;
    }
    case TCM_GETITEMCOUNT: return static_cast<LRESULT>(StateIn(g_tabs, control)->tabs.size());
    case TCM_INSERTITEM: {
      auto* item = reinterpret_cast<const TCITEM*>(lParam);
      if (!item) return -1;
      auto s = StateIn(g_tabs, control);
      Tab tab;
      // Only members named in the mask are read; the rest keep the defaults of Tab, an image of -1
      // and data of 0.
      if ((item->mask & TCIF_TEXT) && item->pszText) tab.text = item->pszText;
      if (item->mask & TCIF_IMAGE) tab.image = item->iImage;
      if (item->mask & TCIF_PARAM) tab.data = item->lParam;
      // An index past the end appends: asking for 10 when there are three tabs inserts at 3, and
      // that real index is returned.
      size_t at = std::min(s->tabs.size(), static_cast<size_t>(wParam));
      s->tabs.insert(s->tabs.begin() + static_cast<std::ptrdiff_t>(at), tab);
      // The first tab becomes selected without a notification. Later, inserting at or before the
      // selection moves it along so that the same tab stays selected: with selection 1, an insert
      // at 0 makes it 2.
      if (s->selection < 0) s->selection = 0;
      else if (s->selection >= static_cast<int>(at) && s->tabs.size() > 1) ++s->selection;
      InvalidateRect(control, nullptr, TRUE);
      return static_cast<LRESULT>(at);
    }
    case TCM_SETITEM:
    case TCM_GETITEM: {
      auto* item = reinterpret_cast<TCITEM*>(lParam);
      auto s = StateIn(g_tabs, control);
      if (!item || wParam >= s->tabs.size()) return FALSE;
      Tab& tab = s->tabs[wParam];
      if (message == TCM_SETITEM) {
        if ((item->mask & TCIF_TEXT) && item->pszText) tab.text = item->pszText;
        if (item->mask & TCIF_IMAGE) tab.image = item->iImage;
        if (item->mask & TCIF_PARAM) tab.data = item->lParam;
        InvalidateRect(control, nullptr, TRUE);
        return TRUE;
      }
      if ((item->mask & TCIF_TEXT) && item->pszText && item->cchTextMax > 0) {
        // cchTextMax counts the terminator, so a buffer of 5 receives at most 4 characters and a
        // closing zero. Longer text is cut without an error.
        size_t n = std::min(tab.text.size(), static_cast<size_t>(item->cchTextMax - 1));
        std::copy(tab.text.begin(), tab.text.begin() + static_cast<std::ptrdiff_t>(n), item->pszText);
        item->pszText[n] = 0;
      }
      if (item->mask & TCIF_IMAGE) item->iImage = tab.image;
      if (item->mask & TCIF_PARAM) item->lParam = tab.data;
      return TRUE;
    }
    case TCM_DELETEITEM: {
      auto s = StateIn(g_tabs, control);
      if (wParam >= s->tabs.size()) return FALSE;
      s->tabs.erase(s->tabs.begin() + static_cast<std::ptrdiff_t>(wParam));
      // Keeps the index within the list. Deleting the last of three tabs while it is selected
      // gives 1, and deleting the only tab gives -1.
      if (s->selection >= static_cast<int>(s->tabs.size())) s->selection = static_cast<int>(s->tabs.size()) - 1;
      InvalidateRect(control, nullptr, TRUE);
      return TRUE;
    }
    case TCM_DELETEALLITEMS: {
      auto s = StateIn(g_tabs, control);
      s->tabs.clear();
      s->selection = -1;
      InvalidateRect(control, nullptr, TRUE);
      return TRUE;
    }
    case TCM_GETCURSEL: return StateIn(g_tabs, control)->selection;
    case TCM_SETCURSEL: {
      auto s = StateIn(g_tabs, control);
      int old = s->selection;
      // An index out of range, including -1 converted to the unsigned WPARAM, returns -1 and
      // leaves the selection alone.
      if (wParam >= s->tabs.size()) return -1;
      s->selection = static_cast<int>(wParam);  // no notification, as on the platform
      InvalidateRect(control, nullptr, TRUE);
      return old;
    }
    case TCM_GETITEMRECT: {
      auto s = StateIn(g_tabs, control);
      RECT* out = reinterpret_cast<RECT*>(lParam);
      if (!out || wParam >= s->tabs.size()) return FALSE;
      *out = TabRect(control, *s, wParam);
      return TRUE;
    }
    case TCM_ADJUSTRECT: {
      RECT* r = reinterpret_cast<RECT*>(lParam);
      if (!r) return 0;
      int height = TabHeight(control);
      bool bottom = (GetWindowLong(control, GWL_STYLE) & TCS_BOTTOM) != 0;
      // Moves only the edge on which the tabs sit. With a 24-pixel strip on top, a window
      // rectangle starting at 0 gives a display area starting at 24, and the reverse call turns 24
      // back into 0.
      if (wParam) {  // display area to window
        if (bottom) r->bottom += height;
        else r->top -= height;
      } else if (bottom) {
        r->bottom -= height;
      } else {
        r->top += height;
      }
      return 0;
    }
    case WM_NCDESTROY: Forget(g_tabs, control); ForgetControl(control); return DefWindowProc(control, message, wParam, lParam);
    default: return DefWindowProc(control, message, wParam, lParam);
  }
}

namespace {

// --- Date-time picker ---

struct DateTime {
  SYSTEMTIME time{};
  int field = 0;  // the field the arrows change: hour, minute, second (time) or day, month, year (date)
  bool valid = true;
};
std::map<HWND, std::shared_ptr<DateTime>> g_times;

// Compares with the whole mask because DTS_TIMEFORMAT has more than one bit and shares one with
// DTS_UPDOWN; a plain nonzero test would take a date picker with arrows for a time picker.
bool IsTime(HWND control) { return (GetWindowLong(control, GWL_STYLE) & DTS_TIMEFORMAT) == DTS_TIMEFORMAT; }

// Keeps the last two decimal digits with a leading zero: 7 gives 07 and 123 gives 23. Fields
// therefore builds a year from two calls, 2024 from 20 and 24.
std::u16string Two(int v) {
  std::u16string s;
  s.push_back(static_cast<char16_t>(u'0' + (v / 10) % 10));
  s.push_back(static_cast<char16_t>(u'0' + v % 10));
  return s;
}

// The order here defines what DateTime::field means, so Change must use the same one.
std::vector<std::u16string> Fields(HWND control, const SYSTEMTIME& t) {
  if (IsTime(control)) return {Two(t.wHour), Two(t.wMinute), Two(t.wSecond)};
  std::u16string year = Two(t.wYear / 100) + Two(t.wYear % 100);
  return {Two(t.wDay), Two(t.wMonth), year};
}

int DaysIn(int month, int year) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // The shifted remainder maps months 1 to 12 onto 0 to 11 and keeps month 0 inside the table,
  // where it reads the last entry. By the leap rule, February has 29 days in 2000 but 28 in 1900.
  return month == 2 && leap ? 29 : kDays[(month + 11) % 12];
}

void Change(HWND control, int delta) {
  auto s = StateIn(g_times, control);
  SYSTEMTIME& t = s->time;
  // Works on int, so 0 minus 1 is seen as -1 and becomes the upper limit before the cast to the
  // unsigned WORD. Nothing carries over: minute 59 plus 1 becomes 0 and the hour stays.
  auto wrap = [](int v, int low, int high) { return v < low ? high : v > high ? low : v; };
  if (IsTime(control)) {
    if (s->field == 0) t.wHour = static_cast<WORD>(wrap(t.wHour + delta, 0, 23));
    else if (s->field == 1) t.wMinute = static_cast<WORD>(wrap(t.wMinute + delta, 0, 59));
    else t.wSecond = static_cast<WORD>(wrap(t.wSecond + delta, 0, 59));
  } else {
    if (s->field == 0) t.wDay = static_cast<WORD>(wrap(t.wDay + delta, 1, DaysIn(t.wMonth, t.wYear)));
    else if (s->field == 1) t.wMonth = static_cast<WORD>(wrap(t.wMonth + delta, 1, 12));
    else t.wYear = static_cast<WORD>(std::max(1601, std::min(9999, t.wYear + delta)));
    // A new month or year can leave the day too large, so it is cut to fit: 31 January moved one
    // month on becomes 29 February in 2024 and 28 February in 2023.
    t.wDay = static_cast<WORD>(std::min<int>(t.wDay, DaysIn(t.wMonth, t.wYear)));
  }
  InvalidateRect(control, nullptr, TRUE);
  NMDATETIMECHANGE nm{};
  nm.nmhdr.code = DTN_DATETIMECHANGE;
  nm.dwFlags = GDT_VALID;
  nm.st = t;
  SendNotify(control, &nm.nmhdr);
}

}  // namespace

LRESULT CALLBACK DateTimeProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      auto s = StateIn(g_times, control);
      GetLocalTime(&s->time);
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(control, &ps);
      RECT r;
      GetClientRect(control, &r);
      FillRect(dc, &r, ControlColors(control, dc, WM_CTLCOLOREDIT));
      auto s = StateIn(g_times, control);
      HGDIOBJ old = SelectControlFont(control, dc);
      std::vector<std::u16string> fields = Fields(control, s->time);
      char16_t separator = IsTime(control) ? u':' : u'/';
      // The arrow column is as wide as the control is high. At a height of 24 it takes the last 24
      // pixels, two buttons of 12 each, and the text starts at x 6. The mouse handler relies on
      // the same width.
      int arrows = r.bottom;
      int x = r.bottom / 4;
      bool focused = GetFocus() == control;
      for (size_t i = 0; i < fields.size(); ++i) {
        if (i) {
          RECT sep{x, 0, r.right, r.bottom};
          DrawText(dc, &separator, 1, &sep, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
          SIZE size{};
          GetTextExtentPoint32(dc, &separator, 1, &size);
          x += size.cx;
        }
        SIZE size{};
        GetTextExtentPoint32(dc, fields[i].c_str(), static_cast<int>(fields[i].size()), &size);
        RECT cell{x, 0, x + size.cx, r.bottom};
        if (focused && static_cast<int>(i) == s->field) {
          FillRect(dc, &cell, GetSysColorBrush(COLOR_HIGHLIGHT));
          SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        } else {
          SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        }
        DrawText(dc, fields[i].c_str(), static_cast<int>(fields[i].size()), &cell, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        x += size.cx;
      }
      // Drawn after the fields so that the buttons cover any text that runs into their column.
      RECT up{r.right - arrows, 0, r.right, r.bottom / 2}, down{r.right - arrows, r.bottom / 2, r.right, r.bottom};
      FillRect(dc, &up, GetSysColorBrush(COLOR_BTNFACE));
      FillRect(dc, &down, GetSysColorBrush(COLOR_BTNFACE));
      Arrow(dc, up, true, false, GetSysColor(COLOR_WINDOWTEXT));
      Arrow(dc, down, false, false, GetSysColor(COLOR_WINDOWTEXT));
      SelectObject(dc, old);
      EndPaint(control, &ps);
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_SETFONT: SetControlFont(control, reinterpret_cast<HFONT>(wParam)); return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(ControlFont(control));
    // Asks the dialog manager to leave the arrow keys to this control; otherwise they would move
    // the focus between controls.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    // The highlight on the current field is drawn only with focus, so both changes need a repaint.
    case WM_SETFOCUS:
    case WM_KILLFOCUS: InvalidateRect(control, nullptr, TRUE); return 0;
    case WM_LBUTTONDOWN: {
      SetFocus(control);
      RECT r;
      GetClientRect(control, &r);
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (p.x >= r.right - r.bottom) {
        Change(control, p.y < r.bottom / 2 ? 1 : -1);
      } else {
        // The field under the pen: the text is drawn in three nearly equal parts.
        int width = std::max<int>(1, (r.right - r.bottom) / 3);
        // In a control 124 wide and 24 high each part is 33 pixels, so x 70 selects field 2. At x
        // 99 the division gives 3, hence the cap at 2; the minimum width of 1 above prevents
        // division by zero in a narrow control.
        StateIn(g_times, control)->field = std::min(2, static_cast<int>(p.x / width));
        InvalidateRect(control, nullptr, TRUE);
      }
      return 0;
    }
    case WM_KEYDOWN: {
      auto s = StateIn(g_times, control);
      if (wParam == VK_UP) Change(control, 1);
      else if (wParam == VK_DOWN) Change(control, -1);
      else if (wParam == VK_LEFT) s->field = std::max(0, s->field - 1);
      else if (wParam == VK_RIGHT) s->field = std::min(2, s->field + 1);
      // Change has already asked for a repaint, but Left and Right only move the field and need
      // this one.
      InvalidateRect(control, nullptr, TRUE);
      return 0;
    }
    case DTM_GETSYSTEMTIME: {
      auto s = StateIn(g_times, control);
      if (!lParam) return GDT_ERROR;
      *reinterpret_cast<SYSTEMTIME*>(lParam) = s->time;
      // The stored time is copied out even when the answer is GDT_NONE, so the return value alone
      // tells whether a date is set.
      return s->valid ? GDT_VALID : GDT_NONE;
    }
    case DTM_SETSYSTEMTIME: {
      auto s = StateIn(g_times, control);
      if (wParam == GDT_NONE) {
        // Clears only the flag; the last time stays stored and is still what gets painted.
        s->valid = false;
        return TRUE;
      }
      if (!lParam) return FALSE;
      s->time = *reinterpret_cast<const SYSTEMTIME*>(lParam);
      s->valid = true;
      InvalidateRect(control, nullptr, TRUE);
      return TRUE;
    }
    case DTM_SETFORMAT: return TRUE;
    case WM_NCDESTROY: Forget(g_times, control); ForgetControl(control); return DefWindowProc(control, message, wParam, lParam);
    default: return DefWindowProc(control, message, wParam, lParam);
  }
}

}  // namespace user
