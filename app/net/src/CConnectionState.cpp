/*
 * Logs the connection's events and posts 16 once it is established and 32 when it is released. The
 * event operations run on the connection thread. They therefore use the address and proxy flag
 * that thread was started with.
 */
#include "CConnectionState.h"

#include "ConnectionBroadcast.h"

CConnectionState::~CConnectionState() { StopThread(true); }

HRESULT CConnectionState::OnEstablishing() {
  Log(u"Establishing the connection %s, %s proxy", static_cast<LPCWSTR>(ThreadAddress()),
      ThreadProxy() ? u"using" : u"without");
  BroadcastConnectionStatus(CONNMGR_STATUS_CONNECTED);
  return 0;
}

HRESULT CConnectionState::OnError() {
  int status = LastStatus();
  // Negative values are error results, shown in hex; the others are status numbers such as 36.
  if (status < 0)
    Log(u"Encountered Error 0x%08x", status);
  else
    Log(u"Encountered state : %d", status);
  return CConnection::OnError();
}

HRESULT CConnectionState::OnConnected() {
  PROXY_CONFIG proxy;
  // Uses its own copy, since a probe may replace the stored record before the line is written.
  if (QueryProxy(m_hConnection, &proxy))
    Log(u"Connected to network via proxy: %s", proxy.szProxyServer);
  else
    Log(u"Connected directly to the network");
  return 0;
}

HRESULT CConnectionState::OnDisconnected() {
  Log(u"We are disconnected");
  return E_FAIL;
}

HRESULT CConnectionState::OnWaiting() {
  Log(u"We are waiting for the connection");
  return 0;
}

HRESULT CConnectionState::OnReleased() {
  Log(u"Released connection");
  BroadcastConnectionStatus(CONNMGR_STATUS_DISCONNECTED);
  return 0;
}
