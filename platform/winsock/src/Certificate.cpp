/*
 * Decodes a DER certificate with OpenSSL into a heap-allocated X509Certificate. The names are
 * copied out, so the result does not depend on the parsed object, and the caller hands it back to
 * SslFreeCertificate.
 */
#include <openssl/asn1.h>
#include <openssl/bn.h>
#include <openssl/x509.h>

#include <cstring>
#include <ctime>

#include "schannel.h"

namespace {

// 100 ns units between 1601-01-01 and 1970-01-01.
const ULONGLONG kEpochDifference = 116444736000000000ULL;

// Counts 100 ns units from 1601 in UTC: 1970-01-01 00:00 gives seconds 0 and the value
// 116444736000000000, split into two halves.
bool ToFileTime(const ASN1_TIME* time, FILETIME& out) {
  struct tm parts {};
  if (!time || ASN1_TIME_to_tm(time, &parts) != 1) return false;
  long long seconds = timegm(&parts);
  ULONGLONG value = static_cast<ULONGLONG>(seconds * 10000000LL + static_cast<long long>(kEpochDifference));
  out.dwLowDateTime = static_cast<DWORD>(value);
  out.dwHighDateTime = static_cast<DWORD>(value >> 32);
  return true;
}

char* NameText(const X509_NAME* name) {
  BIO* memory = BIO_new(BIO_s_mem());
  if (!memory) return nullptr;
  // Dropping the two flags gives "CN=x" instead of "CN = x" and leaves non-ASCII bytes unescaped.
  X509_NAME_print_ex(memory, name, 0, XN_FLAG_ONELINE & ~XN_FLAG_SPC_EQ & ~ASN1_STRFLGS_ESC_MSB);
  char* data = nullptr;
  long length = BIO_get_mem_data(memory, &data);
  char* text = new char[length + 1];
  if (length > 0) std::memcpy(text, data, static_cast<size_t>(length));
  // The memory BIO's data has no terminator, so it is added here.
  text[length] = 0;
  BIO_free(memory);
  return text;
}

}  // namespace

BOOL SslCrackCertificate(BYTE* data, DWORD length, DWORD, PX509Certificate* certificate) {
  if (!certificate) return FALSE;
  *certificate = nullptr;
  if (!data || length == 0) return FALSE;
  // d2i_X509 advances the pointer it is given.
  const unsigned char* cursor = data;
  X509* parsed = d2i_X509(nullptr, &cursor, static_cast<long>(length));
  if (!parsed) return FALSE;
  X509Certificate* out = new X509Certificate{};
  // The encoded number is zero-based: a v3 certificate gives 2.
  out->Version = static_cast<DWORD>(X509_get_version(parsed));
  if (BIGNUM* serial = ASN1_INTEGER_to_BN(X509_get0_serialNumber(parsed), nullptr)) {
    unsigned char bytes[16] = {};
    int size = BN_num_bytes(serial);
    // A longer serial leaves all four words zero.
    if (size <= 16) {
      BN_bn2binpad(serial, bytes, 16);
      for (int word = 0; word < 4; ++word) {
        // Serial 0x0102030405 gives word 0 = 0x02030405 and word 1 = 0x00000001.
        const unsigned char* p = bytes + 16 - 4 * (word + 1);
        out->SerialNumber[word] = (DWORD(p[0]) << 24) | (DWORD(p[1]) << 16) | (DWORD(p[2]) << 8) | p[3];
      }
    }
    BN_free(serial);
  }
  out->SignatureAlgorithm = static_cast<DWORD>(X509_get_signature_nid(parsed));
  bool timesOk = ToFileTime(X509_get0_notBefore(parsed), out->ValidFrom) &&
                 ToFileTime(X509_get0_notAfter(parsed), out->ValidUntil);
  out->pszIssuer = NameText(X509_get_issuer_name(parsed));
  out->pszSubject = NameText(X509_get_subject_name(parsed));
  X509_free(parsed);
  if (!timesOk || !out->pszIssuer || !out->pszSubject) {
    // Copes with a half-filled result, since delete[] ignores a null name.
    SslFreeCertificate(out);
    return FALSE;
  }
  *certificate = out;
  return TRUE;
}

void SslFreeCertificate(PX509Certificate certificate) {
  if (!certificate) return;
  delete[] certificate->pszIssuer;
  delete[] certificate->pszSubject;
  delete certificate;
}
