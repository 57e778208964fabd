/*
 * Builds events, mutexes, critical sections, waits and the Interlocked calls on POSIX threads,
 * flock and the compiler's atomic builtins. Named objects are found through a map of this process
 * and can be backed by a file shared with other programs. Set, pulse and release change an object
 * under wait_core::Lock() and notify it; a wait holds the same lock while it asks IsSignaled and
 * then calls Acquire. IsSignaled may already take a shared signal or file lock, so CountWaiter
 * frames each wait and hands back what was not used.
 */
#include "Sync.h"

#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <optional>
#include <mutex>
#include <vector>

#include "EventSchedule.h"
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

// An object on its way to destruction can still be listed when CreateNamed puts a new one under
// its name; the pointer check keeps the old one from erasing the new entry.
void Unname(const std::u16string& name, KernelObject* object) {
  if (name.empty()) return;
  std::lock_guard<std::mutex> guard(g_namesLock);
  auto it = Names().find(name);
  if (it != Names().end() && it->second == object) Names().erase(it);
}

// The mutexes the calling thread owns; at its end they are abandoned.
struct OwnedMutexes {
  // Each mutex is listed once, however often it was entered, and carries the reference Acquire
  // added. Only the owning thread changes the list.
  std::vector<MutexObject*> list;
  ~OwnedMutexes() {
    if (list.empty()) return;
    std::vector<MutexObject*> owned;
    {
      std::lock_guard<std::mutex> guard(wait_core::Lock());
      owned.swap(list);
      for (MutexObject* m : owned) {
        m->Abandon();
        wait_core::NotifyLocked(*m);
      }
    }
    // Released after the lock is dropped, since the last reference runs ~MutexObject, which takes
    // the names' lock.
    for (MutexObject* m : owned) m->Release();
  }
};
thread_local OwnedMutexes t_owned;

template <class T, class Make>
HANDLE CreateNamed(LPCWSTR name, Make make, bool* firstOfAll = nullptr) {
  std::u16string key = name ? std::u16string(name) : std::u16string();
  if (key.empty()) {
    // A stale ERROR_ALREADY_EXISTS would make CreateMutex skip the initial ownership.
    SetLastError(ERROR_SUCCESS);
    return KernelObject::ToHandle(make());
  }
  std::unique_lock<std::mutex> guard(g_namesLock);
  auto it = Names().find(key);
  // TryAddRef fails for an object already being destroyed; a new one is then made and replaces the
  // entry.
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
  // Known to every program of the user: another one may have it open already.
  bool first = true;
  object->Share(first);
  if (firstOfAll) *firstOfAll = first;
  Names()[key] = object;
  SetLastError(first ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
  return KernelObject::ToHandle(object);
}

// An object of that name open in this process, or in another program (then opened here too).
template <class T, class Make>
HANDLE OpenNamed(LPCWSTR name, Make make) {
  std::u16string key = name ? std::u16string(name) : std::u16string();
  std::lock_guard<std::mutex> guard(g_namesLock);
  auto it = Names().find(key);
  if (!key.empty() && it != Names().end()) {
    if (dynamic_cast<T*>(it->second) && it->second->TryAddRef()) return KernelObject::ToHandle(it->second);
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  if (key.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  T* object = make();
  object->m_name = key;
  if (!object->ShareExisting()) {
    // With the name empty, Unname returns at once; otherwise the destructor run by Release would
    // lock g_namesLock a second time on this thread.
    object->m_name.clear();
    object->Release();
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  Names()[key] = object;
  return KernelObject::ToHandle(object);
}

int FlockRetry(int fd, int operation) {
  int result;
  while ((result = flock(fd, operation)) != 0 && errno == EINTR) {
  }
  return result;
}

}  // namespace

EventObject::~EventObject() { Unname(m_name, this); }

// The shared file holds the state and the kind: "1M" is a signalled manual-reset event, "0A" an auto-reset one
// not signalled. Opened again, an event keeps the kind it was made with.
bool EventObject::Share(bool& first) {
  if (!m_shared.Create("event", m_name, first)) return false;
  char kind = 0;
  if (!first && pread(m_shared.StateFd(), &kind, 1, 1) == 1) {
    m_manualReset = kind == 'M';
  } else {
    kind = m_manualReset ? 'M' : 'A';
    (void)!pwrite(m_shared.StateFd(), &kind, 1, 1);
    WriteShared(m_signaled);
  }
  return true;
}

bool EventObject::ShareExisting() {
  if (!m_shared.OpenExisting("event", m_name)) return false;
  char kind = 'M';
  if (pread(m_shared.StateFd(), &kind, 1, 1) == 1) m_manualReset = kind == 'M';
  return true;
}

bool EventObject::SharedState() const {
  char state = '0';
  return pread(m_shared.StateFd(), &state, 1, 0) == 1 && state == '1';
}

void EventObject::WriteShared(bool signaled) const {
  char state = signaled ? '1' : '0';
  (void)!pwrite(m_shared.StateFd(), &state, 1, 0);
}

// Reads and clears the state under an exclusive flock, so that two programs waiting on one
// auto-reset event cannot both take the same signal.
bool EventObject::TakeShared() const {
  int fd = m_shared.StateFd();
  if (FlockRetry(fd, LOCK_EX) != 0) return false;
  bool taken = SharedState();
  if (taken) WriteShared(false);
  flock(fd, LOCK_UN);
  return taken;
}

void EventObject::Set() {
  if (!m_shared.IsOpen()) {
    m_signaled = true;
    return;
  }
  WriteShared(true);
}

void EventObject::Reset() {
  if (!m_shared.IsOpen()) {
    m_signaled = false;
    return;
  }
  WriteShared(false);
}

// More than a query: for a shared auto-reset event, a true answer has already cleared the file and
// reserved the signal in m_takenFor. If thread 7 waits for all of two events and only this one is
// set, the signal stays reserved for 7 until CountWaiter(-1) writes it back at the time-out.
bool EventObject::IsSignaled(DWORD threadId) const {
  if (std::find(m_pulsed.begin(), m_pulsed.end(), threadId) != m_pulsed.end()) return true;
  if (!m_shared.IsOpen()) return m_signaled;
  if (m_takenFor == threadId) return true;
  // A notification due by this program's clock signals the event now.
  if (FireDueEvents(m_name, m_shared.RuntimeFolder())) WriteShared(true);
  if (m_manualReset) return SharedState();
  if (m_takenFor != 0 || !TakeShared()) return false;
  m_takenFor = threadId;
  return true;
}

// Called after IsSignaled said yes to this thread. A pulse is used up before a lasting signal;
// false means that an event is never abandoned.
bool EventObject::Acquire(DWORD threadId) {
  auto pulsed = std::find(m_pulsed.begin(), m_pulsed.end(), threadId);
  if (pulsed == m_pulsed.end()) {
    if (m_takenFor == threadId) m_takenFor = 0;  // the shared signal taken is used up
    if (!m_manualReset && !m_shared.IsOpen()) m_signaled = false;
  } else if (m_manualReset) {
    m_pulsed.erase(pulsed);
  } else {
    m_pulsed.clear();  // the one thread an auto-reset pulse releases
  }
  return false;
}

// Called with 1 and -1 around a wait, under the wait lock. A handle given twice lists the thread
// twice, and each -1 removes one entry.
void EventObject::CountWaiter(int delta, DWORD threadId) {
  if (m_shared.IsOpen()) CountSharedWaiter(delta);
  if (delta > 0) {
    m_waiting.push_back(threadId);
    return;
  }
  if (m_takenFor == threadId) {
    // Taken for a wait that ended otherwise: back to the other programs.
    m_takenFor = 0;
    WriteShared(true);
  }
  if (auto it = std::find(m_waiting.begin(), m_waiting.end(), threadId); it != m_waiting.end()) m_waiting.erase(it);
  // A wait that ended without the pulse (a time-out, a wait for all) leaves nothing behind.
  m_pulsed.erase(std::remove(m_pulsed.begin(), m_pulsed.end(), threadId), m_pulsed.end());
}

// Pulsed threads are remembered by id because the event is reset before they can run. With 7 and 9
// waiting, both enter m_pulsed: under manual reset each erases its own entry in Acquire, under
// auto-reset the first clears the list and the other sleeps on.
void EventObject::Pulse() {
  // Releases the waits in progress that can end now (one of them for an auto-reset event), then stays reset.
  m_pulsed = m_waiting;
  if (m_shared.IsOpen())
    WriteShared(false);
  else
    m_signaled = false;
}

MutexObject::~MutexObject() { Unname(m_name, this); }

bool MutexObject::Share(bool& first) { return m_shared.Create("mutex", m_name, first); }

bool MutexObject::ShareExisting() { return m_shared.OpenExisting("mutex", m_name); }

// Tries without blocking, because a flock that blocked under the wait lock would stall the other
// waits of the process. An unshared mutex counts as taken.
bool MutexObject::TakeFile() const {
  if (!m_shared.IsOpen() || m_fileHeld) return true;
  m_fileHeld = FlockRetry(m_shared.StateFd(), LOCK_EX | LOCK_NB) == 0;
  return m_fileHeld;
}

void MutexObject::LetGoFile() const {
  if (!m_fileHeld) return;
  flock(m_shared.StateFd(), LOCK_UN);
  m_fileHeld = false;
  m_shared.Touch();
}

// The owner may enter again at once. For others, a free shared mutex is signalled only if this
// call gets the file lock, which is then kept for Acquire or let go by CountWaiter(-1).
bool MutexObject::IsSignaled(DWORD threadId) const {
  if (m_owner == threadId) return true;
  return m_owner == 0 && TakeFile();
}

void MutexObject::CountWaiter(int delta, DWORD) {
  if (!m_shared.IsOpen()) return;
  CountSharedWaiter(delta);
  // The file was taken for a wait that did not end with the mutex.
  if (delta < 0 && m_owner == 0) LetGoFile();
}

// Must run on the thread named by threadId, since it edits that thread's t_owned. Entering again
// only raises the count; the first entry adds a reference. True tells the next owner, once, that
// the mutex was abandoned.
bool MutexObject::Acquire(DWORD threadId) {
  if (m_owner == threadId) {
    ++m_count;
    return false;
  }
  TakeFile();
  m_owner = threadId;
  m_count = 1;
  AddRef();
  t_owned.list.push_back(this);
  bool abandoned = m_abandoned;
  m_abandoned = false;
  return abandoned;
}

// Runs on the owner's thread. After two entries the first release leaves a count of 1, the second
// frees the mutex; the caller then drops the owner's reference.
bool MutexObject::ReleaseBy(DWORD threadId) {
  if (m_owner != threadId || m_count == 0) return false;
  if (--m_count == 0) {
    m_owner = 0;
    LetGoFile();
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
  LetGoFile();
  m_owner = 0;
  m_count = 0;
  m_abandoned = true;
}

// Recursive, so that a thread may enter a section it already holds; it must leave as many times as
// it entered.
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
  return OpenNamed<EventObject>(name, [] { return new EventObject(true, false); });
}

HANDLE OpenMutex(DWORD, BOOL, LPCWSTR name) {
  return OpenNamed<MutexObject>(name, [] { return new MutexObject; });
}

namespace {

// A reset ends no wait: only a set or a pulse wakes the waits on the event.
template <class F>
BOOL ChangeEvent(HANDLE handle, bool wakes, F change) {
  auto* event = KernelObjectCast<EventObject>(handle);
  if (!event) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // A wait checks its objects and goes to sleep under this lock, so a change made here cannot slip
  // in between and be missed.
  std::lock_guard<std::mutex> guard(wait_core::Lock());
  change(*event);
  if (wakes) wait_core::NotifyLocked(*event);
  return TRUE;
}

}  // namespace

BOOL SetEvent(HANDLE event) { return ChangeEvent(event, true, [](EventObject& e) { e.Set(); }); }
BOOL ResetEvent(HANDLE event) { return ChangeEvent(event, false, [](EventObject& e) { e.Reset(); }); }
BOOL PulseEvent(HANDLE event) { return ChangeEvent(event, true, [](EventObject& e) { e.Pulse(); }); }

HANDLE CreateMutex(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCWSTR name) {
  HANDLE handle = CreateNamed<MutexObject>(name, [] { return new MutexObject; });
  // Whoever opens an existing mutex does not become its owner. The last error is kept across
  // Acquire because the caller reads it to learn whether the name was new.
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
    // Id 0 equals m_owner only after the last entry was released, so this tells a full release
    // from a nested one without taking the file again.
    freed = released && mutex->IsSignaled(0);
    if (freed) wait_core::NotifyLocked(*mutex);
  }
  if (!released) {
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  if (freed) mutex->Release();  // the owner's reference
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

// The condition is called with the wait lock held, so it must not call SetEvent, ReleaseMutex or
// anything else that takes that lock.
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
  std::optional<wait_core::Scope> scope;
  scope.emplace(objects.data(), objects.size(), static_cast<bool>(condition));
  auto ready = [&] {
    // The condition goes before the objects, so a ready object is not acquired when both hold.
    // With 3 handles it answers WAIT_OBJECT_0 + 3, one past the last index.
    if (condition && condition()) {
      result = WAIT_OBJECT_0 + count;
      return true;
    }
    if (count == 0) return false;
    // Nothing is acquired until every object was found signalled, so a wait that times out owns
    // none of them.
    if (waitAll) {
      for (auto* o : objects)
        if (!o->IsSignaled(self)) return false;
      bool abandoned = false;
      for (auto* o : objects) abandoned |= o->Acquire(self);
      result = abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0;
      return true;
    }
    // The lowest ready index wins: with 1 and 2 both ready, only object 1 is acquired and the
    // result ends in + 1.
    for (DWORD i = 0; i < count; ++i) {
      if (!objects[i]->IsSignaled(self)) continue;
      result = (objects[i]->Acquire(self) ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + i;
      return true;
    }
    return false;
  };
  wait_core::WaitUntil(lock, milliseconds, ready);
  scope.reset();
  // Still under the lock, this gives back shared signals and file locks that IsSignaled took but
  // no Acquire used.
  for (auto* o : objects) o->CountWaiter(-1, self);
  lock.unlock();
  for (auto* o : objects) o->Release();
  return result;
}

WaitCounters GetWaitCounters() {
  std::lock_guard<std::mutex> guard(wait_core::Lock());
  return WaitCounters{wait_core::WaitingLocked(), wait_core::WakesLocked()};
}

// Returns the new value, while the exchange calls return the old one: from 5, an increment gives
// 6, but InterlockedExchangeAdd of 3 gives 5 and leaves 8.
LONG InterlockedIncrement(LONG volatile* value) { return __atomic_add_fetch(value, 1, __ATOMIC_SEQ_CST); }
LONG InterlockedDecrement(LONG volatile* value) { return __atomic_sub_fetch(value, 1, __ATOMIC_SEQ_CST); }
LONG InterlockedExchange(LONG volatile* target, LONG value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
LONG InterlockedExchangeAdd(LONG volatile* target, LONG value) {
  return __atomic_fetch_add(target, value, __ATOMIC_SEQ_CST);
}
// On a mismatch the builtin stores the current value in comparand, so the old value is returned
// either way. With 5 in the target, a comparand of 4 returns 5 and changes nothing.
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
