// The monitor's scheduling loop on its main thread: a scheduling pass while automatic update is on, else the idle
// wait, until the quit flag is set.
#pragma once

#include "ScheduleServices.h"

class MonitorServices : public ScheduleServices {
public:
  virtual DWORD WaitIdle(HANDLE event, DWORD milliseconds) = 0;
};

// Runs until the quit flag is set; the idle event must exist.
void RunMonitorLoop(MonitorServices& services);
