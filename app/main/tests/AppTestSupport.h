// Per-test settings home and data root (a storage card of the test's own), and file helpers.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <afx.h>

#include "AppFolder.h"

class AppTestFolder {
public:
  AppTestFolder() {
    char pattern[] = "/tmp/tarvel-app-XXXXXX";
    m_root = mkdtemp(pattern);
    std::filesystem::create_directories(m_root + "/config");
    std::filesystem::create_directories(m_root + "/Card");
    setenv("TARVEL_CONFIG_HOME", (m_root + "/config").c_str(), 1);
    setenv("TARVEL_STORAGE_CARDS", (m_root + "/Card").c_str(), 1);
    SetSettingNumber(u"UseStorageCard", 1);
    // The card name is stored without its leading separator: /tmp/tarvel-app-X/Card becomes
    // \tmp\tarvel-app-X\Card, and Mid(1) leaves tmp\tarvel-app-X\Card.
    SetSettingString(u"StorageCardName", Phone(m_root + "/Card").Mid(1));
    // The root is asked for after the variables and settings are in place, because a path cached
    // by an earlier test would point into that test's folder.
    ResetPathCache();
    WCHAR root[MAX_PATH] = {};
    GetStorageRoot(root);
    m_dataRoot = CString(root);
    std::filesystem::create_directories(Linux(m_dataRoot) + "/ChannelData");
  }
  ~AppTestFolder() {
    unsetenv("TARVEL_STORAGE_CARDS");
    ResetPathCache();
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
  }
  // The data root's ChannelData folder, as a Linux path.
  std::string Data(const std::string& relative = "") const {
    return Linux(m_dataRoot) + "/ChannelData" + (relative.empty() ? "" : "/" + relative);
  }
  CString DataPhone(const std::string& relative) const { return Phone(Data(relative)); }
  const std::string& Root() const { return m_root; }

  static CString Phone(const std::string& linuxPath) {
    CString out;
    // The cast through unsigned char stops sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9.
    for (char c : linuxPath) out += c == '/' ? u'\\' : static_cast<WCHAR>(static_cast<unsigned char>(c));
    return out;
  }
  // Keeps the low byte of each unit, so it undoes Phone for what Phone produced.
  static std::string Linux(const CString& phone) {
    std::string out;
    for (int i = 0; i < phone.GetLength(); ++i) out += phone[i] == u'\\' ? '/' : static_cast<char>(phone[i]);
    return out;
  }
  static void SetSettingString(const WCHAR* name, const CString& value) {
    HKEY key = Key();
    // The size is in bytes and counts the closing null: Test takes (4 + 1) * 2 = 10.
    RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.GetString()),
                  static_cast<DWORD>((value.GetLength() + 1) * sizeof(WCHAR)));
    RegCloseKey(key);
  }
  static void SetSettingNumber(const WCHAR* name, DWORD value, const WCHAR* section = u"Settings") {
    HKEY key = Key(section);
    RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
  }

private:
  // Creates the key when it is absent; the caller must close it.
  static HKEY Key(const WCHAR* section = u"Settings") {
    HKEY key = nullptr;
    DWORD disposition = 0;
    CString path = CString(u"\\Software\\Ketterby\\Tarvel Touch\\") + section;
    RegCreateKeyEx(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition);
    return key;
  }
  std::string m_root;
  CString m_dataRoot;
};

// A file that cannot be opened reads as an empty string.
inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteText(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // The stream closes on return, so the bytes can be read back at once.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Encodes each UTF-16 unit by itself as UTF-8, in one, two or three bytes. U+00E9 takes the middle
// branch: 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
inline std::string Narrow(const CString& text) {
  std::string out;
  for (int i = 0; i < text.GetLength(); ++i) {
    unsigned c = text[i];
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}
