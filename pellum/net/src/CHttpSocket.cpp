/*
 * Wraps one Winsock TCP socket whose handle is atomic, so calls take a snapshot of it while Close
 * may swap it out on another thread. Create, Shutdown and Close also take m_closeLock. Create,
 * Connect, Send and the SSL calls return 1 or 0, whereas the receive calls return recv's byte
 * count or -1. DeferHandshake postpones the TLS handshake until PerformHandshake, which lets the
 * SOCKS providers talk to the proxy in clear first.
 */
#include "CHttpSocket.h"

#include <cstring>

#include "CertificateCheck.h"
#include "RunLog.h"

CHttpSocket::CHttpSocket() : m_socket(INVALID_SOCKET), m_timeout(5000) {}

CHttpSocket::~CHttpSocket() { Close(); }

int CHttpSocket::Create() {
  // Closes an earlier handle before the lock is taken, because Close locks m_closeLock itself and
  // a std::mutex must not be locked twice by one thread.
  if (m_socket.load() != INVALID_SOCKET) Close();
  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  std::lock_guard<std::mutex> guard(m_closeLock);
  m_socket = s;
  m_sslHost.clear();
  return s != INVALID_SOCKET;
}

int CHttpSocket::Connect(const sockaddr_in& address) {
  SOCKET s = m_socket.load();
  if (s == INVALID_SOCKET) return 0;
  return connect(s, reinterpret_cast<const sockaddr*>(&address), static_cast<int>(sizeof address)) != SOCKET_ERROR;
}

int CHttpSocket::Send(const void* bytes, int length) {
  SOCKET s = m_socket.load();
  if (s == INVALID_SOCKET) return 0;
  // The result is a success flag, not the number of bytes sent.
  return send(s, static_cast<const char*>(bytes), length, 0) != SOCKET_ERROR;
}

int CHttpSocket::Receive(void* buffer, int size) {
  SOCKET s = m_socket.load();
  if (s == INVALID_SOCKET) return -1;
  WSAPOLLFD entry{static_cast<int>(s), POLLIN, 0};
  // WSAPoll takes a signed timeout in milliseconds and waits forever on a negative one, so large
  // values are capped: 0xFFFFFFFF would otherwise turn into -1.
  int ready = WSAPoll(&entry, 1, m_timeout > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<INT>(m_timeout));
  if (ready <= 0) {
    // A poll that times out sets no error of its own; this lets callers tell a timeout from other
    // failures.
    if (ready == 0) WSASetLastError(WSAETIMEDOUT);
    return -1;
  }
  return recv(s, static_cast<char*>(buffer), size, 0);
}

// Skips the poll, so m_timeout does not apply here.
int CHttpSocket::ReceiveNow(void* buffer, int size) {
  SOCKET s = m_socket.load();
  if (s == INVALID_SOCKET) return -1;
  return recv(s, static_cast<char*>(buffer), size, 0);
}

int CHttpSocket::Shutdown(int how) {
  std::lock_guard<std::mutex> guard(m_closeLock);
  SOCKET s = m_socket.load();
  if (s == INVALID_SOCKET) return -1;
  // Runs under the lock so that Close cannot release the handle between the load and this call.
  return shutdown(s, how);
}

void CHttpSocket::Close() {
  WriteRunLog(u"CHttpSocket::Close()");
  std::lock_guard<std::mutex> guard(m_closeLock);
  // The exchange hands the handle to one caller, so a repeated Close, or the destructor after
  // Close, finds INVALID_SOCKET and does nothing.
  SOCKET s = m_socket.exchange(INVALID_SOCKET);
  if (s != INVALID_SOCKET) closesocket(s);
}

int CHttpSocket::EnableKeepAlive() {
  int on = 1;
  return setsockopt(m_socket.load(), SOL_SOCKET, SO_KEEPALIVE, reinterpret_cast<const char*>(&on),
                    static_cast<int>(sizeof on));
}

int CHttpSocket::EnableSsl(const char* host) {
  SOCKET s = m_socket.load();
  DWORD secure = SO_SEC_SSL;
  if (setsockopt(s, SOL_SOCKET, SO_SECURE, reinterpret_cast<const char*>(&secure),
                 static_cast<int>(sizeof secure)) == SOCKET_ERROR)
    return 0;
  // The socket keeps the name: the hook reads it during the handshake.
  m_sslHost = host ? host : "";
  if (WSAIoctl(s, SO_SSL_SET_PEERNAME, m_sslHost.data(), static_cast<DWORD>(m_sslHost.size() + 1), nullptr, 0,
               nullptr, nullptr, nullptr) == SOCKET_ERROR) {
    WriteRunLogF(u"WSAIoctl fail, error code = %d", WSAGetLastError());
    return 0;
  }
  SSLVALIDATECERTHOOK hook{ValidateServerCertificate, m_sslHost.data()};
  if (WSAIoctl(s, SO_SSL_SET_VALIDATE_CERT_HOOK, &hook, static_cast<DWORD>(sizeof hook), nullptr, 0, nullptr, nullptr,
               nullptr) == SOCKET_ERROR) {
    WriteRunLogF(u"WSAIoctl fail, error code = %d", WSAGetLastError());
    return 0;
  }
  return 1;
}

int CHttpSocket::DeferHandshake() {
  DWORD flags = SSL_FLAG_DEFER_HANDSHAKE;
  return WSAIoctl(m_socket.load(), SO_SSL_SET_FLAGS, &flags, static_cast<DWORD>(sizeof flags), nullptr, 0, nullptr,
                  nullptr, nullptr) != SOCKET_ERROR;
}

int CHttpSocket::PerformHandshake() {
  if (WSAIoctl(m_socket.load(), SO_SSL_PERFORM_HANDSHAKE, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr) ==
      SOCKET_ERROR) {
    WriteRunLogF(u"WSAIoctl fail, error code = %d", WSAGetLastError());
    return 0;
  }
  return 1;
}
