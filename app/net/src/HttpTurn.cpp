/*
 * Lets one download run at a time and applies counted stops, either to all threads or to one. The
 * state is guarded by g_lock, and g_turnFree wakes waiting calls when the turn is freed or a stop
 * arrives. A caller takes the turn, registers its cancel event, and withdraws it before closing it
 * and releasing the turn.
 */
#include "HttpTurn.h"

#include <condition_variable>
#include <map>
#include <mutex>

#include "HttpDownload.h"

int g_bStopHttpTransfer = 0;
HANDLE g_hHttpCancelEvent = nullptr;

namespace {

// Short: never held while a transfer waits or reports progress.
std::mutex g_lock;
std::condition_variable g_turnFree;
bool g_busy = false;
DWORD g_runningThread = 0;
int g_allStops = 0;
std::map<DWORD, int> g_threadStops;

bool Covered(DWORD thread) {
  if (g_allStops > 0) return true;
  auto found = g_threadStops.find(thread);
  return found != g_threadStops.end() && found->second > 0;
}

}  // namespace

bool TakeHttpTurn(DWORD thread) {
  std::unique_lock<std::mutex> guard(g_lock);
  g_turnFree.wait(guard, [&] { return !g_busy || Covered(thread); });
  // A stop wins even when the turn is free.
  if (Covered(thread)) return false;
  g_busy = true;
  g_runningThread = thread;
  return true;
}

void SetHttpTurnCancel(DWORD thread, HANDLE cancel) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_hHttpCancelEvent = cancel;
  if (cancel && Covered(thread)) SetEvent(cancel);
}

void ReleaseHttpTurn() {
  std::lock_guard<std::mutex> guard(g_lock);
  g_busy = false;
  g_runningThread = 0;
  g_hHttpCancelEvent = nullptr;
  g_turnFree.notify_all();
}

bool IsHttpTransferStopped(DWORD thread) {
  std::lock_guard<std::mutex> guard(g_lock);
  return Covered(thread);
}

void StopHttpTransfers(DWORD threadId) {
  std::lock_guard<std::mutex> guard(g_lock);
  if (threadId == 0)
    g_bStopHttpTransfer = ++g_allStops;
  else
    ++g_threadStops[threadId];
  // A stop for another thread must not cancel the running transfer.
  if (g_busy && g_hHttpCancelEvent && Covered(g_runningThread)) SetEvent(g_hHttpCancelEvent);
  g_turnFree.notify_all();
}

void ResumeHttpTransfers(DWORD threadId) {
  std::lock_guard<std::mutex> guard(g_lock);
  if (threadId == 0) {
    if (g_allStops > 0) g_bStopHttpTransfer = --g_allStops;
    return;
  }
  auto found = g_threadStops.find(threadId);
  // Stops nest: two need two resumes. The entry goes at zero, and a surplus resume finds nothing
  // to lower.
  if (found != g_threadStops.end() && --found->second <= 0) g_threadStops.erase(found);
}
