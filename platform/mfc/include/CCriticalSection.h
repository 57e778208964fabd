// A critical section of the class library: recursive, for threads of one process.
#pragma once

#include "CSyncObject.h"

class CCriticalSection : public CSyncObject {
public:
  CCriticalSection();
  ~CCriticalSection() override;

  BOOL Lock() { return Lock(INFINITE); }
  // A time-out other than INFINITE tries until it passes.
  BOOL Lock(DWORD timeout) override;
  BOOL Unlock() override;
  operator CRITICAL_SECTION*() { return &m_sect; }

  CRITICAL_SECTION m_sect;
};
