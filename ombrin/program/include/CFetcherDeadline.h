// The fetcher's own end: a run still going after the deadline (on the platform clock) ends the program with -1,
// so that a script that cannot be interrupted never outlives the main program's wait.
#pragma once

#include <windows.h>

#include <functional>

const DWORD kFetcherDeadlineMs = 55000;

class CFetcherDeadline {
public:
  typedef std::function<void(DWORD exitCode)> EndFunction;
  CFetcherDeadline(DWORD milliseconds, EndFunction end);
  ~CFetcherDeadline();  // the run ended in time: the deadline goes
  CFetcherDeadline(const CFetcherDeadline&) = delete;
  CFetcherDeadline& operator=(const CFetcherDeadline&) = delete;

private:
  static DWORD WINAPI Thread(LPVOID parameter);

  DWORD m_milliseconds;
  EndFunction m_end;
  HANDLE m_cancel;
  HANDLE m_thread;
};
