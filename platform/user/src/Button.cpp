/*
 * Implements the window procedures of the button and static controls. A button keeps its check,
 * push and focus bits in one state word in its window's extra bytes; mouse, keyboard and BM_
 * messages change that word through SetState, which invalidates the window so that the next
 * WM_PAINT draws from it. Mouse, space key and BM_CLICK all end in Click, which updates the
 * automatic kinds and then notifies the parent. A static control has no state of its own here and
 * draws from its style, text and enabled flag.
 */
#include "Controls.h"
#include "GdiDrawing.h"
#include "GdiText.h"
#include "StandardClasses.h"

#include <algorithm>

namespace user {

namespace {

// The state word lives in the window's extra bytes.
constexpr int kState = 0;

// The low two bits hold the check value (0 to 2), with BST_PUSHED and BST_FOCUS above them, so
// code that changes one part must mask and keep the rest.
LONG_PTR State(HWND button) { return GetWindowLong(button, kState); }
// Returns early when nothing changes, so a drag that stays inside a pushed button causes no
// repaint for each mouse move.
void SetState(HWND button, LONG_PTR state) {
  if (State(button) == state) return;
  SetWindowLong(button, kState, state);
  InvalidateRect(button, nullptr, TRUE);
}

// The kind is a number in the low style bits, not a set of flags, so compare it with == after
// masking.
DWORD Kind(HWND button) { return static_cast<DWORD>(GetWindowLong(button, GWL_STYLE)) & BS_TYPEMASK; }
// The check and radio kinds lie in one numeric range with BS_GROUPBOX in the middle of it, hence
// the exception.
bool IsCheck(DWORD kind) { return kind >= BS_CHECKBOX && kind <= BS_AUTORADIOBUTTON && kind != BS_GROUPBOX; }

// Updates the check first and notifies last, so a parent that asks BM_GETCHECK while handling
// BN_CLICKED gets the new value. The non-automatic kinds keep their check; setting it is left to
// the parent.
void Click(HWND button) {
  DWORD kind = Kind(button);
  LONG_PTR state = State(button);
  if (kind == BS_AUTOCHECKBOX) {
    SetState(button, state ^ BST_CHECKED);
  } else if (kind == BS_AUTO3STATE) {
    // Steps 0, 1, 2 and back to 0: from 2, (2 + 1) % 3 = 0. The bits above the check are carried
    // over.
    LONG_PTR check = state & 3;
    SetState(button, (state & ~3) | ((check + 1) % 3));
  } else if (kind == BS_AUTORADIOBUTTON) {
    HWND parent = GetParent(button);
    // Unchecks the sibling auto radio buttons. BM_SETCHECK just sets state and does not go through
    // Click, so the siblings neither notify the parent nor start a round of their own.
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
      if (c != button && Kind(c) == BS_AUTORADIOBUTTON) SendMessage(c, BM_SETCHECK, BST_UNCHECKED, 0);
    SetState(button, state | BST_CHECKED);
  }
  NotifyParent(button, BN_CLICKED);
}

// Draws the whole client area from the current style, state and text. Each object selected into
// the DC is put back before EndPaint.
void Paint(HWND button) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(button, &ps);
  RECT r;
  GetClientRect(button, &r);
  HBRUSH back = ControlColors(button, dc, WM_CTLCOLORBTN);
  FillRect(dc, &r, back);
  HGDIOBJ oldFont = SelectControlFont(button, dc);
  // Captions are cut to 255 characters here, as the count includes the closing null.
  char16_t text[256];
  int length = GetWindowText(button, text, 256);
  DWORD kind = Kind(button);
  LONG_PTR state = State(button);
  bool enabled = IsWindowEnabled(button);
  COLORREF ink = enabled ? GetSysColor(COLOR_WINDOWTEXT) : GetSysColor(COLOR_GRAYTEXT);
  HPEN pen = CreatePen(PS_SOLID, 1, ink);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  // With a null brush Rectangle draws outlines alone, leaving the fill beneath visible.
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  if (IsCheck(kind)) {
    // The box is half a menu height but no taller than the control, and is centred. With a menu
    // height of 40 and a control 30 high: box 20, top (0 + 30 - 20) / 2 = 5, mark inset by 5 on
    // each side, label starting at x = 30.
    int box = std::min<int>(r.bottom - r.top, GetSystemMetrics(SM_CYMENU) / 2);
    int top = (r.top + r.bottom - box) / 2;
    Rectangle(dc, r.left, top, r.left + box, top + box);
    if (state & BST_CHECKED) {
      RECT mark{r.left + box / 4, top + box / 4, r.left + box - box / 4, top + box - box / 4};
      HBRUSH inkBrush = CreateSolidBrush(ink);
      FillRect(dc, &mark, inkBrush);
      DeleteObject(inkBrush);
    }
    RECT label{r.left + box + box / 2, r.top, r.right, r.bottom};
    SetTextColor(dc, ink);
    bool multiline = (GetWindowLong(button, GWL_STYLE) & BS_MULTILINE) != 0;
    DrawText(dc, text, length, &label, DT_LEFT | DT_VCENTER | (multiline ? DT_WORDBREAK : DT_SINGLELINE));
  } else if (kind == BS_GROUPBOX) {
    // The frame starts 6 pixels down, so the caption drawn at the very top lies across its upper
    // edge.
    Rectangle(dc, r.left, r.top + 6, r.right, r.bottom);
    SetTextColor(dc, ink);
    RECT label{r.left + 6, r.top, r.right - 6, r.bottom};
    DrawText(dc, text, length, &label, DT_LEFT | DT_TOP | DT_SINGLELINE);
  } else {
    bool pushed = (state & BST_PUSHED) != 0;
    if (pushed) {
      HBRUSH inkBrush = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
      FillRect(dc, &r, inkBrush);
      DeleteObject(inkBrush);
    }
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    // A second outline one pixel further in gives the default button its thicker border.
    if (kind == BS_DEFPUSHBUTTON) Rectangle(dc, r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
    SetTextColor(dc, pushed ? GetSysColor(COLOR_HIGHLIGHTTEXT) : ink);
    DrawText(dc, text, length, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  // The old pen goes back before the new one is deleted, because GDI objects must not be deleted
  // while selected into a DC.
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
  SelectObject(dc, oldFont);
  EndPaint(button, &ps);
}

}  // namespace

LRESULT CALLBACK ButtonProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: Paint(button); return 0;
    // Claims the background as erased: Paint fills the whole client area itself, and a separate
    // erase would flicker.
    case WM_ERASEBKGND: return 1;
    case WM_SETFONT: return SetFontAndRepaint(button, wParam, lParam);
    case WM_GETFONT: return reinterpret_cast<LRESULT>(ControlFont(button));
    // Tells the dialog code which buttons can become the default button and which are radio
    // buttons.
    case WM_GETDLGCODE: {
      DWORD kind = Kind(button);
      if (kind == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
      if (kind == BS_PUSHBUTTON) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
      if (kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON) return DLGC_BUTTON | DLGC_RADIOBUTTON;
      return DLGC_BUTTON;
    }
    case BM_GETCHECK: return IsCheck(Kind(button)) ? (State(button) & 3) : 0;
    case BM_SETCHECK:
      // Changes the two check bits alone and sends no BN_CLICKED; push and focus bits survive.
      if (IsCheck(Kind(button))) SetState(button, (State(button) & ~3) | (wParam & 3));
      return 0;
    case BM_GETSTATE: return State(button);
    case BM_SETSTATE:
      SetState(button, wParam ? (State(button) | BST_PUSHED) : (State(button) & ~BST_PUSHED));
      return 0;
    case BM_SETSTYLE:
      // Swaps the low 16 style bits, where the button kind lives, and keeps the WS_ bits above.
      // Style 0x50010000 with wParam 1 becomes 0x50010001, a default push button.
      SetWindowLong(button, GWL_STYLE, (GetWindowLong(button, GWL_STYLE) & ~0xFFFF) | (wParam & 0xFFFF));
      if (LOWORD(lParam)) InvalidateRect(button, nullptr, TRUE);
      return 0;
    case BM_CLICK:
      if (IsWindowEnabled(button)) Click(button);
      return 0;
    case WM_LBUTTONDOWN:
    // The second press of a quick pair arrives as a double click; treating it as a press makes
    // both count.
    case WM_LBUTTONDBLCLK:
      SetCapture(button);
      if (GetWindowLong(button, GWL_STYLE) & WS_TABSTOP) SetFocus(button);
      SetState(button, State(button) | BST_PUSHED);
      return 0;
    case WM_MOUSEMOVE:
      // While the button holds the capture it also gets moves from outside, and the pushed look
      // follows the pointer in and out.
      if (GetCapture() == button) {
        RECT r;
        GetClientRect(button, &r);
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        SetState(button, PtInRect(&r, p) ? (State(button) | BST_PUSHED) : (State(button) & ~BST_PUSHED));
      }
      return 0;
    case WM_LBUTTONUP: {
      // Both facts are read before the lines below clear them. The push bit is cleared and the
      // capture released before Click, so a handler that runs its own message loop does not find
      // the button stuck down. Click comes last because the parent may destroy the button in
      // response.
      bool pushed = (State(button) & BST_PUSHED) != 0;
      bool captured = GetCapture() == button;
      SetState(button, State(button) & ~BST_PUSHED);
      if (captured) ReleaseCapture();
      RECT r;
      GetClientRect(button, &r);
      // The signed macros matter: with the capture held, points left of or above the button are
      // negative.
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (pushed && PtInRect(&r, p)) Click(button);
      return 0;
    }
    case WM_KEYUP:
      if (wParam == VK_SPACE) Click(button);
      return 0;
    case WM_SETFOCUS:
      SetState(button, State(button) | BST_FOCUS);
      if (GetWindowLong(button, GWL_STYLE) & BS_NOTIFY) NotifyParent(button, BN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      SetState(button, State(button) & ~BST_FOCUS);
      if (GetWindowLong(button, GWL_STYLE) & BS_NOTIFY) NotifyParent(button, BN_KILLFOCUS);
      return 0;
    case WM_ENABLE: InvalidateRect(button, nullptr, TRUE); return 0;
    case WM_SETTEXT: {
      // The default procedure takes the new text first; the repaint then reads it back with
      // GetWindowText.
      LRESULT result = DefWindowProc(button, message, wParam, lParam);
      InvalidateRect(button, nullptr, TRUE);
      return result;
    }
    // Done at WM_NCDESTROY because it is the last message the window receives.
    case WM_NCDESTROY: ForgetControl(button); return DefWindowProc(button, message, wParam, lParam);
    default: return DefWindowProc(button, message, wParam, lParam);
  }
}

// Paints text for the left, centre, right and no-wrap kinds and just the background for other
// kinds. Clicks are passed to the parent when SS_NOTIFY is set.
LRESULT CALLBACK StaticProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(control, &ps);
      RECT r;
      GetClientRect(control, &r);
      FillRect(dc, &r, ControlColors(control, dc, WM_CTLCOLORSTATIC));
      DWORD style = static_cast<DWORD>(GetWindowLong(control, GWL_STYLE));
      DWORD kind = style & SS_TYPEMASK;
      if (kind <= SS_RIGHT || kind == SS_LEFTNOWORDWRAP) {
        HGDIOBJ old = SelectControlFont(control, dc);
        // Comes after ControlColors so that grey wins when the control is disabled; otherwise the
        // DC's text colour stays as it is.
        if (!IsWindowEnabled(control)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
        char16_t text[1024];
        int length = GetWindowText(control, text, 1024);
        UINT format = DT_EXPANDTABS | (kind == SS_CENTER ? DT_CENTER : kind == SS_RIGHT ? DT_RIGHT : DT_LEFT);
        format |= kind == SS_LEFTNOWORDWRAP ? DT_SINGLELINE : DT_WORDBREAK;
        // Vertical centring works in DrawText for single lines alone, so word breaking is removed.
        // SS_CENTER with SS_CENTERIMAGE ends up as DT_CENTER | DT_SINGLELINE | DT_VCENTER plus tab
        // expansion.
        if (style & SS_CENTERIMAGE) format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
        if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
        DrawText(dc, text, length, &r, format);
        SelectObject(dc, old);
      }
      EndPaint(control, &ps);
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_SETFONT: return SetFontAndRepaint(control, wParam, lParam);
    case WM_GETFONT: return reinterpret_cast<LRESULT>(ControlFont(control));
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_LBUTTONUP:
      if (GetWindowLong(control, GWL_STYLE) & SS_NOTIFY) NotifyParent(control, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (GetWindowLong(control, GWL_STYLE) & SS_NOTIFY) NotifyParent(control, STN_DBLCLK);
      return 0;
    case WM_SETTEXT: {
      LRESULT result = DefWindowProc(control, message, wParam, lParam);
      InvalidateRect(control, nullptr, TRUE);
      return result;
    }
    case WM_ENABLE: InvalidateRect(control, nullptr, TRUE); return 0;
    case WM_NCDESTROY: ForgetControl(control); return DefWindowProc(control, message, wParam, lParam);
    default: return DefWindowProc(control, message, wParam, lParam);
  }
}

}  // namespace user
