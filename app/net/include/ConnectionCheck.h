// The connection test before every network action of the program, on its one connection object.
#pragma once

#include "CConnectionState.h"

extern CConnectionState theConnection;
// The address every probe is made for; it is never contacted.
extern const WCHAR kProbeAddress[];

// 1 when the network can be reached at once; else 0, after a WM_CONNECTION_STATUS broadcast of 36 (no fast path)
// or 41 (the configuration cannot be used).
int ProbeConnection(int proxy);
// 0 with a fast path or when the user declined "Confirm Connect" (asked while Settings "UseFreeConnections" is on);
// 1 when a connection is being established: wait for WM_CONNECTION_STATUS 16.
int CheckConnection(HWND owner, int proxy);
// The connection statuses go to this window only, instead of every program (the fetcher's own); null: every program.
void SetConnectionStatusWindow(HWND window);
