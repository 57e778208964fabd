// CWnd: a window object over a window handle, with the message map that routes the window's messages to the
// object's handlers.
//
//   class CMyWnd : public CWnd {
//   protected:
//     afx_msg void OnPaint();
//     afx_msg LRESULT OnRefresh(WPARAM wParam, LPARAM lParam);
//     DECLARE_MESSAGE_MAP()
//   };
//   BEGIN_MESSAGE_MAP(CMyWnd, CWnd)
//     ON_WM_PAINT()
//     ON_MESSAGE(WM_APP + 1, &CMyWnd::OnRefresh)
//     ON_COMMAND(ID_REFRESH, &CMyWnd::OnRefreshCommand)
//   END_MESSAGE_MAP()
//
// WindowProc hands each message to the map (OnWndMsg); an unhandled one goes to the overridable DefWindowProc,
// which calls the window procedure the object subclassed (or the system's default). WM_COMMAND, WM_NOTIFY,
// WM_CTLCOLOR*, WM_DRAWITEM and WM_MEASUREITEM are first offered to the control's own object (reflection,
// OnChildNotify); commands then go through OnCmdMsg. An object deleted inside one of its own handlers is not
// touched again after the handler returns.
#pragma once

#include "AfxGeometry.h"
#include "CDC.h"
#include "CCmdTarget.h"
#include "CString.h"
#include "WinApp.h"
#include "WinUser.h"
#include "ProgramLink.h"
#include "aygshell.h"
#include "commctrl.h"

#ifndef afx_msg
#define afx_msg
#endif

// The window id of a frame's view.
#define AFX_IDW_PANE_FIRST 0xE900
// A control's messages reflected back to it: WM_REFLECT_BASE + the message.
#define WM_REFLECT_BASE 0xBC00
// All WM_CTLCOLOR* messages in a map, with the kind as nCtlColor.
#define WM_CTLCOLOR 0x0019
// These kinds follow the order of the WM_CTLCOLOR* messages, which are consecutive from
// WM_CTLCOLORMSGBOX (0x0132). The kind is thus the distance from that message: WM_CTLCOLORSTATIC
// is 0x0138 and gives 6.
#define CTLCOLOR_MSGBOX 0
#define CTLCOLOR_EDIT 1
#define CTLCOLOR_LISTBOX 2
#define CTLCOLOR_BTN 3
#define CTLCOLOR_DLG 4
#define CTLCOLOR_SCROLLBAR 5
#define CTLCOLOR_STATIC 6

// Declares the window base class and the macros that build its message tables. Each macro entry
// pairs a message, code and id range with a small function that unpacks the raw parameters, calls
// a typed handler and says whether the message was handled. A table also names its base class's
// table, so a lookup can continue up the class chain. The entries share one call record, which
// carries parameters in and the result out. Most of the class's other methods are thin calls on
// the held handle and need a window to be attached.
class CMenu;
class CScrollBar;
class CWnd;

// Message map macros ------------------------------------------------------------------------------------------

#define DECLARE_MESSAGE_MAP()                        \
protected:                                           \
  static const AFX_MSGMAP* GetThisMessageMap();      \
  const AFX_MSGMAP* GetMessageMap() const override;

// Opens a function and an array that END_MESSAGE_MAP closes, so the two must be used as a pair
// with nothing but entries between them. The typedefs let the entries and the end macro refer to
// the class and its base without being given their names again.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                     \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                                \
    typedef theClass ThisClass;                                                    \
    typedef baseClass TheBaseClass;                                                \
    static const AFX_MSGMAP_ENTRY _messageEntries[] = {

// The entry with a null function marks the end of the table, which has no stored length. The base
// is linked through its function rather than through a map's address, so the base's table is built
// when it is first asked for and does not depend on the order in which source files are
// initialized.
#define END_MESSAGE_MAP()                                                                 \
  {0, 0, 0, 0, nullptr}};                                                                 \
  static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
  return &messageMap;                                                                     \
  }

// One entry: the body sees the object as _p (ThisClass*) and the call as _c; it returns TRUE when handled.
#define AFX_MSG_ENTRY_(message, code, id, lastId, ...)                                                    \
  {static_cast<UINT>(message), static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(lastId), \
   [](CCmdTarget* _t, AFX_MSGCALL* _c) -> BOOL {                                                         \
     ThisClass* _p = static_cast<ThisClass*>(_t);                                                          \
     (void)_p;                                                                                             \
     (void)_c;                                                                                             \
     __VA_ARGS__                                                                                           \
   }},

// For messages that have no notification code or control id, so those fields are zero.
#define AFX_WM_(message, ...) AFX_MSG_ENTRY_(message, 0, 0, 0, __VA_ARGS__)
// The halves of lParam are read as signed. While the mouse is captured it can be left of or above
// the window, and a low word of 0xFFF6 must then arrive as -10 and not as 65526.
#define AFX_X_ GET_X_LPARAM(_c->lParam)
#define AFX_Y_ GET_Y_LPARAM(_c->lParam)

// The handler's value becomes the message's result, and the system abandons the window's creation
// when that is -1. A derived OnCreate should therefore pass on a -1 from its base.
#define ON_WM_CREATE() \
  AFX_WM_(WM_CREATE, _c->result = _p->OnCreate(reinterpret_cast<LPCREATESTRUCT>(_c->lParam)); return TRUE;)
// The handler returns nothing, so the entry leaves the call's result field as it was.
#define ON_WM_DESTROY() AFX_WM_(WM_DESTROY, _p->OnDestroy(); return TRUE;)
#define ON_WM_NCDESTROY() AFX_WM_(WM_NCDESTROY, _p->OnNcDestroy(); return TRUE;)
#define ON_WM_CLOSE() AFX_WM_(WM_CLOSE, _p->OnClose(); return TRUE;)
#define ON_WM_PAINT() AFX_WM_(WM_PAINT, _p->OnPaint(); return TRUE;)
// The result tells the system whether the background was erased; a handler that paints all of it
// itself returns TRUE.
#define ON_WM_ERASEBKGND() \
  AFX_WM_(WM_ERASEBKGND, _c->result = _p->OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(_c->wParam))); return TRUE;)
// The new client size is packed in lParam with the width in the low word: 0x014000F0 gives cx =
// 240 and cy = 320. The handler's type comes from wParam and tells a minimized or maximized window
// from an ordinary resize.
#define ON_WM_SIZE() \
  AFX_WM_(WM_SIZE, _p->OnSize(static_cast<UINT>(_c->wParam), AFX_X_, AFX_Y_); return TRUE;)
#define ON_WM_MOVE() AFX_WM_(WM_MOVE, _p->OnMove(AFX_X_, AFX_Y_); return TRUE;)
#define ON_WM_TIMER() AFX_WM_(WM_TIMER, _p->OnTimer(static_cast<UINT_PTR>(_c->wParam)); return TRUE;)
// Shared by the mouse entries below: wParam holds the button and modifier key flags, and the point
// is in client coordinates.
#define AFX_MOUSE_(message, member) \
  AFX_WM_(message, _p->member(static_cast<UINT>(_c->wParam), CPoint(AFX_X_, AFX_Y_)); return TRUE;)
#define ON_WM_LBUTTONDOWN() AFX_MOUSE_(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() AFX_MOUSE_(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() AFX_MOUSE_(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_MOUSEMOVE() AFX_MOUSE_(WM_MOUSEMOVE, OnMouseMove)
// Splits lParam into the repeat count in the low word and the scan code with its flags in the high
// word. For 0xC0010001 the handler gets repeat = 1 and flags = 0xC001, where the top bit says that
// the key is being released.
#define AFX_KEY_(message, member)                                                                        \
  AFX_WM_(message, _p->member(static_cast<UINT>(_c->wParam), LOWORD(_c->lParam), HIWORD(_c->lParam)); \
          return TRUE;)
#define ON_WM_KEYDOWN() AFX_KEY_(WM_KEYDOWN, OnKeyDown)
#define ON_WM_KEYUP() AFX_KEY_(WM_KEYUP, OnKeyUp)
#define ON_WM_CHAR() AFX_KEY_(WM_CHAR, OnChar)
// wParam names the window that loses the focus. It can be null, and the handler then gets a null
// pointer.
#define ON_WM_SETFOCUS() \
  AFX_WM_(WM_SETFOCUS, _p->OnSetFocus(CWnd::FromHandle(reinterpret_cast<HWND>(_c->wParam))); return TRUE;)
#define ON_WM_KILLFOCUS() \
  AFX_WM_(WM_KILLFOCUS, _p->OnKillFocus(CWnd::FromHandle(reinterpret_cast<HWND>(_c->wParam))); return TRUE;)
// The low word of wParam is the activation state and the high word is nonzero for a minimized
// window. The other window can be null.
#define ON_WM_ACTIVATE()                                                                                  \
  AFX_WM_(WM_ACTIVATE,                                                                                    \
          _p->OnActivate(LOWORD(_c->wParam), CWnd::FromHandle(reinterpret_cast<HWND>(_c->lParam)),        \
                         HIWORD(_c->wParam));                                                             \
          return TRUE;)
// The section string comes from lParam and can be null, so a handler must test it before
// comparing.
#define ON_WM_SETTINGCHANGE()                                                                                     \
  AFX_WM_(WM_SETTINGCHANGE, _p->OnSettingChange(static_cast<UINT>(_c->wParam), reinterpret_cast<LPCTSTR>(_c->lParam)); \
          return TRUE;)
// The kind is read from nCode because a single entry serves all the colour messages, so the
// message number alone no longer tells them apart. The brush returned by the handler travels back
// as the message's result.
#define ON_WM_CTLCOLOR()                                                                                  \
  AFX_WM_(WM_CTLCOLOR,                                                                                    \
          _c->result = reinterpret_cast<LRESULT>(_p->OnCtlColor(CDC::FromHandle(reinterpret_cast<HDC>(_c->wParam)), \
                                                                CWnd::FromHandle(reinterpret_cast<HWND>(_c->lParam)), \
                                                                _c->nCode));                              \
          return TRUE;)
// The handler returns nothing, so the entry itself sets TRUE, the reply that means the item was
// drawn.
#define ON_WM_DRAWITEM()                                                                                           \
  AFX_WM_(WM_DRAWITEM, _p->OnDrawItem(static_cast<int>(_c->wParam), reinterpret_cast<LPDRAWITEMSTRUCT>(_c->lParam)); \
          _c->result = TRUE; return TRUE;)
#define ON_WM_MEASUREITEM()                                                                                 \
  AFX_WM_(WM_MEASUREITEM,                                                                                   \
          _p->OnMeasureItem(static_cast<int>(_c->wParam), reinterpret_cast<LPMEASUREITEMSTRUCT>(_c->lParam)); \
          _c->result = TRUE; return TRUE;)
// Calls CMenu::FromHandle, while this header only declares CMenu by name, so the full class must
// be known where the map is written.
#define ON_WM_INITMENUPOPUP()                                                                              \
  AFX_WM_(WM_INITMENUPOPUP,                                                                                \
          _p->OnInitMenuPopup(CMenu::FromHandle(reinterpret_cast<HMENU>(_c->wParam)), LOWORD(_c->lParam), \
                              HIWORD(_c->lParam));                                                         \
          return TRUE;)
// The position passes through short so that its sign survives the widening: 0xFFFE becomes
// 0xFFFFFFFE, which a handler can cast to int and read as -2. lParam is the scroll bar control's
// handle, and null when the message comes from a window's own standard bars.
#define AFX_SCROLL_(message, member)                                                                \
  AFX_WM_(message,                                                                                  \
          _p->member(LOWORD(_c->wParam), static_cast<UINT>(static_cast<short>(HIWORD(_c->wParam))), \
                     tarvel::mfc::ScrollBarOf(reinterpret_cast<HWND>(_c->lParam)));                \
          return TRUE;)
#define ON_WM_VSCROLL() AFX_SCROLL_(WM_VSCROLL, OnVScroll)
#define ON_WM_HSCROLL() AFX_SCROLL_(WM_HSCROLL, OnHScroll)
#define ON_WM_GETDLGCODE() AFX_WM_(WM_GETDLGCODE, _c->result = _p->OnGetDlgCode(); return TRUE;)
#define ON_WM_SHOWWINDOW() \
  AFX_WM_(WM_SHOWWINDOW, _p->OnShowWindow(static_cast<BOOL>(_c->wParam), static_cast<UINT>(_c->lParam)); return TRUE;)
#define ON_WM_WINDOWPOSCHANGED() \
  AFX_WM_(WM_WINDOWPOSCHANGED, _p->OnWindowPosChanged(reinterpret_cast<WINDOWPOS*>(_c->lParam)); return TRUE;)
// The point is in screen coordinates. A menu asked for from the keyboard has lParam -1, which
// arrives here as the point (-1, -1), so a handler has to choose its own place for it.
#define ON_WM_CONTEXTMENU()                                                                                 \
  AFX_WM_(WM_CONTEXTMENU, _p->OnContextMenu(CWnd::FromHandle(reinterpret_cast<HWND>(_c->wParam)),         \
                                            CPoint(AFX_X_, AFX_Y_));                                        \
          return TRUE;)
// The data belongs to the sender and is valid only during the call, so a handler that needs it
// later must copy it.
#define ON_WM_COPYDATA()                                                                              \
  AFX_WM_(WM_COPYDATA, _c->result = _p->OnCopyData(CWnd::FromHandle(reinterpret_cast<HWND>(_c->wParam)), \
                                                   reinterpret_cast<COPYDATASTRUCT*>(_c->lParam));     \
          return TRUE;)
#define ON_WM_ENABLE() AFX_WM_(WM_ENABLE, _p->OnEnable(static_cast<BOOL>(_c->wParam)); return TRUE;)
#define ON_WM_CANCELMODE() AFX_WM_(WM_CANCELMODE, _p->OnCancelMode(); return TRUE;)

// Handlers named as member pointers: ON_MESSAGE(WM_APP, &CMyWnd::OnApp).
#define ON_MESSAGE(message, memberFxn) \
  AFX_WM_(message, _c->result = (_p->*(memberFxn))(_c->wParam, _c->lParam); return TRUE;)
// The number is known only at run time. The table is a static inside a function, so the variable
// is read once, when the map is first asked for; it must have been given its value by then, as a
// later change does not reach the entry.
#define ON_REGISTERED_MESSAGE(messageVariable, memberFxn) ON_MESSAGE(messageVariable, memberFxn)
// The handler takes no arguments and the command always counts as handled. Use ON_COMMAND_EX when
// the handler has to decide that itself.
#define ON_COMMAND(id, memberFxn) AFX_MSG_ENTRY_(WM_COMMAND, CN_COMMAND, id, id, (_p->*(memberFxn))(); return TRUE;)
// The handler gets the command id and its own BOOL is passed back, so FALSE reports the command as
// not handled.
#define ON_COMMAND_EX(id, memberFxn) \
  AFX_MSG_ENTRY_(WM_COMMAND, CN_COMMAND, id, id, return (_p->*(memberFxn))(_c->nID);)
// One handler serves the ids from id to lastId and gets the actual id, from which it can work out
// an index: with a range from 100, id 103 is item 3.
#define ON_COMMAND_RANGE(id, lastId, memberFxn) \
  AFX_MSG_ENTRY_(WM_COMMAND, CN_COMMAND, id, lastId, (_p->*(memberFxn))(_c->nID); return TRUE;)
// Uses the same table as the commands but with its own code, so one id can have both a command
// handler and an update handler. The CCmdUI object comes in through pExtra.
#define ON_UPDATE_COMMAND_UI(id, memberFxn)                                                                  \
  AFX_MSG_ENTRY_(WM_COMMAND, CN_UPDATE_COMMAND_UI, id, id, (_p->*(memberFxn))(static_cast<CCmdUI*>(_c->pExtra)); \
                 return TRUE;)
#define ON_UPDATE_COMMAND_UI_RANGE(id, lastId, memberFxn)                                   \
  AFX_MSG_ENTRY_(WM_COMMAND, CN_UPDATE_COMMAND_UI, id, lastId,                              \
                 (_p->*(memberFxn))(static_cast<CCmdUI*>(_c->pExtra)); return TRUE;)
// The shared form for notifications that controls send through WM_COMMAND. The handler gets no
// arguments and has to ask the control for its state. The named macros below only fill in the
// code.
#define ON_CONTROL(code, id, memberFxn) AFX_MSG_ENTRY_(WM_COMMAND, code, id, id, (_p->*(memberFxn))(); return TRUE;)
#define ON_CONTROL_RANGE(code, id, lastId, memberFxn) \
  AFX_MSG_ENTRY_(WM_COMMAND, code, id, lastId, (_p->*(memberFxn))(_c->nID); return TRUE;)
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_BN_SETFOCUS(id, memberFxn) ON_CONTROL(BN_SETFOCUS, id, memberFxn)
#define ON_BN_KILLFOCUS(id, memberFxn) ON_CONTROL(BN_KILLFOCUS, id, memberFxn)
#define ON_STN_CLICKED(id, memberFxn) ON_CONTROL(STN_CLICKED, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_CBN_DROPDOWN(id, memberFxn) ON_CONTROL(CBN_DROPDOWN, id, memberFxn)
#define ON_CBN_CLOSEUP(id, memberFxn) ON_CONTROL(CBN_CLOSEUP, id, memberFxn)
#define ON_CBN_SETFOCUS(id, memberFxn) ON_CONTROL(CBN_SETFOCUS, id, memberFxn)
#define ON_CBN_KILLFOCUS(id, memberFxn) ON_CONTROL(CBN_KILLFOCUS, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_EN_UPDATE(id, memberFxn) ON_CONTROL(EN_UPDATE, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(EN_SETFOCUS, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(EN_KILLFOCUS, id, memberFxn)
// The header and the result pointer come together in one AFX_NOTIFY through pExtra. The handler
// gives its reply by writing through the result pointer, as the entry itself returns only that the
// notification was handled.
#define ON_NOTIFY(code, id, memberFxn)                                                            \
  AFX_MSG_ENTRY_(WM_NOTIFY, code, id, id, AFX_NOTIFY* _n = static_cast<AFX_NOTIFY*>(_c->pExtra); \
                 (_p->*(memberFxn))(_n->pNMHDR, _n->pResult); return TRUE;)
#define ON_NOTIFY_RANGE(code, id, lastId, memberFxn)                                                  \
  AFX_MSG_ENTRY_(WM_NOTIFY, code, id, lastId, AFX_NOTIFY* _n = static_cast<AFX_NOTIFY*>(_c->pExtra); \
                 (_p->*(memberFxn))(_c->nID, _n->pNMHDR, _n->pResult); return TRUE;)
// The handler also gets the control id and returns whether it dealt with the notification, so
// FALSE leaves it unhandled.
#define ON_NOTIFY_EX(code, id, memberFxn)                                                         \
  AFX_MSG_ENTRY_(WM_NOTIFY, code, id, id, AFX_NOTIFY* _n = static_cast<AFX_NOTIFY*>(_c->pExtra); \
                 return (_p->*(memberFxn))(_c->nID, _n->pNMHDR, _n->pResult);)

// Reflected to the control's own map.
#define ON_NOTIFY_REFLECT(code, memberFxn)                                                                     \
  AFX_MSG_ENTRY_(WM_REFLECT_BASE + WM_NOTIFY, code, 0, 0, AFX_NOTIFY* _n = static_cast<AFX_NOTIFY*>(_c->pExtra); \
                 (_p->*(memberFxn))(_n->pNMHDR, _n->pResult); return TRUE;)
// Returning FALSE means the control did not use the notification up. ON_NOTIFY_REFLECT always
// reports it as handled, so this form is the one for a control that only wants to look on.
#define ON_NOTIFY_REFLECT_EX(code, memberFxn)                                                                  \
  AFX_MSG_ENTRY_(WM_REFLECT_BASE + WM_NOTIFY, code, 0, 0, AFX_NOTIFY* _n = static_cast<AFX_NOTIFY*>(_c->pExtra); \
                 return (_p->*(memberFxn))(_n->pNMHDR, _n->pResult);)
// The id fields are zero because the control is handling its own notification, and only the code
// tells the entries apart.
#define ON_CONTROL_REFLECT(code, memberFxn) \
  AFX_MSG_ENTRY_(WM_REFLECT_BASE + WM_COMMAND, code, 0, 0, (_p->*(memberFxn))(); return TRUE;)
#define ON_CONTROL_REFLECT_EX(code, memberFxn) \
  AFX_MSG_ENTRY_(WM_REFLECT_BASE + WM_COMMAND, code, 0, 0, return (_p->*(memberFxn))();)
#define ON_EN_CHANGE_REFLECT(memberFxn) ON_CONTROL_REFLECT(EN_CHANGE, memberFxn)
// No brush: unhandled, the parent's handling or the default colours apply.
#define ON_WM_CTLCOLOR_REFLECT()                                                                             \
  AFX_MSG_ENTRY_(WM_REFLECT_BASE + WM_CTLCOLOR, 0, 0, 0,                                                     \
                 HBRUSH _b = _p->CtlColor(CDC::FromHandle(reinterpret_cast<HDC>(_c->wParam)), _c->nCode);    \
                 _c->result = reinterpret_cast<LRESULT>(_b); return _b != nullptr;)


// Carries both parts of a WM_NOTIFY through the single untyped pExtra pointer. The entries cast
// that pointer back without a check, so whoever sends a WM_NOTIFY through a map must pass this
// type.
struct AFX_NOTIFY {
  LRESULT* pResult;
  NMHDR* pNMHDR;
};

// What an update handler sets for one command: a menu item's state, or a button's.
class CCmdUI {
public:
  virtual ~CCmdUI() = default;
  virtual void Enable(BOOL on = TRUE);
  virtual void SetCheck(int check = 1);
  // Calls the virtual SetCheck, so a derived class that overrides SetCheck changes this too.
  virtual void SetRadio(BOOL on = TRUE) { SetCheck(on ? 1 : 0); }
  virtual void SetText(LPCTSTR text);
  // Runs the target's update handler for m_nID; TRUE when there was one.
  BOOL DoUpdate(CCmdTarget* target);

  UINT m_nID = 0;
  // The position and count matter for menu items; an object that stands for a control uses
  // m_pOther instead.
  UINT m_nIndex = 0;     // menu item position
  UINT m_nIndexMax = 0;  // item count
  CMenu* m_pMenu = nullptr;
  CWnd* m_pOther = nullptr;  // a control instead of a menu
  BOOL m_bEnableChanged = FALSE;
};

// Holds one window handle, null until a window is created or attached. The virtual methods form
// the path of a message and can be overridden, whereas the handlers further down are ordinary
// methods reached through a class's own map.
class CWnd : public CCmdTarget {
  DECLARE_DYNCREATE(CWnd)

public:
  CWnd();
  ~CWnd() override;

  HWND m_hWnd = nullptr;
  operator HWND() const { return m_hWnd; }
  // Reads a member, so the object pointer itself must not be null. For a pointer that can be null,
  // use tarvel::mfc::Hwnd.
  HWND GetSafeHwnd() const { return m_hWnd; }
  // Compares handles and not objects, so a temporary wrapper equals the permanent object of the
  // same window. Two objects without a window are equal as well, since both handles are null.
  bool operator==(const CWnd& other) const { return m_hWnd == other.m_hWnd; }
  bool operator!=(const CWnd& other) const { return m_hWnd != other.m_hWnd; }

  // The object of a window: its permanent one, else a temporary wrapper of this thread (deleted once the window
  // is gone). Null for a null handle.
  static CWnd* FromHandle(HWND window);
  // Gives no temporary wrapper. A wrapper is a plain CWnd, so code that goes on to cast to a
  // derived class should begin here.
  static CWnd* FromHandlePermanent(HWND window);
  static void DeleteTempMap();

  BOOL Attach(HWND window);
  HWND Detach();
  // Attaches and routes the window's messages through this object (PreSubclassWindow first).
  BOOL SubclassWindow(HWND window);
  BOOL SubclassDlgItem(UINT id, CWnd* parent);
  HWND UnsubclassWindow();

  virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
  virtual BOOL Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                      void* context = nullptr);
  virtual BOOL CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect,
                        CWnd* parent, UINT id, LPVOID param = nullptr);
  // Takes a position and size with raw handles. As in the system call, menuOrId is a menu for a
  // top-level window and the control id, cast to a handle, for a child window.
  BOOL CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, int x, int y, int width,
                int height, HWND parent, HMENU menuOrId, LPVOID param = nullptr);
  virtual BOOL DestroyWindow();

  virtual BOOL PreTranslateMessage(MSG* message);
  // From the message's window up to its top-level window; the first object that handles it stops the walk.
  static BOOL WalkPreTranslateTree(HWND stop, MSG* message);
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // Says through its return value whether a handler took the message and gives the reply through
  // result. The two are separate because a handled message can well have a result of 0.
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
  // A message of a child sent to its parent, offered to the child's object first; TRUE: handled there.
  virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  BOOL ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  static BOOL ReflectLastMsg(HWND child, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  // The place where an object made with new can delete itself, as CFrameWnd does. Objects held as
  // members or on the stack must not do so, hence the empty default.
  virtual void PostNcDestroy() {}
  virtual void PreSubclassWindow() {}
  // The message being handled, with the system's default handling.
  LRESULT Default();
  static const MSG* GetCurrentMessage();

  // Window state and geometry
  DWORD GetStyle() const { return static_cast<DWORD>(::GetWindowLong(m_hWnd, GWL_STYLE)); }
  DWORD GetExStyle() const { return static_cast<DWORD>(::GetWindowLong(m_hWnd, GWL_EXSTYLE)); }
  BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
  BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);
  static BOOL ModifyStyle(HWND window, DWORD remove, DWORD add, UINT flags);
  static BOOL ModifyStyleEx(HWND window, DWORD remove, DWORD add, UINT flags);
  int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
  int SetDlgCtrlID(int id);
  // For a pop-up window the system call gives the owner instead of a parent, and null when there
  // is neither.
  CWnd* GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
  // A null parent makes the window a child of the desktop. The result is the previous parent.
  CWnd* SetParent(CWnd* parent) { return FromHandle(::SetParent(m_hWnd, parent ? parent->m_hWnd : nullptr)); }
  CWnd* GetOwner() const { return FromHandle(::GetWindow(m_hWnd, GW_OWNER)); }
  CWnd* GetTopLevelParent() const;
  // Null when there is no such control. Otherwise the result can be a temporary wrapper, so look
  // it up again when needed instead of storing the pointer.
  CWnd* GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }
  CWnd* GetWindow(UINT command) const { return FromHandle(::GetWindow(m_hWnd, command)); }
  CWnd* GetNextDlgTabItem(CWnd* control, BOOL previous = FALSE) const {
    return FromHandle(::GetNextDlgTabItem(m_hWnd, control ? control->m_hWnd : nullptr, previous));
  }
  BOOL IsChild(const CWnd* window) const { return ::IsChild(m_hWnd, window ? window->m_hWnd : nullptr); }
  BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
  BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
  BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
  // Returns the earlier state and not success: nonzero means that the window was disabled before
  // the call.
  BOOL EnableWindow(BOOL enable = TRUE) { return ::EnableWindow(m_hWnd, enable); }
  // Returns whether the window was visible before, so FALSE is no sign of failure.
  BOOL ShowWindow(int command) { return ::ShowWindow(m_hWnd, command); }
  void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE) {
    ::MoveWindow(m_hWnd, x, y, width, height, repaint);
  }
  // Turns the edges into a position and size: {10, 20, 110, 70} moves the window to (10, 20) with
  // width 100 and height 50.
  void MoveWindow(LPCRECT rect, BOOL repaint = TRUE) {
    MoveWindow(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, repaint);
  }
  BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int width, int height, UINT flags);
  // Left and top are always 0 here, so right and bottom are the client width and height.
  // GetWindowRect gives screen coordinates and includes the frame.
  void GetClientRect(LPRECT rect) const { ::GetClientRect(m_hWnd, rect); }
  void GetWindowRect(LPRECT rect) const { ::GetWindowRect(m_hWnd, rect); }
  void ClientToScreen(LPPOINT point) const { ::ClientToScreen(m_hWnd, point); }
  void ClientToScreen(LPRECT rect) const;
  void ScreenToClient(LPPOINT point) const { ::ScreenToClient(m_hWnd, point); }
  void ScreenToClient(LPRECT rect) const;
  // A null target stands for the screen, so the points become screen coordinates.
  void MapWindowPoints(CWnd* to, LPPOINT points, UINT count) const {
    ::MapWindowPoints(m_hWnd, to ? to->m_hWnd : nullptr, points, count);
  }
  // A rectangle is laid out as two points in a row, so it is mapped as an array of two, with both
  // corners converted in one call.
  void MapWindowPoints(CWnd* to, LPRECT rect) const {
    ::MapWindowPoints(m_hWnd, to ? to->m_hWnd : nullptr, reinterpret_cast<LPPOINT>(rect), 2);
  }
  CWnd* SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
  static CWnd* GetFocus() { return FromHandle(::GetFocus()); }
  static CWnd* GetActiveWindow() { return FromHandle(::GetActiveWindow()); }
  CWnd* SetActiveWindow() { return FromHandle(::SetActiveWindow(m_hWnd)); }
  BOOL SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
  static CWnd* GetForegroundWindow() { return FromHandle(::GetForegroundWindow()); }
  void BringWindowToTop() { ::BringWindowToTop(m_hWnd); }
  CWnd* SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
  static CWnd* GetCapture() { return FromHandle(::GetCapture()); }
  // A null class or window name matches any, so either can be left out of the search.
  static CWnd* FindWindow(LPCTSTR className, LPCTSTR windowName) {
    return FromHandle(::FindWindow(className, windowName));
  }
  static CWnd* GetDesktopWindow() { return FromHandle(::GetDesktopWindow()); }
  BOOL IsWindow() const { return ::IsWindow(m_hWnd); }

  // Text
  void SetWindowText(LPCTSTR text) { ::SetWindowText(m_hWnd, text); }
  // maxCount includes the terminator and longer text is cut off: a buffer of 10 holds at most 9
  // characters.
  int GetWindowText(LPTSTR buffer, int maxCount) const { return ::GetWindowText(m_hWnd, buffer, maxCount); }
  void GetWindowText(CString& text) const;
  int GetWindowTextLength() const { return ::GetWindowTextLength(m_hWnd); }
  void SetFont(CFont* font, BOOL redraw = TRUE);
  CFont* GetFont() const;

  // Dialog items
  void SetDlgItemText(int id, LPCTSTR text) { ::SetDlgItemText(m_hWnd, id, text); }
  int GetDlgItemText(int id, LPTSTR buffer, int maxCount) const {
    return static_cast<int>(::GetDlgItemText(m_hWnd, id, buffer, maxCount));
  }
  int GetDlgItemText(int id, CString& text) const;
  void SetDlgItemInt(int id, UINT value, BOOL isSigned = TRUE) { ::SetDlgItemInt(m_hWnd, id, value, isSigned); }
  // A result of 0 can be a real zero or text that is not a number; pass translated to tell the two
  // apart.
  UINT GetDlgItemInt(int id, BOOL* translated = nullptr, BOOL isSigned = TRUE) const {
    return ::GetDlgItemInt(m_hWnd, id, translated, isSigned);
  }
  void CheckDlgButton(int id, UINT check) { ::CheckDlgButton(m_hWnd, id, check); }
  UINT IsDlgButtonChecked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id); }
  LRESULT SendDlgItemMessage(int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return ::SendDlgItemMessage(m_hWnd, id, message, wParam, lParam);
  }

  // Messages, timers, painting
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return ::SendMessage(m_hWnd, message, wParam, lParam);
  }
  // Returns before the message is handled, so anything lParam points to must still exist when the
  // queue reaches it. SendMessage waits for the result instead.
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return ::PostMessage(m_hWnd, message, wParam, lParam);
  }
  void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0, BOOL deep = TRUE);
  // Without a procedure the ticks arrive as WM_TIMER and reach OnTimer through ON_WM_TIMER. Using
  // an id that is already running on this window replaces that timer.
  UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc = nullptr) {
    return ::SetTimer(m_hWnd, id, elapse, proc);
  }
  BOOL KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
  // The null rectangle stands for the whole client area. Painting comes later with WM_PAINT, and
  // UpdateWindow makes it happen at once.
  void Invalidate(BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, erase); }
  void InvalidateRect(LPCRECT rect, BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, rect, erase); }
  void ValidateRect(LPCRECT rect) { ::ValidateRect(m_hWnd, rect); }
  void UpdateWindow() { ::UpdateWindow(m_hWnd); }
  BOOL RedrawWindow(LPCRECT rect = nullptr, HRGN region = nullptr,
                    UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE) {
    return ::RedrawWindow(m_hWnd, rect, region, flags);
  }
  CDC* GetDC();
  // Each GetDC needs a matching call of this, or the device context stays in use.
  int ReleaseDC(CDC* dc);
  // For use while handling WM_PAINT, and always with EndPaint after it. It marks the area as
  // painted; without that the system would keep sending WM_PAINT.
  HDC BeginPaint(LPPAINTSTRUCT paint) { return ::BeginPaint(m_hWnd, paint); }
  void EndPaint(LPPAINTSTRUCT paint) { ::EndPaint(m_hWnd, paint); }
  int SetScrollPos(int bar, int pos, BOOL redraw = TRUE) { return ::SetScrollPos(m_hWnd, bar, pos, redraw); }
  int GetScrollPos(int bar) const { return ::GetScrollPos(m_hWnd, bar); }
  BOOL SetScrollInfo(int bar, LPSCROLLINFO info, BOOL redraw = TRUE) {
    ::SetScrollInfo(m_hWnd, bar, info, redraw);
    // The system call returns the scroll position, which can rightly be 0, so its value is not
    // used as a sign of success.
    return TRUE;
  }
  BOOL GetScrollInfo(int bar, LPSCROLLINFO info, UINT mask = SIF_ALL) {
    // Overwrites whatever mask the caller had set, so choose the fields through the mask argument.
    // The structure's cbSize is left alone and must be filled in before the call.
    info->fMask = mask;
    return ::GetScrollInfo(m_hWnd, bar, info);
  }
  void ShowScrollBar(UINT bar, BOOL show = TRUE) { ::ShowScrollBar(m_hWnd, static_cast<int>(bar), show); }

  // Dialog data exchange (CDialog's UpdateData runs DoDataExchange)
  BOOL UpdateData(BOOL saveAndValidate = TRUE);
  // Empty here, so a window with nothing to exchange need not override it. Writing class before
  // the type declares CDataExchange on the spot, which spares this header from including
  // CDialog.h, which itself includes this one.
  virtual void DoDataExchange(class CDataExchange* dx) {}

  // Runs messages until EndModalLoop; every message through the pre-translate walk first.
  virtual int RunModalLoop(DWORD flags = 0);
  // Virtual so that a derived class can end its loop on a condition of its own. This version only
  // looks at the WF_CONTINUEMODAL bit in m_nFlags.
  virtual BOOL ContinueModal() { return (m_nFlags & WF_CONTINUEMODAL) != 0; }
  virtual void EndModalLoop(int result);

  static const RECT rectDefault;
  // Separate bits combined in m_nFlags: a value of 0x0003 has both modal bits set. Set and clear
  // them one by one, so that changing one does not lose the others.
  enum : UINT { WF_CONTINUEMODAL = 0x0001, WF_MODALLOOP = 0x0002, WF_TEMPORARY = 0x0004 };
  UINT m_nFlags = 0;
  // Starts at -1, which is neither IDOK (1) nor IDCANCEL (2).
  int m_nModalResult = -1;

  // The window procedure of every window the class library attaches at creation or subclasses.
  static LRESULT CALLBACK AfxWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

protected:
  // Handlers whose default is the system's handling (derived maps name them).
  afx_msg int OnCreate(LPCREATESTRUCT cs) { return static_cast<int>(Default()); }
  // The handlers here mostly end in Default(), which takes no arguments and works from the message
  // being handled. An override that calls its base version with changed arguments therefore does
  // not change what the system receives. An override that leaves the call out suppresses the
  // system's handling.
  afx_msg void OnDestroy() { Default(); }
  afx_msg void OnNcDestroy();
  afx_msg void OnClose() { Default(); }
  afx_msg void OnPaint() { Default(); }
  afx_msg BOOL OnEraseBkgnd(CDC* dc) { return static_cast<BOOL>(Default()); }
  afx_msg void OnSize(UINT type, int cx, int cy) { Default(); }
  afx_msg void OnMove(int x, int y) { Default(); }
  afx_msg void OnTimer(UINT_PTR id) { Default(); }
  // Not virtual: the map entry calls the method through the type of the class that owns the map. A
  // derived class that only declares a method of this name, without an entry in its own map, is
  // not called.
  afx_msg void OnLButtonDown(UINT flags, CPoint point) { Default(); }
  afx_msg void OnLButtonUp(UINT flags, CPoint point) { Default(); }
  afx_msg void OnLButtonDblClk(UINT flags, CPoint point) { Default(); }
  afx_msg void OnMouseMove(UINT flags, CPoint point) { Default(); }
  afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags) { Default(); }
  afx_msg void OnKeyUp(UINT key, UINT repeat, UINT flags) { Default(); }
  afx_msg void OnChar(UINT key, UINT repeat, UINT flags) { Default(); }
  afx_msg void OnSetFocus(CWnd* oldWindow) { Default(); }
  afx_msg void OnKillFocus(CWnd* newWindow) { Default(); }
  afx_msg void OnActivate(UINT state, CWnd* other, BOOL minimized) { Default(); }
  afx_msg void OnSettingChange(UINT flags, LPCTSTR section) { Default(); }
  afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* window, UINT kind);
  afx_msg void OnDrawItem(int id, LPDRAWITEMSTRUCT item) { Default(); }
  afx_msg void OnMeasureItem(int id, LPMEASUREITEMSTRUCT item) { Default(); }
  afx_msg void OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu);
  afx_msg void OnVScroll(UINT code, UINT pos, CScrollBar* bar) { Default(); }
  afx_msg void OnHScroll(UINT code, UINT pos, CScrollBar* bar) { Default(); }
  // The result is a set of DLGC_ bits telling the dialog which keys the control wants for itself,
  // such as the arrows or Tab.
  afx_msg UINT OnGetDlgCode() { return static_cast<UINT>(Default()); }
  afx_msg void OnShowWindow(BOOL show, UINT status) { Default(); }
  afx_msg void OnWindowPosChanged(WINDOWPOS* pos) { Default(); }
  afx_msg void OnContextMenu(CWnd* window, CPoint point) { Default(); }
  afx_msg BOOL OnCopyData(CWnd* window, COPYDATASTRUCT* data) { return static_cast<BOOL>(Default()); }
  afx_msg void OnEnable(BOOL enable) { Default(); }
  afx_msg void OnCancelMode() { Default(); }

  WNDPROC m_pfnSuper = nullptr;  // the procedure the object subclassed

  DECLARE_MESSAGE_MAP()

private:
  friend struct CWndAccess;
  // Points to a flag outside the object, since the object's own memory is gone by the time the
  // flag is read after the handler returns.
  bool* m_pbDeleted = nullptr;  // set by the destructor while a message of the object is being handled
};

// Registers a window class under "WCE_" + its name (once; TRUE when it exists already).
BOOL AfxRegisterClass(WNDCLASS* windowClass);
// A class of these properties registered for the program; the name CreateEx takes.
LPCTSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor = nullptr, HBRUSH background = nullptr,
                            HICON icon = nullptr);
// Returns a CWnd pointer, so a program that needs its own frame class has to cast the result.
CWnd* AfxGetMainWnd();
BOOL AfxPumpMessage();

namespace tarvel::mfc {
// Gives AFX_SCROLL_ a CScrollBar pointer although that class is only declared by name in this
// header; casting a CWnd pointer down to it would need the full definition.
CScrollBar* ScrollBarOf(HWND window);
// A rectangle's size for CreateEx; the default rectangle (CW_USEDEFAULT) gives the default size.
inline int RectWidth(const RECT& r) { return r.left == CW_USEDEFAULT ? CW_USEDEFAULT : r.right - r.left; }
// Tests left and not top, because CW_USEDEFAULT in left marks the whole rectangle as the default.
// Otherwise top = 20 and bottom = 70 give 50.
inline int RectHeight(const RECT& r) { return r.left == CW_USEDEFAULT ? CW_USEDEFAULT : r.bottom - r.top; }
// The next window this thread creates belongs to the object (the dialog calls use it).
void BeginCreate(CWnd* window);
// Closes what BeginCreate opened, so that a window created later on this thread is not taken for
// that object's. Call it on the failure path of a creation as well.
void EndCreate();
// The object's flag that its destructor sets while one of its messages or loops runs.
bool*& DeletedFlag(CWnd* window);
// A window object's handle, null for none.
inline HWND Hwnd(const CWnd* window) { return window ? window->m_hWnd : nullptr; }
}  // namespace tarvel::mfc
