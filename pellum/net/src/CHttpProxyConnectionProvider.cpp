/*
 * Opens the connection to the proxy's address instead of the target's: the target host goes along
 * as MakeConnection's last argument, the target port is just logged, and m_proxy must stay valid
 * while Connect runs.
 */
#include "CHttpProxyConnectionProvider.h"

#include "NetText.h"
#include "RunLog.h"

CHttpProxyConnectionProvider::CHttpProxyConnectionProvider(ProxyInfo* proxy) : m_proxy(proxy) {
  WriteRunLogF(u"CHttpProxyConnectionProvider::CHttpProxyConnectionProvider(%p)", static_cast<void*>(proxy));
}

BOOL CHttpProxyConnectionProvider::Connect(CHttpSocket* socket, int service, const CString& host, int port) {
  WriteRunLogF(u"CHttpProxyConnectionProvider::Connect(%p, %d, '%s', %d)", static_cast<void*>(socket), service,
               ForRunLog(host).GetString(), port);
  return MakeConnection(socket, service, m_proxy->host, m_proxy->port, host);
}
