// A test certificate authority and server certificates, written as PEM files into a folder.
#pragma once

#include <string>
#include <vector>

struct CertificateSpec {
  std::string commonName;
  std::vector<std::string> dnsNames;  // subject alternative names (an IPv4 address as such)
  long validFromDays = -1;  // relative to now
  long validUntilDays = 30;
  bool selfSigned = false;  // else signed by the test CA
};

class TestPki {
public:
  explicit TestPki(const std::string& folder);
  ~TestPki();
  TestPki(const TestPki&) = delete;
  TestPki& operator=(const TestPki&) = delete;

  bool Ok() const { return m_caKey != nullptr; }
  const std::string& CaFile() const { return m_caFile; }
  // Writes name.crt and name.key.
  bool Make(const std::string& name, const CertificateSpec& spec, std::string& certificateFile, std::string& keyFile);

private:
  std::string m_folder;
  std::string m_caFile;
  void* m_caKey = nullptr;  // EVP_PKEY
  void* m_caCertificate = nullptr;  // X509
};
