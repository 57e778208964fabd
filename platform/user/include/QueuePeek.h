// A look at the calling thread's posted messages without handling them (the shell's gesture recognition).
#pragma once

#include <vector>

#include "MessageQueue.h"

namespace user {

// The queued messages in the range, oldest first.
std::vector<MSG> QueuedMessages(UINT first, UINT last);
// Takes them out of the queue, to be put back by RestoreQueued: a wait meanwhile sees an empty queue.
std::vector<MSG> SetQueuedAside(UINT first, UINT last);
// Puts messages set aside back at the queue's front, before anything posted since, in their order.
void RestoreQueued(const std::vector<MSG>& messages);

}  // namespace user
