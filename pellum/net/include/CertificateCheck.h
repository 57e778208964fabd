// The certificate hook of secure sockets and the decoding entry points it uses.
#pragma once

#include <sslsock.h>
#include <windows.h>

// The hook of SO_SSL_SET_VALIDATE_CERT_HOOK; context is the host name. The platform has checked the chain, the
// validity period and the host name against the certificate's names before it calls the hook.
int ValidateServerCertificate(DWORD type, LPVOID context, DWORD chainLength, LPBLOB chain, DWORD flags);
HRESULT InitCertificateSupport();
void FreeCertificateSupport();
// TRUE when the FILETIME a lies before b.
BOOL IsEarlierFileTime(const FILETIME& a, const FILETIME& b);
