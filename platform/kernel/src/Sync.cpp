#include "Sync.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "SyncObjects.h"
#include "Threads.h"
#include "WaitCore.h"

namespace {

// Named objects of this process, by exact name.
std::mutex g_namesLock;
std::map<std::u16string, KernelObject*>& Names() {
  static auto* names = new std::map<std::u16string, KernelObject*>;  // never destroyed
  return *names;
}

void Unname(const std::u16string& name, KernelObject* object) {
  if (name.empty()) return;
  std::lock_guard<std::mutex> guard(g_namesLock);
  auto it = Names().find(name);
  if (it != Names().end() && it->second == object) Names().erase(it);
}

// The mutexes the calling thread owns; at its end they are abandoned.
struct OwnedMutexes {
  std::vector<MutexObject*> list;
  ~OwnedMutexes() {
    if (list.empty()) return;
    std::vector<MutexObject*> owned;
    {
      std::lock_guard<std::mutex> guard(wait_core::Lock());
      owned.swap(list);
      for (MutexObject* m : owned) m->Abandon();
    }
    wait_core::NotifyAll();
    for (MutexObject* m : owned) m->Release();
  }
};
thread_local OwnedMutexes t_owned;

template <class T, class Make>
HANDLE CreateNamed(LPCWSTR name, Make make) {
  std::u16string key = name ? std::u16string(name) : std::u16string();
  if (key.empty()) {
    SetLastError(ERROR_SUCCESS);
    return KernelObject::ToHandle(make());
  }
  std::unique_lock<std::mutex> guard(g_namesLock);
  auto it = Names().find(key);
  if (it != Names().end() && it->second->TryAddRef()) {
    KernelObject* other = it->second;
    if (!dynamic_cast<T*>(other)) {
      // The last reference may go here; its destructor takes the names' lock.
      guard.unlock();
      other->Release();
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    SetLastError(ERROR_ALREADY_EXISTS);
    return KernelObject::ToHandle(other);
  }
  T* object = make();
  object->m_name = key;
  Names()[key] = object;
  SetLastError(ERROR_SUCCESS);
  return KernelObject::ToHandle(object);
}

}  // namespace

EventObject::~EventObject() { Unname(m_name, this); }

bool EventObject::IsSignaled(DWORD threadId) const {
  return m_signaled || std::find(m_pulsed.begin(), m_pulsed.end(), threadId) != m_pulsed.end();
}

bool EventObject::Acquire(DWORD threadId) {
  auto pulsed = std::find(m_pulsed.begin(), m_pulsed.end(), threadId);
  if (pulsed == m_pulsed.end()) {
    if (!m_manualReset) m_signaled = false;
  } else if (m_manualReset) {
    m_pulsed.erase(pulsed);
  } else {
    m_pulsed.clear();  // the one thread an auto-reset pulse releases
  }
  return false;
}

void EventObject::CountWaiter(int delta, DWORD threadId) {
  if (delta > 0) {
    m_waiting.push_back(threadId);
    return;
  }
  if (auto it = std::find(m_waiting.begin(), m_waiting.end(), threadId); it != m_waiting.end()) m_waiting.erase(it);
  // A wait that ended without the pulse (a time-out, a wait for all) leaves nothing behind.
  m_pulsed.erase(std::remove(m_pulsed.begin(), m_pulsed.end(), threadId), m_pulsed.end());
}

void EventObject::Pulse() {
  // Releases the waits in progress that can end now (one of them for an auto-reset event), then stays reset.
  m_pulsed = m_waiting;
  m_signaled = false;
}

MutexObject::~MutexObject() { Unname(m_name, this); }

bool MutexObject::Acquire(DWORD threadId) {
  if (m_owner == threadId) {
    ++m_count;
    return false;
  }
  m_owner = threadId;
  m_count = 1;
  AddRef();
  t_owned.list.push_back(this);
  bool abandoned = m_abandoned;
  m_abandoned = false;
  return abandoned;
}

bool MutexObject::ReleaseBy(DWORD threadId) {
  if (m_owner != threadId || m_count == 0) return false;
  if (--m_count == 0) {
    m_owner = 0;
    auto& list = t_owned.list;
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i] == this) {
        list.erase(list.begin() + static_cast<long>(i));
        break;
      }
  }
  return true;
}

void MutexObject::Abandon() {
  m_owner = 0;
  m_count = 0;
  m_abandoned = true;
}

void InitializeCriticalSection(LPCRITICAL_SECTION section) {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&section->mutex, &attr);
  pthread_mutexattr_destroy(&attr);
}

void DeleteCriticalSection(LPCRITICAL_SECTION section) { pthread_mutex_destroy(&section->mutex); }
void EnterCriticalSection(LPCRITICAL_SECTION section) { pthread_mutex_lock(&section->mutex); }
void LeaveCriticalSection(LPCRITICAL_SECTION section) { pthread_mutex_unlock(&section->mutex); }
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section) {
  return pthread_mutex_trylock(&section->mutex) == 0 ? TRUE : FALSE;
}

HANDLE CreateEvent(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCWSTR name) {
  bool manual = manualReset != FALSE, initial = initialState != FALSE;
  return CreateNamed<EventObject>(name, [&] { return new EventObject(manual, initial); });
}

HANDLE OpenEvent(DWORD, BOOL, LPCWSTR name) {
  std::u16string key = name ? std::u16string(name) : std::u16string();
  std::lock_guard<std::mutex> guard(g_namesLock);
  auto it = Names().find(key);
  if (key.empty() || it == Names().end() || !dynamic_cast<EventObject*>(it->second) || !it->second->TryAddRef()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  return KernelObject::ToHandle(it->second);
}

namespace {

template <class F>
BOOL ChangeEvent(HANDLE handle, F change) {
  auto* event = KernelObjectCast<EventObject>(handle);
  if (!event) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  {
    std::lock_guard<std::mutex> guard(wait_core::Lock());
    change(*event);
  }
  wait_core::NotifyAll();
  return TRUE;
}

}  // namespace

BOOL SetEvent(HANDLE event) { return ChangeEvent(event, [](EventObject& e) { e.Set(); }); }
BOOL ResetEvent(HANDLE event) { return ChangeEvent(event, [](EventObject& e) { e.Reset(); }); }
BOOL PulseEvent(HANDLE event) { return ChangeEvent(event, [](EventObject& e) { e.Pulse(); }); }

HANDLE CreateMutex(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCWSTR name) {
  HANDLE handle = CreateNamed<MutexObject>(name, [] { return new MutexObject; });
  if (handle && initialOwner && GetLastError() != ERROR_ALREADY_EXISTS) {
    DWORD error = GetLastError();
    std::lock_guard<std::mutex> guard(wait_core::Lock());
    KernelObjectCast<MutexObject>(handle)->Acquire(GetCurrentThreadId());
    SetLastError(error);
  }
  return handle;
}

BOOL ReleaseMutex(HANDLE handle) {
  auto* mutex = KernelObjectCast<MutexObject>(handle);
  if (!mutex) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  bool released;
  bool freed;
  {
    std::lock_guard<std::mutex> guard(wait_core::Lock());
    released = mutex->ReleaseBy(GetCurrentThreadId());
    freed = released && mutex->IsSignaled(0);
  }
  if (!released) {
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  if (freed) {
    wait_core::NotifyAll();
    mutex->Release();  // the owner's reference
  }
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
  if (count == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  return WaitForObjectsOrCondition(count, handles, waitAll, milliseconds, nullptr);
}

DWORD WaitForObjectsOrCondition(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds,
                                const std::function<bool()>& condition) {
  if (count > MAXIMUM_WAIT_OBJECTS || (count > 0 && !handles)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::vector<KernelObject*> objects(count);
  for (DWORD i = 0; i < count; ++i) {
    objects[i] = KernelObject::FromHandle(handles[i]);
    if (!objects[i] || !objects[i]->IsWaitable()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
  }
  // The wait keeps its objects alive, should another thread close a handle meanwhile.
  for (auto* o : objects) o->AddRef();
  DWORD self = GetCurrentThreadId();
  DWORD result = WAIT_TIMEOUT;
  std::unique_lock<std::mutex> lock(wait_core::Lock());
  for (auto* o : objects) o->CountWaiter(1, self);
  auto ready = [&] {
    if (condition && condition()) {
      result = WAIT_OBJECT_0 + count;
      return true;
    }
    if (count == 0) return false;
    if (waitAll) {
      for (auto* o : objects)
        if (!o->IsSignaled(self)) return false;
      bool abandoned = false;
      for (auto* o : objects) abandoned |= o->Acquire(self);
      result = abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0;
      return true;
    }
    for (DWORD i = 0; i < count; ++i) {
      if (!objects[i]->IsSignaled(self)) continue;
      result = (objects[i]->Acquire(self) ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + i;
      return true;
    }
    return false;
  };
  wait_core::WaitUntil(lock, milliseconds, ready);
  for (auto* o : objects) o->CountWaiter(-1, self);
  lock.unlock();
  for (auto* o : objects) o->Release();
  return result;
}

LONG InterlockedIncrement(LONG volatile* value) { return __atomic_add_fetch(value, 1, __ATOMIC_SEQ_CST); }
LONG InterlockedDecrement(LONG volatile* value) { return __atomic_sub_fetch(value, 1, __ATOMIC_SEQ_CST); }
LONG InterlockedExchange(LONG volatile* target, LONG value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
LONG InterlockedExchangeAdd(LONG volatile* target, LONG value) {
  return __atomic_fetch_add(target, value, __ATOMIC_SEQ_CST);
}
LONG InterlockedCompareExchange(LONG volatile* target, LONG exchange, LONG comparand) {
  __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;
}
PVOID InterlockedExchangePointer(PVOID volatile* target, PVOID value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
PVOID InterlockedCompareExchangePointer(PVOID volatile* target, PVOID exchange, PVOID comparand) {
  __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;
}
