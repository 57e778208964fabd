// Connects to an HTTP proxy only; CHttpConnection::Open asks it for the tunnel with CONNECT.
#pragma once

#include "CConnectionProvider.h"
#include "ProxyInfo.h"

class CHttpProxyConnectionProvider : public CConnectionProvider {
public:
  explicit CHttpProxyConnectionProvider(ProxyInfo* proxy);
  BOOL Connect(CHttpSocket* socket, int service, const CString& host, int port) override;

private:
  ProxyInfo* m_proxy;
};
