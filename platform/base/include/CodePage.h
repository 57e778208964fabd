// Code-page conversion. The ANSI and OEM code pages are UTF-8; other code pages and named charsets go through iconv.
#pragma once

#include <string>
#include <string_view>

#include "WinTypes.h"

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_MACCP 2
#define CP_THREAD_ACP 3
#define CP_SYMBOL 42
#define CP_UTF7 65000
#define CP_UTF8 65001

#define MB_PRECOMPOSED 0x01
#define MB_COMPOSITE 0x02
#define MB_USEGLYPHCHARS 0x04
#define MB_ERR_INVALID_CHARS 0x08
#define WC_DISCARDNS 0x10
#define WC_SEPCHARS 0x20
#define WC_DEFAULTCHAR 0x40
#define WC_ERR_INVALID_CHARS 0x80
#define WC_COMPOSITECHECK 0x200
#define WC_NO_BEST_FIT_CHARS 0x400

#define ERROR_INVALID_FLAGS 1004L
#define ERROR_NO_UNICODE_TRANSLATION 1113L

// Lengths: -1 means the source is terminated and the terminator is converted (and counted) too; a source length of
// 0 fails with ERROR_INVALID_PARAMETER. An output size of 0 returns the size needed; a smaller output fails with
// ERROR_INSUFFICIENT_BUFFER. Invalid UTF-8 becomes U+FFFD (or fails with MB_ERR_INVALID_CHARS); a character beyond
// U+FFFF is a surrogate pair in UTF-16 and one 4-byte sequence in UTF-8. A lone surrogate becomes U+FFFD.
// For other code pages, characters the code page lacks become defaultChar (else "?") and set *usedDefaultChar.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcBytes, LPWSTR dst, int dstChars);
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcChars, LPSTR dst, int dstBytes,
                        LPCSTR defaultChar, BOOL* usedDefaultChar);
UINT GetACP();
UINT GetOEMCP();
BOOL IsValidCodePage(UINT codePage);

namespace tarvel {

// UTF-8 <-> UTF-16 with U+FFFD for what is invalid.
std::u16string Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::u16string_view wide);

// Code page of a charset name (case-insensitive; "ISO-8859-1", "latin1" and "US-ASCII" are windows-1252);
// 0 when the name is unknown.
UINT CodePageFromCharset(std::string_view charset);
// iconv's name for a code page, or nullptr when there is none.
const char* IconvNameOfCodePage(UINT codePage);

// Whole-text conversions by charset name; false (and out empty) for an unknown charset.
// Bytes that are invalid in the charset become U+FFFD.
bool ConvertToUtf8(const char* charset, const std::string& in, std::string& out);
bool ConvertToWide(const char* charset, const std::string& in, std::u16string& out);
// Characters the charset lacks become "?".
bool ConvertFromUtf8(const char* charset, const std::string& in, std::string& out);

}  // namespace tarvel
