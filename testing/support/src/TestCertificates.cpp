#include "TestCertificates.h"

#include <cstdlib>
#include <fstream>

namespace {

bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

}  // namespace

bool TestCertificates::Make(const std::string& folder) {
  m_ca = folder + "/ca.pem";
  m_certificate = folder + "/server.pem";
  m_key = folder + "/server.key";
  std::string caKey = folder + "/ca.key", request = folder + "/server.csr", extensions = folder + "/server.ext";
  std::ofstream(extensions) << "subjectAltName=DNS:localhost,IP:127.0.0.1\n"
                               "basicConstraints=CA:FALSE\n"
                               "keyUsage=digitalSignature,keyEncipherment\n"
                               "extendedKeyUsage=serverAuth\n";
  return Run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj '/CN=Tarvel Test CA' -keyout '" + caKey +
             "' -out '" + m_ca + "' -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign") &&
         Run("openssl req -newkey rsa:2048 -nodes -subj '/CN=localhost' -keyout '" + m_key + "' -out '" + request +
             "'") &&
         Run("openssl x509 -req -in '" + request + "' -CA '" + m_ca + "' -CAkey '" + caKey +
             "' -CAcreateserial -days 2 -extfile '" + extensions + "' -out '" + m_certificate + "'");
}
