/*
 * Repeats scheduling passes on the calling thread, with 50 ms between turns and a rest of up to an
 * hour while the mode is 0.
 */
#include "MonitorLoop.h"

#include "MonitorState.h"
#include "UpdateSchedule.h"

namespace {

const DWORD kTurnPauseMs = 50;
const DWORD kIdleWaitMs = 3600000;

}  // namespace

void RunMonitorLoop(MonitorServices& services) {
  while (!IsMonitorQuitting()) {
    if (HWND window = GetMonitorWindow()) RunUpdateSchedule(window, services);
    services.Pause(kTurnPauseMs);
    if (services.ReadSetting(u"AutoUpdateMode", 0) == 0) services.WaitIdle(GetIdleEvent(), kIdleWaitMs);
  }
}
