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
#include "TestSettings.h"
#include "Utf.h"

CString ToPhone(const std::string& linuxPath) { return CString(ToPhonePath(linuxPath).c_str()); }

std::string Narrow(const CString& text) {
  return ToUtf8(std::u16string_view(text.GetString(), static_cast<size_t>(text.GetLength())));
}

void SetSettingString(const WCHAR* name, const CString& value) {
  PutSettingString(name, std::u16string(value.GetString(), static_cast<size_t>(value.GetLength())));
}

void DeleteSetting(const WCHAR* name) { RemoveSetting(name); }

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
