// Named events signalled at a local time, for the notification database: a file in the runtime folder, so an
// entry outlives the program that made it. An entry fires for whichever program waits on its event, when that
// program's clock (Clock.h: a fixed clock is per process) reaches the time; fired or cancelled, it is gone.
#pragma once

#include <string>

#include "WinTypes.h"

// A new entry's id (never 0); 0 when there is no runtime folder.
DWORD ScheduleNamedEvent(const std::u16string& eventName, const SYSTEMTIME& localTime);
// False when no such entry is waiting.
bool CancelScheduledEvent(DWORD id);
// Removes the entries for that event that are due by this program's clock from the database of that runtime
// folder; true when there was one. Called by the waits on shared events, with the folder the event was opened in.
bool FireDueEvents(const std::u16string& eventName, const std::string& runtimeFolder);
