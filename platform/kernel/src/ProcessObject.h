// A process handle's object: a child this process started, or another process opened by its id.
#pragma once

#include <sys/types.h>

#include "KernelObject.h"

class ProcessObject : public KernelObject {
public:
  ~ProcessObject() override;
  bool IsWaitable() const override { return true; }
  bool IsSignaled(DWORD) const override { return m_ended; }

  // With WaitLock() held.
  pid_t m_pid = 0;
  int m_pidfd = -1;
  int m_channel = -1;       // the parent's end, for a child
  bool m_child = false;
  bool m_ended = false;
  bool m_terminated = false;  // TerminateProcess gave the code
  DWORD m_exitCode = 259;
};

// The thread handle of a new process: signalled with it.
class ProcessThreadObject : public KernelObject {
public:
  explicit ProcessThreadObject(ProcessObject* process) : m_process(process) { process->AddRef(); }
  ~ProcessThreadObject() override { m_process->Release(); }
  bool IsWaitable() const override { return true; }
  bool IsSignaled(DWORD threadId) const override { return m_process->IsSignaled(threadId); }

private:
  ProcessObject* m_process;
};
