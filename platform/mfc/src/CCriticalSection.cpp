#include "CCriticalSection.h"

#include <chrono>
#include <thread>

CCriticalSection::CCriticalSection() { InitializeCriticalSection(&m_sect); }

CCriticalSection::~CCriticalSection() { DeleteCriticalSection(&m_sect); }

BOOL CCriticalSection::Lock(DWORD timeout) {
  if (timeout == INFINITE) {
    EnterCriticalSection(&m_sect);
    return TRUE;
  }
  // The time-out follows the platform clock; the pause between tries is real time, so that a section left
  // meanwhile is taken also while a test holds the clock still.
  DWORD start = GetTickCount();
  for (;;) {
    if (TryEnterCriticalSection(&m_sect)) return TRUE;
    if (GetTickCount() - start >= timeout) return FALSE;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

BOOL CCriticalSection::Unlock() {
  LeaveCriticalSection(&m_sect);
  return TRUE;
}
