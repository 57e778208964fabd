/*
 * Posts each status to the chosen window, or to all top-level windows while none is set.
 */
#include "ConnectionBroadcast.h"

#include <WinUser.h>

#include "CConnectionState.h"

#include <atomic>

namespace {
std::atomic<HWND> g_statusWindow{nullptr};
}

void SetConnectionStatusWindow(HWND window) { g_statusWindow = window; }

void BroadcastConnectionStatus(WPARAM status) {
  HWND window = g_statusWindow;
  PostMessage(window ? window : HWND_BROADCAST, WM_CONNECTION_STATUS, status, 0);
}
