/*
 * Turns the bytes of a downloaded page into text. CodePageOfEncoding maps an encoding name or
 * number to a code page that Windows can convert, and DecodePage uses the code page it is given
 * unless a byte order mark at the front of the page says otherwise. A failed conversion gives an
 * empty string, not a partial one.
 */
#include "CharsetTable.h"

#include <string>

const CharsetEntry CharsetTable[30] = {
    {708, u"ASMO-708"},          {720, u"DOS-720"},        {28596, u"iso-8859-6"},  {1256, u"windows-1256"},
    {1257, u"windows-1257"},     {852, u"ibm852"},         {28592, u"iso-8859-2"},  {1250, u"windows-1250"},
    {936, u"gb2312"},            {950, u"big5"},           {862, u"DOS-862"},       {866, u"cp866"},
    {874, u"windows-874"},       {932, u"shift_jis"},      {949, u"ks_c_5601-1987"}, {1251, u"windows-1251"},
    {1252, u"iso-8859-1"},       {1253, u"windows-1253"},  {1254, u"iso-8859-9"},   {1255, u"windows-1255"},
    {1258, u"windows-1258"},     {20866, u"koi8-r"},       {21866, u"koi8-ru"},     {28595, u"iso-8859-5"},
    {28597, u"iso-8859-7"},      {28598, u"iso-8859-8"},   {38598, u"iso-8859-8-i"}, {51932, u"euc-jp"},
    {52936, u"hz-gb-2312"},      {65001, u"utf-8"},
};

UINT CodePageOfEncoding(const CString& encoding) {
  if (encoding.IsEmpty()) {
    return CP_ACP;
  }
  for (const CharsetEntry& entry : CharsetTable) {
    if (encoding.CompareNoCase(entry.name) == 0) {
      if (IsValidCodePage(entry.codePage)) {
        return entry.codePage;
      }
      break;  // a code page without a converter counts as an unknown name
    }
  }
  // Accepts a plain number: "1251" gives 1251, while a name without leading digits gives 0 and
  // falls to CP_ACP.
  const int number = _wtoi(encoding);
  if (number >= 1 && IsValidCodePage(UINT(number))) {
    return UINT(number);
  }
  return CP_ACP;
}

namespace {

CString FromUtf16(const BYTE* bytes, DWORD length, bool bigEndian) {
  // An odd last byte is dropped: 5 bytes give 2 characters.
  const DWORD count = length / 2;
  CString text;
  WCHAR* out = text.GetBuffer(int(count));
  for (DWORD i = 0; i < count; ++i) {
    const BYTE a = bytes[2 * i], b = bytes[2 * i + 1];
    out[i] = bigEndian ? WCHAR((a << 8) | b) : WCHAR((b << 8) | a);
  }
  // The explicit length keeps zero characters inside the page from cutting it short.
  text.ReleaseBufferSetLength(int(count));
  return text;
}

CString FromCodePage(const BYTE* bytes, DWORD length, UINT codePage) {
  if (length == 0 || length > 0x7FFFFFFF) {
    return CString();
  }
  const auto* source = reinterpret_cast<LPCSTR>(bytes);
  // The first call only measures. Flags 0 keep bytes that are invalid in the code page from
  // failing the whole page.
  const int needed = MultiByteToWideChar(codePage, 0, source, int(length), nullptr, 0);
  if (needed <= 0) {
    return CString();
  }
  CString text;
  WCHAR* out = text.GetBuffer(needed);
  const int written = MultiByteToWideChar(codePage, 0, source, int(length), out, needed);
  if (written != needed) {
    text.ReleaseBufferSetLength(0);
    return CString();
  }
  text.ReleaseBufferSetLength(written);
  return text;
}

}  // namespace

CString DecodePage(const BYTE* bytes, DWORD length, UINT codePage) {
  if (!bytes || length == 0) {
    return CString();
  }
  // The mark outranks codePage and is not part of the text: FF FE 41 00 gives "A".
  if (length >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
    return FromUtf16(bytes + 2, length - 2, false);
  }
  if (length >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
    return FromUtf16(bytes + 2, length - 2, true);
  }
  if (length >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    return FromCodePage(bytes + 3, length - 3, CP_UTF8);
  }
  return FromCodePage(bytes, length, codePage);
}
