// Minimal reference-counted wide string for menu texts; empty strings share one static buffer.
#pragma once

#include "WinTypes.h"

class CeString {
public:
  CeString();
  virtual ~CeString();
  CeString(const CeString&) = delete;
  CeString& operator=(const CeString&) = delete;

  // Fills a string that holds no buffer of its own; count -1 copies up to the terminator.
  int SetText(const WCHAR* source, int count);
  CeString& Assign(const WCHAR* source);

  const WCHAR* GetText() const { return m_text; }
  int GetLength() const;
  operator const WCHAR*() const { return m_text; }
  bool IsSharedEmpty() const;

private:
  void Release();
  WCHAR* m_text;
};
