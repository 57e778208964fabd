// Every HANDLE of the kernel stand-in points at a KernelObject; CloseHandle releases one reference.
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "WinTypes.h"

struct SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
};
typedef SECURITY_ATTRIBUTES* PSECURITY_ATTRIBUTES;
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;

namespace wait_core {
struct Waiter;
}

class KernelObject {
public:
  KernelObject();
  KernelObject(const KernelObject&) = delete;
  KernelObject& operator=(const KernelObject&) = delete;
  virtual ~KernelObject();

  void AddRef() { m_refs.fetch_add(1, std::memory_order_relaxed); }
  // AddRef unless the object is already being destroyed (for tables that look objects up by name).
  bool TryAddRef() {
    int refs = m_refs.load(std::memory_order_relaxed);
    while (refs > 0)
      if (m_refs.compare_exchange_weak(refs, refs + 1, std::memory_order_acq_rel)) return true;
    return false;
  }
  void Release() {
    if (m_refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }

  // Objects that a wait function can wait on (events, mutexes, threads, processes) override these. IsSignaled
  // and Acquire are called with WaitLock() held: IsSignaled tells whether a wait by that thread would end now,
  // Acquire takes the object for it (an auto-reset event resets, a mutex becomes owned) and returns true when
  // the object was abandoned (a mutex whose owner ended).
  virtual bool IsWaitable() const { return false; }
  virtual bool IsSignaled(DWORD threadId) const { return false; }
  virtual bool Acquire(DWORD threadId) { return false; }
  // A wait by that thread on this object begins (+1) or ends (-1); with WaitLock() held.
  virtual void CountWaiter(int delta, DWORD threadId) {}

  // One lock guards the state of every waitable object. The window system changes its own state under it and
  // after releasing it calls SignalChanged, so that every wait with a condition looks again.
  static std::mutex& WaitLock();
  static void SignalChanged();

  // The waits listed on this object (with WaitLock() held): a change of its state wakes them.
  std::vector<wait_core::Waiter*> m_waiters;

  static HANDLE ToHandle(KernelObject* object) { return static_cast<HANDLE>(object); }
  // Null for null, INVALID_HANDLE_VALUE, pseudo handles and handles whose object no longer exists.
  static KernelObject* FromHandle(HANDLE handle);

private:
  std::atomic<int> m_refs{1};
};

template <class T>
T* KernelObjectCast(HANDLE handle) {
  return dynamic_cast<T*>(KernelObject::FromHandle(handle));
}

BOOL CloseHandle(HANDLE handle);
BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, LPHANDLE target, DWORD access,
                     BOOL inherit, DWORD options);
#define DUPLICATE_CLOSE_SOURCE 0x1
#define DUPLICATE_SAME_ACCESS 0x2
