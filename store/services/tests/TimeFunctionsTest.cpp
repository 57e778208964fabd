/*
 * Checks the conversions between seconds since 1970, calendar records and FILETIME, and the short
 * date text shown for an article. The results depend on process-wide state: TZ, LANG and the
 * platform clock. Scoped objects put TZ and LANG back, but the clock is released by an explicit
 * UseReal at the end of a test, so a new test that fixes the clock needs that call too.
 */
#include <gtest/gtest.h>

#include "ServicesTestSupport.h"
#include "TimeFunctions.h"

namespace {

// The fields are taken as UTC, with seconds left at zero, because SystemTimeToFileTime applies no
// time zone.
FILETIME FileTimeOf(int year, int month, int day, int hour, int minute) {
  SYSTEMTIME time = {};
  time.wYear = static_cast<WORD>(year);
  time.wMonth = static_cast<WORD>(month);
  time.wDay = static_cast<WORD>(day);
  time.wHour = static_cast<WORD>(hour);
  time.wMinute = static_cast<WORD>(minute);
  FILETIME fileTime = {};
  SystemTimeToFileTime(&time, &fileTime);
  return fileTime;
}

class ScopedLang {
public:
  explicit ScopedLang(const char* lang) {
    // The old value is copied, since the pointer from getenv may not outlive the setenv that
    // follows.
    if (const char* old = std::getenv("LANG")) old_ = old, had_ = true;
    setenv("LANG", lang, 1);
  }
  ~ScopedLang() {
    if (had_)
      setenv("LANG", old_.c_str(), 1);
    else
      unsetenv("LANG");
  }

private:
  std::string old_;
  bool had_ = false;
};

// Weekdays count from Sunday as 0, so Thursday 1 January 1970 is 4. Days of the year count from 0
// as well: 29 February 2000 is 31 + 28 = 59. The last case lies past 2038, where a signed 32-bit
// count would have ended.
TEST(TimeFunctions, UtcRecords) {
  struct {
    CeTimeValue time;
    int year, month, day, hour, minute, second, weekday, yearDay;
  } cases[] = {
      {0, 1970, 1, 1, 0, 0, 0, 4, 0},
      {86399, 1970, 1, 1, 23, 59, 59, 4, 0},
      {951782400, 2000, 2, 29, 0, 0, 0, 2, 59},
      {1230681600, 2008, 12, 31, 0, 0, 0, 3, 365},
      {4294967295u, 2106, 2, 7, 6, 28, 15, 0, 37},
  };
  for (const auto& c : cases) {
    const struct tm* r = CeGmTime(&c.time);
    EXPECT_EQ(r->tm_year + 1900, c.year) << c.time;
    EXPECT_EQ(r->tm_mon + 1, c.month) << c.time;
    EXPECT_EQ(r->tm_mday, c.day) << c.time;
    EXPECT_EQ(r->tm_hour, c.hour) << c.time;
    EXPECT_EQ(r->tm_min, c.minute) << c.time;
    EXPECT_EQ(r->tm_sec, c.second) << c.time;
    EXPECT_EQ(r->tm_wday, c.weekday) << c.time;
    EXPECT_EQ(r->tm_yday, c.yearDay) << c.time;
    EXPECT_EQ(r->tm_isdst, 0);
  }
}

TEST(TimeFunctions, LocalTimeUsesTheOffsetOfTheDate) {
  // The rule puts local time one hour ahead of UTC in winter and two from the last Sunday of March
  // to the last Sunday of October. So 10:00 UTC on 1 March reads 11, and 04:00 UTC on 10 June
  // reads 6.
  ScopedZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  CeTimeValue winter = 1204365600;  // 2008-03-01 10:00:00 UTC
  CeTimeValue summer = 1055217600;  // 2003-06-10 04:00:00 UTC
  EXPECT_EQ(CeLocalTime(&winter)->tm_hour, 11);
  EXPECT_EQ(CeLocalTime(&summer)->tm_hour, 6);

  struct tm record = {};
  // 01:00 on 1 January 1970 in this zone is midnight UTC, so 0 is a valid result here and failure
  // needs the separate value -1.
  record.tm_year = 70, record.tm_mon = 0, record.tm_mday = 1, record.tm_hour = 1;
  EXPECT_EQ(CeMkTime(&record), 0u);
  record = *CeLocalTime(&summer);
  EXPECT_EQ(CeMkTime(&record), summer);
  record.tm_mday = 31;  // 31 June
  // The standard mktime would carry 31 June over to 1 July; this one refuses it.
  EXPECT_EQ(CeMkTime(&record), static_cast<CeTimeValue>(-1));
  // Months count from 0, so 12 is one past December.
  record.tm_mon = 12;
  EXPECT_EQ(CeMkTime(&record), static_cast<CeTimeValue>(-1));
  EXPECT_EQ(CeMkTime(nullptr), static_cast<CeTimeValue>(-1));
}

TEST(TimeFunctions, DaysSecondsAndNow) {
  SYSTEMTIME time = {};
  time.wYear = 2008, time.wMonth = 12, time.wDay = 31, time.wHour = 23;
  EXPECT_EQ(DayOfYear(time), 365);
  time.wYear = 2007;
  EXPECT_EQ(DayOfYear(time), 364);
  time.wMonth = 1, time.wDay = 1;
  EXPECT_EQ(DayOfYear(time), 0);

  FILETIME epoch = {};
  // FILETIME counts steps of 100 ns from 1601. The constant is the distance to 1970, and one day
  // adds 86400 times ten million steps; the sum is then split into two 32-bit halves.
  ULONGLONG value = 116444736000000000ULL + 10000000ULL * 86400;
  epoch.dwLowDateTime = static_cast<DWORD>(value);
  epoch.dwHighDateTime = static_cast<DWORD>(value >> 32);
  EXPECT_EQ(FileTimeToSeconds(epoch), 86400u);

  // Without a place to store the time the result is 0, unlike the standard time(), which accepts
  // null and still returns the time.
  EXPECT_EQ(CeTime(nullptr), 0u);
  PlatformClock::SetFixed(FileTimeOf(2008, 3, 5, 12, 0));
  CeTimeValue now = 0;
  EXPECT_EQ(CeTime(&now), 1204718400u);
  EXPECT_EQ(now, 1204718400u);
  PlatformClock::UseReal();
}

// With the zone at UTC and the clock at noon on 5 March 2008, that date reads "Today" and the day
// before gets its month name. Month 13 has no name and leaves only the day, and text not in the
// full form comes back unchanged.
TEST(TimeFunctions, ArticleDateText) {
  ScopedZone zone("UTC0");
  PlatformClock::SetFixed(FileTimeOf(2008, 3, 5, 12, 0));
  {
    ScopedLang lang("en_GB.UTF-8");  // 24-hour clock
    EXPECT_EQ(Narrow(FormatArticleDate(u"2008-03-05 14:07:00")), "Today, 14:07");
    EXPECT_EQ(Narrow(FormatArticleDate(u"2008-03-04 14:07:00")), "Mar 04, 14:07");
    EXPECT_EQ(Narrow(FormatArticleDate(u"2008-13-04 14:07:00")), "04, 14:07");
    EXPECT_EQ(Narrow(FormatArticleDate(u"2008-3-5")), "2008-3-5");
    EXPECT_EQ(Narrow(FormatArticleDate(u"")), "");
  }
  {
    ScopedLang lang("en_US.UTF-8");  // 12-hour clock
    // Hour 14 becomes 02 PM, and hour 0 is written as 12 AM.
    EXPECT_EQ(Narrow(FormatArticleDate(u"2008-03-04 14:07:00")), "Mar 04, 02:07 PM");
    EXPECT_EQ(Narrow(FormatArticleDate(u"2008-03-04 00:05:00")), "Mar 04, 12:05 AM");
  }
  {
    ScopedLang lang("de_DE.UTF-8");
    EXPECT_EQ(Narrow(FormatArticleDate(u"2008-03-04 14:07:00")), "Mrz 04, 14:07");
  }
  PlatformClock::UseReal();
}

}  // namespace
