// The platform's wide string functions for WCHAR (char16_t), beside the C library's wchar_t ones.
// Case folding and character classes are locale-independent: ASCII, Latin-1 and the Unicode BMP letters.
#pragma once

#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <concepts>

#include "WinTypes.h"

#ifndef _ERRNO_T_DEFINED
#define _ERRNO_T_DEFINED
typedef int errno_t;
#endif
#ifndef _TRUNCATE
#define _TRUNCATE ((size_t)-1)
#endif
#ifndef STRUNCATE
#define STRUNCATE 80
#endif

namespace tarvel {
WCHAR WideLower(WCHAR c);
WCHAR WideUpper(WCHAR c);
bool WideIsSpace(WCHAR c);
bool WideIsDigit(WCHAR c);
bool WideIsAlpha(WCHAR c);
bool WideIsUpper(WCHAR c);
bool WideIsLower(WCHAR c);
bool WideIsPunct(WCHAR c);
bool WideIsXDigit(WCHAR c);
}  // namespace tarvel

// Length, copy, concatenation.
size_t wcslen(const WCHAR* s);
size_t wcsnlen(const WCHAR* s, size_t max);
WCHAR* wcscpy(WCHAR* dst, const WCHAR* src);
WCHAR* wcsncpy(WCHAR* dst, const WCHAR* src, size_t count);  // pads with zeros; no terminator when src is longer
WCHAR* wcscat(WCHAR* dst, const WCHAR* src);
WCHAR* wcsncat(WCHAR* dst, const WCHAR* src, size_t count);  // appends at most count units, always terminates

// Comparison (by UTF-16 unit value; the "i" forms compare lower-cased units).
int wcscmp(const WCHAR* a, const WCHAR* b);
int wcsncmp(const WCHAR* a, const WCHAR* b, size_t count);
int _wcsicmp(const WCHAR* a, const WCHAR* b);
int _wcsnicmp(const WCHAR* a, const WCHAR* b, size_t count);
#define wcsicmp _wcsicmp
#define wcsnicmp _wcsnicmp
#define _wcsicoll _wcsicmp

// Search.
const WCHAR* wcschr(const WCHAR* s, WCHAR c);
WCHAR* wcschr(WCHAR* s, WCHAR c);
const WCHAR* wcsrchr(const WCHAR* s, WCHAR c);
WCHAR* wcsrchr(WCHAR* s, WCHAR c);
const WCHAR* wcsstr(const WCHAR* s, const WCHAR* find);
WCHAR* wcsstr(WCHAR* s, const WCHAR* find);
const WCHAR* wcspbrk(const WCHAR* s, const WCHAR* set);
WCHAR* wcspbrk(WCHAR* s, const WCHAR* set);
size_t wcsspn(const WCHAR* s, const WCHAR* set);
size_t wcscspn(const WCHAR* s, const WCHAR* set);

// Tokens: the platform's two-argument form keeps its position per thread.
WCHAR* wcstok(WCHAR* s, const WCHAR* delim);
WCHAR* wcstok(WCHAR* s, const WCHAR* delim, WCHAR** context);
WCHAR* wcstok_s(WCHAR* s, const WCHAR* delim, WCHAR** context);

// Duplicates (free with free()) and case changes in place.
WCHAR* _wcsdup(const WCHAR* s);
WCHAR* _wcslwr(WCHAR* s);
WCHAR* _wcsupr(WCHAR* s);
WCHAR* _wcsrev(WCHAR* s);
errno_t _wcslwr_s(WCHAR* s, size_t size);
errno_t _wcsupr_s(WCHAR* s, size_t size);
#define wcslwr _wcslwr
#define wcsupr _wcsupr

// Character classes for WCHAR. Templates so that an int argument still picks the C library's function.
template <class T> requires std::same_as<T, WCHAR> inline WCHAR towlower(T c) { return tarvel::WideLower(c); }
template <class T> requires std::same_as<T, WCHAR> inline WCHAR towupper(T c) { return tarvel::WideUpper(c); }
template <class T> requires std::same_as<T, WCHAR> inline int iswspace(T c) { return tarvel::WideIsSpace(c); }
template <class T> requires std::same_as<T, WCHAR> inline int iswdigit(T c) { return tarvel::WideIsDigit(c); }
template <class T> requires std::same_as<T, WCHAR> inline int iswalpha(T c) { return tarvel::WideIsAlpha(c); }
template <class T> requires std::same_as<T, WCHAR> inline int iswalnum(T c) {
  return tarvel::WideIsAlpha(c) || tarvel::WideIsDigit(c);
}
template <class T> requires std::same_as<T, WCHAR> inline int iswupper(T c) { return tarvel::WideIsUpper(c); }
template <class T> requires std::same_as<T, WCHAR> inline int iswlower(T c) { return tarvel::WideIsLower(c); }
template <class T> requires std::same_as<T, WCHAR> inline int iswpunct(T c) { return tarvel::WideIsPunct(c); }
template <class T> requires std::same_as<T, WCHAR> inline int iswxdigit(T c) { return tarvel::WideIsXDigit(c); }

// Numbers from text. The platform's long is 32 bits: results are clamped to that range (errno ERANGE).
int _wtoi(const WCHAR* s);
long _wtol(const WCHAR* s);
__int64 _wtoi64(const WCHAR* s);
double _wtof(const WCHAR* s);
long wcstol(const WCHAR* s, WCHAR** end, int base);
unsigned long wcstoul(const WCHAR* s, WCHAR** end, int base);
__int64 _wcstoi64(const WCHAR* s, WCHAR** end, int base);
unsigned __int64 _wcstoui64(const WCHAR* s, WCHAR** end, int base);
double wcstod(const WCHAR* s, WCHAR** end);  // '.' is the decimal point, whatever the locale

// Numbers to text (radix 2..36; negative only in radix 10 for the signed forms, as the platform does).
WCHAR* _itow(int value, WCHAR* buf, int radix);
WCHAR* _ltow(long value, WCHAR* buf, int radix);
WCHAR* _ultow(unsigned long value, WCHAR* buf, int radix);
WCHAR* _i64tow(__int64 value, WCHAR* buf, int radix);
WCHAR* _ui64tow(unsigned __int64 value, WCHAR* buf, int radix);
errno_t _itow_s(int value, WCHAR* buf, size_t size, int radix);
errno_t _ltow_s(long value, WCHAR* buf, size_t size, int radix);
errno_t _ultow_s(unsigned long value, WCHAR* buf, size_t size, int radix);
errno_t _i64tow_s(__int64 value, WCHAR* buf, size_t size, int radix);
errno_t _ui64tow_s(unsigned __int64 value, WCHAR* buf, size_t size, int radix);

// Unit arrays.
WCHAR* wmemcpy(WCHAR* dst, const WCHAR* src, size_t count);
WCHAR* wmemmove(WCHAR* dst, const WCHAR* src, size_t count);
WCHAR* wmemset(WCHAR* dst, WCHAR c, size_t count);
int wmemcmp(const WCHAR* a, const WCHAR* b, size_t count);
const WCHAR* wmemchr(const WCHAR* s, WCHAR c, size_t count);
WCHAR* wmemchr(WCHAR* s, WCHAR c, size_t count);

// Bounded forms: size counts WCHARs of dst including the terminator. On error dst becomes "" (when it has room)
// and EINVAL or ERANGE is returned; count _TRUNCATE cuts to fit and returns STRUNCATE.
errno_t wcscpy_s(WCHAR* dst, size_t size, const WCHAR* src);
errno_t wcsncpy_s(WCHAR* dst, size_t size, const WCHAR* src, size_t count);
errno_t wcscat_s(WCHAR* dst, size_t size, const WCHAR* src);
errno_t wcsncat_s(WCHAR* dst, size_t size, const WCHAR* src, size_t count);
errno_t wmemcpy_s(WCHAR* dst, size_t size, const WCHAR* src, size_t count);
errno_t wmemmove_s(WCHAR* dst, size_t size, const WCHAR* src, size_t count);
template <size_t N> inline errno_t wcscpy_s(WCHAR (&dst)[N], const WCHAR* src) { return wcscpy_s(dst, N, src); }
template <size_t N> inline errno_t wcscat_s(WCHAR (&dst)[N], const WCHAR* src) { return wcscat_s(dst, N, src); }
template <size_t N> inline errno_t wcsncpy_s(WCHAR (&dst)[N], const WCHAR* src, size_t count) {
  return wcsncpy_s(dst, N, src, count);
}
template <size_t N> inline errno_t wcsncat_s(WCHAR (&dst)[N], const WCHAR* src, size_t count) {
  return wcsncat_s(dst, N, src, count);
}

// The window system's string functions. lstrcmpi compares without regard to case, unit by unit.
int lstrlen(const WCHAR* s);  // 0 for a null pointer
WCHAR* lstrcpy(WCHAR* dst, const WCHAR* src);
WCHAR* lstrcpyn(WCHAR* dst, const WCHAR* src, int max);  // copies at most max - 1 units, always terminates
WCHAR* lstrcat(WCHAR* dst, const WCHAR* src);
int lstrcmp(const WCHAR* a, const WCHAR* b);   // -1, 0 or 1
int lstrcmpi(const WCHAR* a, const WCHAR* b);  // -1, 0 or 1
#define lstrlenW lstrlen
#define lstrcpyW lstrcpy
#define lstrcpynW lstrcpyn
#define lstrcatW lstrcat
#define lstrcmpW lstrcmp
#define lstrcmpiW lstrcmpi
WCHAR* CharLower(WCHAR* s);  // a value below 0x10000 in place of the pointer converts that one character
WCHAR* CharUpper(WCHAR* s);
DWORD CharLowerBuff(WCHAR* s, DWORD count);
DWORD CharUpperBuff(WCHAR* s, DWORD count);
WCHAR* CharNext(const WCHAR* s);
WCHAR* CharPrev(const WCHAR* start, const WCHAR* s);
#define CharLowerW CharLower
#define CharUpperW CharUpper
#define CharLowerBuffW CharLowerBuff
#define CharUpperBuffW CharUpperBuff
#define CharNextW CharNext
#define CharPrevW CharPrev

// Safe string functions: cch counts WCHARs of dst including the terminator (at most STRSAFE_MAX_CCH).
// A text that does not fit is cut, terminated, and STRSAFE_E_INSUFFICIENT_BUFFER returned.
#define STRSAFE_MAX_CCH 2147483647
#define STRSAFE_E_INSUFFICIENT_BUFFER ((HRESULT)0x8007007AL)
#define STRSAFE_E_INVALID_PARAMETER ((HRESULT)0x80070057L)
#define STRSAFE_E_END_OF_FILE ((HRESULT)0x80070026L)
HRESULT StringCchCopy(WCHAR* dst, size_t cch, const WCHAR* src);
HRESULT StringCchCopyN(WCHAR* dst, size_t cch, const WCHAR* src, size_t count);
HRESULT StringCchCat(WCHAR* dst, size_t cch, const WCHAR* src);
HRESULT StringCchCatN(WCHAR* dst, size_t cch, const WCHAR* src, size_t count);
HRESULT StringCchLength(const WCHAR* s, size_t max, size_t* length);
HRESULT StringCbCopy(WCHAR* dst, size_t cb, const WCHAR* src);
HRESULT StringCbCopyN(WCHAR* dst, size_t cb, const WCHAR* src, size_t cbCount);
HRESULT StringCbCat(WCHAR* dst, size_t cb, const WCHAR* src);
HRESULT StringCbCatN(WCHAR* dst, size_t cb, const WCHAR* src, size_t cbCount);
HRESULT StringCbLength(const WCHAR* s, size_t maxBytes, size_t* bytes);
#define StringCchCopyW StringCchCopy
#define StringCchCopyNW StringCchCopyN
#define StringCchCatW StringCchCat
#define StringCchCatNW StringCchCatN
#define StringCchLengthW StringCchLength
#define StringCbCopyW StringCbCopy
#define StringCbCopyNW StringCbCopyN
#define StringCbCatW StringCbCat
#define StringCbCatNW StringCbCatN
#define StringCbLengthW StringCbLength

// Generic-text names (TCHAR is WCHAR).
#define _tcslen wcslen
#define _tcsnlen wcsnlen
#define _tcscpy wcscpy
#define _tcsncpy wcsncpy
#define _tcscat wcscat
#define _tcsncat wcsncat
#define _tcscmp wcscmp
#define _tcsncmp wcsncmp
#define _tcsicmp _wcsicmp
#define _tcsnicmp _wcsnicmp
#define _tcschr wcschr
#define _tcsrchr wcsrchr
#define _tcsstr wcsstr
#define _tcspbrk wcspbrk
#define _tcsspn wcsspn
#define _tcscspn wcscspn
#define _tcstok wcstok
#define _tcstok_s wcstok_s
#define _tcsdup _wcsdup
#define _tcslwr _wcslwr
#define _tcsupr _wcsupr
#define _tcsrev _wcsrev
#define _tcscpy_s wcscpy_s
#define _tcsncpy_s wcsncpy_s
#define _tcscat_s wcscat_s
#define _tcsncat_s wcsncat_s
#define _ttoi _wtoi
#define _ttol _wtol
#define _ttoi64 _wtoi64
#define _tstoi _wtoi
#define _tstol _wtol
#define _tstoi64 _wtoi64
#define _ttof _wtof
#define _tcstol wcstol
#define _tcstoul wcstoul
#define _tcstoi64 _wcstoi64
#define _tcstoui64 _wcstoui64
#define _tcstod wcstod
#define _itot _itow
#define _ltot _ltow
#define _ultot _ultow
#define _i64tot _i64tow
#define _ui64tot _ui64tow
#define _itot_s _itow_s
#define _ltot_s _ltow_s
#define _ultot_s _ultow_s
#define _totlower towlower
#define _totupper towupper
#define _istspace iswspace
#define _istdigit iswdigit
#define _istalpha iswalpha
#define _istalnum iswalnum
#define _istupper iswupper
#define _istlower iswlower
#define _istpunct iswpunct
#define _istxdigit iswxdigit
#define _tmemcpy wmemcpy
#define _tmemmove wmemmove
#define _tmemset wmemset
