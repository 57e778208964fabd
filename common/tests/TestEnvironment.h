// A private configuration folder and data folder for one test program.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include <windows.h>

#include "TempFolder.h"
#include "TestSettings.h"

class TestFolder : public TempFolder {
public:
  TestFolder() : TempFolder("tarvel-common") {}
};

inline void SetSetting(const WCHAR* name, DWORD value) { PutSettingDword(name, value); }

inline void SetString(HKEY root, const WCHAR* keyPath, const WCHAR* name, const std::u16string& value) {
  PutRegistryString(root, keyPath, name, value);
}
