// The waitable objects of this process: events, mutexes and threads.
#pragma once

#include <string>
#include <thread>
#include <vector>

#include "KernelObject.h"
#include "SharedName.h"
#include "Threads.h"

class EventObject : public KernelObject {
public:
  EventObject(bool manualReset, bool signaled) : m_manualReset(manualReset), m_signaled(signaled) {}
  ~EventObject() override;
  bool IsWaitable() const override { return true; }
  bool IsSignaled(DWORD threadId) const override;
  bool Acquire(DWORD threadId) override;
  void CountWaiter(int delta, DWORD threadId) override;

  // With WaitLock() held.
  void Set();
  void Reset();
  void Pulse();

  // Makes a named event one of all programs; first tells whether it is new to all of them.
  bool Share(bool& first);
  bool ShareExisting();

  std::u16string m_name;

private:
  // The state kept in the shared file; an auto-reset event is taken for a thread by TakeShared.
  bool SharedState() const;
  void WriteShared(bool signaled) const;
  bool TakeShared() const;

  bool m_manualReset;
  bool m_signaled;
  std::vector<DWORD> m_waiting;  // threads waiting on it now
  std::vector<DWORD> m_pulsed;   // of those, the ones the last pulse released that have not ended yet
  SharedName m_shared;
  mutable DWORD m_takenFor = 0;  // the thread a shared auto-reset signal was taken for, until its wait ends
};

class MutexObject : public KernelObject {
public:
  ~MutexObject() override;
  bool IsWaitable() const override { return true; }
  bool IsSignaled(DWORD threadId) const override;
  bool Acquire(DWORD threadId) override;
  void CountWaiter(int delta, DWORD threadId) override;
  // With WaitLock() held: false when the thread does not own it.
  bool ReleaseBy(DWORD threadId);
  // With WaitLock() held: the owner ended without releasing it.
  void Abandon();

  // Makes a named mutex one of all programs: its owner then holds the shared lock file.
  bool Share(bool& first);
  bool ShareExisting();

  std::u16string m_name;

private:
  bool TakeFile() const;
  void LetGoFile() const;

  SharedName m_shared;
  mutable bool m_fileHeld = false;
  DWORD m_owner = 0;
  int m_count = 0;
  bool m_abandoned = false;
};

class ThreadObject : public KernelObject {
public:
  bool IsWaitable() const override { return true; }
  bool IsSignaled(DWORD) const override { return m_ended; }

  LPTHREAD_START_ROUTINE m_start = nullptr;
  LPVOID m_parameter = nullptr;
  DWORD m_id = 0;
  DWORD m_exitCode = STILL_ACTIVE;
  int m_priority = 0;
  int m_suspendCount = 0;  // the thread waits (before its routine) while positive
  bool m_ended = false;
};
