/*
 * Wraps one registry key that is opened or created, read, written and enumerated, and closed again
 * by Close or the destructor. Writing a value or creating a new key sets m_written, and Close
 * flushes only when that mark and the caller's flush wish are both set. Enumeration keeps its
 * position in m_index, so EnumFirstSubKey comes before EnumNextSubKey.
 */
#include "RegistryKey.h"

#include <vector>

namespace {
const DWORD kMaxSubKeyName = 260;
}

BOOL RegistryKey::Open(HKEY root, LPCWSTR path, BOOL create, BOOL flush, REGSAM access) {
  // Closed before m_flush changes, so the previous key is still flushed by its own setting.
  Close();
  m_flush = flush != FALSE;
  m_disposition = 0;
  m_index = 0;
  LONG status;
  if (create) {
    status = RegCreateKeyEx(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &m_key, &m_disposition);
    if (status == ERROR_SUCCESS && m_disposition == REG_CREATED_NEW_KEY) m_written = true;
  } else {
    status = RegOpenKeyEx(root, path, 0, access, &m_key);
  }
  if (status != ERROR_SUCCESS) {
    m_key = nullptr;
    m_written = false;
    return FALSE;
  }
  return TRUE;
}

BOOL RegistryKey::EnumFirstSubKey() {
  m_index = 0;
  return EnumSubKey();
}

BOOL RegistryKey::EnumNextSubKey() {
  ++m_index;
  return EnumSubKey();
}

BOOL RegistryKey::EnumSubKey() {
  WCHAR name[kMaxSubKeyName + 1];
  DWORD length = kMaxSubKeyName + 1;
  if (!m_key || RegEnumKeyEx(m_key, m_index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
    m_subKeyName.clear();
    return FALSE;
  }
  m_subKeyName.assign(name, length);
  return TRUE;
}

std::u16string RegistryKey::ReadString(LPCWSTR valueName, const std::u16string& defaultText) {
  DWORD type = 0, size = 0;
  if (m_key && RegQueryValueEx(m_key, valueName, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
    if (type != REG_SZ) return defaultText;
    // The extra element also covers an odd byte count: 7 bytes give 3 + 1 = 4 characters, room for
    // 8 bytes.
    std::vector<WCHAR> text(size / sizeof(WCHAR) + 1, 0);
    DWORD read = size;
    if (RegQueryValueEx(m_key, valueName, nullptr, &type, reinterpret_cast<LPBYTE>(text.data()), &read) ==
            ERROR_SUCCESS &&
        type == REG_SZ) {
      size_t length = read / sizeof(WCHAR);
      while (length > 0 && text[length - 1] == 0) --length;
      return std::u16string(text.data(), length);
    }
  }
  // Reached when the value cannot be read; a value of another type has returned above and keeps
  // its data. A failed write is ignored.
  WriteString(valueName, defaultText);
  return defaultText;
}

BOOL RegistryKey::WriteString(LPCWSTR valueName, const std::u16string& text) {
  if (!m_key) return FALSE;
  DWORD bytes = static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR));
  if (RegSetValueEx(m_key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), bytes) !=
      ERROR_SUCCESS)
    return FALSE;
  m_written = true;
  return TRUE;
}

void RegistryKey::Close() {
  if (!m_key) return;
  if (m_written && m_flush) RegFlushKey(m_key);
  RegCloseKey(m_key);
  m_key = nullptr;
  m_written = false;
}
