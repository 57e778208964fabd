// Certificate decoding of the secure-socket provider: SslCrackCertificate turns a DER certificate into its fields.
#pragma once

#include "WinTypes.h"

struct X509Certificate {
  DWORD Version;
  DWORD SerialNumber[4];  // least significant word first
  DWORD SignatureAlgorithm;
  FILETIME ValidFrom;  // UTC
  FILETIME ValidUntil;
  char* pszIssuer;  // "C=.., O=.., CN=.." (one-line form)
  char* pszSubject;
  void* pPublicKey;
};
typedef X509Certificate* PX509Certificate;

typedef BOOL (*SSL_CRACK_CERTIFICATE_FN)(BYTE* data, DWORD length, DWORD flags, PX509Certificate* certificate);
typedef void (*SSL_FREE_CERTIFICATE_FN)(PX509Certificate certificate);

BOOL SslCrackCertificate(BYTE* data, DWORD length, DWORD flags, PX509Certificate* certificate);
void SslFreeCertificate(PX509Certificate certificate);
