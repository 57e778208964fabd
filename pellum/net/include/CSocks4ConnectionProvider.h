// Connects through a SOCKS4 proxy: the client resolves the server and asks the proxy for a tunnel.
#pragma once

#include "CConnectionProvider.h"
#include "ProxyInfo.h"

class CSocks4ConnectionProvider : public CConnectionProvider {
public:
  explicit CSocks4ConnectionProvider(ProxyInfo* proxy);
  BOOL Connect(CHttpSocket* socket, int service, const CString& host, int port) override;

  // The 8-byte reply: TRUE when the tunnel was granted.
  static BOOL CheckReply(const BYTE reply[8]);

private:
  ProxyInfo* m_proxy;
};
