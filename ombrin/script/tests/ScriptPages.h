// The pages of the script tests, served by nginx on loopback from a temporary folder that also holds the
// registry (TARVEL_CONFIG_HOME) and the output files. Started on first use, stopped at the end.
#pragma once

#include <string>

#include "PeerProcess.h"
#include "TempFolder.h"

class ScriptPages {
public:
  static ScriptPages& Get();
  bool Start();  // false (with Error()) when nginx cannot run
  const std::string& Error() const { return m_error; }
  std::u16string Url(const std::string& page) const;     // http://127.0.0.1:port/page
  std::u16string Phone(const std::string& name) const;   // the phone path of a file in the folder
  std::string Linux(const std::string& name) const { return m_folder + "/" + name; }

private:
  TempFolder m_temp{"tarvel-script"};  // removed last, after the peers
  ScriptPages();
  ~ScriptPages();
  std::string m_folder = m_temp.Path();
  std::string m_error;
  PeerProcess m_nginx;
  bool m_tried = false, m_up = false;
  int m_port = 0;
};

#define REQUIRE_PAGES()                                        \
  do {                                                         \
    if (!ScriptPages::Get().Start()) {                         \
      if (InCi()) FAIL() << ScriptPages::Get().Error();        \
      GTEST_SKIP() << ScriptPages::Get().Error();              \
    }                                                          \
  } while (0)

std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);
bool Exists(const std::string& path);
