// WM_CONNECTION_STATUS posted to every top-level window of the user's programs.
#pragma once

#include <windows.h>

void BroadcastConnectionStatus(WPARAM status);

// Until windows can receive it, each broadcast also goes to this observer (tests).
using ConnectionBroadcastObserver = void (*)(WPARAM status);
void SetConnectionBroadcastObserver(ConnectionBroadcastObserver observer);
