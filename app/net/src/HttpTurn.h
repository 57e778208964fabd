// The turn of the one running HttpDownload and the counted stops that cover calls.
#pragma once

#include <windows.h>

// Waits until no other call runs; false when a stop covers the thread (now or while waiting).
bool TakeHttpTurn(DWORD thread);
// The running call's cancel event, signalled at once when a stop covers it already; null when it ends.
void SetHttpTurnCancel(DWORD thread, HANDLE cancel);
void ReleaseHttpTurn();
bool IsHttpTransferStopped(DWORD thread);
