// A temporary folder for one test, with its files named as phone paths.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "Files.h"

// Owns one directory from construction to destruction, and the helpers take names relative to it.
// A test that can go on without the folder asks Made() first.
class FilesFolder {
public:
  explicit FilesFolder(const std::string& parent = "/tmp") {
    std::string pattern = parent + "/tarvel-files-XXXXXX";
    // mkdtemp writes the final name over the X characters in the string's own buffer. When it
    // fails, m_root stays empty and the destructor removes nothing.
    if (mkdtemp(pattern.data())) m_root = pattern;
  }
  ~FilesFolder() {
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    if (!m_root.empty()) std::filesystem::remove_all(m_root, ignored);
  }
  bool Made() const { return !m_root.empty(); }
  const std::string& Root() const { return m_root; }
  std::string Linux(const std::string& relative) const { return m_root + "/" + relative; }
  // The phone path of a name below the folder; relative uses "\".
  std::u16string Phone(const std::u16string& relative = u"") const {
    std::u16string root = LinuxPathToPhone(m_root);
    return relative.empty() ? root : root + u"\\" + relative;
  }
  void Write(const std::string& relative, const std::string& bytes) const {
    std::filesystem::create_directories(std::filesystem::path(Linux(relative)).parent_path());
    std::ofstream(Linux(relative), std::ios::binary) << bytes;
  }
  std::string Read(const std::string& relative) const { return ReadLinux(Linux(relative)); }
  // A missing file reads as an empty string, just as an empty file does.
  static std::string ReadLinux(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

private:
  std::string m_root;
};

inline std::string Narrow(const std::u16string& text) {
  std::string out;
  // Works by UTF-16 unit, so a surrogate pair comes out as two question marks.
  for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}
