/*
 * Runs a thread procedure on a thread owned by a CWinThread object. AfxBeginThread creates the
 * object with a suspended thread, sets the priority and only then resumes it. Run calls the
 * procedure and afterwards deletes the object if m_bAutoDelete is set.
 */
#include "CWinThread.h"

CWinThread::CWinThread(AFX_THREADPROC proc, LPVOID parameter) : m_pfnThreadProc(proc), m_pThreadParams(parameter) {}

CWinThread::~CWinThread() {
  if (m_hThread) CloseHandle(m_hThread);
}

BOOL CWinThread::CreateThread(DWORD flags, UINT stackSize, LPSECURITY_ATTRIBUTES security) {
  // Always start suspended, so that m_hThread is set before the thread can end and delete this object.
  m_hThread = ::CreateThread(security, stackSize, Run, this, flags | CREATE_SUSPENDED, &m_nThreadID);
  if (!m_hThread) return FALSE;
  if (!(flags & CREATE_SUSPENDED)) ::ResumeThread(m_hThread);
  return TRUE;
}

DWORD CWinThread::ResumeThread() { return ::ResumeThread(m_hThread); }
BOOL CWinThread::SetThreadPriority(int priority) { return ::SetThreadPriority(m_hThread, priority); }
int CWinThread::GetThreadPriority() { return ::GetThreadPriority(m_hThread); }

DWORD WINAPI CWinThread::Run(LPVOID self) {
  auto* thread = static_cast<CWinThread*>(self);
  DWORD code = thread->m_pfnThreadProc(thread->m_pThreadParams);
  // The exit code is already in a local, because nothing may touch the object after this; the
  // destructor also closes the thread handle.
  if (thread->m_bAutoDelete) delete thread;
  return code;
}

CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID parameter, int priority, UINT stackSize, DWORD flags,
                           LPSECURITY_ATTRIBUTES security) {
  if (!proc) return nullptr;
  auto* thread = new CWinThread(proc, parameter);
  if (!thread->CreateThread(flags | CREATE_SUSPENDED, stackSize, security)) {
    delete thread;
    return nullptr;
  }
  thread->SetThreadPriority(priority);
  // Once resumed, an auto-deleting thread may free the object at once. Callers that need it
  // afterwards pass CREATE_SUSPENDED and clear m_bAutoDelete before resuming.
  if (!(flags & CREATE_SUSPENDED)) thread->ResumeThread();
  return thread;
}
