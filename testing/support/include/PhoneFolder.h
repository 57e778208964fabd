// A TempFolder whose phone paths are CStrings, and UTF-8 of a CString: for tests of code on the MFC layer (header
// only; the test links platform_mfc itself).
#pragma once

#include <string>
#include <string_view>

#include "CString.h"
#include "TempFolder.h"
#include "Utf.h"

class PhoneFolder : public TempFolder {
public:
  using TempFolder::TempFolder;
  CString Phone(const std::string& name = "") const { return CString(TempFolder::Phone(name).c_str()); }
  static CString PhonePath(const std::string& linuxPath) { return CString(ToPhonePath(linuxPath).c_str()); }
};

inline std::string Utf8Of(const CString& text) {
  return ToUtf8(std::u16string_view(text.GetString(), static_cast<size_t>(text.GetLength())));
}
