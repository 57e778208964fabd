// A private configuration folder and data folder for one test program.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include <windows.h>

#include "TempFolder.h"

class TestFolder : public TempFolder {
public:
  TestFolder() : TempFolder("tarvel-common") {}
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
