// The one UTF-16 / UTF-8 conversion of the tests, the platform's own (what is invalid becomes U+FFFD).
#pragma once

#include <string>
#include <string_view>

std::string ToUtf8(std::u16string_view text);
std::u16string ToUtf16(std::string_view text);
// One byte per UTF-16 unit, its low 8 bits: for texts that carry bytes (HTTP heads, codec output).
std::string LowBytes(std::u16string_view text);
