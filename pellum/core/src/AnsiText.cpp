/*
 * Copies the converted array, which is freed here on return.
 */
#include "AnsiText.h"

#include <memory>

#include "NetText.h"

std::string ToAnsi(const CString& text) {
  std::unique_ptr<char[]> bytes(ToNarrowString(text, CP_ACP));
  return std::string(bytes.get());
}
