// Windows and messages across the user's programs. Each program listens on a Unix socket in the runtime folder
// ("windows/<pid>"), answering from its window table on a thread of its own, so a hung user-interface thread
// still answers FindWindow, EnumWindows, GetClassName, GetWindowText, IsWindow and GetWindowLong. Sends wait for
// the answer while serving sends made to the waiting thread; posts go through an outgoing queue per receiving
// program (FIFO, at most 10,000 waiting; beyond that ERROR_NOT_ENOUGH_QUOTA). WM_COPYDATA and WM_SETTEXT carry
// their data; every other message carries its two integers only. Receivers take requests from the same user only.
#pragma once

#include "MessageQueue.h"

#ifndef ERROR_NOT_ENOUGH_QUOTA
#define ERROR_NOT_ENOUGH_QUOTA 1816L
#endif

struct COPYDATASTRUCT {
  ULONG_PTR dwData;
  DWORD cbData;
  PVOID lpData;
};
typedef COPYDATASTRUCT* PCOPYDATASTRUCT;

#define SMTO_NORMAL 0x0000
#define SMTO_BLOCK 0x0001
#define SMTO_ABORTIFHUNG 0x0002
#define SMTO_NOTIMEOUTIFNOTHUNG 0x0008

// As SendMessage, ending after timeout ms on the sender's clock (Clock.h) with 0 and ERROR_TIMEOUT.
LRESULT SendMessageTimeout(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeout,
                           DWORD_PTR* result);
#define SendMessageTimeoutW SendMessageTimeout

namespace user {
// Starts listening (done before main in every program; again after the runtime folder moved, for tests).
void StartProgramLink();
}  // namespace user
