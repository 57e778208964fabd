/*
 * Registers the built-in window classes and gives their procedures shared helpers for fonts,
 * parent notifications and colours. Fonts sit in one map keyed by window handle, under a mutex of
 * its own rather than the window system's lock, and an entry stays until ForgetControl erases it.
 * For drawing, SelectControlFont looks the control's font up and falls back to the default GUI
 * font.
 */
#include "StandardClasses.h"

#include <map>
#include <mutex>

#include "GdiText.h"

namespace user {

namespace {

std::mutex g_lock;
std::map<HWND, HFONT> g_fonts;

void Register(const char16_t* name, WNDPROC proc, int extra, UINT style, HBRUSH background) {
  WNDCLASS wc{};
  wc.style = style | CS_GLOBALCLASS;
  wc.lpfnWndProc = proc;
  wc.cbWndExtra = extra;
  wc.hbrBackground = background;
  wc.lpszClassName = name;
  RegisterClass(&wc);
}

}  // namespace

void RegisterStandardClasses() {
  // RegisterClass takes the window system's lock, so callers must not hold it here.
  static std::once_flag once;
  std::call_once(once, [] {
    Register(WC_DIALOG, DialogClassProc, DLGWINDOWEXTRA, 0, nullptr);
    // The extra bytes hold one LONG_PTR, reached through GetWindowLong at index 0.
    Register(u"Button", ButtonProc, sizeof(LONG_PTR), CS_DBLCLKS, nullptr);
    Register(u"Static", StaticProc, 0, 0, nullptr);
    Register(u"Edit", EditProc, 0, CS_DBLCLKS, nullptr);
    Register(u"ComboBox", ComboBoxProc, 0, CS_DBLCLKS, nullptr);
    Register(u"SysListView32", ListViewProc, 0, CS_DBLCLKS, nullptr);
    Register(u"SysHeader32", ListHeaderProc, 0, 0, nullptr);
    Register(u"msctls_updown32", UpDownProc, 0, 0, nullptr);
    Register(u"SysTabControl32", TabProc, 0, 0, nullptr);
    Register(u"SysDateTimePick32", DateTimeProc, 0, 0, nullptr);
  });
}

HFONT ControlFont(HWND control) {
  std::lock_guard<std::mutex> guard(g_lock);
  auto it = g_fonts.find(control);
  return it == g_fonts.end() ? nullptr : it->second;
}

void SetControlFont(HWND control, HFONT font) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_fonts[control] = font;
}

LRESULT SetFontAndRepaint(HWND control, WPARAM wParam, LPARAM lParam) {
  SetControlFont(control, reinterpret_cast<HFONT>(wParam));
  if (LOWORD(lParam)) InvalidateRect(control, nullptr, TRUE);
  return 0;
}

HGDIOBJ SelectFontOrDefault(HDC dc, HFONT font) {
  return SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
}

HGDIOBJ SelectControlFont(HWND control, HDC dc) { return SelectFontOrDefault(dc, ControlFont(control)); }

void ForgetControl(HWND control) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_fonts.erase(control);
}

// The message is sent, not posted, so the parent has handled it before this returns.
void NotifyParent(HWND control, WORD code) {
  HWND parent = GetParent(control);
  if (parent)
    SendMessage(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code), reinterpret_cast<LPARAM>(control));
}

// The default colours go into the DC before the parent is asked, so what its handler sets on the
// same DC stays in force. No parent or a zero reply gives the window colour's brush.
HBRUSH ControlColors(HWND control, HDC dc, UINT message) {
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  SetBkMode(dc, TRANSPARENT);
  HWND parent = GetParent(control);
  LRESULT brush = parent ? SendMessage(parent, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control))
                         : 0;
  return brush ? reinterpret_cast<HBRUSH>(brush) : GetSysColorBrush(COLOR_WINDOW);
}

}  // namespace user
