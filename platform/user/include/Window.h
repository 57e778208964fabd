// Window classes and windows: creation, destruction, the tree of parents, owners and z-order, window longs,
// geometry, visibility, text, enabling, activation and focus.
//
// Window handles are even numbers unique across the user's programs (the process id in the high half), never reused.
// Calls that run a window procedure run on the window's own thread while a caller on another thread waits.
#pragma once

#include <cstdint>

#include "WinTypes.h"
#include "WindowMessages.h"

// A window procedure, called by the system and by CallWindowProc. What wParam, lParam and the
// result mean depends on the message.
typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
// Called once per window by EnumWindows and EnumChildWindows; returning FALSE ends the walk early.
typedef BOOL(CALLBACK* WNDENUMPROC)(HWND, LPARAM);
typedef WORD ATOM;

// Window styles
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
// Both bits of WS_BORDER and WS_DLGFRAME: 0x00800000 | 0x00400000 = 0x00C00000. Test it with
// (style & WS_CAPTION) == WS_CAPTION, since a plain non-zero test also accepts a window with just
// a border.
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
// WS_GROUP and WS_TABSTOP share their bits with WS_MINIMIZEBOX and WS_MAXIMIZEBOX below. They mean
// grouping and tab order on a child control, caption buttons on a top-level window, so check the
// kind of window before reading them.
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
// Adds up to 0x00CF0000. WS_OVERLAPPED is zero and adds no bit, so it cannot be tested for with a
// mask.
#define WS_OVERLAPPEDWINDOW (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)
#define WS_CHILDWINDOW WS_CHILD

#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_TRANSPARENT 0x00000020L
#define WS_EX_TOOLWINDOW 0x00000080L
#define WS_EX_WINDOWEDGE 0x00000100L
#define WS_EX_CLIENTEDGE 0x00000200L
#define WS_EX_CONTEXTHELP 0x00000400L
#define WS_EX_STATICEDGE 0x00020000L
#define WS_EX_NODRAG 0x40000000L
#define WS_EX_CAPTIONOKBTN 0x80000000L

// Class styles
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008
#define CS_NOCLOSE 0x0200
#define CS_PARENTDC 0x0080
#define CS_GLOBALCLASS 0x4000

#ifndef ERROR_INVALID_WINDOW_HANDLE
// Guarded because another header may already define this code.
#define ERROR_INVALID_WINDOW_HANDLE 1400L
#endif
#define ERROR_CLASS_ALREADY_EXISTS 1410L
#define ERROR_CLASS_DOES_NOT_EXIST 1411L
#define ERROR_CANNOT_FIND_WND_CLASS 1407L

// The smallest int, 0x80000000, which no sensible coordinate or size equals, so it can mark
// "choose for me".
#define CW_USEDEFAULT ((int)0x80000000)

// Window longs (pointer-wide)
#define GWL_WNDPROC (-4)
#define GWL_HINSTANCE (-6)
#define GWL_HWNDPARENT (-8)
#define GWL_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWL_USERDATA (-21)
// The GWLP_ names have the same values as the GWL_ ones, as the longs are pointer-wide under
// either name.
#define GWLP_WNDPROC GWL_WNDPROC
#define GWLP_HINSTANCE GWL_HINSTANCE
#define GWLP_ID GWL_ID
#define GWLP_USERDATA GWL_USERDATA

// GetWindow
#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5

// GetAncestor
#define GA_PARENT 1
#define GA_ROOT 2
// Unlike GA_ROOT, which stops at the top of the parent chain, this follows owners as well.
#define GA_ROOTOWNER 3

// ShowWindow
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
// Shows the window without activating it; the combo box drops its list this way so that the focus
// stays put.
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10

// SetWindowPos
#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)
// The cast through intptr_t extends the sign to pointer width, so the value has its high bits set
// on a 64-bit build too.
#define HWND_TOPMOST ((HWND)(intptr_t)-1)
#define HWND_NOTOPMOST ((HWND)(intptr_t)-2)
#define HWND_BROADCAST ((HWND)0xFFFF)
// The same null value as HWND_TOP; the parameter it is passed to decides which is meant.
#define HWND_DESKTOP ((HWND)0)
// The SWP_NO flags switch parts of a SetWindowPos call off, and the matching arguments are then
// ignored. SWP_NOSIZE | SWP_NOMOVE (0x0003) leaves the z-order as the thing to change.
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_FRAMECHANGED 0x0020
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define SWP_NOCOPYBITS 0x0100
#define SWP_NOOWNERZORDER 0x0200
#define SWP_NOREPOSITION SWP_NOOWNERZORDER
#define SWP_NOSENDCHANGING 0x0400
#define SWP_DRAWFRAME SWP_FRAMECHANGED

// Zero the whole struct before filling it in, as WNDCLASS wc{} does, so that fields left out read
// as null or 0.
struct WNDCLASS {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  // Bytes kept with each window of the class, reached by GetWindowLong with offsets from 0. A long
  // is pointer-wide, so reserve sizeof(LONG_PTR) for each one.
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
};
typedef WNDCLASS* LPWNDCLASS;
typedef WNDCLASS WNDCLASSW;

// What WM_NCCREATE and WM_CREATE carry in lParam. The fields mirror the parameters of
// CreateWindowEx in reverse order, so cy comes before cx and y before x; take care with positional
// initialisers.
struct CREATESTRUCT {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCWSTR lpszName;
  LPCWSTR lpszClass;
  DWORD dwExStyle;
};
typedef CREATESTRUCT* LPCREATESTRUCT;
typedef CREATESTRUCT CREATESTRUCTW;

// Carried by WM_WINDOWPOSCHANGING, where the window may still edit it, and by WM_WINDOWPOSCHANGED,
// which reports the outcome.
struct WINDOWPOS {
  HWND hwnd;
  HWND hwndInsertAfter;
  int x;
  int y;
  int cx;
  int cy;
  UINT flags;
};
typedef WINDOWPOS* LPWINDOWPOS;

// A class name may also be an atom: MAKEINTATOM(n).
#define MAKEINTATOM(i) ((LPCWSTR)((ULONG_PTR)((WORD)(i))))

// Returns 0 on failure; otherwise the atom can stand for the class name through MAKEINTATOM.
ATOM RegisterClass(const WNDCLASS* windowClass);
BOOL UnregisterClass(LPCWSTR className, HINSTANCE instance);
BOOL GetClassInfo(HINSTANCE instance, LPCWSTR className, LPWNDCLASS windowClass);
int GetClassName(HWND window, LPWSTR buffer, int maxCount);

// For a WS_CHILD window the menu argument carries the control id that GetDlgItem looks up. The
// param pointer arrives as lpCreateParams.
HWND CreateWindowEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
HWND CreateWindow(LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width, int height, HWND parent,
                  HMENU menu, HINSTANCE instance, LPVOID param);
// Destroys the owned windows, then the window and its children; WM_NCDESTROY comes last.
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);

// Negative indexes pick the GWL_ fields, indexes from 0 up are byte offsets into the class's
// cbWndExtra bytes.
LONG_PTR GetWindowLong(HWND window, int index);
// Returns the old value. When a window procedure is replaced, keep that value and pass unhandled
// messages to it through CallWindowProc.
LONG_PTR SetWindowLong(HWND window, int index, LONG_PTR value);
#define GetWindowLongPtr GetWindowLong
#define SetWindowLongPtr SetWindowLong
LRESULT CallWindowProc(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

HWND GetParent(HWND window);  // the parent of a child, else the owner
HWND SetParent(HWND child, HWND parent);
// To visit the children, start with GW_CHILD on the parent and repeat GW_HWNDNEXT until null.
HWND GetWindow(HWND window, UINT command);
HWND GetAncestor(HWND window, UINT flags);
HWND GetDesktopWindow();
HWND GetTopWindow(HWND parent);
HWND GetNextWindow(HWND window, UINT command);
BOOL IsChild(HWND parent, HWND window);
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND window);
DWORD GetWindowThreadProcessId(HWND window, LPDWORD processId);

// In client coordinates: left and top are 0, so right and bottom are the width and height.
BOOL GetClientRect(HWND window, LPRECT rect);
BOOL GetWindowRect(HWND window, LPRECT rect);
BOOL ClientToScreen(HWND window, LPPOINT point);
BOOL ScreenToClient(HWND window, LPPOINT point);
// A null window on either side stands for the screen.
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count);
HWND WindowFromPoint(POINT point);
HWND ChildWindowFromPoint(HWND parent, POINT point);

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
BOOL BringWindowToTop(HWND window);
// Returns whether the window was visible before, not whether the call worked.
BOOL ShowWindow(HWND window, int command);
BOOL IsWindowVisible(HWND window);
BOOL IsIconic(HWND window);
BOOL IsZoomed(HWND window);

BOOL SetWindowText(HWND window, LPCWSTR text);
// maxCount includes the closing null: a buffer of 256 takes at most 255 characters.
int GetWindowText(HWND window, LPWSTR buffer, int maxCount);
int GetWindowTextLength(HWND window);

// Returns whether the window was disabled before the call.
BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsWindowEnabled(HWND window);

HWND SetFocus(HWND window);
HWND GetFocus();
HWND SetActiveWindow(HWND window);
HWND GetActiveWindow();
// Drops the low bit of the handle; restores a minimised window and brings it to the front.
BOOL SetForegroundWindow(HWND window);
HWND GetForegroundWindow();

// Top-level windows of the user's programs, front first; by class and title (either may be null).
HWND FindWindow(LPCWSTR className, LPCWSTR windowName);
BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam);
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam);

// The W names are macros for the same functions, so they also rewrite any other identifier spelt
// this way in code that includes the header.
#define RegisterClassW RegisterClass
#define UnregisterClassW UnregisterClass
#define GetClassInfoW GetClassInfo
#define GetClassNameW GetClassName
#define CreateWindowExW CreateWindowEx
#define CreateWindowW CreateWindow
#define GetWindowLongW GetWindowLong
#define SetWindowLongW SetWindowLong
#define CallWindowProcW CallWindowProc
#define DefWindowProcW DefWindowProc
#define SetWindowTextW SetWindowText
#define GetWindowTextW GetWindowText
#define GetWindowTextLengthW GetWindowTextLength
#define FindWindowW FindWindow
