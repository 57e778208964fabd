// Values in the registry for tests, by default in the current user's settings key (header only: for tests that link
// the platform's kernel).
#pragma once

#include <string>

#include <windows.h>

inline constexpr const WCHAR* kTestSettingsKey = u"\\Software\\Ketterby\\Tarvel Touch\\Settings";

inline void PutRegistryDword(HKEY root, const WCHAR* keyPath, const WCHAR* name, DWORD value) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  RegCreateKeyEx(root, keyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition);
  RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
  RegCloseKey(key);
}

inline void PutRegistryString(HKEY root, const WCHAR* keyPath, const WCHAR* name, const std::u16string& value) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  RegCreateKeyEx(root, keyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition);
  RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                static_cast<DWORD>((value.size() + 1) * sizeof(WCHAR)));
  RegCloseKey(key);
}

inline void PutSettingDword(const WCHAR* name, DWORD value) {
  PutRegistryDword(HKEY_CURRENT_USER, kTestSettingsKey, name, value);
}

inline void PutSettingString(const WCHAR* name, const std::u16string& value) {
  PutRegistryString(HKEY_CURRENT_USER, kTestSettingsKey, name, value);
}

// Nothing happens when the key or the value is not there.
inline void RemoveSetting(const WCHAR* name) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, kTestSettingsKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
  RegDeleteValue(key, name);
  RegCloseKey(key);
}
