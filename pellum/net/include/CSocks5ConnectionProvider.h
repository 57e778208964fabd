// Connects through a SOCKS5 proxy (no authentication or user name and password); the proxy resolves the server.
#pragma once

#include "CConnectionProvider.h"
#include "ProxyInfo.h"

class CSocks5ConnectionProvider : public CConnectionProvider {
public:
  explicit CSocks5ConnectionProvider(ProxyInfo* proxy);
  BOOL Connect(CHttpSocket* socket, int service, const CString& host, int port) override;

  // Reads one CONNECT reply to its full length (it varies with the address type); TRUE when the tunnel stands.
  static BOOL ReceiveConnectReply(CHttpSocket* socket);

private:
  ProxyInfo* m_proxy;
};
