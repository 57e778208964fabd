// Messages: a queue per thread, sends (direct on the own thread, handled by the receiving thread otherwise),
// posts, thread messages, timers on the platform clock and the waits that serve sent messages.
#pragma once

#include "Window.h"

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};
typedef MSG* LPMSG;
typedef MSG* PMSG;

typedef void(CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);

// 0 for a dead window or a window whose thread has ended.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Queued for the window's thread, FIFO per sender; FALSE for a dead window.
BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
BOOL SendNotifyMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// FALSE when the message retrieved is WM_QUIT.
BOOL GetMessage(LPMSG message, HWND window, UINT first, UINT last);
BOOL PeekMessage(LPMSG message, HWND window, UINT first, UINT last, UINT remove);
BOOL TranslateMessage(const MSG* message);
LRESULT DispatchMessage(const MSG* message);
BOOL WaitMessage();
DWORD GetMessageTime();
DWORD GetMessagePos();
BOOL InSendMessage();
DWORD InSendMessageEx(LPVOID reserved);
BOOL ReplyMessage(LRESULT result);
// Names map to numbers from 0xC000, the same name to the same number.
UINT RegisterWindowMessage(LPCWSTR name);
DWORD GetQueueStatus(UINT flags);

// Waits for the objects or for queue input of the wake mask; sent messages are served while it waits.
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds, DWORD wakeMask);
DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD milliseconds, DWORD wakeMask, DWORD flags);

// Per window and id; lazy: one WM_TIMER pending per timer, rescheduled when it is taken. With a null window the
// id is chosen and returned.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc);
BOOL KillTimer(HWND window, UINT_PTR id);

#define SendMessageW SendMessage
#define PostMessageW PostMessage
#define PostThreadMessageW PostThreadMessage
#define GetMessageW GetMessage
#define PeekMessageW PeekMessage
#define DispatchMessageW DispatchMessage
#define RegisterWindowMessageW RegisterWindowMessage
#define SendNotifyMessageW SendNotifyMessage
