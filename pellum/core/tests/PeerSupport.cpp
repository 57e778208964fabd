#include "PeerSupport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include <windows.h>

#include "AppFolder.h"
#include "Md5.h"
#include "TempFolder.h"
#include "Utf.h"

CString ToPhone(const std::string& linuxPath) { return CString(ToPhonePath(linuxPath).c_str()); }

std::string Narrow(const CString& text) {
  return ToUtf8(std::u16string_view(text.GetString(), static_cast<size_t>(text.GetLength())));
}

void SetSettingString(const WCHAR* name, const CString& value) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  RegCreateKeyEx(HKEY_CURRENT_USER, kSettingsKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition);
  RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.GetString()),
                static_cast<DWORD>((value.GetLength() + 1) * sizeof(WCHAR)));
  RegCloseKey(key);
}

void DeleteSetting(const WCHAR* name) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, kSettingsKeyPath, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
  RegDeleteValue(key, name);
  RegCloseKey(key);
}

std::string Md5Hex(const std::string& text) {
  Md5Context context;
  Md5Init(&context);
  Md5Update(&context, text.data(), text.size());
  BYTE digest[16];
  Md5Final(digest, &context);
  char hex[33];
  HashToHex(digest, hex);
  return hex;
}
