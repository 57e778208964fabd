// The platform's printf and scanf families for WCHAR text, all over one formatter.
//
// Wide formats: %s, %ls, %ws are WCHAR texts; %S and %hs narrow (UTF-8) texts; %c a WCHAR, %C and %hc a narrow
// character. Narrow formats (_snprintf, FormatNarrowV) swap the defaults: %s narrow, %S and %ls wide.
// Flags - + space 0 #; width and precision (also *); conversions d i u x X o p c C s S e E f F g G a A %.
// Length modifiers: h, hh, l (32 bits: the platform's long), ll, I64, I32, I (pointer size), z, j, t, L.
// %p prints the address as 16 upper-case hexadecimal digits. %n is not supported (its argument is skipped).
// Floating point always uses '.' as the decimal point.
//
// Every bounded function writes at most `count` WCHARs including the terminator and always terminates when count > 0;
// a surrogate pair is never cut in half. When the text does not fit, the stored text is cut and -1 is returned
// (swprintf, vswprintf, _snwprintf, _vsnwprintf, _snprintf alike; unlike the platform's _snwprintf, a text of exactly
// `count` units is also cut to make room for the terminator, and returns -1).
#pragma once

#include <cstdarg>
#include <string>

#include "WinTypes.h"

// Formats into out (replacing its contents); returns the length, or -1 for a text longer than INT_MAX.
int FormatWideV(std::u16string& out, const WCHAR* format, va_list args);
int FormatWide(std::u16string& out, const WCHAR* format, ...);
int FormatNarrowV(std::string& out, const char* format, va_list args);
int FormatNarrow(std::string& out, const char* format, ...);

// Bounded by count (WCHARs including the terminator).
int swprintf(WCHAR* buf, size_t count, const WCHAR* format, ...);
int vswprintf(WCHAR* buf, size_t count, const WCHAR* format, va_list args);
int _snwprintf(WCHAR* buf, size_t count, const WCHAR* format, ...);
int _vsnwprintf(WCHAR* buf, size_t count, const WCHAR* format, va_list args);
// Length the text would have, without the terminator.
int _scwprintf(const WCHAR* format, ...);
int _vscwprintf(const WCHAR* format, va_list args);

// The unbounded forms are bounded by the window system's limit of 1024 WCHARs (including the terminator).
#define WSPRINTF_LIMIT 1024
int wsprintf(WCHAR* buf, const WCHAR* format, ...);              // returns the units stored
int wvsprintf(WCHAR* buf, const WCHAR* format, va_list args);    // returns the units stored
int swprintf(WCHAR* buf, const WCHAR* format, ...);              // -1 when cut
int vswprintf(WCHAR* buf, const WCHAR* format, va_list args);    // -1 when cut
#define wsprintfW wsprintf
#define wvsprintfW wvsprintf

// Bounded by size; a text that does not fit leaves "" and returns -1, unless count is _TRUNCATE (then cut, -1).
int swprintf_s(WCHAR* buf, size_t size, const WCHAR* format, ...);
int vswprintf_s(WCHAR* buf, size_t size, const WCHAR* format, va_list args);
int _snwprintf_s(WCHAR* buf, size_t size, size_t count, const WCHAR* format, ...);
int _vsnwprintf_s(WCHAR* buf, size_t size, size_t count, const WCHAR* format, va_list args);
template <size_t N> inline int swprintf_s(WCHAR (&buf)[N], const WCHAR* format, ...) {
  va_list args;
  va_start(args, format);
  int r = vswprintf_s(buf, N, format, args);
  va_end(args);
  return r;
}

// Safe string forms: cut and terminated, STRSAFE_E_INSUFFICIENT_BUFFER when the text does not fit.
HRESULT StringCchPrintf(WCHAR* dst, size_t cch, const WCHAR* format, ...);
HRESULT StringCchVPrintf(WCHAR* dst, size_t cch, const WCHAR* format, va_list args);
HRESULT StringCbPrintf(WCHAR* dst, size_t cb, const WCHAR* format, ...);
HRESULT StringCbVPrintf(WCHAR* dst, size_t cb, const WCHAR* format, va_list args);
#define StringCchPrintfW StringCchPrintf
#define StringCchVPrintfW StringCchVPrintf
#define StringCbPrintfW StringCbPrintf
#define StringCbVPrintfW StringCbVPrintf

// Narrow forms with the platform's %S (a WCHAR text, written as UTF-8). Bounded as _snwprintf.
// The C library's sprintf and snprintf take %S as a 32-bit wchar_t text: never pass them a WCHAR text.
int _snprintf(char* buf, size_t count, const char* format, ...);
int _vsnprintf(char* buf, size_t count, const char* format, va_list args);

// Wide scanf: whitespace, literals, %% and the conversions d i u x X o (h, hh, l = 32 bits, ll, I64, z),
// e f g (float*, with l double*), s and [set] (WCHAR*, with h or S a char* receiving UTF-8), c, n; * suppresses;
// widths. Returns the fields assigned, or EOF when the input ends before the first conversion.
// The texts stored by %s, %[ and %c are bounded only by the width: give one smaller than the buffer (for a char*
// target it counts the UTF-8 bytes stored, and a character that would not fit whole ends the field).
int swscanf(const WCHAR* input, const WCHAR* format, ...);
int vswscanf(const WCHAR* input, const WCHAR* format, va_list args);

// Generic-text names.
#define _stprintf swprintf
#define _sntprintf _snwprintf
#define _vstprintf vswprintf
#define _vsntprintf _vsnwprintf
#define _stprintf_s swprintf_s
#define _sntprintf_s _snwprintf_s
#define _stscanf swscanf
#define _sctprintf _scwprintf
