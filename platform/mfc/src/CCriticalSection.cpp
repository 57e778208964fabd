#include "CCriticalSection.h"

CCriticalSection::CCriticalSection() { InitializeCriticalSection(&m_sect); }

CCriticalSection::~CCriticalSection() { DeleteCriticalSection(&m_sect); }

BOOL CCriticalSection::Lock(DWORD timeout) {
  if (timeout == INFINITE) {
    EnterCriticalSection(&m_sect);
    return TRUE;
  }
  DWORD start = GetTickCount();
  for (;;) {
    if (TryEnterCriticalSection(&m_sect)) return TRUE;
    if (GetTickCount() - start >= timeout) return FALSE;
    Sleep(1);
  }
}

BOOL CCriticalSection::Unlock() {
  LeaveCriticalSection(&m_sect);
  return TRUE;
}
