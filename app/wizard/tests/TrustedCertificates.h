// A test CA and server certificate in a folder of their own, the CA trusted by the program (TARVEL_CA_FILE) while
// the object lives. One for the test program: the TLS layer reads the CA file once.
#pragma once

#include <cstdlib>

#include "PhoneFolder.h"
#include "TestCertificates.h"

class TrustedCertificates {
public:
  ~TrustedCertificates() { unsetenv("TARVEL_CA_FILE"); }
  // Makes them and trusts the CA; false when openssl failed.
  bool Make() {
    if (!m_certificates.Make(m_folder.Path())) return false;
    setenv("TARVEL_CA_FILE", m_certificates.CaFile().c_str(), 1);
    return true;
  }
  const std::string& CertificateFile() const { return m_certificates.CertificateFile(); }
  const std::string& KeyFile() const { return m_certificates.KeyFile(); }

private:
  PhoneFolder m_folder{"wizard-pki"};
  TestCertificates m_certificates;
};
