// A thin socket over Winsock: one TCP (or TLS) connection at a time, receives bounded by a time-out.
#pragma once

#include <winsock2.h>

#include <atomic>
#include <mutex>
#include <string>

class CHttpSocket {
public:
  CHttpSocket();
  virtual ~CHttpSocket();
  CHttpSocket(const CHttpSocket&) = delete;
  CHttpSocket& operator=(const CHttpSocket&) = delete;

  int Create();
  int Connect(const sockaddr_in& address);
  int Send(const void* bytes, int length);
  // Waits up to the time-out for data: the byte count, 0 when the peer has closed, -1 on time-out or error.
  int Receive(void* buffer, int size);
  int ReceiveNow(void* buffer, int size);
  void SetTimeout(unsigned int milliseconds) { m_timeout = milliseconds; }
  // The one call meant for another thread: it ends a blocked receive at once; the owner still closes the socket.
  int Shutdown(int how);
  void Close();
  int EnableKeepAlive();
  // host must stay valid until the handshake is done.
  int EnableSsl(const char* host);
  int DeferHandshake();
  int PerformHandshake();

  SOCKET GetSocket() const { return m_socket.load(); }
  unsigned int GetTimeout() const { return m_timeout; }

private:
  std::atomic<SOCKET> m_socket;
  unsigned int m_timeout;
  std::mutex m_closeLock;  // Close against a Shutdown from another thread
  std::string m_sslHost;  // the name the certificate must carry, alive until the handshake is done
};
