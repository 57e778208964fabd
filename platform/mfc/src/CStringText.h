// Character helpers of CString: case, spaces, UTF-8 and formatting.
#pragma once

#include <cstdarg>
#include <string>

#include "WinTypes.h"

namespace cstring_text {

bool IsSpace(WCHAR ch);
WCHAR ToUpper(WCHAR ch);
WCHAR ToLower(WCHAR ch);
std::u16string FromUtf8(const char* text, size_t length);
void FormatV(std::u16string& out, const WCHAR* format, va_list args);

}  // namespace cstring_text
