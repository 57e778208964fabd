/*
 * Draws a message box as a topmost popup window and blocks until the user picks a button.
 * RunDrawnMessageBox keeps the state in a Box on its stack, sizes the window from the measured
 * text, and runs a modal loop until BoxProc sets done. Paint and ButtonAt both take their
 * rectangles from LayOut, so what is drawn and what can be clicked stay in step. The window's user
 * data points at the Box, so the window has to be destroyed before that function returns.
 */
#include "MessageBoxWindow.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "GdiDrawing.h"
#include "GdiText.h"
#include "Screen.h"
#include "WinUser.h"
#include "WindowSystem.h"

namespace user {

namespace {

std::atomic<bool> g_drawn{false};
HWND g_active = nullptr;

// State of one box while it shows. pressed is the index of the button held down, or -1 for none;
// result counts only once done is set.
struct Box {
  MessageBoxCall call;
  std::vector<std::pair<int, const char16_t*>> buttons;
  int defaultIndex = 0;
  int pressed = -1;
  int result = 0;
  bool done = false;
  HFONT font = nullptr, bold = nullptr;
  int unit = 0;  // SM_CYMENU
};

std::vector<std::pair<int, const char16_t*>> ButtonsOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, u"OK"}, {IDCANCEL, u"Cancel"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, u"Abort"}, {IDRETRY, u"Retry"}, {IDIGNORE, u"Ignore"}};
    case MB_YESNOCANCEL: return {{IDYES, u"Yes"}, {IDNO, u"No"}, {IDCANCEL, u"Cancel"}};
    case MB_YESNO: return {{IDYES, u"Yes"}, {IDNO, u"No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, u"Retry"}, {IDCANCEL, u"Cancel"}};
    default: return {{IDOK, u"OK"}};
  }
}

// Layout in client coordinates: caption band, icon and text, the row of buttons.
struct Layout {
  RECT caption, icon, text, buttons;
  std::vector<RECT> button;
};

Layout LayOut(const Box& b, int width, int height) {
  Layout l;
  int u = b.unit;
  l.caption = RECT{0, 0, width, u};
  bool icon = (b.call.type & MB_ICONMASK) != 0;
  l.icon = icon ? RECT{u / 2, u + u / 2, u / 2 + u, u + u / 2 + u} : RECT{0, 0, 0, 0};
  // The text area starts 1.5 units down and stops 2 units above the bottom. RunDrawnMessageBox
  // adds those 3.5 units to the text's height, so change both together.
  l.text = RECT{icon ? u * 2 : u / 2, u + u / 2, width - u / 2, height - u * 2};
  l.buttons = RECT{0, height - u * 3 / 2, width, height - u / 4};
  int n = static_cast<int>(b.buttons.size());
  // Buttons are 4 units wide unless the row would not fit. With a unit of 26, three buttons in a
  // width of 400 get a gap of 6 and min(104, 125) = 104 each, starting at x = 38; in a width of
  // 300 they shrink to 92 and start at 6.
  int gap = u / 4, bw = std::min(u * 4, (width - gap * (n + 1)) / std::max(1, n));
  int left = (width - (bw * n + gap * (n - 1))) / 2;
  for (int i = 0; i < n; ++i)
    l.button.push_back(RECT{left + i * (bw + gap), l.buttons.top, left + i * (bw + gap) + bw, l.buttons.bottom});
  return l;
}

void Paint(HWND window, Box& b) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  RECT r;
  GetClientRect(window, &r);
  Layout l = LayOut(b, r.right, r.bottom);
  FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
  HBRUSH band = CreateSolidBrush(RGB(32, 48, 96));
  FillRect(dc, &l.caption, band);
  DeleteObject(band);
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ old = SelectObject(dc, b.bold);
  SetTextColor(dc, RGB(255, 255, 255));
  RECT caption = l.caption;
  caption.left += b.unit / 3;
  DrawText(dc, b.call.caption.c_str(), static_cast<int>(b.call.caption.size()), &caption,
           DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
  UINT icon = b.call.type & MB_ICONMASK;
  if (icon) {
    COLORREF color = icon == MB_ICONHAND ? RGB(200, 40, 40) : icon == MB_ICONEXCLAMATION ? RGB(230, 170, 20) : RGB(40, 90, 200);
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &l.icon, brush);
    DeleteObject(brush);
    SetTextColor(dc, RGB(255, 255, 255));
    const char16_t* mark = icon == MB_ICONQUESTION ? u"?" : icon == MB_ICONASTERISK ? u"i" : u"!";
    DrawText(dc, mark, 1, &l.icon, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  SelectObject(dc, b.font);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  DrawText(dc, b.call.text.c_str(), static_cast<int>(b.call.text.size()), &l.text, DT_LEFT | DT_TOP | DT_WORDBREAK);
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWTEXT));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  // With the null brush, Rectangle draws outlines only and keeps the highlight fill of a pressed
  // button.
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  for (size_t i = 0; i < b.buttons.size(); ++i) {
    RECT br = l.button[i];
    bool pressed = static_cast<int>(i) == b.pressed;
    if (pressed) FillRect(dc, &br, GetSysColorBrush(COLOR_HIGHLIGHT));
    Rectangle(dc, br.left, br.top, br.right, br.bottom);
    // A second outline one pixel inside the first marks the button that Return picks.
    if (static_cast<int>(i) == b.defaultIndex) Rectangle(dc, br.left + 1, br.top + 1, br.right - 1, br.bottom - 1);
    SetTextColor(dc, pressed ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetSysColor(COLOR_WINDOWTEXT));
    DrawText(dc, b.buttons[i].second, -1, &br, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  Rectangle(dc, r.left, r.top, r.right, r.bottom);
  // The pen has to be out of the device context before it is deleted, and the fonts too, since
  // RunDrawnMessageBox deletes them later.
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
  SelectObject(dc, old);
  EndPaint(window, &ps);
}

int ButtonAt(HWND window, const Box& b, POINT p) {
  RECT r;
  GetClientRect(window, &r);
  Layout l = LayOut(b, r.right, r.bottom);
  for (size_t i = 0; i < l.button.size(); ++i)
    if (PtInRect(&l.button[i], p)) return static_cast<int>(i);
  return -1;
}

LRESULT CALLBACK BoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Box* b = reinterpret_cast<Box*>(GetWindowLong(window, GWL_USERDATA));
  // Messages sent during CreateWindowEx arrive before the user data is set, so they get default
  // handling.
  if (!b) return DefWindowProc(window, message, wParam, lParam);
  switch (message) {
    case WM_PAINT: Paint(window, *b); return 0;
    // Paint fills the whole client area itself, so erasing first would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN:
      b->pressed = ButtonAt(window, *b, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      // Capture brings the button release here even when the mouse has left the window, so pressed
      // is always cleared.
      SetCapture(window);
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case WM_LBUTTONUP: {
      int at = ButtonAt(window, *b, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      if (GetCapture() == window) ReleaseCapture();
      // A click counts only when press and release hit the same button. The test for at >= 0
      // matters because a press and release both outside the buttons would match as -1.
      if (at >= 0 && at == b->pressed) {
        b->result = b->buttons[static_cast<size_t>(at)].first;
        b->done = true;
      }
      b->pressed = -1;
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    }
    case WM_KEYDOWN:
      if (wParam == VK_RETURN) {
        b->result = b->buttons[static_cast<size_t>(b->defaultIndex)].first;
        b->done = true;
      } else if (wParam == VK_ESCAPE) {
        // The loop doesn't stop at a match, so the last one wins: Yes/No/Cancel gives IDCANCEL,
        // Yes/No gives IDNO. Abort/Retry/Ignore has neither, and Escape does nothing there.
        for (const auto& [id, text] : b->buttons)
          if (id == IDCANCEL || id == IDNO) {
            b->result = id;
            b->done = true;
          }
        if (b->buttons.size() == 1) b->result = IDOK, b->done = true;
      }
      return 0;
    // Default handling would destroy the window while the modal loop still waits for done.
    case WM_CLOSE: return 0;
    default: return DefWindowProc(window, message, wParam, lParam);
  }
}

}  // namespace

bool ShouldDrawMessageBox() {
  return g_drawn || std::string(Screen::Get().BackendName()) != "headless";
}

int RunDrawnMessageBox(const MessageBoxCall& call) {
  static bool registered = [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = BoxProc;
    wc.lpszClassName = u"MessageBox";
    return RegisterClass(&wc) != 0;
  }();
  (void)registered;
  Box b;
  b.call = call;
  b.buttons = ButtonsOf(call.type);
  UINT which = (call.type & MB_DEFMASK) >> 8;
  // A default beyond the last button falls back to the first, which keeps defaultIndex valid for
  // BoxProc.
  b.defaultIndex = which < b.buttons.size() ? static_cast<int>(which) : 0;
  b.unit = GetSystemMetrics(SM_CYMENU);
  LOGFONT lf{};
  // A negative height asks for character height rather than cell height. A unit of 26 gives 12
  // pixels, 52 gives 24.
  lf.lfHeight = -(b.unit * 12 / 26);
  lf.lfWeight = FW_NORMAL;
  b.font = CreateFontIndirect(&lf);
  lf.lfWeight = FW_BOLD;
  b.bold = CreateFontIndirect(&lf);
  int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
  int width = screenW - b.unit;
  // The text's height decides the box's.
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, b.font);
  bool icon = (call.type & MB_ICONMASK) != 0;
  // Same width as LayOut's text rectangle, so the lines wrap here as they will in Paint.
  RECT measure{0, 0, width - (icon ? b.unit * 2 : b.unit / 2) - b.unit / 2, 0};
  DrawText(dc, call.text.c_str(), static_cast<int>(call.text.size()), &measure, DT_LEFT | DT_WORDBREAK | DT_CALCRECT);
  SelectObject(dc, old);
  DeleteDC(dc);
  // The text gets at least 2 units, enough for the icon. With a unit of 26, text 80 high gives 80
  // + 78 + 13 = 171, capped at the screen's height.
  int height = std::min(screenH, std::max<int>(b.unit * 2, measure.bottom) + b.unit * 3 + b.unit / 2);
  HWND owner = call.owner && IsWindow(call.owner) ? GetAncestor(call.owner, GA_ROOT) : nullptr;
  HWND window = CreateWindowEx(WS_EX_TOPMOST, u"MessageBox", call.caption.c_str(), WS_POPUP, (screenW - width) / 2,
                               (screenH - height) / 2, width, height, owner, nullptr, nullptr, nullptr);
  // Stands if the window can't be created or the loop ends by a quit before a button is chosen.
  int result = MessageBoxDefaultButton(call.type);
  if (window) {
    SetWindowLong(window, GWL_USERDATA, reinterpret_cast<LONG_PTR>(&b));
    // An owner that was already disabled is left so afterwards, which keeps nested boxes from
    // enabling it too early.
    bool ownerEnabled = owner && IsWindowEnabled(owner);
    if (ownerEnabled) EnableWindow(owner, FALSE);
    // Saved so that a box opened from within another hands g_active back when it closes.
    HWND outer = g_active;
    g_active = window;
    ShowWindow(window, SW_SHOW);
    if (call.type & MB_SETFOREGROUND) SetForegroundWindow(window);
    SetFocus(window);
    // Keys belong to the box while it shows.
    int quitCode = 0;
    bool quit = !RunKeyModalLoop(window, [&] { return b.done; }, quitCode);
    if (b.done) result = b.result;
    g_active = outer;
    // Enabled before the box is destroyed, so that the owner can take activation back. It may have
    // been destroyed during the loop, hence IsWindow.
    if (ownerEnabled && IsWindow(owner)) EnableWindow(owner, TRUE);
    DestroyWindow(window);
    if (owner && IsWindow(owner)) SetActiveWindow(owner);
    // The modal loop took the quit, so it is handed on for the outer message loop to end as well.
    if (quit) PassQuitOn(quitCode);
  }
  DeleteObject(b.font);
  DeleteObject(b.bold);
  return result;
}

}  // namespace user

void SetMessageBoxDrawn(bool drawn) { user::g_drawn = drawn; }

HWND ActiveMessageBox() { return user::g_active; }
