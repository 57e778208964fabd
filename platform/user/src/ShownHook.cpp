/*
 * Keeps one replaceable callback in an atomic and runs it when it is set.
 */
#include <atomic>

#include "WindowSystem.h"

namespace user {

namespace {
std::atomic<FirstShownHook> g_hook{nullptr};
}

void SetFirstShownHook(FirstShownHook hook) { g_hook = hook; }

void RunFirstShownHook() {
  if (FirstShownHook hook = g_hook.load()) hook();
}

}  // namespace user
