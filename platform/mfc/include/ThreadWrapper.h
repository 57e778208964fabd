// Wrapper objects a thread keeps for handles it was given but does not own.
#pragma once

#include <memory>
#include <unordered_map>

namespace tarvel::mfc {
// The thread's one wrapper of handle, null for a null handle: made on first use as T() and handed to setUp(T&, H),
// kept while the thread lives. Each T and setUp has a table of its own.
template <class T, class H, class SetUp>
T* ThreadWrapper(H handle, SetUp setUp) {
  thread_local std::unordered_map<H, std::unique_ptr<T>> wrappers;
  if (!handle) return nullptr;
  auto& slot = wrappers[handle];
  if (!slot) {
    slot = std::make_unique<T>();
    setUp(*slot, handle);
  }
  return slot.get();
}
}  // namespace tarvel::mfc
