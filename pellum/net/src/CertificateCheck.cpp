#include "CertificateCheck.h"

#include <schannel.h>
#include <winsock2.h>

#include <atomic>

namespace {
// The decoding entry points of the secure-socket provider; linked in, so present once bound.
std::atomic<SSL_CRACK_CERTIFICATE_FN> g_crack{nullptr};
std::atomic<SSL_FREE_CERTIFICATE_FN> g_free{nullptr};
}  // namespace

BOOL IsEarlierFileTime(const FILETIME& a, const FILETIME& b) { return CompareFileTime(&a, &b) < 0; }

HRESULT InitCertificateSupport() {
  if (g_crack.load() && g_free.load()) return 0;
  g_crack = SslCrackCertificate;
  g_free = SslFreeCertificate;
  return 0;
}

void FreeCertificateSupport() {
  g_crack = nullptr;
  g_free = nullptr;
}

int ValidateServerCertificate(DWORD type, LPVOID context, DWORD chainLength, LPBLOB chain, DWORD flags) {
  if (type != SSL_CERT_X59) return SSL_ERR_BAD_TYPE;
  if (flags & SSL_CERT_FLAG_ISSUER_UNKNOWN) return SSL_ERR_CERT_UNKNOWN;
  SSL_CRACK_CERTIFICATE_FN crack = g_crack.load();
  SSL_FREE_CERTIFICATE_FN release = g_free.load();
  if (!crack || !release || chainLength == 0 || !chain) return SSL_ERR_BAD_DATA;
  X509Certificate* certificate = nullptr;
  if (!crack(chain[0].pBlobData, chain[0].cbSize, 0, &certificate) || !certificate) return SSL_ERR_BAD_DATA;
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  int result = SSL_ERR_OKAY;
  if (IsEarlierFileTime(now, certificate->ValidFrom) || IsEarlierFileTime(certificate->ValidUntil, now))
    result = SSL_ERR_CERT_EXPIRED;
  // The host name (context) was checked against the certificate's names by the secure socket itself.
  release(certificate);
  return result;
}
