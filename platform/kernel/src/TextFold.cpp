/*
 * Folds UTF-16 text to lower case one code unit at a time, so its length stays the same, and
 * forwards UTF-8 conversion to tarvel.
 */
#include "TextFold.h"

#include "CodePage.h"
#include "WideString.h"

namespace kernel_text {

WCHAR FoldChar(WCHAR ch) { return tarvel::WideLower(ch); }

std::u16string Fold(const std::u16string& text) {
  std::u16string out(text);
  for (auto& ch : out) ch = FoldChar(ch);
  return out;
}

std::u16string FromUtf8(const std::string& text) { return tarvel::Utf8ToWide(text); }

std::string ToUtf8(const std::u16string& text) { return tarvel::WideToUtf8(text); }

}  // namespace kernel_text
