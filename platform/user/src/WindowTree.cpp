// Classes, creation and destruction, window longs, the tree and its queries, text and enumeration.
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "Screen.h"
#include "Threads.h"
#include "ScrollBar.h"
#include "StandardClasses.h"
#include "UserState.h"

using namespace user;

namespace {

// Folds the ASCII letters a to z and nothing else, so names with accented letters must match
// exactly in those letters.
char16_t Fold(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

bool SameName(const std::u16string& a, const std::u16string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) {
           return Fold(x) == Fold(y);
         });
}

// A class may be given as a small number in place of a text pointer; values below 0x10000 are
// taken as such atoms.
bool IsAtom(LPCWSTR name) { return reinterpret_cast<uintptr_t>(name) < 0x10000; }

// The result points into the class vector, so registering or unregistering a class can invalidate
// it. Use it under the lock and do not keep it.
WindowClass* FindClassLocked(LPCWSTR name) {
  if (!name) return nullptr;
  for (WindowClass& c : S().classes) {
    if (IsAtom(name) ? c.atom == static_cast<ATOM>(reinterpret_cast<uintptr_t>(name)) : SameName(c.name, name))
      return &c;
  }
  return nullptr;
}

// Null accepts every class. An atom is first turned into a name through this program's class
// table, so it can also be compared with the class name of another program's window. That lookup
// takes the lock, so callers must not hold it.
bool ClassMatches(const std::u16string& className, LPCWSTR wanted) {
  if (!wanted) return true;
  if (IsAtom(wanted)) {
    std::lock_guard<std::mutex> guard(Lock());
    WindowClass* c = FindClassLocked(wanted);
    return c && SameName(c->name, className);
  }
  return SameName(className, wanted);
}

ForeignWindows* Foreign() {
  std::lock_guard<std::mutex> guard(Lock());
  return S().foreign;
}

// Returns the count without the terminator and cuts what does not fit: "Button" into a buffer of 4
// gives "But" and 3. A null or empty buffer gets nothing and 0.
int CopyText(const std::u16string& text, LPWSTR buffer, int maxCount) {
  if (!buffer || maxCount <= 0) return 0;
  int n = std::min<int>(static_cast<int>(text.size()), maxCount - 1);
  std::copy(text.begin(), text.begin() + n, buffer);
  buffer[n] = 0;
  return n;
}

// Inserts a top-level window at the front, behind the topmost ones unless it is one.
void InsertTopLevel(Window* w) {
  auto& list = S().topLevel;
  auto at = list.begin();
  if (!(w->exStyle & WS_EX_TOPMOST))
    while (at != list.end() && ((*at)->exStyle & WS_EX_TOPMOST)) ++at;
  list.insert(at, w);
}

// Takes a window down in stages: owned windows, hiding, WM_DESTROY, children, WM_NCDESTROY, and
// last its removal from the table. The lock is released between stages because window procedures
// run there, so each stage that needs the window looks it up again instead of keeping a pointer.
BOOL DestroyNow(HWND handle) {
  std::vector<HWND> owned;
  {
    std::lock_guard<std::mutex> guard(Lock());
    Window* w = FindLocked(handle);
    if (!w || w->destroying) return FALSE;
    // Turns away a second destruction of the same window, such as a DestroyWindow call from its
    // own WM_DESTROY handler.
    w->destroying = true;
    for (Window* t : S().topLevel)
      if (t->owner == w) owned.push_back(t->handle);
  }
  // DestroyWindow takes the lock and changes the top-level list, which is why the handles were
  // collected first.
  for (HWND o : owned) DestroyWindow(o);
  std::vector<RECT> desktop;
  {
    std::lock_guard<std::mutex> guard(Lock());
    Window* w = FindLocked(handle);
    if (w && IsShown(w)) {
      // The area must be measured before WS_VISIBLE is cleared, because a hidden window has no
      // visible part left to expose.
      Region area = VisibleRegion(w, false, false);
      w->style &= ~WS_VISIBLE;
      ExposeLocked(area, &desktop);
    }
  }
  PaintDesktop(desktop);
  WindowLeaving(handle, true);
  // The window and its children can still be found by handle during this message.
  CallProc(handle, WM_DESTROY, 0, 0);
  // Collected after WM_DESTROY, so that children its handler added or removed are taken into
  // account.
  std::vector<HWND> children;
  {
    std::lock_guard<std::mutex> guard(Lock());
    if (Window* w = FindLocked(handle))
      for (Window* c : w->children) children.push_back(c->handle);
  }
  for (HWND c : children) DestroyWindow(c);
  CallProc(handle, WM_NCDESTROY, 0, 0);
  ForgetScrollBars(handle);
  std::shared_ptr<Window> gone;  // freed outside the lock
  {
    std::lock_guard<std::mutex> guard(Lock());
    State& s = S();
    auto it = s.windows.find(reinterpret_cast<uintptr_t>(handle));
    if (it != s.windows.end()) {
      gone = it->second;
      gone->alive = false;
      UnlinkWindow(gone.get());
      for (Window* c : gone->children) c->parent = nullptr;  // children of another thread that outlived the call
      gone->children.clear();
      for (auto& [h, other] : s.windows)
        if (other->owner == gone.get()) other->owner = nullptr;
      // Timers live in the queue of the window's thread and name their window by handle, so they
      // have to be removed separately.
      auto& timers = gone->queue->timers;
      timers.erase(std::remove_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.window == handle; }),
                   timers.end());
      // Handlers that ran after WindowLeaving may have set these to the dying window, so they are
      // cleared once more.
      if (s.focus == handle) s.focus = nullptr;
      if (s.active == handle) s.active = nullptr;
      if (s.capture == handle) s.capture = nullptr;
      s.windows.erase(it);
    }
  }
  Changed();
  return TRUE;
}

}  // namespace

ATOM RegisterClass(const WNDCLASS* wc) {
  // A new class needs a non-empty text name; an atom is refused here, though lookups accept one.
  if (!wc || !wc->lpszClassName || IsAtom(wc->lpszClassName) || !*wc->lpszClassName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard<std::mutex> guard(Lock());
  if (FindClassLocked(wc->lpszClassName)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  // Atoms count up from 0xC000, in the range below 0x10000 that IsAtom recognises. Unregistering a
  // class does not give its number back.
  static ATOM next = 0xC000;
  WindowClass c;
  c.name = wc->lpszClassName;
  c.info = *wc;
  // These pointers belong to the caller and may not outlive the call. The name is kept as a copy
  // in c.name; the menu name is not kept.
  c.info.lpszClassName = nullptr;
  c.info.lpszMenuName = nullptr;
  c.atom = next++;
  S().classes.push_back(std::move(c));
  return S().classes.back().atom;
}

// Existing windows of the class go on working, since CreateWindowEx copied the class data and
// procedure into each of them.
BOOL UnregisterClass(LPCWSTR className, HINSTANCE) {
  std::lock_guard<std::mutex> guard(Lock());
  WindowClass* c = FindClassLocked(className);
  if (!c) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  auto& list = S().classes;
  list.erase(list.begin() + (c - list.data()));
  return TRUE;
}

BOOL GetClassInfo(HINSTANCE, LPCWSTR className, LPWNDCLASS wc) {
  // Comes before the lock is taken, because registering classes takes the same lock.
  RegisterStandardClasses();
  std::lock_guard<std::mutex> guard(Lock());
  WindowClass* c = FindClassLocked(className);
  if (!c || !wc) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  *wc = c->info;
  wc->lpszClassName = className;  // the caller's text, as it passed it
  return TRUE;
}

int GetClassName(HWND window, LPWSTR buffer, int maxCount) {
  WindowDescription d;
  if (!DescribeWindow(window, &d)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return CopyText(d.className, buffer, maxCount);
}

namespace {

// The top-level window of another program's window given as an owner; null for an own window.
HWND ForeignOwner(HWND window) {
  {
    std::lock_guard<std::mutex> guard(Lock());
    if (FindLocked(window)) return nullptr;
  }
  ForeignWindows* foreign = Foreign();
  if (!foreign || !foreign->IsForeign(window)) return nullptr;
  WindowDescription d;
  // The limit of 64 steps ends the climb even if the reported parents form a loop; the answer is
  // then null, as for a window that cannot be described.
  for (int depth = 0; depth < 64 && foreign->Describe(window, &d); ++depth) {
    if (!d.parent) return window;
    window = d.parent;
  }
  return nullptr;
}

}  // namespace

HWND CreateWindow(LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width, int height,
                  HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  return CreateWindowEx(0, className, windowName, style, x, y, width, height, parent, menu, instance, param);
}

// Enters the window into the table and the tree while hidden, then runs the creation messages on
// the calling thread without the lock. A zero from WM_NCCREATE or -1 from WM_CREATE destroys the
// window again and gives null. Showing it is the last step.
HWND CreateWindowEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parentHandle, HMENU menu, HINSTANCE instance, LPVOID param) {
  // This call and the next two can take the lock, so they come before it is held.
  RegisterStandardClasses();
  auto queue = CurrentQueue();
  auto w = std::make_shared<Window>();
  if (parentHandle && !(style & WS_CHILD)) w->foreignOwner = ForeignOwner(parentHandle);
  HWND handle;
  CreateHook hook;
  CREATESTRUCT cs{};
  {
    std::lock_guard<std::mutex> guard(Lock());
    State& s = S();
    WindowClass* c = FindClassLocked(className);
    if (!c) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    Window* parent = nullptr;
    Window* owner = nullptr;
    if (style & WS_CHILD) {
      parent = FindLocked(parentHandle);
      if (!parent) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
      }
    } else if (parentHandle) {
      // An owner has to be top-level, so a control given as owner is replaced by the window at the
      // top of its parents. Another program's window is not found here and leaves this null;
      // foreignOwner holds it instead.
      owner = FindLocked(parentHandle);
      while (owner && owner->parent) owner = owner->parent;
    }
    // CW_USEDEFAULT in x sets both x and y, and in width sets both sizes; y and height are not
    // tested by themselves.
    if (parent) {
      if (x == CW_USEDEFAULT) x = y = 0;
      if (width == CW_USEDEFAULT) width = height = 0;
    } else {
      if (x == CW_USEDEFAULT) x = y = 0;
      if (width == CW_USEDEFAULT) {
        // Fills the screen from the window's corner: on a screen 480 wide, x = 20 gives a width of
        // 460.
        width = Screen::Get().Width() - x;
        height = Screen::Get().Height() - y;
      }
    }
    // The process id fills the upper 32 bits and the counter is shifted left by one, so the
    // handles are even: process 5 and number 3 give 0x500000006.
    handle = reinterpret_cast<HWND>((static_cast<uintptr_t>(getpid()) << 32) | (s.nextWindow++ << 1));
    w->handle = handle;
    w->threadId = queue->threadId;
    w->queue = queue;
    w->className = c->name;
    w->cls = c->info;
    w->proc = c->info.lpfnWndProc;
    // WS_VISIBLE is held back so that the window counts as hidden until ShowWindow at the end.
    w->style = style & ~WS_VISIBLE;
    w->exStyle = exStyle;
    w->parent = parent;
    w->owner = owner;
    // Negative sizes become 0, so the right and bottom edges do not fall before the left and top.
    w->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    w->text = windowName ? windowName : u"";
    w->instance = instance;
    // For a child the menu argument carries the control id that GetDlgItem searches for; a
    // top-level window starts with 0.
    w->id = parent ? reinterpret_cast<LONG_PTR>(menu) : 0;
    w->extra.assign(static_cast<size_t>(std::max(c->info.cbWndExtra, 0)), 0);
    s.windows[reinterpret_cast<uintptr_t>(handle)] = w;
    if (parent) parent->children.push_back(w.get());  // a new child goes below its siblings
    else InsertTopLevel(w.get());
    hook = s.createHook;
    // Carries the resolved position and size, but the style as the caller gave it, WS_VISIBLE
    // included.
    cs = CREATESTRUCT{param, instance, menu, parentHandle, height, width, y, x, static_cast<LONG>(style), windowName,
                      className, exStyle};
  }
  // The hook sees the window before its procedure gets any message from here.
  if (hook) hook(handle, &cs);
  if (!CallProc(handle, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    DestroyNow(handle);
    return nullptr;
  }
  // The handler may have destroyed its own window, so IsWindow is checked too; DestroyNow then
  // finds nothing and does no harm by being called.
  if (CallProc(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1 || !IsWindow(handle)) {
    DestroyNow(handle);
    return nullptr;
  }
  RECT client{};
  GetClientRect(handle, &client);
  // Goes straight to the procedure, so the window learns its client size before it is first shown.
  CallProc(handle, WM_SIZE, SIZE_RESTORED, MAKELONG(client.right, client.bottom));
  if (style & WS_VISIBLE) ShowWindow(handle, (style & WS_MINIMIZE) ? SW_SHOWMINNOACTIVE : SW_SHOW);
  // Handlers run during sizing and showing can destroy the window, in which case the caller must
  // not get a dead handle.
  return IsWindow(handle) ? handle : nullptr;
}

BOOL DestroyWindow(HWND window) {
  if (!IsWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Destruction sends messages to the window's procedure, so it is run on the thread that owns the
  // window, and the caller waits for the result.
  return static_cast<BOOL>(RunOnOwner(window, [window] { return static_cast<LRESULT>(DestroyNow(window)); }));
}

BOOL IsWindow(HWND window) {
  if (!window) return FALSE;
  {
    std::lock_guard<std::mutex> guard(Lock());
    if (FindLocked(window)) return TRUE;
  }
  ForeignWindows* foreign = Foreign();
  // The null description makes this a plain test of whether the other program's window exists.
  return foreign && foreign->IsForeign(window) && DescribeWindow(window, nullptr) ? TRUE : FALSE;
}

LONG_PTR GetWindowLong(HWND window, int index) {
  {
    std::lock_guard<std::mutex> guard(Lock());
    if (Window* w = FindLocked(window)) {
      switch (index) {
        case GWL_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
        case GWL_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
        // A child reports its parent. A top-level window reports its owner, from this program if
        // there is one and otherwise from another.
        case GWL_HWNDPARENT: {
          Window* p = w->parent ? w->parent : w->owner;
          return reinterpret_cast<LONG_PTR>(p ? p->handle : w->parent ? nullptr : w->foreignOwner);
        }
        case GWL_ID: return w->id;
        // Passing through LONG extends the sign, so a style with the top bit set, such as
        // WS_POPUP, comes back negative.
        case GWL_STYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->style));
        case GWL_EXSTYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->exStyle));
        case GWL_USERDATA: return w->userData;
        default:
          // An index from 0 up is a byte offset into the extra bytes, and the whole value must
          // fit: with 8 extra bytes, index 0 passes and index 1 fails because 1 + 8 > 8. The copy
          // goes through memcpy because the offset need not be aligned.
          if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG_PTR) <= w->extra.size()) {
            LONG_PTR value;
            std::memcpy(&value, w->extra.data() + index, sizeof value);
            return value;
          }
          SetLastError(ERROR_INVALID_PARAMETER);
          return 0;
      }
    }
  }
  WindowDescription d;
  if (DescribeWindow(window, &d)) {
    // Another program's window answers for its two style values; other indexes give 0 without
    // setting an error.
    if (index == GWL_STYLE) return static_cast<LONG>(d.style);
    if (index == GWL_EXSTYLE) return static_cast<LONG>(d.exStyle);
    return 0;
  }
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return 0;
}

// Returns the previous value. Style changes to another program's window go to the provider before
// the lock is taken, since Foreign() takes it as well.
LONG_PTR SetWindowLong(HWND window, int index, LONG_PTR value) {
  if (index == GWL_STYLE || index == GWL_EXSTYLE)
    if (ForeignWindows* foreign = Foreign(); foreign && foreign->IsForeign(window))
      return foreign->SetLong(window, index, value);
  std::lock_guard<std::mutex> guard(Lock());
  Window* w = FindLocked(window);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  LONG_PTR old = 0;
  switch (index) {
    case GWL_WNDPROC:
      old = reinterpret_cast<LONG_PTR>(w->proc);
      w->proc = reinterpret_cast<WNDPROC>(value);
      break;
    case GWL_HINSTANCE:
      old = reinterpret_cast<LONG_PTR>(w->instance);
      w->instance = reinterpret_cast<HINSTANCE>(value);
      break;
    case GWL_ID:
      old = w->id;
      w->id = value;
      break;
    // Just the bits are stored; nothing here repaints the window or moves it in the front-to-back
    // order.
    case GWL_STYLE:
      old = static_cast<LONG>(w->style);
      w->style = static_cast<DWORD>(value);
      break;
    case GWL_EXSTYLE:
      old = static_cast<LONG>(w->exStyle);
      w->exStyle = static_cast<DWORD>(value);
      break;
    case GWL_USERDATA:
      old = w->userData;
      w->userData = value;
      break;
    default:
      if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG_PTR) <= w->extra.size()) {
        // The old value is copied out before the new one overwrites the same bytes.
        std::memcpy(&old, w->extra.data() + index, sizeof old);
        std::memcpy(w->extra.data() + index, &value, sizeof value);
        break;
      }
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
  }
  return old;
}

LRESULT CallWindowProc(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(window, message, wParam, lParam) : 0;
}

HWND GetParent(HWND window) {
  std::lock_guard<std::mutex> guard(Lock());
  Window* w = FindLocked(window);
  if (!w) return nullptr;
  if (w->parent) return w->parent->handle;
  // An owned window without WS_POPUP gets null here, while GetWindow with GW_OWNER reports its
  // owner regardless of style.
  if (!(w->style & WS_POPUP)) return nullptr;
  return w->owner ? w->owner->handle : w->foreignOwner;
}

// A null parent makes the window top-level. Null comes back both on failure and when the window
// had no parent before.
HWND SetParent(HWND child, HWND parent) {
  std::lock_guard<std::mutex> guard(Lock());
  Window* w = FindLocked(child);
  Window* p = parent ? FindLocked(parent) : nullptr;
  if (!w || (parent && !p)) return nullptr;
  HWND old = w->parent ? w->parent->handle : nullptr;
  // Unlinking uses w->parent to pick the list to remove from, so it must happen before the parent
  // changes.
  UnlinkWindow(w);
  w->parent = p;
  // The window goes in front of its new siblings, unlike a newly created child, which goes behind
  // them.
  if (p) p->children.insert(p->children.begin(), w);
  else InsertTopLevel(w);
  return old;
}

HWND GetWindow(HWND window, UINT command) {
  std::lock_guard<std::mutex> guard(Lock());
  Window* w = FindLocked(window);
  if (!w) return nullptr;
  if (command == GW_CHILD) return w->children.empty() ? nullptr : w->children.front()->handle;
  if (command == GW_OWNER) return w->owner ? w->owner->handle : w->foreignOwner;
  // These lists run front first, so GW_HWNDNEXT is the window just behind this one and GW_HWNDPREV
  // the one just in front.
  const auto& siblings = w->parent ? w->parent->children : S().topLevel;
  auto it = std::find(siblings.begin(), siblings.end(), w);
  switch (command) {
    case GW_HWNDFIRST: return siblings.front()->handle;
    case GW_HWNDLAST: return siblings.back()->handle;
    case GW_HWNDNEXT: return (it == siblings.end() || it + 1 == siblings.end()) ? nullptr : (*(it + 1))->handle;
    case GW_HWNDPREV: return (it == siblings.begin() || it == siblings.end()) ? nullptr : (*(it - 1))->handle;
    default: return nullptr;
  }
}

HWND GetNextWindow(HWND window, UINT command) { return GetWindow(window, command); }

HWND GetTopWindow(HWND parent) {
  if (!parent) {
    std::lock_guard<std::mutex> guard(Lock());
    return S().topLevel.empty() ? nullptr : S().topLevel.front()->handle;
  }
  return GetWindow(parent, GW_CHILD);
}

// Flags other than GA_PARENT and GA_ROOTOWNER give the topmost window reached through parents,
// which is the window itself if it has none.
HWND GetAncestor(HWND window, UINT flags) {
  std::lock_guard<std::mutex> guard(Lock());
  Window* w = FindLocked(window);
  if (!w) return nullptr;
  if (flags == GA_PARENT) return w->parent ? w->parent->handle : nullptr;
  while (w->parent) w = w->parent;
  if (flags == GA_ROOTOWNER)
    while (w->owner) w = w->owner;
  return w->handle;
}

// The desktop has no window of its own; null passed on to GetTopWindow selects the top-level list.
HWND GetDesktopWindow() { return nullptr; }

BOOL IsChild(HWND parent, HWND window) {
  std::lock_guard<std::mutex> guard(Lock());
  Window* w = FindLocked(window);
  // Starts at the parent, so a window is not its own child, and climbs all levels, so
  // grandchildren count.
  for (w = w ? w->parent : nullptr; w; w = w->parent)
    if (w->handle == parent) return TRUE;
  return FALSE;
}

// Searches direct children, front first, so with duplicate ids the frontmost one is returned.
HWND GetDlgItem(HWND dialog, int id) {
  std::lock_guard<std::mutex> guard(Lock());
  Window* w = FindLocked(dialog);
  if (!w) return nullptr;
  for (Window* c : w->children)
    if (c->id == id) return c->handle;
  return nullptr;
}

int GetDlgCtrlID(HWND window) { return static_cast<int>(GetWindowLong(window, GWL_ID)); }

DWORD GetWindowThreadProcessId(HWND window, LPDWORD processId) {
  WindowDescription d;
  if (!DescribeWindow(window, &d)) {
    if (processId) *processId = 0;
    return 0;
  }
  if (processId) *processId = d.processId;
  return d.threadId;
}

BOOL SetWindowText(HWND window, LPCWSTR text) {
  if (!IsWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // A null text is sent as an empty one, so the procedure gets a valid pointer.
  return static_cast<BOOL>(SendMessage(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : u"")));
}

int GetWindowText(HWND window, LPWSTR buffer, int maxCount) {
  bool own;
  {
    std::lock_guard<std::mutex> guard(Lock());
    Window* w = FindLocked(window);
    // The answer is kept in a flag because SendMessage has to run after the lock is released.
    own = w && w->threadId == GetCurrentThreadId();
  }
  if (own) return static_cast<int>(SendMessage(window, WM_GETTEXT, maxCount, reinterpret_cast<LPARAM>(buffer)));
  // Another thread's or program's window answers from the table, never waiting for its thread.
  WindowDescription d;
  if (!DescribeWindow(window, &d)) {
    if (buffer && maxCount > 0) buffer[0] = 0;
    return 0;
  }
  return CopyText(d.text, buffer, maxCount);
}

// Divides the work as GetWindowText does: the calling thread's own windows are asked by message,
// others are answered from their description. The length leaves out the terminator.
int GetWindowTextLength(HWND window) {
  bool own;
  {
    std::lock_guard<std::mutex> guard(Lock());
    Window* w = FindLocked(window);
    own = w && w->threadId == GetCurrentThreadId();
  }
  if (own) return static_cast<int>(SendMessage(window, WM_GETTEXTLENGTH, 0, 0));
  WindowDescription d;
  return DescribeWindow(window, &d) ? static_cast<int>(d.text.size()) : 0;
}

// Searches this program's windows from front to back, then other programs'. Class names ignore
// ASCII case but titles must match exactly. A null argument accepts anything, whereas an empty
// title matches just windows without text.
HWND FindWindow(LPCWSTR className, LPCWSTR windowName) {
  std::vector<HWND> own = TopLevelWindows();
  for (HWND h : own) {
    WindowDescription d;
    // The list is a snapshot, so a window may be gone by the time it is described.
    if (!DescribeWindow(h, &d)) continue;
    if (ClassMatches(d.className, className) && (!windowName || d.text == windowName)) return h;
  }
  if (ForeignWindows* foreign = Foreign()) {
    for (HWND h : foreign->TopLevelWindows()) {
      WindowDescription d;
      if (!foreign->Describe(h, &d)) continue;
      if (ClassMatches(d.className, className) && (!windowName || d.text == windowName)) return h;
    }
  }
  return nullptr;
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam) {
  if (!proc) return FALSE;
  std::vector<HWND> list = TopLevelWindows();
  if (ForeignWindows* foreign = Foreign()) {
    std::vector<HWND> others = foreign->TopLevelWindows();
    list.insert(list.end(), others.begin(), others.end());
  }
  // An earlier callback may have destroyed a later window, so each handle is checked just before
  // its turn. A zero from the callback stops the walk, and the result is still TRUE.
  for (HWND h : list)
    if (IsWindow(h) && !proc(h, lParam)) break;
  return TRUE;
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
  if (!proc) return FALSE;
  std::vector<HWND> list;
  {
    std::lock_guard<std::mutex> guard(Lock());
    Window* w = FindLocked(parent);
    if (!w) return FALSE;
    // Walks all descendants depth first without recursion. Each window's children are put at the
    // head of the pending list, so they follow it directly: A with child A1, then B, yields A, A1,
    // B.
    std::vector<Window*> pending(w->children.begin(), w->children.end());
    while (!pending.empty()) {
      Window* c = pending.front();
      pending.erase(pending.begin());
      list.push_back(c->handle);
      pending.insert(pending.begin(), c->children.begin(), c->children.end());
    }
  }
  // The callbacks run after the lock is released, on handles gathered beforehand, so they may call
  // back into the window system.
  for (HWND h : list)
    if (IsWindow(h) && !proc(h, lParam)) break;
  return TRUE;
}
