// The class library's window implementation: a window object whose class is registered on its first Create,
// whose messages are routed to the object's message map, and which learns of its final message.
//
// Each module that includes this header has its own table of window objects. A window destroyed while one of its
// messages is being handled gets OnFinalMessage once that outermost message has returned.
#pragma once

#include <cstdio>
#include <mutex>
#include <unordered_map>

#include "atlbase.h"

// Ties C++ objects to windows so that messages reach the object's own handlers. Create registers
// the window class with StartWindowProc, leaves the object in a per-thread slot and calls
// CreateWindowEx; the first message takes the object out of the slot and enters it in the handle
// table. WindowProc then finds the object by handle, runs its message map and falls back to the
// default handling when the map returns FALSE. The table holds plain pointers, so an object has to
// outlive its window. CWindow holds a handle without owning it: letting the object go does not
// destroy the window.
class CWindow {
public:
  HWND m_hWnd = nullptr;

  CWindow(HWND window = nullptr) : m_hWnd(window) {}
  operator HWND() const { return m_hWnd; }

  BOOL IsWindow() const { return ::IsWindow(m_hWnd); }
  BOOL DestroyWindow() { return ::DestroyWindow(m_hWnd); }
  BOOL MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE) {
    return ::MoveWindow(m_hWnd, x, y, width, height, repaint);
  }
  BOOL SetWindowText(LPCWSTR text) { return ::SetWindowText(m_hWnd, text); }
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return ::SendMessage(m_hWnd, message, wParam, lParam);
  }
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return ::PostMessage(m_hWnd, message, wParam, lParam);
  }

  static RECT rcDefault;
};

// Create tests only the left value; when it is CW_USEDEFAULT, the zero right and bottom are
// ignored.
inline RECT CWindow::rcDefault = {CW_USEDEFAULT, CW_USEDEFAULT, 0, 0};

// The window class a window object registers on its first Create.
struct CWndClassInfo {
  WNDCLASS m_wc;
  ATOM m_atom;
  WCHAR m_szAutoName[32];

  // Returns the stored atom once registration has succeeded. After a failure m_atom stays 0, so
  // the next call tries again. The static lock is shared by all class infos, which keeps two
  // threads from registering the same class twice.
  ATOM Register(WNDPROC startProc) {
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    if (m_atom) return m_atom;
    m_wc.lpfnWndProc = startProc;
    m_wc.hInstance = _AtlBaseModule.GetModuleInstance();
    // The object's own address keeps generated names distinct within the process. The name is
    // copied into m_szAutoName because the class info refers to it again for creating windows and
    // for unregistering, long after the local buffer is gone.
    if (!m_wc.lpszClassName) {
      char name[32];
      std::snprintf(name, sizeof(name), "ATL:%p", static_cast<void*>(this));
      int i = 0;
      for (; name[i] && i < 31; ++i) m_szAutoName[i] = static_cast<WCHAR>(name[i]);
      m_szAutoName[i] = 0;
      m_wc.lpszClassName = m_szAutoName;
    }
    m_atom = RegisterClass(&m_wc);
    return m_atom;
  }

  // The module is unloading: its window procedure goes with it.
  ~CWndClassInfo() {
    if (m_atom) UnregisterClass(m_wc.lpszClassName, m_wc.hInstance);
  }
};

// A null name gives a name of the form "ATL:<address>".
#define DECLARE_WND_CLASS(WndClassName) DECLARE_WND_CLASS_EX(WndClassName, CS_HREDRAW | CS_VREDRAW, COLOR_WINDOW)
// The info is a function-local static, so it is built on first use and keeps its atom between
// calls. Win32 accepts a system colour index plus one in place of a brush; the added one keeps
// index 0 from looking like a null brush.
#define DECLARE_WND_CLASS_EX(WndClassName, style, background)                                                  \
  static CWndClassInfo& GetWndClassInfo() {                                                                   \
    static CWndClassInfo wc = {                                                                               \
        {style, nullptr, 0, 0, nullptr, nullptr, nullptr, reinterpret_cast<HBRUSH>(background + 1), nullptr, \
         WndClassName},                                                                                       \
        0,                                                                                                    \
        {0}};                                                                                                 \
    return wc;                                                                                                \
  }

// A TRUE return means result holds the answer to the message; on FALSE the caller discards result
// and uses the default handling.
class CMessageMap {
public:
  virtual BOOL ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result,
                                    DWORD mapId) = 0;
};

// Message maps: the handlers run in order; the first that leaves bHandled set ends the search.
#define BEGIN_MSG_MAP(theClass)                                                                             \
public:                                                                                                     \
  BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,           \
                            DWORD dwMsgMapID = 0) override {                                                \
    BOOL bHandled = TRUE;                                                                                   \
    (void)hWnd;                                                                                             \
    (void)bHandled;                                                                                         \
    switch (dwMsgMapID) {                                                                                   \
      case 0:
// bHandled is set again before each handler, since an earlier matching one may have cleared it to
// pass the message on.
#define MESSAGE_HANDLER(msg, func)                 \
  if (uMsg == (msg)) {                             \
    bHandled = TRUE;                               \
    lResult = func(uMsg, wParam, lParam, bHandled); \
    if (bHandled) return TRUE;                     \
  }
// Both ends of the range are included.
#define MESSAGE_RANGE_HANDLER(msgFirst, msgLast, func) \
  if (uMsg >= (msgFirst) && uMsg <= (msgLast)) {       \
    bHandled = TRUE;                                   \
    lResult = func(uMsg, wParam, lParam, bHandled);    \
    if (bHandled) return TRUE;                         \
  }
#define END_MSG_MAP() \
  break;              \
  default:            \
    break;            \
    }                 \
    return FALSE;     \
    }

class CWindowImplRoot : public CWindow, public CMessageMap {
public:
  // Points into the stack frame of the WindowProc call whose map is running, and is null when
  // there is none. WindowProc also reads it to tell a nested message from an outermost one.
  const MSG* m_pCurrentMsg = nullptr;
  DWORD m_dwState = 0;
  enum { WINSTATE_DESTROYED = 0x00000001 };

  virtual ~CWindowImplRoot() {}

  // The window object of a handle in this module, or null.
  static CWindowImplRoot* FromHandle(HWND window) {
    std::lock_guard<std::mutex> guard(TableLock());
    auto it = Table().find(window);
    return it == Table().end() ? nullptr : it->second;
  }

protected:
  // Callers hold TableLock while they use the returned reference.
  static std::unordered_map<HWND, CWindowImplRoot*>& Table() {
    static std::unordered_map<HWND, CWindowImplRoot*> table;
    return table;
  }
  static std::mutex& TableLock() {
    static std::mutex lock;
    return lock;
  }
  // Being thread-local, the slot lets several threads create windows at once without taking each
  // other's objects.
  static CWindowImplRoot*& Creating() {
    thread_local CWindowImplRoot* creating = nullptr;
    return creating;
  }
};

template <class TBase = CWindow>
class CWindowImplBaseT : public CWindowImplRoot {
public:
  virtual WNDPROC GetWindowProc() { return WindowProc; }
  virtual void OnFinalMessage(HWND window) {}

  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::DefWindowProc(m_hWnd, message, wParam, lParam);
  }
  // Lets a handler run the default handling for the message it is in; with no current message it
  // returns 0.
  LRESULT DefWindowProc() {
    const MSG* m = m_pCurrentMsg;
    return m ? DefWindowProc(m->message, m->wParam, m->lParam) : 0;
  }

  // The first message of a window being created binds it to the object that creates it.
  static LRESULT CALLBACK StartWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    CWindowImplRoot* self = CWindowImplRoot::FromHandle(window);
    if (!self) {
      self = Creating();
      // Emptied at once, so that a window created from inside this one's first handlers cannot be
      // bound to the same object.
      Creating() = nullptr;
      if (!self) return ::DefWindowProc(window, message, wParam, lParam);
      // Set before CreateWindowEx returns, so handlers that run during creation can already use
      // m_hWnd.
      self->m_hWnd = window;
      std::lock_guard<std::mutex> guard(TableLock());
      Table()[window] = self;
    }
    return WindowProc(window, message, wParam, lParam);
  }

  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = static_cast<CWindowImplBaseT*>(CWindowImplRoot::FromHandle(window));
    if (!self) return ::DefWindowProc(window, message, wParam, lParam);
    MSG current{window, message, wParam, lParam, 0, {0, 0}};
    // Each nested call saves the previous message on its own stack and puts it back after the map
    // has run.
    const MSG* outer = self->m_pCurrentMsg;
    self->m_pCurrentMsg = &current;
    LRESULT result = 0;
    BOOL handled = self->ProcessWindowMessage(window, message, wParam, lParam, result, 0);
    self->m_pCurrentMsg = outer;
    if (!handled) result = self->DefWindowProc(message, wParam, lParam);
    if (message == WM_NCDESTROY) self->m_dwState |= WINSTATE_DESTROYED;
    // If a handler destroys its window, WM_NCDESTROY arrives with outer set and only the flag is
    // kept. The handler's own call, whose outer is null, then sees the flag and finishes the
    // cleanup.
    if ((self->m_dwState & WINSTATE_DESTROYED) && !outer) {
      {
        // The lock is released before OnFinalMessage, so an override can look up or create windows
        // without deadlocking.
        std::lock_guard<std::mutex> guard(TableLock());
        Table().erase(window);
      }
      self->m_dwState &= ~WINSTATE_DESTROYED;
      self->m_hWnd = nullptr;
      // The handle is passed as an argument because m_hWnd is already null here.
      self->OnFinalMessage(window);
    }
    return result;
  }

protected:
  HWND Create(HWND parent, const RECT& rect, LPCWSTR windowName, DWORD style, DWORD exStyle, UINT id, ATOM atom,
              LPVOID param) {
    // A zero atom means registration failed.
    if (!atom) return nullptr;
    CWindowImplRoot* outer = Creating();
    Creating() = this;
    int x = rect.left, y = rect.top, width = CW_USEDEFAULT, height = CW_USEDEFAULT;
    // A rectangle of 10, 20, 110, 70 gives position 10, 20 and size 100 by 50. With a default
    // left, subtracting would give a meaningless size, so both sizes stay CW_USEDEFAULT.
    if (rect.left != CW_USEDEFAULT) {
      width = rect.right - rect.left;
      height = rect.bottom - rect.top;
    }
    HWND window = ::CreateWindowEx(exStyle, GetClassNameOf(atom), windowName, style, x, y, width, height, parent,
                                   reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                                   _AtlBaseModule.GetModuleInstance(), param);
    // Also clears this object from the slot when creation failed before any message arrived;
    // otherwise the next window on the thread could be bound to it.
    Creating() = outer;
    if (!window) m_hWnd = nullptr;
    return window;
  }

private:
  virtual LPCWSTR GetClassNameOf(ATOM atom) = 0;
};

typedef CWindowImplBaseT<CWindow> CWindowImplBase;

template <class T, class TBase = CWindow>
class CWindowImpl : public CWindowImplBaseT<TBase> {
public:
  // A T that declares its own class hides this one, because Create asks for T::GetWndClassInfo.
  DECLARE_WND_CLASS(nullptr)

  HWND Create(HWND parent, const RECT& rect = CWindow::rcDefault, LPCWSTR windowName = nullptr, DWORD style = 0,
              DWORD exStyle = 0, UINT id = 0, LPVOID param = nullptr) {
    ATOM atom = T::GetWndClassInfo().Register(&CWindowImplBaseT<TBase>::StartWindowProc);
    return CWindowImplBaseT<TBase>::Create(parent, rect, windowName, style, exStyle, id, atom, param);
  }

private:
  LPCWSTR GetClassNameOf(ATOM) override { return T::GetWndClassInfo().m_wc.lpszClassName; }
};
