// A worker thread of the class library, started by AfxBeginThread.
#pragma once

#include <windows.h>

typedef UINT (*AFX_THREADPROC)(LPVOID parameter);

class CWinThread {
public:
  CWinThread(AFX_THREADPROC proc, LPVOID parameter);
  CWinThread(const CWinThread&) = delete;
  CWinThread& operator=(const CWinThread&) = delete;
  virtual ~CWinThread();

  BOOL CreateThread(DWORD flags = 0, UINT stackSize = 0, LPSECURITY_ATTRIBUTES security = nullptr);
  DWORD ResumeThread();
  BOOL SetThreadPriority(int priority);
  int GetThreadPriority();
  operator HANDLE() const { return m_hThread; }

  HANDLE m_hThread = nullptr;
  DWORD m_nThreadID = 0;
  // With auto-delete (the default) the object deletes itself, closing m_hThread, when the thread ends.
  BOOL m_bAutoDelete = TRUE;

private:
  static DWORD WINAPI Run(LPVOID self);
  AFX_THREADPROC m_pfnThreadProc;
  LPVOID m_pThreadParams;
};

// Starts proc(parameter) on a new thread; null when it cannot start. CREATE_SUSPENDED: ResumeThread starts it.
CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID parameter, int priority = THREAD_PRIORITY_NORMAL,
                           UINT stackSize = 0, DWORD flags = 0, LPSECURITY_ATTRIBUTES security = nullptr);
