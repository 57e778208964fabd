// The library's own exception: one 32-bit code.
#pragma once

#include <windows.h>

class COrxException {
public:
  explicit COrxException(DWORD code) : m_code(code) {}
  DWORD Code() const { return m_code; }

private:
  DWORD m_code;
};

// A second panel object while one exists.
const DWORD kSecondPanelError = 0x84000001;
