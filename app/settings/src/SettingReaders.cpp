/*
 * Reads single registry values without a CWinApp; numbers are read here, while strings go through
 * ReadRegistryString.
 */
#include "SettingReaders.h"

#include "AppFolder.h"

namespace {

HKEY OpenSettingsKey(LPCWSTR keyName) {
  HKEY key = nullptr;
  LONG opened = !keyName || !keyName[0] ? RegOpenKeyEx(HKEY_CURRENT_USER, kSettingsKeyPath, 0, KEY_READ, &key)
                                        : RegOpenKeyEx(HKEY_LOCAL_MACHINE, keyName, 0, KEY_READ, &key);
  return opened == ERROR_SUCCESS ? key : nullptr;
}

}  // namespace

DWORD ReadSettingDword(LPCWSTR valueName, DWORD defaultValue, LPCWSTR keyName) {
  HKEY key = OpenSettingsKey(keyName);
  if (!key) return defaultValue;
  DWORD value = 0, type = 0, size = sizeof value;
  LONG read = RegQueryValueEx(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  // The value's type isn't checked, only its size: a two-byte value gives the default, and so does
  // a longer one, because the query fails.
  return read == ERROR_SUCCESS && size == sizeof value ? value : defaultValue;
}

CString ReadSettingString(LPCWSTR valueName, LPCWSTR keyName) {
  return ReadRegistryString(CString(valueName), CString(keyName ? keyName : u""));
}
