/*
 * Turns notification requests into entries of the event schedule. The trigger's target is checked
 * and stripped to the bare event name, which goes to the scheduler with the start time. The id
 * that comes back travels to the caller as a handle and is unpacked again to cancel the entry.
 */
#include "notify.h"

#include <cstdint>
#include <string>

#include "EventSchedule.h"
#include "WideString.h"

namespace {

HANDLE ToHandle(DWORD id) { return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(id)); }

// Null and values above 32 bits become 0, the id that ScheduleNamedEvent returns for failure.
DWORD FromHandle(HANDLE handle) {
  uintptr_t value = reinterpret_cast<uintptr_t>(handle);
  return value == 0 || value > 0xFFFFFFFFu ? 0 : static_cast<DWORD>(value);
}

// The event a target names, or empty.
std::u16string NamedEvent(LPCWSTR target) {
  if (!target) return {};
  std::u16string text(target);
  std::u16string prefix(NAMED_EVENT_PREFIX_TEXT);
  // The bare prefix is refused too, as it names no event. The prefix matches in either case; the
  // name keeps its spelling.
  if (text.size() <= prefix.size() || _wcsnicmp(text.c_str(), prefix.c_str(), prefix.size()) != 0) return {};
  return text.substr(prefix.size());
}

}  // namespace

HANDLE CeSetUserNotificationEx(HANDLE notification, CE_NOTIFICATION_TRIGGER* trigger, CE_USER_NOTIFICATION*) {
  // A null trigger leaves the name empty, so the return below comes before the trigger is read
  // again.
  std::u16string event = trigger && trigger->dwType == CNT_TIME ? NamedEvent(trigger->lpszApplication) : u"";
  if (event.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Runs only after the target has been accepted, so a request with a bad target leaves the old
  // entry alone. The result is ignored: an entry that has already fired can still be replaced.
  if (notification) CancelScheduledEvent(FromHandle(notification));
  DWORD id = ScheduleNamedEvent(event, trigger->stStartTime);
  if (id == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return ToHandle(id);
}

BOOL CeClearUserNotification(HANDLE notification) {
  if (!CancelScheduledEvent(FromHandle(notification))) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
