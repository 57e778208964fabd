#include "TestFolder.h"

#include <cstdlib>
#include <filesystem>

#include "PeerSupport.h"

TestFolder::TestFolder() : m_folder("tarvel-pellum"), m_path(m_folder.Path()) {
  std::filesystem::create_directories(m_path + "/config");
  setenv("TARVEL_CONFIG_HOME", (m_path + "/config").c_str(), 1);
}

TestFolder::~TestFolder() = default;

CString TestFolder::Phone(const std::string& name) const { return ToPhone(name.empty() ? m_path : File(name)); }
