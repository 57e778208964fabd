#include "KernelObject.h"

#include "WaitCore.h"

KernelObject* KernelObject::FromHandle(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return nullptr;
  // Pseudo handles (GetCurrentProcess, GetCurrentThread) are small negative values.
  intptr_t value = reinterpret_cast<intptr_t>(handle);
  if (value < 0 && value > -16) return nullptr;
  return static_cast<KernelObject*>(handle);
}

std::mutex& KernelObject::WaitLock() { return wait_core::Lock(); }

void KernelObject::SignalChanged() { wait_core::NotifyAll(); }

BOOL CloseHandle(HANDLE handle) {
  KernelObject* object = KernelObject::FromHandle(handle);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  object->Release();
  return TRUE;
}

BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, LPHANDLE target, DWORD access,
                     BOOL inherit, DWORD options) {
  KernelObject* object = KernelObject::FromHandle(source);
  if (!object || !target) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  object->AddRef();
  *target = source;
  if (options & DUPLICATE_CLOSE_SOURCE) object->Release();
  return TRUE;
}
