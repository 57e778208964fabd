// Case folding and UTF-8 conversion inside the kernel stand-in.
#pragma once

#include <string>

#include "WinTypes.h"

namespace kernel_text {

WCHAR FoldChar(WCHAR ch);  // lower case
std::u16string Fold(const std::u16string& text);
std::u16string FromUtf8(const std::string& text);
std::string ToUtf8(const std::u16string& text);  // a lone surrogate becomes U+FFFD

}  // namespace kernel_text
