/*
 * Converts between seconds since 1970, broken-down records and display text. The UTC side is pure
 * day arithmetic: FillUtc splits seconds into days and a time of day and uses DaysFromCivil for
 * the day of the year. The local side asks the C library, and falls back to FillUtc when that
 * fails. The two record functions each fill their own file-level static record, so a caller copies
 * what it wants to keep before calling the same one again.
 */
#include "TimeFunctions.h"

#include "Translation.h"

// Counts years from March, so that the leap day is the last day of its year and shifts no month
// after it. 400-year eras of 146097 days then repeat exactly. For 2000-03-01 the era is 5 and the
// day of the era 0, giving 5 * 146097 - 719468 = 11017. January and February belong to the year
// before, hence the decrement.
long long DaysFromCivil(long long year, unsigned month, unsigned day) {
  year -= month <= 2;
  const long long era = (year >= 0 ? year : year - 399) / 400;
  const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
  // With March as month 0, (153 * m + 2) / 5 gives the days before month m: 0 for March, 31 for
  // April, 61 for May.
  const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + static_cast<long long>(dayOfEra) - 719468;
}

// The month indexes the table directly, so callers check 1 to 12 first.
int DaysInMonth(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

namespace {

const ULONGLONG kEpochFileTime = 116444736000000000ULL;
const ULONGLONG kIntervalsPerSecond = 10000000ULL;

struct tm g_gmRecord;
struct tm g_localRecord;

// The inverse of DaysFromCivil. Day 0 lies in era 4 at day 135080, which gives March-based year
// 1969, day 306, month index 10: January 1, and the year moves on to 1970.
void FillUtc(CeTimeValue time, struct tm& out) {
  long long days = time / 86400;
  int seconds = static_cast<int>(time % 86400);
  // Civil date from days since 1970.
  long long z = days + 719468;
  const long long era = z / 146097;
  const unsigned dayOfEra = static_cast<unsigned>(z - era * 146097);
  // Takes out the leap days before dividing by 365. The last term keeps day 146096, the leap day
  // closing an era, in year 399 instead of 400.
  const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  long long year = static_cast<long long>(yearOfEra) + era * 400;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const unsigned mp = (5 * dayOfYear + 2) / 153;
  const unsigned day = dayOfYear - (153 * mp + 2) / 5 + 1;
  const unsigned month = mp < 10 ? mp + 3 : mp - 9;
  year += month <= 2;
  out = {};
  out.tm_sec = seconds % 60;
  out.tm_min = seconds / 60 % 60;
  out.tm_hour = seconds / 3600;
  out.tm_mday = static_cast<int>(day);
  out.tm_mon = static_cast<int>(month) - 1;
  out.tm_year = static_cast<int>(year) - 1900;
  // 1970-01-01 was a Thursday, weekday 4 counted from Sunday.
  out.tm_wday = static_cast<int>((days + 4) % 7);
  out.tm_yday = static_cast<int>(days - DaysFromCivil(year, 1, 1));
  out.tm_isdst = 0;
}

}  // namespace

CeTimeValue CeTime(CeTimeValue* now) {
  if (!now) return 0;
  FILETIME fileTime;
  GetSystemTimeAsFileTime(&fileTime);
  *now = FileTimeToSeconds(fileTime);
  return *now;
}

CeTimeValue FileTimeToSeconds(FILETIME fileTime) {
  ULONGLONG value = (static_cast<ULONGLONG>(fileTime.dwHighDateTime) << 32) | fileTime.dwLowDateTime;
  return static_cast<CeTimeValue>((value - kEpochFileTime) / kIntervalsPerSecond);
}

// A month outside 1 to 12 also gives 0, the same result as January 1.
int DayOfYear(const SYSTEMTIME& time) {
  if (time.wMonth < 1 || time.wMonth > 12) return 0;
  return static_cast<int>(DaysFromCivil(time.wYear, time.wMonth, time.wDay) - DaysFromCivil(time.wYear, 1, 1));
}

struct tm* CeGmTime(const CeTimeValue* time) {
  FillUtc(time ? *time : 0, g_gmRecord);
  return &g_gmRecord;
}

struct tm* CeLocalTime(const CeTimeValue* time) {
  // The zone rules in force at that date, daylight saving included.
  time_t value = static_cast<time_t>(time ? *time : 0);
  struct tm local = {};
  if (!localtime_r(&value, &local)) {
    FillUtc(time ? *time : 0, g_localRecord);
    return &g_localRecord;
  }
  // The hour already includes daylight saving; the flag is cleared, and CeMkTime works out the
  // offset anew rather than reading it.
  local.tm_isdst = 0;
  g_localRecord = local;
  return &g_localRecord;
}

CeTimeValue CeMkTime(const struct tm* record) {
  const CeTimeValue invalid = static_cast<CeTimeValue>(-1);
  if (!record) return invalid;
  int year = record->tm_year + 1900;
  int month = record->tm_mon + 1;
  // 1969 is let through because late December 31 local time west of Greenwich is already 1970 in
  // UTC; the exact limits are checked on the result. The month test must stand before DaysInMonth,
  // which indexes by it.
  if (year < 1969 || year > 2107 || month < 1 || month > 12 || record->tm_mday < 1 ||
      record->tm_mday > DaysInMonth(year, month) || record->tm_hour < 0 || record->tm_hour > 23 ||
      record->tm_min < 0 || record->tm_min > 59 || record->tm_sec < 0 || record->tm_sec > 61)
    return invalid;
  // mktime normalizes the record it is given, so it works on a copy and the caller's stays
  // unchanged.
  struct tm copy = {};
  copy.tm_year = record->tm_year;
  copy.tm_mon = record->tm_mon;
  copy.tm_mday = record->tm_mday;
  copy.tm_hour = record->tm_hour;
  copy.tm_min = record->tm_min;
  copy.tm_sec = record->tm_sec;
  copy.tm_isdst = -1;  // the offset in force at that date
  time_t value = mktime(&copy);
  // The largest 32-bit value is the failure result, so the last time accepted is one below it.
  if (value < 0 || value > static_cast<time_t>(0xFFFFFFFEu)) return invalid;
  return static_cast<CeTimeValue>(value);
}

namespace {

// Stops at the first character that is no digit or at the end of the text, so a missing field
// reads as 0.
int NumberAt(const CString& text, int position, int length) {
  int value = 0;
  for (int i = position; i < position + length && i < text.GetLength(); ++i) {
    WCHAR c = text[i];
    if (c < u'0' || c > u'9') break;
    value = value * 10 + (c - u'0');
  }
  return value;
}

CString LocaleText(LCTYPE type) {
  WCHAR buffer[16] = {};
  if (GetLocaleInfo(LOCALE_USER_DEFAULT, type, buffer, 16) <= 0) return CString();
  buffer[15] = 0;
  return CString(buffer);
}

}  // namespace

// Fields are taken by fixed position, not by separator. A text under 10 characters has no full
// date and comes back unchanged.
CString FormatArticleDate(CString date) {
  if (date.GetLength() < 10) return date;
  int year = NumberAt(date, 0, 4);
  int month = NumberAt(date, 5, 2);
  int day = NumberAt(date, 8, 2);
  int hour = NumberAt(date, 11, 2);
  int minute = NumberAt(date, 14, 2);
  (void)year;

  SYSTEMTIME now;
  GetLocalTime(&now);
  CString today;
  today.Format(u"%04d-%02d-%02d", now.wYear, now.wMonth, now.wDay);

  CString result;
  if (date.Find(today) >= 0) {
    result = Translate(u"Today") + u", ";
  } else {
    if (month >= 1 && month <= 12) {
      CString name = LocaleText(LOCALE_SABBREVMONTHNAME1 + static_cast<LCTYPE>(month - 1));
      if (!name.IsEmpty()) result = name + u" ";
    }
    CString dayText;
    dayText.Format(u"%02d, ", day % 100);
    result += dayText;
  }

  CString time;
  // "1" means a 24-hour clock. Otherwise hour 0 becomes 12 AM, 12 stays 12 PM and 14 becomes 02
  // PM.
  if (LocaleText(LOCALE_ITIME) == u"1") {
    time.Format(u"%02d:%02d", hour % 100, minute % 100);
  } else {
    int hour12 = hour % 12 == 0 ? 12 : hour % 12;
    time.Format(u"%02d:%02d ", hour12, minute % 100);
    bool morning = hour < 12;
    CString designator = LocaleText(morning ? LOCALE_S1159 : LOCALE_S2359);
    time += designator.IsEmpty() ? CString(morning ? u"AM" : u"PM") : designator;
  }
  return result + time;
}

CString LocalTimeText() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  CString text;
  text.Format(u"%04d-%02d-%02d %02d:%02d:%02d", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
              now.wSecond);
  return text;
}
