// Every HANDLE of the kernel stand-in points at a KernelObject; CloseHandle releases one reference.
#pragma once

#include <atomic>

#include "WinTypes.h"

class KernelObject {
public:
  KernelObject() = default;
  KernelObject(const KernelObject&) = delete;
  KernelObject& operator=(const KernelObject&) = delete;
  virtual ~KernelObject() = default;

  void AddRef() { m_refs.fetch_add(1, std::memory_order_relaxed); }
  void Release() {
    if (m_refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }

  // Objects that a wait function can wait on (events, mutexes, threads, processes) override these.
  virtual bool IsWaitable() const { return false; }

  static HANDLE ToHandle(KernelObject* object) { return static_cast<HANDLE>(object); }
  // Null for null, INVALID_HANDLE_VALUE and pseudo handles.
  static KernelObject* FromHandle(HANDLE handle);

private:
  std::atomic<int> m_refs{1};
};

template <class T>
T* KernelObjectCast(HANDLE handle) {
  return dynamic_cast<T*>(KernelObject::FromHandle(handle));
}

BOOL CloseHandle(HANDLE handle);
