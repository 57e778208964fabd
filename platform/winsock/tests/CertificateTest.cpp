/*
 * Checks SslCrackCertificate against a certificate built in memory with OpenSSL, so each cracked
 * field can be compared with the value that went in. The helpers make the DER bytes and convert
 * times to one comparable number; the test then feeds in data that must be refused.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <schannel.h>

#include <string>
#include <vector>

namespace {

// 100 ns units since 1601 of a Unix time.
ULONGLONG FileTimeOf(long long unixSeconds) { return ULONGLONG(unixSeconds) * 10000000ULL + 116444736000000000ULL; }

ULONGLONG Value(const FILETIME& time) { return (ULONGLONG(time.dwHighDateTime) << 32) | time.dwLowDateTime; }

// A self-signed certificate, DER-encoded.
std::vector<BYTE> MakeCertificate(long long notBefore, long long notAfter, long serial) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* certificate = X509_new();
  // The field counts from zero, so 2 means X.509 version 3.
  X509_set_version(certificate, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(certificate), serial);
  ASN1_TIME_set(X509_getm_notBefore(certificate), static_cast<time_t>(notBefore));
  ASN1_TIME_set(X509_getm_notAfter(certificate), static_cast<time_t>(notAfter));
  // The name belongs to the certificate and is released with it.
  X509_NAME* name = X509_get_subject_name(certificate);
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Test Org"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("feeds.example"), -1, -1,
                             0);
  // Issuer equals subject and the certificate's own key signs it, which is why the test expects
  // both texts to match.
  X509_set_issuer_name(certificate, name);
  X509_set_pubkey(certificate, key);
  X509_sign(certificate, key, EVP_sha256());
  // With a null target i2d_X509 only returns the length. The second call moves out past the bytes
  // it wrote, hence the separate pointer.
  int length = i2d_X509(certificate, nullptr);
  std::vector<BYTE> der(static_cast<size_t>(length));
  BYTE* out = der.data();
  i2d_X509(certificate, &out);
  X509_free(certificate);
  EVP_PKEY_free(key);
  return der;
}

}  // namespace

TEST(CertificateTest, CrackGivesNamesTimesAndSerial) {
  const long long from = 1700000000, until = 1800000000;
  std::vector<BYTE> der = MakeCertificate(from, until, 0x1234567);
  PX509Certificate certificate = nullptr;
  ASSERT_TRUE(SslCrackCertificate(der.data(), static_cast<DWORD>(der.size()), 0, &certificate));
  ASSERT_NE(nullptr, certificate);
  EXPECT_EQ("O=Test Org, CN=feeds.example", std::string(certificate->pszSubject));
  EXPECT_EQ(std::string(certificate->pszSubject), std::string(certificate->pszIssuer));
  EXPECT_EQ(FileTimeOf(from), Value(certificate->ValidFrom));
  EXPECT_EQ(FileTimeOf(until), Value(certificate->ValidUntil));
  // The least significant part comes first: 0x1234567 fits into the first element and leaves the
  // second 0.
  EXPECT_EQ(0x1234567u, certificate->SerialNumber[0]);
  EXPECT_EQ(0u, certificate->SerialNumber[1]);
  SslFreeCertificate(certificate);

  // Cut or garbage data does not crack and leaves nothing to free.
  certificate = reinterpret_cast<PX509Certificate>(1);
  EXPECT_FALSE(SslCrackCertificate(der.data(), static_cast<DWORD>(der.size() / 2), 0, &certificate));
  // The pointer was set to a non-null value beforehand, so this proves that the failed call
  // cleared it.
  EXPECT_EQ(nullptr, certificate);
  BYTE junk[] = {0x30, 0x03, 0x01, 0x01, 0xFF};
  EXPECT_FALSE(SslCrackCertificate(junk, sizeof junk, 0, &certificate));
  EXPECT_FALSE(SslCrackCertificate(nullptr, 0, 0, &certificate));
}
