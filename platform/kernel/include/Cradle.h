// Whether the device sits in its cradle: here, whether mains power is online (a "Mains" supply under
// /sys/class/power_supply, looked at each second), or the 0 or 1 in the file TARVEL_CRADLE_FILE names (tests),
// watched with inotify.
#pragma once

#include <functional>
#include <memory>

#include "WinTypes.h"

// 1 when cradled, else 0.
DWORD ReadCradleState();

// Calls back with the new state on every change, on a thread of its own, until destroyed.
class CradleWatcher {
public:
  explicit CradleWatcher(std::function<void(DWORD state)> changed);
  CradleWatcher(const CradleWatcher&) = delete;
  CradleWatcher& operator=(const CradleWatcher&) = delete;
  ~CradleWatcher();

private:
  struct Watch;
  std::unique_ptr<Watch> m_watch;
};
