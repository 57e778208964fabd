// A test CA and a server certificate for localhost and 127.0.0.1.
#pragma once

#include <string>

class TestCertificates {
public:
  // Makes them in the folder; false when openssl failed.
  bool Make(const std::string& folder);
  const std::string& CaFile() const { return m_ca; }
  const std::string& CertificateFile() const { return m_certificate; }
  const std::string& KeyFile() const { return m_key; }

private:
  std::string m_ca, m_certificate, m_key;
};
