/*
 * Opens a direct IPv4 connection, with TLS for an HTTPS service. MakeConnection checks the port,
 * resolves the name, prepares TLS and connects; Connect then runs the handshake. The two are
 * separate so that a dialogue with a proxy can take place on the new connection before TLS starts.
 */
#include "CConnectionProvider.h"

#include <cstring>
#include <memory>

#include "CHttpSocket.h"
#include "CertificateCheck.h"
#include "NetText.h"
#include "ParseUrl.h"
#include "RunLog.h"

CConnectionProvider::CConnectionProvider() { WriteRunLog(u"CConnectionProvider::CConnectionProvider()"); }

// host is the machine to dial, certificateHost the name handed to the TLS setup; they can differ
// when the machine dialled is a proxy.
BOOL CConnectionProvider::MakeConnection(CHttpSocket* socket, int service, const CString& host, int port,
                                         const CString& certificateHost) {
  WriteRunLogF(u"CConnectionProvider::MakeConnection(%p, %d, '%s', %d)", static_cast<void*>(socket), service,
               ForRunLog(host).GetString(), port);
  // A port the address cannot hold would wrap to another one.
  if (port < 1 || port > 65535) {
    WriteRunLogF(u"Invalid port: %d", port);
    WSASetLastError(WSAEINVAL);
    return FALSE;
  }
  std::unique_ptr<char[]> name(ToNarrowString(host, CP_ACP));
  ULONG address = LookupAddress(name.get());
  if (address == INADDR_NONE) {
    WriteRunLogF(u"Lookup failed: %d", WSAGetLastError());
    return FALSE;
  }
  sockaddr_in target;
  std::memset(&target, 0, sizeof target);
  target.sin_family = AF_INET;
  target.sin_port = htons(static_cast<unsigned short>(port));
  // LookupAddress already gives network byte order, so only the port is converted.
  target.sin_addr.s_addr = address;
  if (service == kServiceHttps) {
    if (FAILED(InitCertificateSupport())) WriteRunLog(u"InitCertificateSupport failed");
    std::unique_ptr<char[]> certificateName(ToNarrowString(certificateHost, CP_ACP));
    if (!socket->EnableSsl(certificateName.get())) return FALSE;
    if (!socket->DeferHandshake()) return FALSE;
  }
  return socket->Connect(target);
}

BOOL CConnectionProvider::Connect(CHttpSocket* socket, int service, const CString& host, int port) {
  WriteRunLogF(u"CConnectionProvider::Connect(%p, %d, '%s', %d)", static_cast<void*>(socket), service,
               ForRunLog(host).GetString(), port);
  if (!MakeConnection(socket, service, host, port, host)) {
    WriteRunLogF(u"MakeConnection failed: %d", WSAGetLastError());
    return FALSE;
  }
  if (service == kServiceHttps && !socket->PerformHandshake()) return FALSE;
  return TRUE;
}

// One Receive may bring only part of a fixed-length answer, so it is repeated until length bytes
// are there. A close or an error on the way gives FALSE, with the earlier bytes left in the
// buffer.
BOOL CConnectionProvider::ReceiveExact(CHttpSocket* socket, void* buffer, int length) {
  BYTE* out = static_cast<BYTE*>(buffer);
  int got = 0;
  while (got < length) {
    int count = socket->Receive(out + got, length - got);
    if (count <= 0) return FALSE;
    got += count;
  }
  return TRUE;
}
