// A look at the calling thread's posted messages without taking them (the shell's gesture recognition).
#pragma once

#include <vector>

#include "MessageQueue.h"

namespace user {

// The queued messages in the range, oldest first.
std::vector<MSG> QueuedMessages(UINT first, UINT last);

}  // namespace user
