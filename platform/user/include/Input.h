// Input: pen capture, keys and their state, key injection, cursors.
#pragma once

#include "Window.h"

#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_CLEAR 0x0C
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_SELECT 0x29
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
#define VK_F10 0x79
#define VK_F11 0x7A
#define VK_F12 0x7B
#define VK_F16 0x7F
#define VK_LSHIFT 0xA0
#define VK_RSHIFT 0xA1
#define VK_LCONTROL 0xA2
#define VK_RCONTROL 0xA3
#define VK_TTALK 0x72
#define VK_TEND 0x73

#define KEYEVENTF_EXTENDEDKEY 0x0001
#define KEYEVENTF_KEYUP 0x0002
#define KEYEVENTF_SILENT 0x0004

HWND SetCapture(HWND window);
// Harmless without a capture.
BOOL ReleaseCapture();
HWND GetCapture();

SHORT GetKeyState(int virtualKey);
SHORT GetAsyncKeyState(int virtualKey);
// Injects a key as the hardware keyboard would; it reaches the focus window (else the active one).
void keybd_event(BYTE virtualKey, BYTE scanCode, DWORD flags, ULONG_PTR extraInfo);
// While the hardware keyboard is disabled no key reaches a window.
BOOL EnableHardwareKeyboard(BOOL enable);

#define IDC_ARROW ((LPCWSTR)32512)
#define IDC_IBEAM ((LPCWSTR)32513)
#define IDC_WAIT ((LPCWSTR)32514)
#define IDC_CROSS ((LPCWSTR)32515)
#define IDC_UPARROW ((LPCWSTR)32516)
#define IDC_SIZEALL ((LPCWSTR)32646)
#define IDC_NO ((LPCWSTR)32648)
#define IDC_APPSTARTING ((LPCWSTR)32650)
#define IDC_HELP ((LPCWSTR)32651)

// The system cursors (instance null); other cursors are not kept.
HCURSOR LoadCursor(HINSTANCE instance, LPCWSTR name);
// Acts at once from any thread; returns the previous cursor. SetCursor(NULL) hides the wait cursor.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
int ShowCursor(BOOL show);
BOOL GetCursorPos(LPPOINT point);
BOOL SetCursorPos(int x, int y);

// The caret of the focused edit box: hidden until the box gets the focus again (or ShowCaret).
BOOL HideCaret(HWND window);
BOOL ShowCaret(HWND window);
namespace user {
bool CaretHidden(HWND window);
}  // namespace user

#define LoadCursorW LoadCursor
