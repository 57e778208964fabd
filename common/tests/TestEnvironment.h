// A private configuration folder and data folder for one test program.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include <windows.h>

class TestFolder {
public:
  TestFolder() {
    char pattern[] = "/tmp/tarvel-common-XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~TestFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& Path() const { return path_; }
  std::u16string Phone(const std::string& relative = "") const {
    std::string full = relative.empty() ? path_ : path_ + "/" + relative;
    std::u16string out;
    for (char c : full) out += c == '/' ? u'\\' : char16_t(static_cast<unsigned char>(c));
    return out;
  }

private:
  std::string path_;
};

inline void SetSetting(const WCHAR* name, DWORD value) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  RegCreateKeyEx(HKEY_CURRENT_USER, u"\\Software\\Ketterby\\Tarvel Touch\\Settings", 0, nullptr, 0, KEY_ALL_ACCESS,
                 nullptr, &key, &disposition);
  RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
  RegCloseKey(key);
}

inline void SetString(HKEY root, const WCHAR* keyPath, const WCHAR* name, const std::u16string& value) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  RegCreateKeyEx(root, keyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition);
  RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                static_cast<DWORD>((value.size() + 1) * sizeof(WCHAR)));
  RegCloseKey(key);
}
