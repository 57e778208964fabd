/*
 * Tunnels through a SOCKS4 proxy: it connects to the proxy, looks up the target's IPv4 address
 * locally, sends the connect request and waits for the eight-byte reply. For HTTPS the handshake
 * comes last, because the proxy exchange must be in clear and TLS is meant for the target. A
 * failed step returns FALSE without closing the socket here.
 */
#include "CSocks4ConnectionProvider.h"

#include <cstring>
#include <memory>
#include <vector>

#include "CHttpSocket.h"
#include "NetText.h"
#include "ParseUrl.h"
#include "RunLog.h"

CSocks4ConnectionProvider::CSocks4ConnectionProvider(ProxyInfo* proxy) : m_proxy(proxy) {
  WriteRunLogF(u"CSocks4ConnectionProvider::CSocks4ConnectionProvider(%p)", static_cast<void*>(proxy));
}

BOOL CSocks4ConnectionProvider::CheckReply(const BYTE reply[8]) { return reply[0] == 0x00 && reply[1] == 0x5A; }

BOOL CSocks4ConnectionProvider::Connect(CHttpSocket* socket, int service, const CString& host, int port) {
  WriteRunLogF(u"CSocks4ConnectionProvider::Connect(%p, %d, '%s', %d)", static_cast<void*>(socket), service,
               ForRunLog(host).GetString(), port);
  if (!MakeConnection(socket, service, m_proxy->host, m_proxy->port, host)) return FALSE;
  std::unique_ptr<char[]> name(ToNarrowString(host, CP_ACP));
  ULONG address = LookupAddress(name.get());
  if (address == INADDR_NONE) return FALSE;

  // Version 4, command 1 (connect), then the port with its high byte first: 443 is sent as 0x01
  // 0xBB.
  std::vector<BYTE> request = {0x04, 0x01, static_cast<BYTE>((port >> 8) & 0xFF), static_cast<BYTE>(port & 0xFF)};
  // The address is already in network order, so its bytes are copied as they lie in memory.
  const BYTE* addressBytes = reinterpret_cast<const BYTE*>(&address);
  request.insert(request.end(), addressBytes, addressBytes + 4);
  if (m_proxy->useCredentials) {
    std::unique_ptr<char[]> user(ToNarrowString(m_proxy->user, CP_ACP));
    request.insert(request.end(), user.get(), user.get() + std::strlen(user.get()));
  }
  // This zero ends the user field and is needed even when no user is sent.
  request.push_back(0x00);
  socket->Send(request.data(), static_cast<int>(request.size()));

  BYTE reply[8];
  if (!ReceiveExact(socket, reply, sizeof reply) || !CheckReply(reply)) return FALSE;
  if (service == kServiceHttps && !socket->PerformHandshake()) return FALSE;
  return TRUE;
}
