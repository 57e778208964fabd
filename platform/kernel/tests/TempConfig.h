// A temporary configuration folder for one test: TARVEL_CONFIG_HOME points at it while the object lives.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

class TempConfig {
public:
  TempConfig() {
    char pattern[] = "/tmp/tarvel-config-XXXXXX";
    m_root = mkdtemp(pattern);
    setenv("TARVEL_CONFIG_HOME", m_root.c_str(), 1);
  }
  ~TempConfig() {
    std::error_code ec;
    std::filesystem::remove_all(m_root, ec);
  }
  const std::string& Root() const { return m_root; }
  std::string Folder() const { return m_root + "/tarvel"; }

private:
  std::string m_root;
};
