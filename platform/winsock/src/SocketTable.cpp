/*
 * Keeps one shared state per descriptor behind a mutex; callers get shared_ptr copies, so a state
 * outlives its removal while a call still uses it.
 */
#include "SocketTable.h"

#include "CSecureChannel.h"

// Defined here because unique_ptr needs the complete CSecureChannel to destroy it.
SocketState::~SocketState() = default;

SocketTable& SocketTable::Instance() {
  static SocketTable table;
  return table;
}

std::shared_ptr<SocketState> SocketTable::Get(int fd) {
  std::lock_guard<std::mutex> guard(m_lock);
  std::shared_ptr<SocketState>& state = m_states[fd];
  if (!state) state = std::make_shared<SocketState>();
  return state;
}

std::shared_ptr<SocketState> SocketTable::Find(int fd) {
  std::lock_guard<std::mutex> guard(m_lock);
  auto it = m_states.find(fd);
  return it == m_states.end() ? nullptr : it->second;
}

void SocketTable::Remove(int fd) {
  // Declared outside the locked block, so a last reference is destroyed after the mutex is
  // released.
  std::shared_ptr<SocketState> state;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_states.find(fd);
    if (it == m_states.end()) return;
    state = std::move(it->second);
    m_states.erase(it);
  }
}
