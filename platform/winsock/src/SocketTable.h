// What the stand-in keeps per socket: the secure-socket settings, the TLS channel and the local shutdown state.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "sslsock.h"

class CSecureChannel;

struct SocketState {
  bool secure = false;
  bool deferHandshake = false;
  bool hookSet = false;
  SSLVALIDATECERTHOOK hook{};
  std::string peerName;
  std::unique_ptr<CSecureChannel> channel;  // after the handshake
  std::atomic<bool> receiveShut{false};  // shutdown(SD_RECEIVE or SD_BOTH) was called here
  std::atomic<bool> sendShut{false};
  ~SocketState();
};

class SocketTable {
public:
  static SocketTable& Instance();
  // The socket's state, made when missing.
  std::shared_ptr<SocketState> Get(int fd);
  // The socket's state, or none.
  std::shared_ptr<SocketState> Find(int fd);
  void Remove(int fd);

private:
  std::mutex m_lock;
  std::unordered_map<int, std::shared_ptr<SocketState>> m_states;
};
