#include "ConnectionBroadcast.h"

#include <atomic>

namespace {
std::atomic<ConnectionBroadcastObserver> g_observer{nullptr};
}

void SetConnectionBroadcastObserver(ConnectionBroadcastObserver observer) { g_observer = observer; }

void BroadcastConnectionStatus(WPARAM status) {
  if (ConnectionBroadcastObserver observer = g_observer.load()) observer(status);
}
