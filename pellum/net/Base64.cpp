#include "Base64.h"

namespace {
const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int DigitValue(WCHAR c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}
}  // namespace

CString Base64Encode(const CString& text) {
  int length = text.GetLength();
  CString out;
  for (int i = 0; i < length; i += 3) {
    unsigned int group = (text[i] & 0xFFu) << 16;
    int count = length - i < 3 ? length - i : 3;
    if (count > 1) group |= (text[i + 1] & 0xFFu) << 8;
    if (count > 2) group |= text[i + 2] & 0xFFu;
    out += static_cast<WCHAR>(kDigits[(group >> 18) & 63]);
    out += static_cast<WCHAR>(kDigits[(group >> 12) & 63]);
    out += count > 1 ? static_cast<WCHAR>(kDigits[(group >> 6) & 63]) : WCHAR('=');
    out += count > 2 ? static_cast<WCHAR>(kDigits[group & 63]) : WCHAR('=');
  }
  return out;
}

CString Base64Decode(const CString& text) {
  CString out;
  unsigned int group = 0;
  int digits = 0;
  for (int i = 0; i < text.GetLength(); ++i) {
    int value = DigitValue(text[i]);
    if (value < 0) continue;
    group = (group << 6) | static_cast<unsigned int>(value);
    if (++digits == 4) {
      out += static_cast<WCHAR>((group >> 16) & 0xFF);
      out += static_cast<WCHAR>((group >> 8) & 0xFF);
      out += static_cast<WCHAR>(group & 0xFF);
      group = 0;
      digits = 0;
    }
  }
  if (digits == 2) {
    out += static_cast<WCHAR>((group >> 4) & 0xFF);
  } else if (digits == 3) {
    out += static_cast<WCHAR>((group >> 10) & 0xFF);
    out += static_cast<WCHAR>((group >> 2) & 0xFF);
  }
  return out;
}
