#include "TestCertificates.h"

#include "TestPki.h"

bool TestCertificates::Make(const std::string& folder) {
  TestPki pki(folder);
  if (!pki.Ok()) return false;
  m_ca = pki.CaFile();
  CertificateSpec spec;
  spec.commonName = "localhost";
  spec.dnsNames = {"localhost", "127.0.0.1"};
  spec.validUntilDays = 2;
  return pki.Make("server", spec, m_certificate, m_key);
}
