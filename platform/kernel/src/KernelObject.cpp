#include "KernelObject.h"

KernelObject* KernelObject::FromHandle(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return nullptr;
  // Pseudo handles (GetCurrentProcess, GetCurrentThread) are small negative values.
  intptr_t value = reinterpret_cast<intptr_t>(handle);
  if (value < 0 && value > -16) return nullptr;
  return static_cast<KernelObject*>(handle);
}

BOOL CloseHandle(HANDLE handle) {
  KernelObject* object = KernelObject::FromHandle(handle);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  object->Release();
  return TRUE;
}
