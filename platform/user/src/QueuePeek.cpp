/*
 * Looks at, removes and puts back the current thread's posted messages whose numbers lie in an
 * inclusive range. SetQueuedAside takes matches out and leaves the rest in order; its result can
 * later go to RestoreQueued. Each access to the queue happens under Lock().
 */
#include "QueuePeek.h"

#include "UserState.h"

namespace user {

std::vector<MSG> QueuedMessages(UINT first, UINT last) {
  std::shared_ptr<ThreadQueue> queue = CurrentQueue();
  std::vector<MSG> found;
  std::lock_guard<std::mutex> guard(Lock());
  for (const MSG& m : queue->posted)
    if (m.message >= first && m.message <= last) found.push_back(m);
  return found;
}

std::vector<MSG> SetQueuedAside(UINT first, UINT last) {
  std::shared_ptr<ThreadQueue> queue = CurrentQueue();
  std::vector<MSG> taken;
  std::lock_guard<std::mutex> guard(Lock());
  for (auto it = queue->posted.begin(); it != queue->posted.end();) {
    if (it->message >= first && it->message <= last) {
      taken.push_back(*it);
      it = queue->posted.erase(it);
    } else {
      ++it;
    }
  }
  return taken;
}

void RestoreQueued(const std::vector<MSG>& messages) {
  if (messages.empty()) return;
  std::shared_ptr<ThreadQueue> queue = CurrentQueue();
  {
    std::lock_guard<std::mutex> guard(Lock());
    // Inserting at the front keeps the list's own order and puts it ahead of messages posted in
    // the meantime.
    queue->posted.insert(queue->posted.begin(), messages.begin(), messages.end());
  }
  Changed();
}

}  // namespace user
