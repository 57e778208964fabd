/*
 * A waiting thread turns a timeout on the cancel event into a call of the end function with -1;
 * the destructor sets that event and joins the thread.
 */
#include "CFetcherDeadline.h"

// The thread is created last in the list because it reads the other members at once.
CFetcherDeadline::CFetcherDeadline(DWORD milliseconds, EndFunction end)
    : m_milliseconds(milliseconds), m_end(std::move(end)), m_cancel(CreateEvent(nullptr, TRUE, FALSE, nullptr)),
      m_thread(m_cancel ? CreateThread(nullptr, 0, Thread, this, 0, nullptr) : nullptr) {}

CFetcherDeadline::~CFetcherDeadline() {
  if (m_thread) {
    SetEvent(m_cancel);
    WaitForSingleObject(m_thread, INFINITE);
    CloseHandle(m_thread);
  }
  if (m_cancel) CloseHandle(m_cancel);
}

DWORD WINAPI CFetcherDeadline::Thread(LPVOID parameter) {
  CFetcherDeadline* self = static_cast<CFetcherDeadline*>(parameter);
  if (WaitForSingleObject(self->m_cancel, self->m_milliseconds) == WAIT_TIMEOUT) {
    self->m_end(static_cast<DWORD>(-1));
  }
  return 0;
}
