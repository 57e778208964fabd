#include "TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "Utf.h"

TempFolder::TempFolder(const std::string& prefix) {
  std::string pattern = "/tmp/" + prefix + "-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  const char* made = mkdtemp(buffer.data());
  m_path = made ? made : "";
}

TempFolder::~TempFolder() {
  if (m_path.empty()) return;
  std::error_code ignored;
  std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, ignored);  // a test may have locked it
  std::filesystem::remove_all(m_path, ignored);
}

std::u16string TempFolder::Phone(const std::string& name) const {
  return ToPhonePath(name.empty() ? m_path : File(name));
}

ScopedConfigHome::ScopedConfigHome() {
  const char* earlier = std::getenv("TARVEL_CONFIG_HOME");
  m_hadEarlier = earlier != nullptr;
  if (earlier) m_earlier = earlier;
  setenv("TARVEL_CONFIG_HOME", m_folder.Path().c_str(), 1);
}

ScopedConfigHome::~ScopedConfigHome() {
  // Without an earlier value it keeps naming the removed folder: a test never falls back to the user's settings.
  if (m_hadEarlier) setenv("TARVEL_CONFIG_HOME", m_earlier.c_str(), 1);
}

std::u16string ToPhonePath(const std::string& linuxPath) {
  std::u16string out = ToUtf16(linuxPath);
  for (char16_t& c : out)
    if (c == u'/') c = u'\\';
  return out;
}
