/*
 * Carries the monitor from start to end: it claims the instance mutex, starts the window thread,
 * waits for its report, runs the scheduling loop and then takes everything down. The main thread
 * owns the mutex, the thread object and the idle event, and gives them up only after the window
 * thread has ended.
 */
#include "MonitorMain.h"

#include <afx.h>

#include "MonitorLoop.h"
#include "MonitorState.h"
#include "MonitorWindow.h"
#include "PlatformMonitorServices.h"

namespace {

const WCHAR kMutexName[] = u"Tarvel Monitor";

void ReleaseInstance(HANDLE mutex) {
  ReleaseMutex(mutex);
  CloseHandle(mutex);
}

}  // namespace

int MonitorMain() {
  HANDLE mutex = CreateMutex(nullptr, TRUE, kMutexName);
  if (!mutex) return 0;
  // Must directly follow CreateMutex, before another call changes the last error. The mutex
  // belongs to the other monitor here, so it is closed but not released.
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    return 0;
  }
  // Before the window thread can set it, so no wake is lost.
  CreateIdleEvent();
  HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  CWinThread* thread = AfxBeginThread(MonitorWindowThread, ready, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  if (!thread) {
    CloseHandle(ready);
    CloseIdleEvent();
    ReleaseInstance(mutex);
    return 1;
  }
  // Set while the thread is still suspended; otherwise the object could delete itself before the
  // wait on its handle below.
  thread->m_bAutoDelete = FALSE;
  thread->ResumeThread();
  WaitForSingleObject(ready, INFINITE);
  CloseHandle(ready);
  int result = 0;
  if (GetMonitorWindow()) {
    PlatformMonitorServices services;
    RunMonitorLoop(services);
  } else {
    result = 1;
  }
  // The window thread sets the idle event until it ends.
  WaitForSingleObject(thread->m_hThread, INFINITE);
  delete thread;
  CloseIdleEvent();
  ReleaseInstance(mutex);
  return result;
}
