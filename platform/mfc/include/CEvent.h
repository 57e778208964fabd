// An event object of the class library (auto-reset unless manualReset).
#pragma once

#include "CSyncObject.h"

class CEvent : public CSyncObject {
public:
  explicit CEvent(BOOL initiallyOwn = FALSE, BOOL manualReset = FALSE, LPCWSTR name = nullptr,
                  LPSECURITY_ATTRIBUTES security = nullptr);
  ~CEvent() override;

  BOOL SetEvent();
  BOOL ResetEvent();
  BOOL PulseEvent();
  BOOL Lock(DWORD timeout = INFINITE) override;
  BOOL Unlock() override { return TRUE; }
  operator HANDLE() const { return m_hObject; }

  HANDLE m_hObject;
};
