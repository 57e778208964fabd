// In-process synchronisation: critical sections, events, mutexes and the wait functions.
// Waits with a time-out follow the platform clock (Clock.h): a fixed clock ends them only when advanced.
// Named events and mutexes are shared by all programs of the user (a second create with the name, here or in
// another program, opens the same object and sets ERROR_ALREADY_EXISTS; a name lives while any program has it
// open). Across programs a mutex is a lock file (a program that dies lets go of it) and an event a state file;
// PulseEvent reaches only the waits of its own program. A mutex whose owning thread ends is abandoned: the next wait gets it with
// WAIT_ABANDONED.
#pragma once

#include <pthread.h>

#include <functional>

#include "KernelObject.h"

// Recursive: the owning thread may enter again, and leaves as often as it entered.
struct CRITICAL_SECTION {
  pthread_mutex_t mutex;
};
typedef CRITICAL_SECTION* LPCRITICAL_SECTION;
typedef CRITICAL_SECTION* PCRITICAL_SECTION;

void InitializeCriticalSection(LPCRITICAL_SECTION section);
void DeleteCriticalSection(LPCRITICAL_SECTION section);
void EnterCriticalSection(LPCRITICAL_SECTION section);
void LeaveCriticalSection(LPCRITICAL_SECTION section);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section);

#ifndef ERROR_NOT_OWNER
#define ERROR_NOT_OWNER 288L
#endif

#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED 0x00000080u
#define WAIT_ABANDONED_0 0x00000080u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu
#define MAXIMUM_WAIT_OBJECTS 64

#define SYNCHRONIZE 0x00100000L
#define EVENT_MODIFY_STATE 0x0002
#define EVENT_ALL_ACCESS 0x1F0003
#define MUTEX_ALL_ACCESS 0x1F0001

HANDLE CreateEvent(LPSECURITY_ATTRIBUTES security, BOOL manualReset, BOOL initialState, LPCWSTR name);
HANDLE OpenEvent(DWORD access, BOOL inherit, LPCWSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
// Releases the waiting threads (all for a manual-reset event, one for an auto-reset one) and leaves it reset.
BOOL PulseEvent(HANDLE event);

HANDLE CreateMutex(LPSECURITY_ATTRIBUTES security, BOOL initialOwner, LPCWSTR name);
BOOL ReleaseMutex(HANDLE mutex);
// A mutex that this or another program has open; ERROR_FILE_NOT_FOUND (and nothing held) when none has.
HANDLE OpenMutex(DWORD access, BOOL inherit, LPCWSTR name);

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);
// For the window stand-in's message waits: as WaitForMultipleObjects (count may be 0), and also ends with
// WAIT_OBJECT_0 + count once condition() holds. condition runs with KernelObject::WaitLock() held; whoever changes
// what it reads does so under that lock and calls KernelObject::SignalChanged() after releasing it (which wakes
// every wait with a condition; a signalled object wakes only the waits on it).
DWORD WaitForObjectsOrCondition(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds,
                                const std::function<bool()>& condition);

// For tests of the waits: the waits in progress in this process, and how often waits were woken so far (a wait
// is woken by a change of the objects it waits for, of its condition, or of the fixed clock).
struct WaitCounters {
  int waiting;
  ULONGLONG wakes;
};
WaitCounters GetWaitCounters();

LONG InterlockedIncrement(LONG volatile* value);
LONG InterlockedDecrement(LONG volatile* value);
LONG InterlockedExchange(LONG volatile* target, LONG value);
LONG InterlockedExchangeAdd(LONG volatile* target, LONG value);
LONG InterlockedCompareExchange(LONG volatile* target, LONG exchange, LONG comparand);
PVOID InterlockedExchangePointer(PVOID volatile* target, PVOID value);
PVOID InterlockedCompareExchangePointer(PVOID volatile* target, PVOID exchange, PVOID comparand);

#define CreateEventW CreateEvent
#define OpenEventW OpenEvent
#define CreateMutexW CreateMutex
#define OpenMutexW OpenMutex
