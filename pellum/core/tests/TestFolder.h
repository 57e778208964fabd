// A temporary folder that also holds the test registry (TARVEL_CONFIG_HOME), removed at the end.
#pragma once

#include <string>

#include "CString.h"
#include "TempFolder.h"

class TestFolder {
public:
  TestFolder();
  ~TestFolder();
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;
  const std::string& Path() const { return m_path; }
  std::string File(const std::string& name) const { return m_path + "/" + name; }
  CString Phone(const std::string& name = "") const;

private:
  TempFolder m_folder;
  std::string m_path;
};

