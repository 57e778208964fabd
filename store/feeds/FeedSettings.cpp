/*
 * Reads integer settings from the current user's registry key, opening and closing the key on each
 * call.
 */
#include "FeedSettings.h"

#include <windows.h>

#include "AppFolder.h"

int ReadSettingInt(const WCHAR* name, int defaultValue) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, kSettingsKeyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return defaultValue;
  DWORD value = 0, type = 0, size = sizeof(value);
  LONG result = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  // A value of another type, or one longer than four bytes, also gives the default.
  return (result == ERROR_SUCCESS && type == REG_DWORD) ? static_cast<int>(value) : defaultValue;
}

int ReadArticlesNumber() {
  int n = ReadSettingInt(u"ArticlesNumber", 50);
  if (n < 1) return 1;
  if (n > 500) return 500;
  return n;
}
