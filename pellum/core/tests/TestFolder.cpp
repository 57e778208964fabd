#include "TestFolder.h"

#include <cstdlib>
#include <filesystem>

#include "PeerSupport.h"

TestFolder::TestFolder() {
  char pattern[] = "/tmp/tarvel-pellum-XXXXXX";
  m_path = mkdtemp(pattern);
  std::filesystem::create_directories(m_path + "/config");
  setenv("TARVEL_CONFIG_HOME", (m_path + "/config").c_str(), 1);
}

TestFolder::~TestFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(m_path, ignored);
}

CString TestFolder::Phone(const std::string& name) const { return ToPhone(name.empty() ? m_path : File(name)); }
