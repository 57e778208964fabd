/*
 * Implements the edit control, for one line or several. The characters live in the window's own
 * text, while selection, scrolling, limit and password character live in an EditState per window,
 * found through StateOf. Typing and deleting first set the selection and then go through Replace,
 * which filters and limits the new text, stores it, scrolls and notifies the parent; caret moves
 * go through MoveCaret. Paint and CharFromPoint both lay the text out with Shown, Lines and FontDC
 * and the same margins, so a click lands on the character that is drawn there; a change to one
 * layout needs the same change in the other.
 */
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Controls.h"
#include "GdiText.h"
#include "StandardClasses.h"

namespace user {

namespace {

struct EditState {
  // Offsets in char16_t units. The anchor stays put while the caret moves, so either can be the
  // larger one.
  size_t anchor = 0, caret = 0;  // the selection runs between them
  WCHAR password = 0;
  // Applies to what Replace inserts; WM_SETTEXT may set a longer text.
  size_t limit = 30000;
  int scrollX = 0;     // single line: pixels scrolled to the left
  int firstLine = 0;   // multi-line: the top line shown
  bool modified = false;
};

std::mutex g_lock;
std::map<HWND, std::shared_ptr<EditState>> g_edits;

// Makes the state on first use. The shared pointer keeps it alive for a caller even if a
// notification leads to WM_NCDESTROY and the entry is erased. g_lock guards the map only, not the
// fields.
std::shared_ptr<EditState> StateOf(HWND edit) {
  std::lock_guard<std::mutex> guard(g_lock);
  auto& s = g_edits[edit];
  if (!s) s = std::make_shared<EditState>();
  return s;
}

DWORD Style(HWND edit) { return static_cast<DWORD>(GetWindowLong(edit, GWL_STYLE)); }

std::u16string Text(HWND edit) {
  int length = GetWindowTextLength(edit);
  // One more than the length, for the terminator that GetWindowText writes; it is cut off again
  // below.
  std::u16string text(static_cast<size_t>(length) + 1, u'\0');
  GetWindowText(edit, text.data(), length + 1);
  text.resize(static_cast<size_t>(length));
  return text;
}

// The text as drawn: the password character in place of each character.
std::u16string Shown(HWND edit, const EditState& s) {
  std::u16string text = Text(edit);
  // The length does not change, so offsets into the shown text are also offsets into the real one.
  if (s.password && !(Style(edit) & ES_MULTILINE)) std::fill(text.begin(), text.end(), s.password);
  return text;
}

// Measures with the control's font on a memory DC of its own, so text can be laid out outside
// WM_PAINT too.
class FontDC {
public:
  explicit FontDC(HWND edit) : m_dc(CreateCompatibleDC(nullptr)) {
    m_old = SelectControlFont(edit, m_dc);
  }
  ~FontDC() {
    // Put back before DeleteDC, so that the control's font is not left selected in a DC.
    SelectObject(m_dc, m_old);
    DeleteDC(m_dc);
  }
  int Width(const char16_t* text, size_t length) const {
    SIZE size{};
    if (length) GetTextExtentPoint32(m_dc, text, static_cast<int>(length), &size);
    return size.cx;
  }
  int Height() const {
    SIZE size{};
    GetTextExtentPoint32(m_dc, u"Ay", 2, &size);
    // At least 1, because callers divide by it.
    return std::max<int>(1, size.cy);
  }
  HDC dc() const { return m_dc; }

private:
  HDC m_dc;
  HGDIOBJ m_old;
};

struct Line {
  size_t start, length;  // in the text, without the line break
};

// Lines of a multi-line edit: at each "\r\n" or "\n", and wrapped at spaces (else anywhere) to the width.
std::vector<Line> Lines(HWND edit, const std::u16string& text, const FontDC& font) {
  std::vector<Line> lines;
  if (!(Style(edit) & ES_MULTILINE)) return {Line{0, text.size()}};
  RECT r;
  GetClientRect(edit, &r);
  // 2 pixels of margin on each side, as in Paint, which starts its text at x = 2.
  int width = std::max<int>(1, r.right - r.left - 4);
  bool wrap = !(Style(edit) & ES_AUTOHSCROLL) || true;
  size_t i = 0;
  for (;;) {
    size_t end = text.find(u'\n', i);
    size_t hard = end == std::u16string::npos ? text.size() : end;
    // The line break is not part of the line: "ab\r\ncd" gives {0, 2} and {4, 2}.
    size_t lineEnd = hard > i && text[hard - 1] == u'\r' ? hard - 1 : hard;
    size_t at = i;
    while (wrap && at < lineEnd && font.Width(text.data() + at, lineEnd - at) > width) {
      // Takes at least one character even when it is wider than the box; otherwise the loop would
      // not advance.
      size_t fit = at + 1;
      while (fit < lineEnd && font.Width(text.data() + at, fit + 1 - at) <= width) ++fit;
      size_t cut = fit;
      // Cuts after the last space that fits, which stays on the upper line. With room for five
      // characters, "one two" has fit 5 and a space at 3, so the cut is at 4 and "two" starts the
      // next line.
      size_t space = text.rfind(u' ', fit);
      if (space != std::u16string::npos && space >= at && space < fit && space > at) cut = space + 1;
      lines.push_back(Line{at, cut - at});
      at = cut;
    }
    // Added even when empty, so the result has at least one line and a text ending in a line break
    // has an empty last one.
    lines.push_back(Line{at, lineEnd - at});
    if (end == std::u16string::npos) break;
    i = end + 1;
  }
  return lines;
}

void Notify(HWND edit, WORD code) { NotifyParent(edit, code); }

// The input-panel preference window among the edit's siblings, if any.
void TellSipPreference(HWND edit, bool gained, HWND other) {
  HWND parent = GetParent(edit);
  if (!parent) return;
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    char16_t name[16];
    if (GetClassName(c, name, 16) && std::u16string(name) == u"SIPPREF") {
      SendMessage(c, WM_SIPPREF_EDITFOCUS, gained ? 1 : 0, reinterpret_cast<LPARAM>(other));
      return;
    }
  }
}

// Moves the view by the least that makes the caret visible. It does not repaint; callers
// invalidate the window afterwards.
void ScrollToCaret(HWND edit, EditState& s) {
  FontDC font(edit);
  RECT r;
  GetClientRect(edit, &r);
  std::u16string text = Shown(edit, s);
  if (Style(edit) & ES_MULTILINE) {
    std::vector<Line> lines = Lines(edit, text, font);
    int lineOfCaret = 0;
    for (size_t k = 0; k < lines.size(); ++k)
      if (s.caret >= lines[k].start) lineOfCaret = static_cast<int>(k);
    int visible = std::max(1, static_cast<int>((r.bottom - r.top - 2) / font.Height()));
    if (lineOfCaret < s.firstLine) s.firstLine = lineOfCaret;
    if (lineOfCaret >= s.firstLine + visible) s.firstLine = lineOfCaret - visible + 1;
    return;
  }
  int caretX = font.Width(text.data(), std::min(s.caret, text.size()));
  int width = std::max<int>(1, r.right - r.left - 4);
  // With the caret at 130 and a width of 100, scrollX becomes 30, and the caret stands at the
  // right edge.
  if (caretX - s.scrollX > width) s.scrollX = caretX - width;
  if (caretX < s.scrollX) s.scrollX = caretX;
}

// Replaces the selection with the text (filtered by the style); EN_UPDATE and EN_CHANGE follow a change.
void Replace(HWND edit, std::u16string insert, bool notify) {
  auto s = StateOf(edit);
  DWORD style = Style(edit);
  std::u16string text = Text(edit);
  // Clamped to the text, so that the replace below stays within it.
  size_t from = std::min({s->anchor, s->caret, text.size()});
  size_t to = std::min(std::max(s->anchor, s->caret), text.size());
  if (style & ES_NUMBER) insert.erase(std::remove_if(insert.begin(), insert.end(), [](char16_t c) { return c < u'0' || c > u'9'; }), insert.end());
  if (!(style & ES_MULTILINE))
    insert.erase(std::remove_if(insert.begin(), insert.end(), [](char16_t c) { return c == u'\r' || c == u'\n'; }), insert.end());
  for (auto& c : insert) {
    if ((style & ES_UPPERCASE) && c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    if ((style & ES_LOWERCASE) && c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  }
  // Counts what remains once the selection is gone: limit 10, 8 characters and 3 selected leave 5,
  // so there is room for 5. The comparison keeps the unsigned subtraction from wrapping when the
  // text is already over the limit.
  size_t room = s->limit > text.size() - (to - from) ? s->limit - (text.size() - (to - from)) : 0;
  bool cut = insert.size() > room;
  if (cut) insert.resize(room);
  if (!(style & (ES_MULTILINE | ES_AUTOHSCROLL)) && !insert.empty()) {
    // Without horizontal scrolling a single line takes only what fits in the box.
    FontDC font(edit);
    RECT r;
    GetClientRect(edit, &r);
    int width = std::max<int>(1, r.right - r.left - 4);
    // Measures the whole resulting text, not just the insertion, and with password characters if
    // those are what is drawn.
    auto fits = [&](size_t n) {
      std::u16string candidate = text;
      candidate.replace(from, to - from, insert.substr(0, n));
      if (s->password) std::fill(candidate.begin(), candidate.end(), s->password);
      return font.Width(candidate.data(), candidate.size()) <= width;
    };
    size_t n = insert.size();
    while (n > 0 && !fits(n)) --n;
    if (n < insert.size()) {
      insert.resize(n);
      cut = true;
    }
  }
  // Nothing would change, so there is no EN_CHANGE, but the parent still learns that input was
  // refused. With a selection, the code goes on and deletes it even if none of the new text fits.
  if (from == to && insert.empty()) {
    if (cut) Notify(edit, EN_MAXTEXT);
    return;
  }
  text.replace(from, to - from, insert);
  s->anchor = s->caret = from + insert.size();
  s->modified = true;
  // Goes straight to DefWindowProc, because EditProc's own WM_SETTEXT would move the caret to 0,
  // clear the modified flag and notify a second time.
  DefWindowProc(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  ScrollToCaret(edit, *s);
  InvalidateRect(edit, nullptr, TRUE);
  if (notify) {
    // Sent once text, caret and flag are in place, so a parent that reads the control here sees
    // the new state.
    Notify(edit, EN_UPDATE);
    Notify(edit, EN_CHANGE);
  }
  if (cut) Notify(edit, EN_MAXTEXT);
}

// A start of -1 drops the selection; any other negative value means the end of the text, so (0,
// -1) selects everything. The caret goes to end, which may lie before start.
void SetSelection(HWND edit, LONG_PTR start, LONG_PTR end) {
  auto s = StateOf(edit);
  size_t length = Text(edit).size();
  if (start == -1) {
    s->anchor = s->caret;  // no selection; the caret stays
  } else {
    auto clamp = [length](LONG_PTR v) { return v < 0 ? length : std::min(static_cast<size_t>(v), length); };
    s->anchor = clamp(start);
    s->caret = clamp(end);
  }
  InvalidateRect(edit, nullptr, TRUE);
}

// Turns a client position into the nearest gap between characters. Points above or below the text
// count as its first shown or last line.
size_t CharFromPoint(HWND edit, int x, int y) {
  auto s = StateOf(edit);
  FontDC font(edit);
  std::u16string text = Shown(edit, *s);
  std::vector<Line> lines = Lines(edit, text, font);
  size_t k = 0;
  if (Style(edit) & ES_MULTILINE) {
    // The 1 is the top margin Paint leaves in a multi-line edit.
    int index = s->firstLine + std::max(0, (y - 1) / font.Height());
    k = static_cast<size_t>(std::min<int>(index, static_cast<int>(lines.size()) - 1));
  }
  const Line& line = lines[k];
  // Undoes Paint's offset: the left margin of 2 and, on a single line, the scrolling.
  int target = x - 2 + ((Style(edit) & ES_MULTILINE) ? 0 : s->scrollX);
  size_t best = 0;
  for (size_t n = 0; n <= line.length; ++n) {
    if (font.Width(text.data() + line.start, n) <= target) best = n;
    else break;
  }
  if (best < line.length) {
    int left = font.Width(text.data() + line.start, best);
    int right = font.Width(text.data() + line.start, best + 1);
    // Past the middle of a character the gap after it is nearer: with edges 20 and 30, target 26
    // is 6 from the left and 4 from the right, so best moves on.
    if (target - left > right - target) ++best;
  }
  return line.start + best;
}

void TextAt(HDC dc, int x, int y, const char16_t* text, int length) {
  // The large rectangle keeps DrawText from cutting the text at it, and DT_NOPREFIX draws an
  // ampersand as it is.
  RECT r{x, y, x + 0x3FFF, y + 0x3FFF};
  DrawText(dc, text, length, &r, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
}

void Paint(HWND edit) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(edit, &ps);
  auto s = StateOf(edit);
  DWORD style = Style(edit);
  RECT r;
  GetClientRect(edit, &r);
  bool readOnly = (style & ES_READONLY) || !IsWindowEnabled(edit);
  HBRUSH back = ControlColors(edit, dc, readOnly ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
  FillRect(dc, &r, back);
  HGDIOBJ old = SelectControlFont(edit, dc);
  if (!IsWindowEnabled(edit)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  FontDC measure(edit);
  std::u16string text = Shown(edit, *s);
  std::vector<Line> lines = Lines(edit, text, measure);
  int height = measure.Height();
  size_t from = std::min(s->anchor, s->caret), to = std::max(s->anchor, s->caret);
  bool focused = GetFocus() == edit;
  bool showSelection = focused || (style & ES_NOHIDESEL);
  int first = (style & ES_MULTILINE) ? s->firstLine : 0;
  int offsetX = (style & ES_MULTILINE) ? 0 : -s->scrollX;
  // A single line is centred vertically: a box of 20 with a text height of 13 starts at 3. One
  // that is too low for its text starts at 0.
  int top = (style & ES_MULTILINE) ? 1 : std::max(0, static_cast<int>((r.bottom - r.top - height) / 2));
  // Taken after the colours are settled, so each highlighted part can restore it and the caret can
  // use it.
  COLORREF ink = GetTextColor(dc);
  for (size_t k = static_cast<size_t>(first); k < lines.size(); ++k) {
    int y = top + static_cast<int>(k - static_cast<size_t>(first)) * height;
    if (y >= r.bottom) break;
    const Line& line = lines[k];
    int x = 2 + offsetX;
    TextAt(dc, x, y, text.data() + line.start, static_cast<int>(line.length));
    // The part of the selection that lies on this line; it is drawn a second time, over the plain
    // text.
    size_t a = std::max(from, line.start), b = std::min(to, line.start + line.length);
    if (showSelection && a < b) {
      int left = x + measure.Width(text.data() + line.start, a - line.start);
      RECT band{left, y, left + measure.Width(text.data() + a, b - a), y + height};
      FillRect(dc, &band, GetSysColorBrush(COLOR_HIGHLIGHT));
      SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
      TextAt(dc, left, y, text.data() + a, static_cast<int>(b - a));
      SetTextColor(dc, ink);
    }
    // At a wrap, the end of one line and the start of the next are the same offset. The caret
    // belongs to the later line: with lines {0, 4} and {4, 3}, offset 4 is drawn on the second.
    bool caretHere = s->caret >= line.start && s->caret <= line.start + line.length &&
                     (k + 1 == lines.size() || s->caret < lines[k + 1].start);
    if (focused && from == to && caretHere && !user::CaretHidden(edit)) {
      int cx = x + measure.Width(text.data() + line.start, s->caret - line.start);
      // The caret is painted as part of the text, so each change of its place needs an
      // InvalidateRect. Its width grows with the font: height 24 gives 2 pixels.
      RECT caret{cx, y, cx + std::max(1, height / 12), y + height};
      HBRUSH inkBrush = CreateSolidBrush(ink);
      FillRect(dc, &caret, inkBrush);
      DeleteObject(inkBrush);
    }
  }
  SelectObject(dc, old);
  EndPaint(edit, &ps);
}

// With extend the anchor stays, and the selection stretches to the new caret; without it, the
// selection collapses there.
void MoveCaret(HWND edit, size_t to, bool extend) {
  auto s = StateOf(edit);
  s->caret = to;
  if (!extend) s->anchor = to;
  ScrollToCaret(edit, *s);
  InvalidateRect(edit, nullptr, TRUE);
}

}  // namespace

LRESULT CALLBACK EditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      auto s = StateOf(edit);
      if (Style(edit) & ES_PASSWORD) s->password = u'*';
      return 0;
    }
    case WM_PAINT: Paint(edit); return 0;
    // Paint fills the whole background itself, so erasing first would only flicker.
    case WM_ERASEBKGND: return 1;
    case WM_SETFONT: return SetFontAndRepaint(edit, wParam, lParam);
    case WM_GETFONT: return reinterpret_cast<LRESULT>(ControlFont(edit));
    case WM_GETDLGCODE: {
      // DLGC_WANTTAB is left out, so IsDialogMessage uses Tab to move the focus.
      LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      DWORD style = Style(edit);
      const MSG* msg = reinterpret_cast<const MSG*>(lParam);
      if (msg && msg->message == WM_KEYDOWN) {
        // Return stays with an edit that can use it; for the others IsDialogMessage presses a
        // button. wParam holds the key.
        if (wParam == VK_RETURN && (style & (ES_MULTILINE | ES_WANTRETURN))) code |= DLGC_WANTMESSAGE;
        if (wParam == VK_ESCAPE && (style & ES_WANTRETURN)) code |= DLGC_WANTMESSAGE;
      }
      return code;
    }
    case WM_SETTEXT: {
      auto s = StateOf(edit);
      LRESULT result = DefWindowProc(edit, message, wParam, lParam);
      // Old offsets mean nothing in the new text, and text set by the program does not count as a
      // user's change.
      s->anchor = s->caret = 0;
      s->scrollX = 0;
      s->firstLine = 0;
      s->modified = false;
      InvalidateRect(edit, nullptr, TRUE);
      Notify(edit, EN_UPDATE);
      Notify(edit, EN_CHANGE);
      return result;
    }
    case WM_CHAR: {
      DWORD style = Style(edit);
      if (style & ES_READONLY) return 0;
      WCHAR c = static_cast<WCHAR>(wParam);
      if (c == 8) {
        auto s = StateOf(edit);
        // With nothing selected, the character before the caret is selected first, so that Replace
        // removes it. A "\r\n" goes as a pair: in "ab\r\n" with the caret at 4, the anchor moves
        // to 2.
        if (s->anchor == s->caret) {
          if (s->caret == 0) return 0;
          std::u16string text = Text(edit);
          size_t back = s->caret >= 2 && text[s->caret - 1] == u'\n' && text[s->caret - 2] == u'\r' ? 2 : 1;
          s->anchor = s->caret - back;
        }
        Replace(edit, u"", true);
      } else if (c == u'\r') {
        if (style & ES_MULTILINE) Replace(edit, u"\r\n", true);
      } else if (c == 1) {  // Ctrl+A
        SetSelection(edit, 0, -1);
      } else if (c >= 0x20 || c == u'\t') {
        if (c == u'\t' && !(style & ES_MULTILINE)) return 0;
        Replace(edit, std::u16string(1, c), true);
      }
      return 0;
    }
    case WM_KEYDOWN: {
      auto s = StateOf(edit);
      bool shift = GetKeyState(VK_SHIFT) < 0;
      size_t length = Text(edit).size();
      switch (wParam) {
        case VK_LEFT: MoveCaret(edit, s->caret ? s->caret - 1 : 0, shift); break;
        case VK_RIGHT: MoveCaret(edit, std::min(length, s->caret + 1), shift); break;
        case VK_HOME: MoveCaret(edit, 0, shift); break;
        case VK_END: MoveCaret(edit, length, shift); break;
        case VK_DELETE:
          if (Style(edit) & ES_READONLY) break;
          // Selects the character after the caret for Replace to remove; at the end of the text
          // nothing is selected, and Replace changes nothing.
          if (s->anchor == s->caret && s->caret < length) s->anchor = s->caret + 1;
          Replace(edit, u"", true);
          break;
        default: break;
      }
      return 0;
    }
    case WM_LBUTTONDOWN: {
      SetFocus(edit);
      size_t at = CharFromPoint(edit, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      MoveCaret(edit, at, false);
      // With the capture, the drag still reaches WM_MOUSEMOVE when the pointer leaves the box; the
      // anchor set by the click stays.
      SetCapture(edit);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (GetCapture() == edit) MoveCaret(edit, CharFromPoint(edit, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)), true);
      return 0;
    case WM_LBUTTONUP:
      if (GetCapture() == edit) ReleaseCapture();
      return 0;
    case WM_LBUTTONDBLCLK: SetSelection(edit, 0, -1); return 0;
    case WM_SETFOCUS:
      ShowCaret(edit);  // a new caret with every focus
      InvalidateRect(edit, nullptr, TRUE);
      TellSipPreference(edit, true, reinterpret_cast<HWND>(wParam));
      Notify(edit, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      InvalidateRect(edit, nullptr, TRUE);
      TellSipPreference(edit, false, reinterpret_cast<HWND>(wParam));
      Notify(edit, EN_KILLFOCUS);
      return 0;
    case WM_ENABLE: InvalidateRect(edit, nullptr, TRUE); return 0;
    case EM_GETSEL: {
      auto s = StateOf(edit);
      DWORD from = static_cast<DWORD>(std::min(s->anchor, s->caret));
      DWORD to = static_cast<DWORD>(std::max(s->anchor, s->caret));
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = from;
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = to;
      // Each half holds 16 bits, so offsets above 65535 are reported as 65535; the pointers
      // receive the full values.
      return MAKELONG(std::min<DWORD>(from, 0xFFFF), std::min<DWORD>(to, 0xFFFF));
    }
    case EM_SETSEL:
      // Going through int makes a 32-bit 0xFFFFFFFF arrive as -1 where WPARAM is wider.
      SetSelection(edit, static_cast<LONG_PTR>(static_cast<int>(wParam)), static_cast<LONG_PTR>(static_cast<int>(lParam)));
      return 0;
    case EM_REPLACESEL:
      // Does not look at ES_READONLY, which holds back only the user's typing and deleting, WM_CUT
      // and WM_CLEAR.
      if (lParam) Replace(edit, reinterpret_cast<LPCWSTR>(lParam), true);
      return 0;
    case EM_SCROLLCARET: {
      auto s = StateOf(edit);
      ScrollToCaret(edit, *s);
      InvalidateRect(edit, nullptr, TRUE);
      return TRUE;
    }
    case EM_SETREADONLY: {
      LONG_PTR style = GetWindowLong(edit, GWL_STYLE);
      SetWindowLong(edit, GWL_STYLE, wParam ? (style | ES_READONLY) : (style & ~ES_READONLY));
      InvalidateRect(edit, nullptr, TRUE);
      return TRUE;
    }
    case EM_SETPASSWORDCHAR: {
      // The character decides what is drawn; the style bit is kept in step with it.
      auto s = StateOf(edit);
      s->password = static_cast<WCHAR>(wParam);
      LONG_PTR style = GetWindowLong(edit, GWL_STYLE);
      SetWindowLong(edit, GWL_STYLE, wParam ? (style | ES_PASSWORD) : (style & ~ES_PASSWORD));
      InvalidateRect(edit, nullptr, TRUE);
      return 0;
    }
    case EM_GETPASSWORDCHAR: return StateOf(edit)->password;
    // 0 asks for the largest limit. Text that is already longer is not cut.
    case EM_LIMITTEXT: StateOf(edit)->limit = wParam ? wParam : 0x7FFFFFFE; return 0;
    case EM_GETLIMITTEXT: return static_cast<LRESULT>(StateOf(edit)->limit);
    case EM_GETMODIFY: return StateOf(edit)->modified;
    case EM_SETMODIFY: StateOf(edit)->modified = wParam != 0; return 0;
    case EM_CANUNDO: return FALSE;
    case EM_GETLINECOUNT: {
      FontDC font(edit);
      return static_cast<LRESULT>(Lines(edit, Text(edit), font).size());
    }
    case EM_GETFIRSTVISIBLELINE: return StateOf(edit)->firstLine;
    case EM_LINEINDEX: {
      FontDC font(edit);
      std::vector<Line> lines = Lines(edit, Text(edit), font);
      auto s = StateOf(edit);
      size_t k = 0;
      // -1 asks for the line with the caret, which is the last one that starts at or before it.
      if (static_cast<int>(wParam) == -1) {
        for (size_t n = 0; n < lines.size(); ++n)
          if (s->caret >= lines[n].start) k = n;
      } else {
        k = wParam;
      }
      return k < lines.size() ? static_cast<LRESULT>(lines[k].start) : -1;
    }
    case EM_LINEFROMCHAR: {
      FontDC font(edit);
      std::vector<Line> lines = Lines(edit, Text(edit), font);
      size_t at = static_cast<int>(wParam) == -1 ? StateOf(edit)->caret : wParam;
      size_t k = 0;
      for (size_t n = 0; n < lines.size(); ++n)
        if (at >= lines[n].start) k = n;
      return static_cast<LRESULT>(k);
    }
    // Takes a character offset, not a line number, and gives the length of the line holding it.
    // Searching from the end finds the last line that starts at or before the offset.
    case EM_LINELENGTH: {
      FontDC font(edit);
      std::vector<Line> lines = Lines(edit, Text(edit), font);
      size_t at = static_cast<int>(wParam) == -1 ? StateOf(edit)->caret : wParam;
      for (size_t n = lines.size(); n-- > 0;)
        if (at >= lines[n].start) return static_cast<LRESULT>(lines[n].length);
      return 0;
    }
    case WM_CLEAR:
    case WM_CUT:
      if (!(Style(edit) & ES_READONLY)) Replace(edit, u"", true);
      return 0;
    case WM_NCDESTROY: {
      {
        std::lock_guard<std::mutex> guard(g_lock);
        // Erased with the window's last message, so a new window that gets the same handle starts
        // with a fresh state.
        g_edits.erase(edit);
      }
      ForgetControl(edit);
      return DefWindowProc(edit, message, wParam, lParam);
    }
    default: return DefWindowProc(edit, message, wParam, lParam);
  }
}

}  // namespace user
