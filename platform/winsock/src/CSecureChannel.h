// One TLS client session over a connected socket (OpenSSL).
#pragma once

#include <openssl/ssl.h>

#include <string>

#include "sslsock.h"

class CSecureChannel {
public:
  CSecureChannel();
  ~CSecureChannel();
  CSecureChannel(const CSecureChannel&) = delete;
  CSecureChannel& operator=(const CSecureChannel&) = delete;

  // 0 on success, else a WSA error number; the reason is kept for SslGetLastErrorText.
  int Handshake(int fd, const std::string& peerName, const SSLVALIDATECERTHOOK* hook);
  // Winsock results: the byte count (0 at the peer's close alert) or -1 with the WSA error set, also when the peer
  // closed without the alert.
  int Read(char* buffer, int length);
  int Write(const char* buffer, int length);
  bool HasPending() const;

  // Longest wait inside one read, write or the handshake.
  static const int kWaitMilliseconds = 30000;

  // The chain check of every session: the standard checks, then the socket's hook.
  static int VerifyChain(X509_STORE_CTX* store, void* argument);

private:
  // Waits for the socket as OpenSSL asks; false on time-out or error.
  bool Wait(int sslError);

  SSL* m_ssl = nullptr;
  int m_fd = -1;
  const SSLVALIDATECERTHOOK* m_hook = nullptr;
};

void SetSecureErrorText(const std::string& text);
