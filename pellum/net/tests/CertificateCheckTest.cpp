/*
 * Tests the server certificate hook in two ways: called directly with prepared blobs, and through
 * a real TLS handshake with nginx. The direct test takes the test authority's own certificate as
 * input, which exists only once NetTestPeers has been created. The handshake test shifts the
 * platform clock to show that the hook judges validity by it.
 */
#include "CertificateCheck.h"

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <sslsock.h>

#include <memory>
#include <string>
#include <vector>

#include "CHttpConnection.h"
#include "HttpTestSupport.h"

namespace {

// Converts a PEM file to DER bytes; an empty result means the file could not be opened or parsed.
std::vector<BYTE> DerOf(const std::string& pemFile) {
  FILE* file = std::fopen(pemFile.c_str(), "r");
  if (!file) return {};
  X509* certificate = PEM_read_X509(file, nullptr, nullptr, nullptr);
  std::fclose(file);
  if (!certificate) return {};
  // With a null output i2d_X509 only returns the length. The second call writes and moves the
  // pointer it is given, hence the separate variable out.
  int length = i2d_X509(certificate, nullptr);
  std::vector<BYTE> der(static_cast<size_t>(length));
  BYTE* out = der.data();
  i2d_X509(certificate, &out);
  X509_free(certificate);
  return der;
}

}  // namespace

TEST(CertificateCheckTest, HookVerdicts) {
  NetTestPeers::Get();  // makes the test CA
  std::vector<BYTE> ca = DerOf(getenv("TARVEL_CA_FILE") ? getenv("TARVEL_CA_FILE") : "");
  ASSERT_FALSE(ca.empty());
  InitCertificateSupport();
  BLOB good{static_cast<ULONG>(ca.size()), ca.data()};
  BYTE junk[] = {1, 2, 3};
  BLOB bad{sizeof junk, junk};
  char host[] = "localhost";
  EXPECT_EQ(SSL_ERR_OKAY, ValidateServerCertificate(SSL_CERT_X59, host, 1, &good, 0));
  EXPECT_EQ(SSL_ERR_BAD_TYPE, ValidateServerCertificate(SSL_CERT_X59 + 1, host, 1, &good, 0));
  EXPECT_EQ(SSL_ERR_CERT_UNKNOWN, ValidateServerCertificate(SSL_CERT_X59, host, 1, &good, SSL_CERT_FLAG_ISSUER_UNKNOWN));
  EXPECT_EQ(SSL_ERR_BAD_DATA, ValidateServerCertificate(SSL_CERT_X59, host, 1, &bad, 0));
  EXPECT_EQ(SSL_ERR_BAD_DATA, ValidateServerCertificate(SSL_CERT_X59, host, 0, nullptr, 0));
}

TEST(CertificateCheckTest, HookRunsDuringTheHandshakeWithThePlatformClock) {
  const NginxPeer* nginx = NetTestPeers::Get().Nginx();
  REQUIRE_PEER(nginx, "nginx");
  // The platform's clock a year ahead: the chain is still valid by the real clock, the hook sees it expired.
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  // FILETIME counts units of 100 ns, 10,000,000 a second. The halves are joined to 64 bits first
  // so that the addition carries from the low into the high one.
  ULONGLONG later = ((ULONGLONG(now.dwHighDateTime) << 32) | now.dwLowDateTime) + 365ULL * 86400ULL * 10000000ULL;
  PlatformClock::SetFixed(FILETIME{static_cast<DWORD>(later), static_cast<DWORD>(later >> 32)});
  CHttpConnection connection(5000);
  BOOL opened = connection.Open(3, u"localhost", nginx->tlsPorts.at("good"));
  std::string reason = SslGetLastErrorText();
  // The real clock returns before the second Open, which must succeed on the same port; only the
  // clock differs between the two attempts.
  PlatformClock::UseReal();
  EXPECT_FALSE(opened);
  // The text has to name the hook and its code, which shows that the hook refused the certificate
  // and not some other check.
  EXPECT_NE(std::string::npos, reason.find("hook (" + std::to_string(SSL_ERR_CERT_EXPIRED) + ")")) << reason;
  EXPECT_TRUE(connection.Open(3, u"localhost", nginx->tlsPorts.at("good"))) << SslGetLastErrorText();
  connection.Close();
}
