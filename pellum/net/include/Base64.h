// Base64 (RFC 4648) over the low byte of each UTF-16 code unit.
#pragma once

#include <afx.h>

CString Base64Encode(const CString& text);
// Skips whatever is not a digit; one code unit (0 to 255) per decoded byte.
CString Base64Decode(const CString& text);
