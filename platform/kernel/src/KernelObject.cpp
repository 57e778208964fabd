#include "KernelObject.h"

#include <unordered_set>

#include "WaitCore.h"

namespace {

// The live objects, so that a closed or made-up handle is refused instead of used. Never destroyed: detached
// threads may still close handles while the program ends.
struct LiveObjects {
  std::mutex lock;
  std::unordered_set<const KernelObject*> objects;
};

LiveObjects& Live() {
  static LiveObjects* live = new LiveObjects;
  return *live;
}

}  // namespace

KernelObject::KernelObject() {
  LiveObjects& live = Live();
  std::lock_guard<std::mutex> guard(live.lock);
  live.objects.insert(this);
}

KernelObject::~KernelObject() {
  LiveObjects& live = Live();
  std::lock_guard<std::mutex> guard(live.lock);
  live.objects.erase(this);
}

KernelObject* KernelObject::FromHandle(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return nullptr;
  // Pseudo handles (GetCurrentProcess, GetCurrentThread) are small negative values.
  intptr_t value = reinterpret_cast<intptr_t>(handle);
  if (value < 0 && value > -16) return nullptr;
  KernelObject* object = static_cast<KernelObject*>(handle);
  LiveObjects& live = Live();
  std::lock_guard<std::mutex> guard(live.lock);
  return live.objects.count(object) ? object : nullptr;
}

std::mutex& KernelObject::WaitLock() { return wait_core::Lock(); }

void KernelObject::SignalChanged() { wait_core::NotifyConditions(); }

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
