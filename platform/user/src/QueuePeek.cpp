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

}  // namespace user
