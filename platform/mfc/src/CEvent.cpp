/*
 * Owns one kernel event handle from CreateEvent and lets it be set, reset, pulsed and waited on.
 */
#include "CEvent.h"

CEvent::CEvent(BOOL initiallyOwn, BOOL manualReset, LPCWSTR name, LPSECURITY_ATTRIBUTES security)
    : m_hObject(CreateEvent(security, manualReset, initiallyOwn, name)) {}

CEvent::~CEvent() {
  if (m_hObject) CloseHandle(m_hObject);
}

BOOL CEvent::SetEvent() { return ::SetEvent(m_hObject); }
BOOL CEvent::ResetEvent() { return ::ResetEvent(m_hObject); }
BOOL CEvent::PulseEvent() { return ::PulseEvent(m_hObject); }

// A time-out and a failed wait both give FALSE.
BOOL CEvent::Lock(DWORD timeout) { return WaitForSingleObject(m_hObject, timeout) == WAIT_OBJECT_0; }
