// WM_CONNECTION_STATUS posted to every top-level window of the user's programs.
#pragma once

#include <windows.h>

void BroadcastConnectionStatus(WPARAM status);
