// Shared pieces of the library's tests: phone paths, files, ports and settings.
#pragma once

#include <string>
#include <vector>

#include "CString.h"
#include "FileBytes.h"
#include "PeerProcess.h"

CString ToPhone(const std::string& linuxPath);
// A TCP port on 127.0.0.1 of this test alone: held, without listening (connections are refused), until WaitForPort
// sees the peer started for it listen there.
inline int FreePort() { return PeerProcess::FreePort(); }
inline bool WaitForPort(int port, int milliseconds) { return PeerProcess::WaitForPort(port, milliseconds); }
std::string Narrow(const CString& text);
// 32 lower-case hexadecimal digits.
std::string Md5Hex(const std::string& text);
// Sets a string value in the settings key of the current user.
void SetSettingString(const WCHAR* name, const CString& value);
void DeleteSetting(const WCHAR* name);
