/*
 * Gives CString its character tests, case mapping, UTF-8 decoding and printf-style appending by
 * forwarding to the shared wide-text functions.
 */
#include "CStringText.h"

#include "CodePage.h"
#include "WideFormat.h"
#include "WideString.h"

namespace cstring_text {

bool IsSpace(WCHAR ch) { return tarvel::WideIsSpace(ch); }
WCHAR ToUpper(WCHAR ch) { return tarvel::WideUpper(ch); }
WCHAR ToLower(WCHAR ch) { return tarvel::WideLower(ch); }

std::u16string FromUtf8(const char* text, size_t length) { return tarvel::Utf8ToWide(std::string_view(text, length)); }

void FormatV(std::u16string& out, const WCHAR* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  // Formatting goes to a separate string, so out stays unchanged on failure and an argument may
  // point into it.
  std::u16string text;
  if (FormatWideV(text, format, copy) >= 0) out += text;
  va_end(copy);
}

}  // namespace cstring_text
