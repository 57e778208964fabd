#include "ConnectionBroadcast.h"

#include <WinUser.h>

#include "CConnectionState.h"

void BroadcastConnectionStatus(WPARAM status) { PostMessage(HWND_BROADCAST, WM_CONNECTION_STATUS, status, 0); }
