// The character sets a template may name for URLDownload, and the decoding of a downloaded page.
#pragma once

#include <afx.h>

struct CharsetEntry {
  UINT codePage;
  WCHAR name[32];
};

extern const CharsetEntry CharsetTable[30];

// Empty: the ANSI code page; a name of the table (any case) or a decimal number of 1 or more: that code page;
// anything else, and a code page the platform cannot convert, the ANSI code page.
UINT CodePageOfEncoding(const CString& encoding);
// The page's bytes as text: a byte-order mark (FF FE, FE FF, EF BB BF) chooses UTF-16 or UTF-8 whatever the code
// page; otherwise the code page. No bytes, or a failed conversion, give an empty text.
CString DecodePage(const BYTE* bytes, DWORD length, UINT codePage);
