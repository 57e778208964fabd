// The secure-socket extension: a socket marked SO_SECURE runs TLS (OpenSSL). The handshake follows connect, or, with
// SSL_FLAG_DEFER_HANDSHAKE, waits for SO_SSL_PERFORM_HANDSHAKE so that a proxy tunnel can be set up in the clear first.
//
// The certificate is checked before the hook runs: the chain against the system trust store plus the CA file that
// the environment variable TARVEL_CA_FILE names, its validity period, and the peer name (SO_SSL_SET_PEERNAME; also
// sent as SNI) against the certificate's names, subject alternative names first. A name that does not match, or any
// other failure than an unknown issuer, ends the handshake. The hook then sees the chain (DER, the server's
// certificate first) with SSL_CERT_FLAG_ISSUER_UNKNOWN when no trusted root was found, and decides.
#pragma once

#include "WinTypes.h"

#define SO_SECURE 0x2001
#define SO_SEC_SSL 0x2004

#define SO_SSL_SET_FLAGS 0x90730002u
#define SO_SSL_SET_VALIDATE_CERT_HOOK 0x90730008u
#define SO_SSL_SET_PEERNAME 0x9073000Bu  // in: the host name, NUL-terminated narrow text
#define SO_SSL_PERFORM_HANDSHAKE 0x1073000Du

#define SSL_FLAG_DEFER_HANDSHAKE 0x0008

#define SSL_CERT_X59 1
#define SSL_CERT_FLAG_ISSUER_UNKNOWN 0x0001

#define SSL_ERR_OKAY 0
#define SSL_ERR_FAILED 2
#define SSL_ERR_BAD_LEN 3
#define SSL_ERR_BAD_TYPE 4
#define SSL_ERR_BAD_DATA 5
#define SSL_ERR_NO_CERT 6
#define SSL_ERR_BAD_SIG 7
#define SSL_ERR_CERT_EXPIRED 8
#define SSL_ERR_CERT_REVOKED 9
#define SSL_ERR_CERT_UNKNOWN 10
#define SSL_ERR_SIGNATURE 11

struct BLOB {
  ULONG cbSize;
  BYTE* pBlobData;
};
typedef BLOB* LPBLOB;

typedef int (*SSLVALIDATECERTFUNC)(DWORD type, LPVOID context, DWORD chainLength, LPBLOB chain, DWORD flags);

struct SSLVALIDATECERTHOOK {
  SSLVALIDATECERTFUNC HookFunc;
  LPVOID pvArg;
};
typedef SSLVALIDATECERTHOOK* PSSLVALIDATECERTHOOK;

// Why the calling thread's last handshake failed ("" when none did), for diagnostics.
const char* SslGetLastErrorText();
