/*
 * Creates dialog windows from binary templates, runs modal ones in their own message loop and
 * supplies default dialog behaviour. The creating calls parse the template into a
 * DialogTemplateData and hand it to Create, which builds the window and its controls and records a
 * DialogState in g_dialogs; RunModal then pumps messages until EndDialog marks that state as
 * ended. DefDlgProc offers a message to the dialog procedure first and handles what it declines,
 * while IsDialogMessage turns Tab, Return and Escape into focus moves and commands. g_lock is
 * released before any window call, because a message sent under it could come back here and lock
 * it again.
 */
#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

#include "DialogTemplate.h"
#include "GdiBitmaps.h"
#include "GdiText.h"
#include "StandardClasses.h"
#include "WindowSystem.h"

namespace user {

namespace {

struct DialogState {
  HFONT font = nullptr;  // the template's font, owned
  // Kept from creation so that MapDialogRect converts with the same units as the template's
  // controls.
  int baseX = 0, baseY = 0;
  bool modal = false;
  // Set by EndDialog while the window still exists; the modal loop stops on it.
  bool ended = false;
  INT_PTR result = 0;
  // Focus to give back when the dialog gets it again; the control may be gone by then, so
  // WM_SETFOCUS checks it before use.
  HWND lastFocus = nullptr;
  // Return presses this button when the focus is not on a push button.
  WORD defaultId = IDOK;
};

std::mutex g_lock;
std::map<HWND, DialogState> g_dialogs;
std::atomic<SoftKeyHook> g_softKeys{nullptr};

// The caller must hold g_lock, and the pointer is good only while it does, since WM_NCDESTROY may
// erase the entry.
DialogState* Find(HWND dialog) {
  auto it = g_dialogs.find(dialog);
  return it == g_dialogs.end() ? nullptr : &it->second;
}

// Dialog base units of a font: its average letter width and its height (the system font's without one).
void BaseUnits(HFONT font, int* baseX, int* baseY) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectFontOrDefault(dc, font);
  static const char16_t kLetters[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  SIZE size{};
  // The 52 letters make 26 pairs, so cx / 26 is twice the average width and (+ 1) / 2 rounds the
  // half: a width of 312 gives 12, then 13 / 2 = 6.
  GetTextExtentPoint32(dc, kLetters, 52, &size);
  SelectObject(dc, old);
  DeleteDC(dc);
  *baseX = std::max(1, static_cast<int>((size.cx / 26 + 1) / 2));
  *baseY = std::max(1, static_cast<int>(size.cy));
}

// Converts each edge, not the size, so that neighbours still meet after truncation. With baseX 6,
// x 5 and cx 5 give left 30 / 4 = 7 and right 60 / 4 = 15, and a control at x 10 starts at 15 as
// well.
RECT ToPixels(int baseX, int baseY, int x, int y, int cx, int cy) {
  return RECT{x * baseX / 4, y * baseY / 8, (x + cx) * baseX / 4, (y + cy) * baseY / 8};
}

// Null until Create stores the procedure, so DefDlgProc handles the messages sent during window
// creation by itself.
DLGPROC ProcOf(HWND dialog) { return reinterpret_cast<DLGPROC>(GetWindowLong(dialog, DWL_DLGPROC)); }

bool IsDialogWindow(HWND window) {
  std::lock_guard<std::mutex> guard(g_lock);
  return Find(window) != nullptr;
}

bool IsPushButton(HWND control) {
  char16_t name[16];
  if (!GetClassName(control, name, 16) || std::u16string(name) != u"Button") return false;
  DWORD kind = GetWindowLong(control, GWL_STYLE) & 0x0F;
  return kind == 0 || kind == 1;  // BS_PUSHBUTTON, BS_DEFPUSHBUTTON
}

// By the control's own style: the dialog itself may not show yet.
bool IsTabStop(HWND control) {
  DWORD style = static_cast<DWORD>(GetWindowLong(control, GWL_STYLE));
  // WS_DISABLED is in the mask but not in the expected value, so it must be clear while the other
  // two are set.
  return (style & (WS_TABSTOP | WS_VISIBLE | WS_DISABLED)) == (WS_TABSTOP | WS_VISIBLE);
}

// The first control of the dialog that takes the focus by Tab.
HWND FirstTabStop(HWND dialog) {
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (IsTabStop(c)) return c;
  return nullptr;
}

// Looks to the dialog procedure like a click: the notification code is 0, and lParam is null when
// no control has this id.
void Command(HWND dialog, WORD id) {
  SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, 0), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// Builds the dialog hidden, adds its controls, sends WM_INITDIALOG and shows it last. Returns null
// when a window cannot be created or the procedure destroys the dialog while it initialises.
HWND Create(HINSTANCE instance, const DialogTemplateData& t, HWND parent, DLGPROC proc, LPARAM param,
            bool modal) {
  RegisterStandardClasses();
  HFONT font = nullptr;
  if (t.style & DS_SETFONT) {
    LOGFONT lf{};
    HDC screen = CreateCompatibleDC(nullptr);
    int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    DeleteDC(screen);
    if (dpi <= 0) dpi = 96;
    // Points to pixels, rounded by the + 36; the minus sign asks for character height, not cell
    // height. 8 points at 96 dpi give (768 + 36) / 72 = 11, so -11.
    lf.lfHeight = -static_cast<LONG>((t.pointSize * dpi + 36) / 72);
    lf.lfWeight = FW_NORMAL;
    // A longer face name is cut, which leaves the last element of the zeroed array as the
    // terminator.
    size_t n = std::min(t.face.size(), static_cast<size_t>(LF_FACESIZE - 1));
    std::copy(t.face.begin(), t.face.begin() + n, lf.lfFaceName);
    font = CreateFontIndirect(&lf);
  }
  int baseX, baseY;
  BaseUnits(font, &baseX, &baseY);
  RECT r = ToPixels(baseX, baseY, t.x, t.y, t.cx, t.cy);
  // A popup's template position counts from the parent's client area unless DS_ABSALIGN makes it a
  // screen position; a child's is relative to its parent already.
  if (!(t.style & WS_CHILD) && parent && !(t.style & DS_ABSALIGN)) {
    POINT origin{0, 0};
    ClientToScreen(parent, &origin);
    OffsetRect(&r, origin.x, origin.y);
  }
  const char16_t* className = t.className.empty() ? WC_DIALOG : t.className.c_str();
  HWND dialog = CreateWindowEx(t.exStyle, className, t.caption.c_str(), t.style & ~WS_VISIBLE, r.left, r.top,
                               r.right - r.left, r.bottom - r.top, parent, nullptr, instance, nullptr);
  if (!dialog) {
    // No state owns the font yet, so it is freed here; once it is in g_dialogs, WM_NCDESTROY frees
    // it.
    if (font) DeleteObject(font);
    return nullptr;
  }
  {
    std::lock_guard<std::mutex> guard(g_lock);
    DialogState& s = g_dialogs[dialog];
    s.font = font;
    s.baseX = baseX;
    s.baseY = baseY;
    s.modal = modal;
  }
  SetWindowLong(dialog, DWL_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
  if (font) SendMessage(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  for (const auto& item : t.items) {
    RECT c = ToPixels(baseX, baseY, item.x, item.y, item.cx, item.cy);
    HWND control = CreateWindowEx(item.exStyle, item.className.c_str(), item.text.c_str(), item.style | WS_CHILD,
                                  c.left, c.top, c.right - c.left, c.bottom - c.top, dialog,
                                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(item.id)), instance,
                                  const_cast<void*>(item.creationData));
    if (!control) {
      DestroyWindow(dialog);
      return nullptr;
    }
    if (font) SendMessage(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // A template button of kind BS_DEFPUSHBUTTON becomes the target of Return; with several, the
    // last one counts.
    if ((item.style & 0x0F) == 1 && item.className == u"Button") {
      std::lock_guard<std::mutex> guard(g_lock);
      g_dialogs[dialog].defaultId = item.id;
    }
  }
  HWND first = FirstTabStop(dialog);
  // The procedure gets the first tab stop in wParam and returns nonzero to let it take the focus,
  // or 0 when it has set the focus itself.
  LRESULT focus = SendMessage(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
  if (!IsWindow(dialog)) return nullptr;
  if (focus && first) SetFocus(first);
  // EndDialog may have been called during WM_INITDIALOG; such a dialog stays hidden, and RunModal
  // finds it ended and skips its loop.
  if ((t.style & WS_VISIBLE) && !IsWindowVisible(dialog)) {
    std::lock_guard<std::mutex> guard(g_lock);
    DialogState* s = Find(dialog);
    if (s && s->ended) return dialog;
  }
  if (t.style & WS_VISIBLE) ShowWindow(dialog, SW_SHOWNORMAL);
  return dialog;
}

const void* LoadTemplate(HINSTANCE instance, LPCWSTR name, size_t* size) {
  HRSRC found = FindResource(instance, name, RT_DIALOG);
  if (!found) return nullptr;
  *size = SizeofResource(instance, found);
  return LockResource(LoadResource(instance, found));
}

bool Read(LPCDLGTEMPLATE dialogTemplate, size_t size, DialogTemplateData* t) {
  if (!ReadDialogTemplate(dialogTemplate, size, t)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return true;
}

// Returns EndDialog's result, or -1 when the dialog could not be made, was destroyed without being
// ended, or WM_QUIT came first.
INT_PTR RunModal(HINSTANCE instance, const DialogTemplateData& t, HWND owner, DLGPROC proc, LPARAM param) {
  HWND dialog = Create(instance, t, owner, proc, param, true);
  if (!dialog) return -1;
  // Remembered so that an owner that was disabled before the dialog stays disabled after it.
  bool ownerEnabled = owner && IsWindowEnabled(owner);
  if (ownerEnabled) EnableWindow(owner, FALSE);
  // A missing entry counts as ended, so a dialog destroyed by its own procedure stops the loop
  // too.
  auto ended = [dialog] {
    std::lock_guard<std::mutex> guard(g_lock);
    DialogState* s = Find(dialog);
    return !s || s->ended;
  };
  // Shown even when the template lacks WS_VISIBLE, as the owner no longer takes input.
  if (!ended() && !IsWindowVisible(dialog)) ShowWindow(dialog, SW_SHOWNORMAL);
  while (IsWindow(dialog) && !ended()) {
    MSG message;
    if (!GetMessage(&message, nullptr, 0, 0)) {
      // GetMessage has consumed WM_QUIT, so its exit code is passed on rather than lost with this
      // loop.
      user::PassQuitOn(static_cast<int>(message.wParam));
      break;
    }
    if (!IsDialogMessage(dialog, &message)) {
      TranslateMessage(&message);
      DispatchMessage(&message);
    }
  }
  INT_PTR result = -1;
  {
    // Read before DestroyWindow, because WM_NCDESTROY erases the state.
    std::lock_guard<std::mutex> guard(g_lock);
    if (DialogState* s = Find(dialog)) result = s->ended ? s->result : -1;
  }
  // Enabled before the dialog goes, since a disabled owner cannot take the activation and some
  // other window could get it.
  if (ownerEnabled && IsWindow(owner)) EnableWindow(owner, TRUE);
  if (IsWindow(dialog)) {
    ShowWindow(dialog, SW_HIDE);
    if (owner && IsWindow(owner) && IsWindowVisible(owner)) SetActiveWindow(owner);
    DestroyWindow(dialog);
  }
  return result;
}

}  // namespace

void SetSoftKeyHook(SoftKeyHook hook) { g_softKeys = hook; }

// Offers F1 as key 0 and F2 as key 1 to the hook, with the window the key was sent to;
// IsDialogMessage passes the dialog instead. FALSE leaves the key to the caller.
BOOL TranslateSoftKey(const MSG* message) {
  if (!message || message->message != WM_KEYDOWN || (message->wParam != VK_F1 && message->wParam != VK_F2))
    return FALSE;
  if (!message->hwnd || !IsWindow(message->hwnd)) return FALSE;
  SoftKeyHook hook = g_softKeys.load();
  return hook && hook(message->hwnd, message->wParam == VK_F1 ? 0 : 1) ? TRUE : FALSE;
}

LRESULT CALLBACK DialogClassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefDlgProc(window, message, wParam, lParam);
}

}  // namespace user

using namespace user;

HWND CreateDialogIndirectParam(HINSTANCE instance, LPCDLGTEMPLATE dialogTemplate, HWND parent, DLGPROC proc,
                               LPARAM param) {
  DialogTemplateData t;
  // The caller gives no length, so half the range of size_t serves as the bound: too large to stop
  // the reader, yet small enough that its at + n test does not wrap.
  if (!Read(dialogTemplate, ~static_cast<size_t>(0) >> 1, &t)) return nullptr;
  return Create(instance, t, parent, proc, param, false);
}

HWND CreateDialogParam(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc, LPARAM param) {
  size_t size = 0;
  const void* data = LoadTemplate(instance, templateName, &size);
  DialogTemplateData t;
  if (!data || !Read(static_cast<LPCDLGTEMPLATE>(data), size, &t)) return nullptr;
  return Create(instance, t, parent, proc, param, false);
}

INT_PTR DialogBoxIndirectParam(HINSTANCE instance, LPCDLGTEMPLATE dialogTemplate, HWND owner, DLGPROC proc,
                               LPARAM param) {
  DialogTemplateData t;
  // -1 marks the failure, because 0 is an ordinary result for a dialog to end with.
  if (!Read(dialogTemplate, ~static_cast<size_t>(0) >> 1, &t)) return -1;
  return RunModal(instance, t, owner, proc, param);
}

INT_PTR DialogBoxParam(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC proc, LPARAM param) {
  size_t size = 0;
  const void* data = LoadTemplate(instance, templateName, &size);
  DialogTemplateData t;
  if (!data || !Read(static_cast<LPCDLGTEMPLATE>(data), size, &t)) return -1;
  return RunModal(instance, t, owner, proc, param);
}

// Only marks the dialog as ended: RunModal destroys a modal one after its loop, while a modeless
// one is hidden and lives on until it is destroyed.
BOOL EndDialog(HWND dialog, INT_PTR result) {
  bool modal;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    DialogState* s = Find(dialog);
    if (!s) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    s->ended = true;
    s->result = result;
    modal = s->modal;
  }
  if (modal) PostMessage(dialog, WM_NULL, 0, 0);  // wakes the modal loop
  else ShowWindow(dialog, SW_HIDE);
  return TRUE;
}

// The procedure's return value tells whether it handled the message, and the message's result is
// then read from DWL_MSGRESULT. For WM_INITDIALOG and the colour messages the return value is
// itself the result.
LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (DLGPROC proc = ProcOf(dialog)) {
    // Cleared so that a result left by an earlier message is not returned for this one.
    SetWindowLong(dialog, DWL_MSGRESULT, 0);
    INT_PTR handled = proc(dialog, message, wParam, lParam);
    if (!IsWindow(dialog)) return handled;
    switch (message) {
      case WM_INITDIALOG:
      case WM_CTLCOLORMSGBOX:
      case WM_CTLCOLOREDIT:
      case WM_CTLCOLORLISTBOX:
      case WM_CTLCOLORBTN:
      case WM_CTLCOLORDLG:
      case WM_CTLCOLORSCROLLBAR:
      case WM_CTLCOLORSTATIC:
        // No brush from the procedure means the default colours apply; for WM_INITDIALOG a 0 is an
        // answer and must reach Create.
        if (handled || message == WM_INITDIALOG) return handled;
        break;
      default:
        if (handled) return GetWindowLong(dialog, DWL_MSGRESULT);
    }
  } else if (message == WM_INITDIALOG) {
    return TRUE;
  }
  switch (message) {
    case WM_CLOSE:
      // In order with the other posts; nothing is destroyed unless the procedure does it.
      PostMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
      return 0;
    case WM_ERASEBKGND: {
      RECT r;
      GetClientRect(dialog, &r);
      HDC dc = reinterpret_cast<HDC>(wParam);
      // Sent to the dialog itself, so that its procedure can choose the background brush.
      LRESULT brush = SendMessage(dialog, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(dialog));
      FillRect(dc, &r, brush ? reinterpret_cast<HBRUSH>(brush) : GetSysColorBrush(COLOR_WINDOW));
      return 1;
    }
    case WM_GETFONT: {
      std::lock_guard<std::mutex> guard(g_lock);
      DialogState* s = Find(dialog);
      return reinterpret_cast<LRESULT>(s ? s->font : nullptr);
    }
    case DM_GETDEFID: {
      std::lock_guard<std::mutex> guard(g_lock);
      DialogState* s = Find(dialog);
      return s ? MAKELONG(s->defaultId, DC_HASDEFID) : 0;
    }
    case DM_SETDEFID: {
      std::lock_guard<std::mutex> guard(g_lock);
      if (DialogState* s = Find(dialog)) s->defaultId = static_cast<WORD>(wParam);
      return TRUE;
    }
    case WM_NEXTDLGCTL: {
      // With lParam set, wParam is the control's handle; otherwise it is a direction, nonzero for
      // the previous tab stop.
      HWND target = lParam ? reinterpret_cast<HWND>(wParam) : GetNextDlgTabItem(dialog, GetFocus(), wParam != 0);
      if (target) SetFocus(target);
      return 0;
    }
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus && IsChild(dialog, focus)) {
          std::lock_guard<std::mutex> guard(g_lock);
          if (DialogState* s = Find(dialog)) s->lastFocus = focus;
        }
      }
      return DefWindowProc(dialog, message, wParam, lParam);
    case WM_SETFOCUS: {
      HWND target;
      {
        std::lock_guard<std::mutex> guard(g_lock);
        DialogState* s = Find(dialog);
        target = s ? s->lastFocus : nullptr;
      }
      if (!target || !IsWindow(target) || !IsChild(dialog, target)) target = FirstTabStop(dialog);
      if (target) SetFocus(target);
      return 0;
    }
    case WM_NCDESTROY: {
      HFONT font = nullptr;
      {
        std::lock_guard<std::mutex> guard(g_lock);
        // Child windows are destroyed before their parent gets this message, so the controls are
        // done with the font.
        if (DialogState* s = Find(dialog)) font = s->font;
        g_dialogs.erase(dialog);
      }
      if (font) DeleteObject(font);
      return DefWindowProc(dialog, message, wParam, lParam);
    }
    default: return DefWindowProc(dialog, message, wParam, lParam);
  }
}

// TRUE means the message has been dealt with, dispatched if need be, and the caller must not
// dispatch it again; FALSE leaves it to the caller.
BOOL IsDialogMessage(HWND dialog, LPMSG message) {
  if (!message || !dialog || !IsWindow(dialog)) return FALSE;
  if (message->hwnd != dialog && !IsChild(dialog, message->hwnd)) return FALSE;
  if (message->message == WM_KEYDOWN) {
    HWND focus = GetFocus();
    // The focused control tells which keys it wants for itself; a code of 0 leaves them to the
    // dialog.
    LRESULT code = focus ? SendMessage(focus, WM_GETDLGCODE, message->wParam, reinterpret_cast<LPARAM>(message)) : 0;
    switch (message->wParam) {
      case VK_TAB:
        if (code & (DLGC_WANTTAB | DLGC_WANTMESSAGE)) break;
        if (HWND next = GetNextDlgTabItem(dialog, focus, GetKeyState(VK_SHIFT) < 0)) SetFocus(next);
        return TRUE;
      case VK_RETURN: {
        if (code & DLGC_WANTMESSAGE) break;
        WORD id;
        if (focus && IsChild(dialog, focus) && IsPushButton(focus)) {
          id = static_cast<WORD>(GetDlgCtrlID(focus));
        } else {
          LRESULT def = SendMessage(dialog, DM_GETDEFID, 0, 0);
          id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
        }
        HWND button = GetDlgItem(dialog, id);
        // Return is swallowed when its button is disabled, so no command is sent that a click
        // could not send.
        if (button && !IsWindowEnabled(button)) return TRUE;
        Command(dialog, id);
        return TRUE;
      }
      case VK_F1:
      case VK_F2:
        if (SoftKeyHook hook = g_softKeys.load())
          if (hook(dialog, message->wParam == VK_F1 ? 0 : 1)) return TRUE;
        break;
      case VK_ESCAPE:
        if (code & DLGC_WANTMESSAGE) break;
        Command(dialog, IDCANCEL);
        return TRUE;
      default: break;
    }
  }
  TranslateMessage(message);
  DispatchMessage(message);
  return TRUE;
}

// Template units in, pixels out: with base units 6 and 13, {4, 8, 54, 22} becomes {6, 13, 81, 35}.
// On FALSE the rectangle is unchanged.
BOOL MapDialogRect(HWND dialog, LPRECT rect) {
  if (!rect) return FALSE;
  std::lock_guard<std::mutex> guard(g_lock);
  DialogState* s = Find(dialog);
  if (!s) return FALSE;
  *rect = ToPixels(s->baseX, s->baseY, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
  return TRUE;
}

LONG GetDialogBaseUnits() {
  int x, y;
  BaseUnits(nullptr, &x, &y);
  return MAKELONG(x, y);
}

// Goes through the tab stops among the direct children in sibling order and wraps at both ends. A
// control that is not among them, such as null, gives the first stop or, backwards, the last.
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  using user::IsTabStop;
  std::vector<HWND> stops;
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (IsTabStop(c)) stops.push_back(c);
  if (stops.empty()) return nullptr;
  auto it = std::find(stops.begin(), stops.end(), control);
  if (it == stops.end()) return previous ? stops.back() : stops.front();
  size_t i = static_cast<size_t>(it - stops.begin());
  // Adding the size first keeps the unsigned index from passing below 0: with 3 stops, back from 0
  // is (0 + 3 - 1) % 3 = 2.
  return previous ? stops[(i + stops.size() - 1) % stops.size()] : stops[(i + 1) % stops.size()];
}

BOOL SetDlgItemText(HWND dialog, int id, LPCWSTR text) {
  HWND item = GetDlgItem(dialog, id);
  return item ? SetWindowText(item, text) : FALSE;
}

UINT GetDlgItemText(HWND dialog, int id, LPWSTR buffer, int maxCount) {
  HWND item = GetDlgItem(dialog, id);
  if (!item) {
    // GetDlgItemInt relies on this: a missing control reads as an empty string, which does not
    // translate.
    if (buffer && maxCount > 0) buffer[0] = 0;
    return 0;
  }
  return static_cast<UINT>(GetWindowText(item, buffer, maxCount));
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
  std::u16string text;
  // In 64 bits the smallest int can be negated: 0x80000000 taken as signed is -2147483648, and u
  // becomes 2147483648.
  long long v = isSigned ? static_cast<long long>(static_cast<int>(value)) : static_cast<long long>(value);
  bool negative = v < 0;
  unsigned long long u = negative ? static_cast<unsigned long long>(-v) : static_cast<unsigned long long>(v);
  // Runs at least once, so that 0 gives one digit.
  do {
    text.insert(text.begin(), static_cast<char16_t>(u'0' + u % 10));
    u /= 10;
  } while (u);
  if (negative) text.insert(text.begin(), u'-');
  return SetDlgItemText(dialog, id, text.c_str());
}

// Accepts digits with spaces around them and, if signed, a leading minus. Anything else, or a
// value out of range, gives 0 with *translated FALSE, which tells a failure from a real 0.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
  char16_t buffer[32];
  GetDlgItemText(dialog, id, buffer, 32);
  const char16_t* p = buffer;
  while (*p == u' ') ++p;
  bool negative = false;
  if (isSigned && *p == u'-') negative = true, ++p;
  long long v = 0;
  bool digits = false;
  while (*p >= u'0' && *p <= u'9') {
    v = v * 10 + (*p++ - u'0');
    digits = true;
    // Stops long before v could overflow; a value this large fails the range test whatever
    // follows.
    if (v > 0xFFFFFFFFLL) break;
  }
  while (*p == u' ') ++p;
  // The negative side reaches one further: -2147483648 passes, 2147483648 does not.
  bool ok = digits && !*p && (isSigned ? v <= 0x7FFFFFFFLL + (negative ? 1 : 0) : v <= 0xFFFFFFFFLL);
  if (translated) *translated = ok;
  if (!ok) return 0;
  return static_cast<UINT>(negative ? -v : v);
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND item = GetDlgItem(dialog, id);
  if (!item) return FALSE;
  SendMessage(item, 0x00F1 /* BM_SETCHECK */, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  HWND item = GetDlgItem(dialog, id);
  return item ? static_cast<UINT>(SendMessage(item, 0x00F0 /* BM_GETCHECK */, 0, 0)) : 0;
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND item = GetDlgItem(dialog, id);
  return item ? SendMessage(item, message, wParam, lParam) : 0;
}
