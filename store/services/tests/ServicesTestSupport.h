// Temporary folders, settings and fixture paths for the services tests.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <afx.h>

#include "FileBytes.h"
#include "PhoneFolder.h"
#include "ScopedFileSizeLimit.h"
#include "TestSettings.h"

inline std::string ReadBytes(const std::string& path) { return ReadFileBytes(path); }
inline void WriteBytes(const std::string& path, const std::string& bytes) { WriteFileBytes(path, bytes); }

inline std::string FixturePath(const std::string& relative) {
  return std::string(TARVEL_SOURCE_DIR) + "/store/services/tests/fixtures/" + relative;
}

inline void SetSettingString(const WCHAR* name, const CString& value) {
  PutSettingString(name, std::u16string(value.GetString(), static_cast<size_t>(value.GetLength())));
}

// UTF-8 of a wide text, for readable failure messages.
inline std::string Narrow(const CString& text) { return Utf8Of(text); }

// Sets TZ for the life of the object.
class ScopedZone {
public:
  explicit ScopedZone(const char* zone) {
    const char* old = std::getenv("TZ");
    had_ = old != nullptr;
    if (old) old_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ScopedZone() {
    if (had_)
      setenv("TZ", old_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

private:
  bool had_ = false;
  std::string old_;
};
