// Small heap text buffer with 16-bit capacity and length; the owner calls Init before use and Free after.
#pragma once

#include "WinTypes.h"

struct CWideStringBuffer {
  WCHAR* m_pText;
  WORD m_nCapacity;
  WORD m_nLength;

  // Longest text the 16-bit counts can hold with the buffer's slack; longer texts are cut.
  static constexpr int MaxLength = 0xFFFF - 64;

  void Init();
  void Assign(const WCHAR* text);
  void Append(const WCHAR* text);
  const WCHAR* GetText() const;
  void Free();
};
