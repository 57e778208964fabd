/*
 * Turns text into Base64 and back with OpenSSL's block functions, one character standing for one
 * byte. Encoding keeps only the low byte of each character; decoding skips everything that is not
 * a digit, rebuilds the padding itself and gives an empty string when OpenSSL refuses the input.
 */
#include "Base64.h"

#include <openssl/evp.h>

#include <string>
#include <vector>

namespace {

bool IsDigit(WCHAR c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

}  // namespace

CString Base64Encode(const CString& text) {
  int length = text.GetLength();
  std::vector<unsigned char> bytes(static_cast<size_t>(length));
  for (int i = 0; i < length; ++i) bytes[static_cast<size_t>(i)] = static_cast<unsigned char>(text[i] & 0xFF);
  // Four digits for each started group of three bytes, plus the zero EVP_EncodeBlock appends: 4
  // bytes need 8 + 1.
  std::vector<unsigned char> encoded(static_cast<size_t>((length + 2) / 3 * 4 + 1));
  int n = EVP_EncodeBlock(encoded.data(), bytes.data(), length);
  CString out;
  out.Preallocate(n);
  for (int i = 0; i < n; ++i) out += static_cast<WCHAR>(encoded[static_cast<size_t>(i)]);
  return out;
}

CString Base64Decode(const CString& text) {
  std::string digits;
  for (int i = 0; i < text.GetLength(); ++i)
    if (IsDigit(text[i])) digits += static_cast<char>(text[i]);
  // A last group of two or three digits stands for one or two bytes; a lone digit for none.
  size_t rest = digits.size() % 4;
  size_t missing = rest == 2 ? 2 : rest == 3 ? 1 : 0;
  if (rest == 1) digits.pop_back();
  digits.append(missing, '=');
  std::vector<unsigned char> bytes(digits.size() / 4 * 3 + 1);
  int n = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(digits.data()),
                          static_cast<int>(digits.size()));
  CString out;
  if (n < 0) return out;
  // EVP_DecodeBlock counts padding as decoded bytes: "QQ==" yields 3, and less the 2 missing ones
  // leaves the single byte 'A'.
  n -= static_cast<int>(missing);
  out.Preallocate(n);
  for (int i = 0; i < n; ++i) out += static_cast<WCHAR>(bytes[static_cast<size_t>(i)]);
  return out;
}
