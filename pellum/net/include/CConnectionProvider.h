// Opens the TCP connection of one request: the base class connects directly. For HTTPS (service type 3) the socket
// is made secure before it connects, with the handshake deferred until any tunnel stands.
#pragma once

#include <afx.h>

class CHttpSocket;

class CConnectionProvider {
public:
  CConnectionProvider();
  virtual ~CConnectionProvider() = default;
  // Host and port are the URL's server. On success the socket reaches it (for HTTPS with the handshake done).
  virtual BOOL Connect(CHttpSocket* socket, int service, const CString& host, int port);

protected:
  // The TCP part all providers share: resolve host, make the socket secure for service 3 with the certificate
  // checked against certificateHost (the URL's host, also when host is a proxy), connect.
  BOOL MakeConnection(CHttpSocket* socket, int service, const CString& host, int port, const CString& certificateHost);
  // Receives exactly length bytes, repeating short receives; FALSE when the peer closes or times out first.
  static BOOL ReceiveExact(CHttpSocket* socket, void* buffer, int length);
};
