// Calendar functions over seconds since 1970 (unsigned 32 bits: 1970 to 2106) and the short article date text.
// Local time follows the C library's time zone, with the offset in force at the date converted.
#pragma once

#include <ctime>

#include <afx.h>

typedef DWORD CeTimeValue;

// Current UTC time in seconds, also stored through now; a null pointer returns 0.
CeTimeValue CeTime(CeTimeValue* now);
CeTimeValue FileTimeToSeconds(FILETIME fileTime);
// Whole days since January 1 of the time's year (0 for January 1).
int DayOfYear(const SYSTEMTIME& time);
// Broken-down UTC and local time in a static record of each function (overwritten by the next call).
struct tm* CeGmTime(const CeTimeValue* time);
struct tm* CeLocalTime(const CeTimeValue* time);
// Broken-down local time to seconds; (CeTimeValue)-1 when the fields are out of range or outside 1970 to 2106.
CeTimeValue CeMkTime(const struct tm* record);
// Days since 1970-01-01 of a Gregorian date, and the days of a month (month 1-12).
long long DaysFromCivil(long long year, unsigned month, unsigned day);
int DaysInMonth(int year, int month);
// The local time now as the article file stores dates: "%04d-%02d-%02d %02d:%02d:%02d".
CString LocalTimeText();
// "Today, 14:07" or "Mar 05, 14:07" (12-hour locales: "Mar 05, 02:07 PM") from "%04d-%02d-%02d %02d:%02d:%02d".
CString FormatArticleDate(CString date);
