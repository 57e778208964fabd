/*
 * Ties window handles to CWnd objects, routes messages to them and runs the message loops. A
 * create hook attaches the object announced in t_creating to its new window and puts AfxWndProc in
 * place of the window's procedure. From there a message goes through WindowProc and OnWndMsg to
 * the message map, with notifications offered to the child control's object first, and what nobody
 * handles ends in DefWindowProc. Any handler may delete its object, so callers keep a flag on
 * their stack that the destructor sets through m_pbDeleted.
 */
#include "CWnd.h"

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "CDialog.h"
#include "CMenu.h"
#include "CStdCtrls.h"
#include "WindowSystem.h"

namespace {

// Guards the permanent map, which all threads share. The mutex is not recursive, so code that
// holds it must not call FromHandlePermanent.
std::mutex& MapLock() {
  static std::mutex lock;
  return lock;
}

// Permanent objects of every thread's windows.
std::unordered_map<HWND, CWnd*>& Permanent() {
  static std::unordered_map<HWND, CWnd*> map;
  return map;
}

// Owns the wrappers FromHandle makes for windows without an object. Each thread has its own set,
// so no lock is needed.
struct TempMap {
  std::unordered_map<HWND, std::unique_ptr<CWnd>> windows;
};
thread_local TempMap t_temp;

// The object whose window is being created on this thread: the create hook attaches it.
thread_local CWnd* t_creating = nullptr;

// The messages being handled on this thread, innermost last (Default and GetCurrentMessage).
thread_local std::vector<MSG> t_messages;

void Attach(CWnd* object, HWND window);

void OnCreateHook(HWND window, const CREATESTRUCT*) {
  CWnd* object = t_creating;
  if (!object) return;
  // Cleared before attaching, so that child windows created while this one is being set up do not
  // take the same object.
  t_creating = nullptr;
  Attach(object, window);
}

// Registers the hook while the program loads, ahead of the windows the application creates later.
struct HookAtLoad {
  HookAtLoad() { user::SetCreateHook(&OnCreateHook); }
} g_hookAtLoad;

}  // namespace

// Gives the free functions of this code a way to two members of CWnd.
struct CWndAccess {
  static WNDPROC& Super(CWnd* w) { return w->m_pfnSuper; }
  static bool*& Deleted(CWnd* w) { return w->m_pbDeleted; }
};

namespace {

void Attach(CWnd* object, HWND window) {
  object->m_hWnd = window;
  {
    std::lock_guard<std::mutex> guard(MapLock());
    // Entered before the procedure is changed, so that AfxWndProc finds the object from its first
    // message on.
    Permanent()[window] = object;
  }
  auto old = reinterpret_cast<WNDPROC>(
      SetWindowLong(window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&CWnd::AfxWndProc)));
  // If AfxWndProc was already in place, keeping it as the previous procedure would make
  // DefWindowProc call back into it without end.
  CWndAccess::Super(object) = old == &CWnd::AfxWndProc ? nullptr : old;
}

// Window class names: a name registered through AfxRegisterClass is found with its "WCE_" prefix.
std::u16string ClassName(LPCTSTR name) {
  // Values up to 0xFFFF are class atoms, not pointers, and must not be read as text.
  if (!name || reinterpret_cast<ULONG_PTR>(name) <= 0xFFFF) return {};
  return std::u16string(name);
}

// For "Foo" the class "WCE_Foo" is tried first; if there is none, the name is used as given, as
// for system classes. The result may point into storage, which must outlive its use.
LPCTSTR ResolveClass(LPCTSTR name, std::u16string* storage) {
  std::u16string given = ClassName(name);
  if (given.empty()) return name;
  WNDCLASS wc{};
  if (given.rfind(u"WCE_", 0) != 0) {
    *storage = u"WCE_" + given;
    if (GetClassInfo(AfxGetInstanceHandle(), storage->c_str(), &wc)) return storage->c_str();
  }
  return name;
}

}  // namespace

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

const RECT CWnd::rectDefault = {CW_USEDEFAULT, CW_USEDEFAULT, 0, 0};

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

CWnd::CWnd() = default;

CWnd::~CWnd() {
  // Tells the frames still running on this object's behalf that they may no longer touch it.
  if (m_pbDeleted) *m_pbDeleted = true;
  if (!m_hWnd) return;
  HWND window = m_hWnd;
  bool permanent;
  {
    std::lock_guard<std::mutex> guard(MapLock());
    auto it = Permanent().find(window);
    // A temporary wrapper is not in the map and so never destroys the window it stands for.
    permanent = it != Permanent().end() && it->second == this;
    if (permanent) Permanent().erase(it);
  }
  // With the map entry and the handle gone, the messages of the destruction below no longer reach
  // a half-destroyed object.
  m_hWnd = nullptr;
  if (!permanent || !::IsWindow(window)) return;
  // Our procedure no longer finds the object; the window goes on with the one it had.
  if (reinterpret_cast<WNDPROC>(GetWindowLong(window, GWL_WNDPROC)) == &CWnd::AfxWndProc)
    SetWindowLong(window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper ? m_pfnSuper : &::DefWindowProc));
  ::DestroyWindow(window);
}

CWnd* CWnd::FromHandlePermanent(HWND window) {
  if (!window) return nullptr;
  std::lock_guard<std::mutex> guard(MapLock());
  auto it = Permanent().find(window);
  return it == Permanent().end() ? nullptr : it->second;
}

// Gives a temporary wrapper when the window has no object of its own. Messages are not routed to
// it, and it is valid only until DeleteTempMap finds the window gone.
CWnd* CWnd::FromHandle(HWND window) {
  if (!window) return nullptr;
  if (CWnd* permanent = FromHandlePermanent(window)) return permanent;
  auto& slot = t_temp.windows[window];
  if (!slot) {
    slot = std::make_unique<CWnd>();
    slot->m_hWnd = window;
    slot->m_nFlags |= WF_TEMPORARY;
  }
  return slot.get();
}

void CWnd::DeleteTempMap() {
  // Only the wrappers of windows that are gone: a live window's wrapper may still be held.
  for (auto it = t_temp.windows.begin(); it != t_temp.windows.end();) {
    if (!::IsWindow(it->first)) {
      it->second->m_hWnd = nullptr;
      it = t_temp.windows.erase(it);
    } else {
      ++it;
    }
  }
}

// Only records the connection; the window keeps its procedure, so its messages do not come here.
// SubclassWindow does both.
BOOL CWnd::Attach(HWND window) {
  if (!window || m_hWnd) return FALSE;
  m_hWnd = window;
  std::lock_guard<std::mutex> guard(MapLock());
  Permanent()[window] = this;
  return TRUE;
}

HWND CWnd::Detach() {
  HWND window = m_hWnd;
  if (window) {
    std::lock_guard<std::mutex> guard(MapLock());
    auto it = Permanent().find(window);
    // Only this object's own entry goes; another object may be registered for the handle.
    if (it != Permanent().end() && it->second == this) Permanent().erase(it);
  }
  m_hWnd = nullptr;
  return window;
}

BOOL CWnd::SubclassWindow(HWND window) {
  // A window that already has an object is refused, since the map holds one object for a handle.
  if (!window || m_hWnd || !::IsWindow(window) || FromHandlePermanent(window)) return FALSE;
  if (!Attach(window)) return FALSE;
  // Called with m_hWnd already set, but before messages start to arrive.
  PreSubclassWindow();
  auto old = reinterpret_cast<WNDPROC>(
      SetWindowLong(window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&CWnd::AfxWndProc)));
  m_pfnSuper = old == &CWnd::AfxWndProc ? nullptr : old;
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
  if (!parent) return FALSE;
  HWND control = ::GetDlgItem(parent->m_hWnd, static_cast<int>(id));
  return control && SubclassWindow(control);
}

// Gives the window back its former procedure and returns the handle; the window lives on without
// the object.
HWND CWnd::UnsubclassWindow() {
  if (!m_hWnd) return nullptr;
  SetWindowLong(m_hWnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper ? m_pfnSuper : &::DefWindowProc));
  m_pfnSuper = nullptr;
  return Detach();
}

BOOL AfxRegisterClass(WNDCLASS* windowClass) {
  if (!windowClass || !windowClass->lpszClassName) return FALSE;
  std::u16string name = ClassName(windowClass->lpszClassName);
  if (name.rfind(u"WCE_", 0) != 0) name = u"WCE_" + name;
  WNDCLASS existing{};
  // A class that is already there counts as success and keeps its first settings, so repeated
  // calls do no harm.
  if (GetClassInfo(windowClass->hInstance, name.c_str(), &existing)) return TRUE;
  // Works on a copy, so the caller's structure keeps its own name and procedure.
  WNDCLASS copy = *windowClass;
  copy.lpszClassName = name.c_str();
  if (!copy.lpfnWndProc) copy.lpfnWndProc = &::DefWindowProc;
  return RegisterClass(&copy) != 0;
}

// The same four values give the same class name, and the class is registered only at the first
// request. The returned name lacks the prefix; ResolveClass adds it when a window is created.
LPCTSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor, HBRUSH background, HICON icon) {
  static std::mutex lock;
  static std::unordered_map<std::string, std::u16string> names;
  char key[96];
  std::snprintf(key, sizeof(key), "Afx:%x:%p:%p:%p", classStyle, static_cast<void*>(cursor),
                static_cast<void*>(background), static_cast<void*>(icon));
  std::lock_guard<std::mutex> guard(lock);
  // The map never drops an entry and its elements do not move when it grows, so the returned
  // pointer stays valid.
  auto& name = names[key];
  if (name.empty()) {
    for (const char* c = key; *c; ++c) name.push_back(static_cast<char16_t>(*c));
    WNDCLASS wc{};
    wc.style = classStyle;
    wc.lpfnWndProc = &::DefWindowProc;
    wc.hInstance = AfxGetInstanceHandle();
    wc.hCursor = cursor;
    wc.hbrBackground = background;
    wc.hIcon = icon;
    wc.lpszClassName = name.c_str();
    AfxRegisterClass(&wc);
  }
  return name.c_str();
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs) {
  // Supplies a default class only when the caller named none; a derived class may choose its own
  // here.
  if (!cs.lpszClass) {
    WNDCLASS wc{};
    wc.lpfnWndProc = &::DefWindowProc;
    wc.hInstance = AfxGetInstanceHandle();
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = u"AfxWnd";
    if (!AfxRegisterClass(&wc)) return FALSE;
    cs.lpszClass = u"WCE_AfxWnd";
  }
  return TRUE;
}

BOOL CWnd::Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                  void*) {
  // WS_CHILD is always added, and the last parameter is not passed on.
  return CreateEx(0, className, windowName, style | WS_CHILD, rect, parent, id, nullptr);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect,
                    CWnd* parent, UINT id, LPVOID param) {
  return CreateEx(exStyle, className, windowName, style, rect.left, rect.top, tarvel::mfc::RectWidth(rect),
                  tarvel::mfc::RectHeight(rect), tarvel::mfc::Hwnd(parent),
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), param);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menuOrId, LPVOID param) {
  // One object stands for one window at a time.
  if (m_hWnd) return FALSE;
  CREATESTRUCT cs{};
  cs.dwExStyle = exStyle;
  cs.lpszClass = className;
  cs.lpszName = windowName;
  cs.style = static_cast<LONG>(style);
  cs.x = x;
  cs.y = y;
  cs.cx = width;
  cs.cy = height;
  cs.hwndParent = parent;
  cs.hMenu = menuOrId;
  cs.hInstance = AfxGetInstanceHandle();
  cs.lpCreateParams = param;
  if (!PreCreateWindow(cs)) {
    // No window will ever send WM_NCDESTROY here, so the final call is made by hand. The object
    // may delete itself in it, and nothing after it touches a member.
    PostNcDestroy();
    return FALSE;
  }
  std::u16string storage;
  LPCTSTR resolved = ResolveClass(cs.lpszClass, &storage);
  CWnd* previous = t_creating;
  t_creating = this;
  bool* deleted = m_pbDeleted;
  bool gone = false;
  // A flag that is already set belongs to an outer frame and stays in use.
  if (!deleted) m_pbDeleted = &gone;
  HWND window = ::CreateWindowEx(cs.dwExStyle, resolved, cs.lpszName, static_cast<DWORD>(cs.style), cs.x, cs.y,
                                 cs.cx, cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
  // Also drops this object if no window was made and the hook never took it.
  t_creating = previous;
  if (gone) return FALSE;  // the object went with a window that failed in WM_CREATE
  if (!deleted) m_pbDeleted = nullptr;
  if (!window) {
    // The hook had attached the object, but the creation failed later.
    if (m_hWnd) Detach();
    return FALSE;
  }
  return TRUE;
}

// m_hWnd is cleared during the call by OnNcDestroy, and a PostNcDestroy that deletes the object
// has then already run.
BOOL CWnd::DestroyWindow() {
  if (!m_hWnd) return FALSE;
  return ::DestroyWindow(m_hWnd);
}

void CWnd::OnNcDestroy() {
  // The default handling first, then the object lets go of the window; PostNcDestroy may delete it.
  HWND window = m_hWnd;
  Default();
  CWinApp* app = AfxGetApp();
  // The end of the main window ends the program: WM_QUIT makes GetMessage return 0 in the loop.
  if (app && app->m_pMainWnd == this) {
    app->m_pMainWnd = nullptr;
    PostQuitMessage(0);
  }
  // Restored only if ours is still in place; a procedure that someone put there later is left
  // alone.
  if (window && ::IsWindow(window) &&
      reinterpret_cast<WNDPROC>(GetWindowLong(window, GWL_WNDPROC)) == &CWnd::AfxWndProc)
    SetWindowLong(window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper ? m_pfnSuper : &::DefWindowProc));
  m_pfnSuper = nullptr;
  // Must come before PostNcDestroy: a destructor running there then finds no handle and does not
  // destroy the window a second time.
  Detach();
  PostNcDestroy();
}

LRESULT CALLBACK CWnd::AfxWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* object = FromHandlePermanent(window);
  if (!object) return ::DefWindowProc(window, message, wParam, lParam);
  bool deleted = false;
  // Messages nest, so the flag of the outer one is kept and put back unless the object is gone.
  bool* outer = object->m_pbDeleted;
  object->m_pbDeleted = &deleted;
  // Default and GetCurrentMessage read this entry. The stack belongs to the thread and not the
  // object, so removing the entry works after a deletion too.
  t_messages.push_back(MSG{window, message, wParam, lParam, 0, {0, 0}});
  LRESULT result = object->WindowProc(message, wParam, lParam);
  t_messages.pop_back();
  if (deleted) {
    if (outer) *outer = true;  // an outer message of the same object learns of it too
  } else {
    object->m_pbDeleted = outer;
  }
  return result;
}

const MSG* CWnd::GetCurrentMessage() { return t_messages.empty() ? nullptr : &t_messages.back(); }

// Passes on the message as it arrived, whatever the handler did to its own parameters; outside any
// message it returns 0.
LRESULT CWnd::Default() {
  if (t_messages.empty()) return 0;
  // Copied, because the call may bring nested messages that make the vector move its elements.
  MSG m = t_messages.back();
  return DefWindowProc(m.message, m.wParam, m.lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  // The pointer is read beforehand, since the member cannot be read once the object is deleted.
  bool* deleted = m_pbDeleted;
  if (OnWndMsg(message, wParam, lParam, &result)) return result;
  if (deleted && *deleted) return result;
  return DefWindowProc(message, wParam, lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (m_pfnSuper) return ::CallWindowProc(m_pfnSuper, m_hWnd, message, wParam, lParam);
  return ::DefWindowProc(m_hWnd, message, wParam, lParam);
}

namespace {

// The colour messages have consecutive numbers, so a range test covers them all.
bool IsCtlColor(UINT message) { return message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC; }

}  // namespace

// TRUE means that the result is final; FALSE sends the message to the default procedure.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_COMMAND) {
    if (OnCommand(wParam, lParam)) {
      *result = 1;
      return TRUE;
    }
    return FALSE;
  }
  if (message == WM_NOTIFY) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    return header && OnNotify(wParam, lParam, result);
  }
  bool* deleted = m_pbDeleted;
  UINT code = 0;
  UINT mapped = message;
  if (IsCtlColor(message)) {
    // The control's own object first; no brush there is no answer.
    if (ReflectLastMsg(reinterpret_cast<HWND>(lParam), message, wParam, lParam, result)) return TRUE;
    // Reported as handled, so that nobody goes on with the deleted object.
    if (deleted && *deleted) return TRUE;
    mapped = WM_CTLCOLOR;
    // The map has one entry for all colour messages, and the kind of control becomes the code:
    // WM_CTLCOLORSTATIC gives 6.
    code = message - WM_CTLCOLORMSGBOX;
  } else if (message == WM_DRAWITEM) {
    auto* item = reinterpret_cast<LPDRAWITEMSTRUCT>(lParam);
    if (item && ReflectLastMsg(item->hwndItem, message, wParam, lParam, result)) return TRUE;
    if (deleted && *deleted) return TRUE;
  } else if (message == WM_MEASUREITEM) {
    auto* item = reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam);
    // This message names the control only by its id, so the window has to be looked up.
    HWND control = item ? ::GetDlgItem(m_hWnd, static_cast<int>(item->CtlID)) : nullptr;
    if (control && ReflectLastMsg(control, message, wParam, lParam, result)) return TRUE;
    if (deleted && *deleted) return TRUE;
  }
  const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(GetMessageMap(), mapped, 0, 0);
  if (!entry) {
    // Built-in handling when no class maps the message. A class that maps WM_NCDESTROY itself must
    // call OnNcDestroy, or the object stays attached.
    if (message == WM_NCDESTROY) {
      OnNcDestroy();
      return TRUE;
    }
    if (message == WM_INITMENUPOPUP) {
      OnInitMenuPopup(CMenu::FromHandle(reinterpret_cast<HMENU>(wParam)), LOWORD(lParam), HIWORD(lParam));
      return TRUE;
    }
    return FALSE;
  }
  AFX_MSGCALL call{message, wParam, lParam, 0, code, nullptr, 0};
  BOOL handled = entry->pfn(this, &call);
  // The result is taken over only from a handler that says it handled the message.
  if (handled) *result = call.result;
  return handled;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  UINT id = LOWORD(wParam);
  auto control = reinterpret_cast<HWND>(lParam);
  // A control puts its notification code in the high word: 0x03000005 is code 0x300 from control
  // 5.
  int code = HIWORD(wParam);
  if (control) {
    LRESULT ignored = 0;
    bool* deleted = m_pbDeleted;
    if (ReflectLastMsg(control, WM_COMMAND, wParam, lParam, &ignored)) return TRUE;
    if (deleted && *deleted) return TRUE;
  } else {
    // Without a control handle the command comes from a menu or an accelerator, and the high word
    // is no notification code.
    code = CN_COMMAND;
  }
  return OnCmdMsg(id, code, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* result) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  bool* deleted = m_pbDeleted;
  if (ReflectLastMsg(header->hwndFrom, WM_NOTIFY, header->idFrom, lParam, result)) return TRUE;
  if (deleted && *deleted) return TRUE;
  // Handlers write their answer straight through the result pointer bundled here.
  AFX_NOTIFY notify{result, header};
  return OnCmdMsg(static_cast<UINT>(header->idFrom), CN_NOTIFY_CODE(header->code), &notify, nullptr);
}

BOOL CWnd::ReflectLastMsg(HWND child, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // Only a control with a permanent object can handle its own notifications; for others the parent
  // goes on alone.
  CWnd* object = FromHandlePermanent(child);
  if (!object) return FALSE;
  return object->OnChildNotify(message, wParam, lParam, result);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  return ReflectChildNotify(message, wParam, lParam, result);
}

BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // The offset keeps a control's reflected notifications apart from the same messages sent to it
  // as a parent.
  UINT reflected = WM_REFLECT_BASE + message;
  UINT code = 0;
  void* extra = nullptr;
  AFX_NOTIFY notify{result, nullptr};
  if (message == WM_COMMAND) {
    code = HIWORD(wParam);
  } else if (message == WM_NOTIFY) {
    notify.pNMHDR = reinterpret_cast<NMHDR*>(lParam);
    code = notify.pNMHDR->code;
    extra = &notify;
  } else if (IsCtlColor(message)) {
    reflected = WM_REFLECT_BASE + WM_CTLCOLOR;
    code = message - WM_CTLCOLORMSGBOX;
  } else {
    // Other messages are not reflected through the map; the owner-draw ones are taken earlier by
    // the controls' OnChildNotify.
    return FALSE;
  }
  const AFX_MSGMAP_ENTRY* entry =
      FindMessageEntry(GetMessageMap(), reflected, IsCtlColor(message) ? 0 : code, 0);
  if (!entry) return FALSE;
  AFX_MSGCALL call{reflected, wParam, lParam, 0, code, extra, 0};
  BOOL handled = entry->pfn(this, &call);
  // For WM_NOTIFY the handler has already written the result through notify, and call.result would
  // overwrite it.
  if (handled && message != WM_NOTIFY) *result = call.result;
  return handled;
}

HBRUSH CWnd::OnCtlColor(CDC*, CWnd*, UINT) { return reinterpret_cast<HBRUSH>(Default()); }

// Asks for the state of every command in a menu just before it shows, by sending each id through
// OnCmdMsg as an update query.
void CWnd::OnInitMenuPopup(CMenu* popup, UINT, BOOL sysMenu) {
  if (sysMenu || !popup) return;
  CCmdUI state;
  state.m_pMenu = popup;
  state.m_nIndexMax = static_cast<UINT>(popup->GetMenuItemCount());
  for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
    state.m_nID = popup->GetMenuItemID(static_cast<int>(state.m_nIndex));
    if (state.m_nID == 0 || state.m_nID == static_cast<UINT>(-1)) continue;  // separators, pop-ups
    state.DoUpdate(this);
  }
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

BOOL CWnd::WalkPreTranslateTree(HWND stop, MSG* message) {
  // The innermost window is asked first, then its parents; the first object to return TRUE ends
  // the walk.
  for (HWND window = message->hwnd; window; window = ::GetParent(window)) {
    if (CWnd* object = FromHandlePermanent(window))
      if (object->PreTranslateMessage(message)) return TRUE;
    if (window == stop) break;
    // For a top-level window GetParent can give its owner, which must not see the keys of a dialog
    // above it.
    if (!(static_cast<DWORD>(::GetWindowLong(window, GWL_STYLE)) & WS_CHILD)) break;  // the top-level window
  }
  return FALSE;
}

CWnd* CWnd::GetTopLevelParent() const {
  HWND window = m_hWnd;
  while (window && (static_cast<DWORD>(::GetWindowLong(window, GWL_STYLE)) & WS_CHILD)) {
    HWND parent = ::GetParent(window);
    if (!parent) break;
    window = parent;
  }
  // The top-level window may have no object, in which case this is a temporary wrapper.
  return FromHandle(window);
}

BOOL CWnd::ModifyStyle(HWND window, DWORD remove, DWORD add, UINT flags) {
  DWORD style = static_cast<DWORD>(::GetWindowLong(window, GWL_STYLE));
  // Removal comes first, so a bit named in both stays set: 0x50000000 without 0x10000000 and with
  // 0x00800000 is 0x40800000.
  DWORD changed = (style & ~remove) | add;
  if (style == changed) return FALSE;
  ::SetWindowLong(window, GWL_STYLE, static_cast<LONG_PTR>(changed));
  // Callers pass flags such as SWP_FRAMECHANGED to make the new style visible; position, size and
  // order stay.
  if (flags)
    ::SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
  return TRUE;
}

BOOL CWnd::ModifyStyleEx(HWND window, DWORD remove, DWORD add, UINT flags) {
  DWORD style = static_cast<DWORD>(::GetWindowLong(window, GWL_EXSTYLE));
  DWORD changed = (style & ~remove) | add;
  if (style == changed) return FALSE;
  ::SetWindowLong(window, GWL_EXSTYLE, static_cast<LONG_PTR>(changed));
  if (flags)
    ::SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
  return TRUE;
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags) { return ModifyStyle(m_hWnd, remove, add, flags); }
BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT flags) { return ModifyStyleEx(m_hWnd, remove, add, flags); }

// Returns the previous id.
int CWnd::SetDlgCtrlID(int id) { return static_cast<int>(::SetWindowLong(m_hWnd, GWL_ID, id)); }

BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int width, int height, UINT flags) {
  // A null handle means the top of the order, unless flags contain SWP_NOZORDER.
  return ::SetWindowPos(m_hWnd, insertAfter ? insertAfter->m_hWnd : nullptr, x, y, width, height, flags);
}

// A RECT is two points in a row, left-top and right-bottom, and each is converted in place.
void CWnd::ClientToScreen(LPRECT rect) const {
  ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(&rect->left));
  ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(&rect->right));
}

void CWnd::ScreenToClient(LPRECT rect) const {
  ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(&rect->left));
  ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(&rect->right));
}

void CWnd::GetWindowText(CString& text) const {
  int length = ::GetWindowTextLength(m_hWnd);
  // The length leaves out the terminator, hence the one more below; ReleaseBuffer then sets the
  // length from the text.
  WCHAR* buffer = text.GetBuffer(length);
  ::GetWindowText(m_hWnd, buffer, length + 1);
  text.ReleaseBuffer();
}

int CWnd::GetDlgItemText(int id, CString& text) const {
  text.Empty();
  HWND item = ::GetDlgItem(m_hWnd, id);
  if (!item) return 0;
  FromHandle(item)->GetWindowText(text);
  return text.GetLength();
}

// The control gets only the handle, so the font must live as long as the control uses it.
void CWnd::SetFont(CFont* font, BOOL redraw) {
  SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font ? font->m_hObject : nullptr), redraw);
}

CFont* CWnd::GetFont() const { return CFont::FromHandle(reinterpret_cast<HFONT>(SendMessage(WM_GETFONT))); }

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL deep) {
  for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    ::SendMessage(child, message, wParam, lParam);
    // Only children with children of their own need a wrapper for the next level.
    if (deep && ::GetWindow(child, GW_CHILD)) FromHandle(child)->SendMessageToDescendants(message, wParam, lParam, deep);
  }
}

CDC* CWnd::GetDC() { return CDC::FromHandle(::GetDC(m_hWnd)); }

int CWnd::ReleaseDC(CDC* dc) { return dc ? ::ReleaseDC(m_hWnd, dc->m_hDC) : 0; }

// The base version reports success whatever the exchange did; DoDataExchange decides what is
// moved.
BOOL CWnd::UpdateData(BOOL saveAndValidate) {
  CDataExchange dx(this, saveAndValidate);
  DoDataExchange(&dx);
  return TRUE;
}

int CWnd::RunModalLoop(DWORD) {
  m_nFlags |= WF_CONTINUEMODAL | WF_MODALLOOP;
  // Kept apart, for the member cannot be read after a deletion.
  HWND window = m_hWnd;
  bool deleted = false;
  bool* outer = m_pbDeleted;
  m_pbDeleted = &deleted;
  // The deletion flag is tested first, since the second condition already reads the object.
  while (!deleted && (m_nFlags & WF_CONTINUEMODAL) && ::IsWindow(window)) {
    if (!AfxPumpMessage()) {
      break;  // WM_QUIT, posted again for the loop outside
    }
    // Runs between messages, when no handler called from this loop is using a wrapper.
    CWnd::DeleteTempMap();
  }
  if (deleted) {
    if (outer) *outer = true;
    return -1;
  }
  m_pbDeleted = outer;
  m_nFlags &= ~(WF_CONTINUEMODAL | WF_MODALLOOP);
  return m_nModalResult;
}

// Clearing the flag is not enough, because the loop may be waiting in GetMessage; the empty
// message wakes it to test the flag again.
void CWnd::EndModalLoop(int result) {
  m_nModalResult = result;
  if (m_nFlags & WF_CONTINUEMODAL) {
    m_nFlags &= ~WF_CONTINUEMODAL;
    ::PostMessage(m_hWnd, WM_NULL, 0, 0);
  }
}

// CCmdUI ------------------------------------------------------------------------------------------------------

void CCmdUI::Enable(BOOL on) {
  if (m_pMenu) {
    m_pMenu->EnableMenuItem(m_nIndex, MF_BYPOSITION | (on ? MF_ENABLED : MF_GRAYED));
  } else if (m_pOther) {
    m_pOther->EnableWindow(on);
  }
  // Records that a handler has set the state; DoUpdate clears it before each query.
  m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int check) {
  if (m_pMenu) {
    m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | (check ? MF_CHECKED : MF_UNCHECKED));
  } else if (m_pOther) {
    // A button gets the value itself, so 2 can show the third state, while a menu item knows only
    // checked or not.
    m_pOther->SendMessage(BM_SETCHECK, static_cast<WPARAM>(check));
  }
}

void CCmdUI::SetText(LPCTSTR text) {
  if (m_pMenu) {
    MENUITEMINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_STRING;
    info.dwTypeData = const_cast<LPWSTR>(text ? text : u"");
    SetMenuItemInfo(m_pMenu->m_hMenu, m_nIndex, TRUE, &info);  // state and id stay
  } else if (m_pOther) {
    m_pOther->SetWindowText(text);
  }
}

// Returns whether a handler for the id was found.
BOOL CCmdUI::DoUpdate(CCmdTarget* target) {
  m_bEnableChanged = FALSE;
  return target && target->OnCmdMsg(m_nID, static_cast<int>(CN_UPDATE_COMMAND_UI), this, nullptr);
}

// The pump -----------------------------------------------------------------------------------------------------

CWnd* AfxGetMainWnd() {
  CWinApp* app = AfxGetApp();
  return app ? app->m_pMainWnd : nullptr;
}

namespace {

BOOL PreTranslate(CWinApp*, MSG* message) { return CWnd::WalkPreTranslateTree(nullptr, message); }

BOOL Idle(CWinApp*, LONG) {
  CWnd::DeleteTempMap();
  // No more idle work, so the loop can wait for the next message.
  return FALSE;
}

// F1/F2 press the soft keys of a shown menu bar above the message's window (once, also after IsDialogMessage).
bool TranslateSoftKey(const MSG* message) { return user::TranslateSoftKey(message) != FALSE; }

int Run(CWinApp* app) {
  for (;;) {
    MSG peek;
    // Only looks at the queue; idle work is done just when it is empty, and GetMessage below then
    // waits.
    if (!PeekMessage(&peek, nullptr, 0, 0, PM_NOREMOVE)) {
      LONG count = 0;
      // OnIdle gets a rising count and is called again for as long as it returns TRUE.
      while (app->OnIdle(count++)) {
      }
    }
    MSG message;
    if (!GetMessage(&message, nullptr, 0, 0)) return app->ExitInstance();
    // A message that is translated here was consumed and must not be dispatched too.
    if (!app->PreTranslateMessage(&message) && !TranslateSoftKey(&message)) {
      TranslateMessage(&message);
      DispatchMessage(&message);
    }
  }
}

// The functions the application object uses for its loop, message filter and idle work; PumpAtLoad
// registers them during loading.
const tarvel::mfc::AppPump kPump = {&Run, &PreTranslate, &Idle};

struct PumpAtLoad {
  PumpAtLoad() { tarvel::mfc::SetAppPump(&kPump); }
} g_pumpAtLoad;

}  // namespace

// Handles one message for a modal loop, waiting if there is none; FALSE means that the program is
// ending.
BOOL AfxPumpMessage() {
  MSG message;
  if (!GetMessage(&message, nullptr, 0, 0)) {
    // GetMessage has taken WM_QUIT out of the queue, so it is passed on with its exit code for the
    // outer loop to end as well.
    user::PassQuitOn(static_cast<int>(message.wParam));
    return FALSE;
  }
  CWinApp* app = AfxGetApp();
  BOOL handled = app ? app->PreTranslateMessage(&message) : CWnd::WalkPreTranslateTree(nullptr, &message);
  if (!handled && !TranslateSoftKey(&message)) {
    TranslateMessage(&message);
    DispatchMessage(&message);
  }
  return TRUE;
}

namespace tarvel::mfc {
// Valid for one window only: the create hook clears it at the first one. EndCreate clears it if no
// window was made.
void BeginCreate(CWnd* window) { t_creating = window; }
void EndCreate() { t_creating = nullptr; }
// Returned by reference, so that CDialog::DoModal can put its own flag in and the former one back.
bool*& DeletedFlag(CWnd* window) { return CWndAccess::Deleted(window); }
CScrollBar* ScrollBarOf(HWND window) { return dynamic_cast<CScrollBar*>(CWnd::FromHandlePermanent(window)); }
}  // namespace tarvel::mfc
