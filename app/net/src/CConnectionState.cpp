#include "CConnectionState.h"

#include "ConnectionBroadcast.h"

CConnectionState::~CConnectionState() { StopThread(true); }

HRESULT CConnectionState::OnEstablishing() {
  Log(u"Establishing the connection %s, %s proxy", static_cast<LPCWSTR>(m_address), m_bProxy ? u"using" : u"without");
  BroadcastConnectionStatus(CONNMGR_STATUS_CONNECTED);
  return 0;
}

HRESULT CConnectionState::OnError() {
  if (m_nLastStatus < 0)
    Log(u"Encountered Error 0x%08x", m_nLastStatus);
  else
    Log(u"Encountered state : %d", m_nLastStatus);
  return CConnection::OnError();
}

HRESULT CConnectionState::OnConnected() {
  QueryProxy(m_hConnection);
  if (m_bProxyValid)
    Log(u"Connected to network via proxy: %s", m_proxy.szProxyServer);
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
