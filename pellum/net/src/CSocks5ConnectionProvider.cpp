/*
 * Tunnels through a SOCKS5 proxy in fixed steps: greeting, optional password exchange, connect
 * request, reply, and for HTTPS the TLS handshake with the target. Each reply must be read in full
 * before the next step, since all of them share one byte stream. Unlike the SOCKS4 provider, it
 * sends the host name itself and leaves the lookup to the proxy. A refused or short reply ends the
 * attempt with FALSE.
 */
#include "CSocks5ConnectionProvider.h"

#include <cstring>
#include <memory>
#include <vector>

#include "CHttpSocket.h"
#include "NetText.h"
#include "ParseUrl.h"
#include "RunLog.h"

CSocks5ConnectionProvider::CSocks5ConnectionProvider(ProxyInfo* proxy) : m_proxy(proxy) {
  WriteRunLogF(u"CSocks5ConnectionProvider::CSocks5ConnectionProvider(%p)\n", static_cast<void*>(proxy));
}

// Consumes the reply to its last byte, although the bound address is not used; leftover bytes
// would be taken for the start of the TLS handshake or the target's answer.
BOOL CSocks5ConnectionProvider::ReceiveConnectReply(CHttpSocket* socket) {
  // VER REP RSV ATYP, then the bound address (its length follows from ATYP) and port.
  BYTE head[4];
  if (!ReceiveExact(socket, head, sizeof head)) return FALSE;
  if (head[0] != 0x05 || head[1] != 0x00 || head[2] != 0x00) return FALSE;
  int rest;
  switch (head[3]) {
    case 0x01:
      rest = 4 + 2;
      break;
    case 0x04:
      rest = 16 + 2;
      break;
    // A name carries its own length byte first: a length of 11 leaves 13 bytes to read, the name
    // and a two-byte port.
    case 0x03: {
      BYTE length;
      if (!ReceiveExact(socket, &length, 1)) return FALSE;
      rest = length + 2;
      break;
    }
    default:
      return FALSE;
  }
  // Fits the longest case, a 255-byte name plus the two port bytes.
  BYTE tail[257];
  return ReceiveExact(socket, tail, rest);
}

BOOL CSocks5ConnectionProvider::Connect(CHttpSocket* socket, int service, const CString& host, int port) {
  WriteRunLogF(u"CSocks5ConnectionProvider::Connect(%p, %d, '%s', %d)", static_cast<void*>(socket), service,
               ForRunLog(host).GetString(), port);
  if (!MakeConnection(socket, service, m_proxy->host, m_proxy->port, host)) return FALSE;

  if (m_proxy->useCredentials) {
    // Version 5, then two offered methods: 0x00 for no authentication and 0x02 for user name and
    // password. Without credentials just the first is offered.
    static const BYTE kGreeting[] = {0x05, 0x02, 0x00, 0x02};
    socket->Send(kGreeting, sizeof kGreeting);
  } else {
    static const BYTE kGreeting[] = {0x05, 0x01, 0x00};
    socket->Send(kGreeting, sizeof kGreeting);
  }
  BYTE method[2];
  if (!ReceiveExact(socket, method, sizeof method) || method[0] != 0x05) return FALSE;
  if (method[1] == 0x02) {
    // A proxy that asks for a password not offered gets empty credentials, never the record's.
    const CString none;
    std::unique_ptr<char[]> user(ToNarrowString(m_proxy->useCredentials ? m_proxy->user : none, CP_ACP));
    std::unique_ptr<char[]> password(ToNarrowString(m_proxy->useCredentials ? m_proxy->password : none, CP_ACP));
    size_t userLength = std::strlen(user.get());
    size_t passwordLength = std::strlen(password.get());
    // Each length travels in one byte: a longer name or password cannot be sent and is refused.
    if (userLength > 255 || passwordLength > 255) {
      WriteRunLog(u"SOCKS5 user name or password longer than 255 bytes");
      return FALSE;
    }
    // The password exchange has its own version number, 1, not the 5 used elsewhere.
    std::vector<BYTE> request = {0x01, static_cast<BYTE>(userLength)};
    request.insert(request.end(), user.get(), user.get() + userLength);
    request.push_back(static_cast<BYTE>(passwordLength));
    request.insert(request.end(), password.get(), password.get() + passwordLength);
    socket->Send(request.data(), static_cast<int>(request.size()));
    // Clears the last error, so that a status which arrives but refuses the login does not leave
    // an older code behind.
    WSASetLastError(0);
    BYTE status[2];
    if (!ReceiveExact(socket, status, sizeof status) || status[0] != 0x01 || status[1] != 0x00) return FALSE;
  } else if (method[1] != 0x00) {
    return FALSE;
  }

  std::unique_ptr<char[]> name(ToNarrowString(host, CP_ACP));
  size_t nameLength = std::strlen(name.get());
  // The length has to fit in the single byte that precedes the name.
  if (nameLength > 255) return FALSE;
  // Version 5, command 1 (connect), a reserved zero and address type 3 (name); the port follows
  // the name, high byte first.
  std::vector<BYTE> request = {0x05, 0x01, 0x00, 0x03, static_cast<BYTE>(nameLength)};
  request.insert(request.end(), name.get(), name.get() + nameLength);
  request.push_back(static_cast<BYTE>((port >> 8) & 0xFF));
  request.push_back(static_cast<BYTE>(port & 0xFF));
  socket->Send(request.data(), static_cast<int>(request.size()));
  if (!ReceiveConnectReply(socket)) return FALSE;
  // The tunnel is open from here on, so the handshake reaches the target and not the proxy.
  if (service == kServiceHttps && !socket->PerformHandshake()) return FALSE;
  return TRUE;
}
