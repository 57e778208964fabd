// An open registry key: opened or created, enumerated by subkey index, its string values read with a default
// (a missing value is then written) and written.
#pragma once

#include <string>

#include <windows.h>

class RegistryKey {
public:
  RegistryKey() = default;
  ~RegistryKey() { Close(); }
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;

  BOOL Open(HKEY root, LPCWSTR path, BOOL create, BOOL flush, REGSAM access);
  // The subkey's name is then SubKeyName(); on failure it is empty and the result 0.
  BOOL EnumFirstSubKey();
  BOOL EnumNextSubKey();
  std::u16string ReadString(LPCWSTR valueName, const std::u16string& defaultText);
  BOOL WriteString(LPCWSTR valueName, const std::u16string& text);
  void Close();

  HKEY Handle() const { return m_key; }
  const std::u16string& SubKeyName() const { return m_subKeyName; }

private:
  BOOL EnumSubKey();

  HKEY m_key = nullptr;
  DWORD m_disposition = 0;
  DWORD m_index = 0;
  bool m_written = false;
  bool m_flush = false;
  std::u16string m_subKeyName;
};
