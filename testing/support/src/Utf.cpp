/*
 * Gives tests conversions between UTF-8 and UTF-16.
 */
#include "Utf.h"

#include "CodePage.h"

std::string ToUtf8(std::u16string_view text) { return tarvel::WideToUtf8(text); }

std::u16string ToUtf16(std::string_view text) { return tarvel::Utf8ToWide(text); }

// Keeps the low eight bits of each unit: 0x0141 becomes 0x41.
std::string LowBytes(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char16_t c : text) out += static_cast<char>(c);
  return out;
}
