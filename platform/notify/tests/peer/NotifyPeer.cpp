// Registers a time notification for the named event argv[1], argv[2] seconds after its own local time, then ends.
#include <cstdlib>
#include <string>

#include "Clock.h"
#include "CodePage.h"
#include "notify.h"

int main(int argc, char** argv) {
  // Exit codes: 2 for missing arguments, 1 for a refused notification, 0 once it is registered.
  if (argc < 3) return 2;
  SYSTEMTIME now;
  GetLocalTime(&now);
  FILETIME ft;
  SystemTimeToFileTime(&now, &ft);
  // Seconds become 100 ns units, so "3600" adds 36,000,000,000.
  ULONGLONG value = ((static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime) +
                    static_cast<ULONGLONG>(strtoll(argv[2], nullptr, 10)) * 10000000ULL;
  ft = FILETIME{static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)};
  CE_NOTIFICATION_TRIGGER trigger{};
  trigger.dwSize = sizeof(trigger);
  trigger.dwType = CNT_TIME;
  // The trigger only points into this string, so it has to stay alive until the call below.
  std::u16string target = std::u16string(NAMED_EVENT_PREFIX_TEXT) + tarvel::Utf8ToWide(argv[1]);
  trigger.lpszApplication = target.data();
  FileTimeToSystemTime(&ft, &trigger.stStartTime);
  trigger.stEndTime = trigger.stStartTime;
  return CeSetUserNotificationEx(nullptr, &trigger, nullptr) ? 0 : 1;
}
