/*
 * Creates a throwaway certificate authority with OpenSSL and issues server certificates from it as
 * PEM files. The constructor makes the CA key and self-signed certificate, writes the certificate
 * to the folder and keeps both in memory; Make signs with them later. Callers check Ok() before
 * they call Make, because a certificate that is not self-signed needs the CA.
 */
#include "TestPki.h"

#include <arpa/inet.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>

namespace {

EVP_PKEY* NewKey() { return EVP_EC_gen("P-256"); }

// Writes the certificate if there is one, otherwise the private key, without a passphrase.
bool WritePem(const std::string& path, X509* certificate, EVP_PKEY* key) {
  FILE* file = std::fopen(path.c_str(), "w");
  if (!file) return false;
  bool ok = certificate ? PEM_write_X509(file, certificate) == 1
                        : PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
  std::fclose(file);
  return ok;
}

// The value uses OpenSSL's configuration syntax, such as "critical,CA:TRUE"; one it cannot parse
// adds no extension. X509_add_ext stores a copy, so the extension is freed here.
void AddExtension(X509* certificate, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
  if (extension) {
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
  }
}

// Returns an unsigned certificate without an issuer; the caller sets the issuer, adds extensions,
// signs and frees it. Days count from now, so -1 means valid since yesterday.
X509* NewCertificate(EVP_PKEY* key, const std::string& commonName, long fromDays, long untilDays, long serial) {
  X509* certificate = X509_new();
  // Version numbers start at zero: 2 means X.509 v3, the version that allows extensions.
  X509_set_version(certificate, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(certificate), serial);
  X509_gmtime_adj(X509_getm_notBefore(certificate), fromDays * 86400L);
  X509_gmtime_adj(X509_getm_notAfter(certificate), untilDays * 86400L);
  X509_set_pubkey(certificate, key);
  X509_NAME* name = X509_get_subject_name(certificate);
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Tarvel Tests"), -1, -1,
                             0);
  if (!commonName.empty())
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName.c_str()),
                               -1, -1, 0);
  return certificate;
}

}  // namespace

TestPki::TestPki(const std::string& folder) : m_folder(folder) {
  EVP_PKEY* key = NewKey();
  if (!key) return;
  X509* ca = NewCertificate(key, "Tarvel Test CA", -1, 365, 1);
  X509_set_issuer_name(ca, X509_get_subject_name(ca));
  AddExtension(ca, ca, NID_basic_constraints, "critical,CA:TRUE");
  AddExtension(ca, ca, NID_key_usage, "critical,keyCertSign,cRLSign");
  // The hash is taken from the certificate's public key, which therefore has to be set already.
  AddExtension(ca, ca, NID_subject_key_identifier, "hash");
  X509_sign(ca, key, EVP_sha256());
  m_caFile = folder + "/test-ca.crt";
  if (!WritePem(m_caFile, ca, nullptr)) {
    X509_free(ca);
    EVP_PKEY_free(key);
    return;
  }
  // From here on the object owns both; the failure branch above frees them itself.
  m_caKey = key;
  m_caCertificate = ca;
}

TestPki::~TestPki() {
  X509_free(static_cast<X509*>(m_caCertificate));
  EVP_PKEY_free(static_cast<EVP_PKEY*>(m_caKey));
}

bool TestPki::Make(const std::string& name, const CertificateSpec& spec, std::string& certificateFile,
                   std::string& keyFile) {
  // Shared by all objects in the process, so certificates get different serials, starting at 101;
  // the CA itself has 1.
  static long serial = 100;
  EVP_PKEY* key = NewKey();
  if (!key) return false;
  X509* certificate = NewCertificate(key, spec.commonName, spec.validFromDays, spec.validUntilDays, ++serial);
  X509* issuer = spec.selfSigned ? certificate : static_cast<X509*>(m_caCertificate);
  EVP_PKEY* issuerKey = spec.selfSigned ? key : static_cast<EVP_PKEY*>(m_caKey);
  X509_set_issuer_name(certificate, X509_get_subject_name(issuer));
  AddExtension(certificate, issuer, NID_basic_constraints, "critical,CA:FALSE");
  AddExtension(certificate, issuer, NID_ext_key_usage, "serverAuth");
  if (!spec.dnsNames.empty()) {
    std::string names;
    for (const std::string& name : spec.dnsNames) {
      in_addr address {};
      names += names.empty() ? "" : ",";
      names += (inet_pton(AF_INET, name.c_str(), &address) == 1 ? "IP:" : "DNS:") + name;
    }
    AddExtension(certificate, issuer, NID_subject_alt_name, names);
  }
  // Signing comes last because the signature covers the issuer and all extensions.
  X509_sign(certificate, issuerKey, EVP_sha256());
  certificateFile = m_folder + "/" + name + ".crt";
  keyFile = m_folder + "/" + name + ".key";
  bool ok = WritePem(certificateFile, certificate, nullptr) && WritePem(keyFile, nullptr, key);
  X509_free(certificate);
  EVP_PKEY_free(key);
  return ok;
}
