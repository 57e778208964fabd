// A temporary folder removed with everything in it at the end, and a settings home (TARVEL_CONFIG_HOME) of the test.
#pragma once

#include <string>

class TempFolder {
public:
  // prefix names the folder, /tmp/prefix-XXXXXX.
  explicit TempFolder(const std::string& prefix = "tarvel-test");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return m_path; }
  std::string File(const std::string& name) const { return m_path + "/" + name; }
  // The folder or a path below it as the phone writes it (backslashes).
  std::u16string Phone(const std::string& name = "") const;

private:
  std::string m_path;
};

// Points TARVEL_CONFIG_HOME at a temporary folder while it lives (the registry and the data-protection key go
// there); an earlier value comes back at the end.
class ScopedConfigHome {
public:
  ScopedConfigHome();
  ~ScopedConfigHome();
  ScopedConfigHome(const ScopedConfigHome&) = delete;
  ScopedConfigHome& operator=(const ScopedConfigHome&) = delete;

  const std::string& Root() const { return m_folder.Path(); }
  // The program's own folder below it.
  std::string Folder() const { return m_folder.Path() + "/tarvel"; }

private:
  TempFolder m_folder{"tarvel-config"};
  bool m_hadEarlier = false;
  std::string m_earlier;
};

// A Linux path as the phone writes it.
std::u16string ToPhonePath(const std::string& linuxPath);
