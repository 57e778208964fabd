/*
 * Broadcasts a registered message and recognises sends that come from this process's own threads.
 */
#include "TarvelMessages.h"

#include "WinUser.h"

void BroadcastRegistered(const WCHAR* name) {
  PostMessage(HWND_BROADCAST, RegisterWindowMessage(name), 0, 0);
}

bool IsSentWithinProcess() {
  DWORD how = InSendMessageEx(nullptr);
  return (how & ISMEX_SEND) && !(how & ISMEX_FOREIGN);
}
