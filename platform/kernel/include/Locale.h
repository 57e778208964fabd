// Locale answers from a small table of our own: English unless LANG names one of de, fr, es, it, ru, nl, pt.
#pragma once

#include "WinTypes.h"

// Declares the locale queries and string comparison, with the numeric ids they take. A caller gets
// an LCID from one of the default getters or builds it with MAKELANGID and MAKELCID. It then
// passes that to GetLocaleInfo with an LCTYPE constant naming the wanted item, or to CompareString
// with the NORM_ flags.
typedef DWORD LCID;
typedef WORD LANGID;
typedef DWORD LCTYPE;

// The primary language fills the low 10 bits and the sublanguage the 6 above: LANG_GERMAN with
// SUBLANG_DEFAULT gives 0x0400 | 0x07 = 0x0407.
#define MAKELANGID(primary, sub) ((((WORD)(sub)) << 10) | (WORD)(primary))
#define PRIMARYLANGID(lang) ((WORD)(lang) & 0x3ff)
#define SUBLANGID(lang) ((WORD)(lang) >> 10)
// The sort id goes in the high word, so with SORT_DEFAULT the LCID has the same number as its
// LANGID.
#define MAKELCID(lang, sort) ((DWORD)((((DWORD)((WORD)(sort))) << 16) | ((DWORD)((WORD)(lang)))))
#define LANGIDFROMLCID(lcid) ((WORD)(lcid))
#define SORT_DEFAULT 0

#define LANG_NEUTRAL 0x00
#define LANG_CHINESE 0x04
#define LANG_GERMAN 0x07
#define LANG_ENGLISH 0x09
#define LANG_SPANISH 0x0a
#define LANG_FRENCH 0x0c
#define LANG_ITALIAN 0x10
#define LANG_JAPANESE 0x11
#define LANG_KOREAN 0x12
#define LANG_DUTCH 0x13
#define LANG_PORTUGUESE 0x16
#define LANG_RUSSIAN 0x19
#define SUBLANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01

// Equals LANG_NEUTRAL with SUBLANG_DEFAULT (1 << 10), a placeholder and not a real language.
#define LOCALE_USER_DEFAULT 0x0400
#define LOCALE_SYSTEM_DEFAULT 0x0800
#define LOCALE_NEUTRAL 0x0000

// A flag to be ORed into an LCTYPE; it is the top bit, which none of the item numbers here use.
#define LOCALE_NOUSEROVERRIDE 0x80000000u
#define LOCALE_ILANGUAGE 0x0001
#define LOCALE_SLANGUAGE 0x0002
#define LOCALE_SENGLANGUAGE 0x1001
#define LOCALE_SABBREVLANGNAME 0x0003
#define LOCALE_SNATIVELANGNAME 0x0004
#define LOCALE_SISO639LANGNAME 0x0059
#define LOCALE_SISO3166CTRYNAME 0x005A
#define LOCALE_SDECIMAL 0x000E
#define LOCALE_STHOUSAND 0x000F
#define LOCALE_SDATE 0x001D
#define LOCALE_STIME 0x001E
#define LOCALE_SSHORTDATE 0x001F
#define LOCALE_SLONGDATE 0x0020
#define LOCALE_STIMEFORMAT 0x1003
#define LOCALE_ITIME 0x0023
#define LOCALE_S1159 0x0028
#define LOCALE_S2359 0x0029
#define LOCALE_SDAYNAME1 0x002A  // Monday; 2A..30
#define LOCALE_SABBREVDAYNAME1 0x0031  // 31..37
#define LOCALE_SMONTHNAME1 0x0038  // 38..43
// January; the numbers run on to December at 0x4F, so a month from 1 to 12 is this plus month - 1.
// The thirteenth lies outside the run.
#define LOCALE_SABBREVMONTHNAME1 0x0044
#define LOCALE_SABBREVMONTHNAME2 0x0045
#define LOCALE_SABBREVMONTHNAME3 0x0046
#define LOCALE_SABBREVMONTHNAME4 0x0047
#define LOCALE_SABBREVMONTHNAME5 0x0048
#define LOCALE_SABBREVMONTHNAME6 0x0049
#define LOCALE_SABBREVMONTHNAME7 0x004A
#define LOCALE_SABBREVMONTHNAME8 0x004B
#define LOCALE_SABBREVMONTHNAME9 0x004C
#define LOCALE_SABBREVMONTHNAME10 0x004D
#define LOCALE_SABBREVMONTHNAME11 0x004E
#define LOCALE_SABBREVMONTHNAME12 0x004F
#define LOCALE_SABBREVMONTHNAME13 0x100F  // empty: the calendar has twelve months
#define LOCALE_SMONTHNAME13 0x100E
#define LOCALE_IDEFAULTANSICODEPAGE 0x1004

// Characters written including the terminator; with count 0 the size needed. 0 on failure (GetLastError).
int GetLocaleInfo(LCID locale, LCTYPE type, LPWSTR data, int count);
LCID GetUserDefaultLCID();
LCID GetSystemDefaultLCID();
LANGID GetUserDefaultLangID();
LANGID GetSystemDefaultLangID();
LANGID GetUserDefaultUILanguage();

#define NORM_IGNORECASE 0x00000001
#define NORM_IGNORENONSPACE 0x00000002
#define NORM_IGNORESYMBOLS 0x00000004
#define NORM_IGNOREKANATYPE 0x00010000
#define NORM_IGNOREWIDTH 0x00020000
#define SORT_STRINGSORT 0x00001000
// Subtracting CSTR_EQUAL from a result gives the usual negative, zero or positive order.
#define CSTR_LESS_THAN 1
#define CSTR_EQUAL 2
#define CSTR_GREATER_THAN 3

// Compares by code point (NORM_IGNORECASE: of the lower-case forms); length -1: up to the terminator.
int CompareString(LCID locale, DWORD flags, LPCWSTR a, int lengthA, LPCWSTR b, int lengthB);

#define GetLocaleInfoW GetLocaleInfo
#define CompareStringW CompareString
