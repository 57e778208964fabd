/*
 * Pins a Central European time zone so that one known instant can be checked from SYSTEMTIME, from
 * FILETIME and by its local fields.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include <afx.h>

TEST(CTime, LocalFieldsRoundTripAndBadFieldsThrow) {
  const char* saved = getenv("TZ");
  std::string oldTz = saved ? saved : "";
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  tzset();
  SYSTEMTIME summer = {2024, 7, 0, 14, 23, 45, 10, 0};
  CTime t(summer);
  EXPECT_EQ(t.GetTime(), time_t(1720993510));  // 21:45:10 UTC
  EXPECT_EQ(t.GetYear(), 2024);
  EXPECT_EQ(t.GetMonth(), 7);
  EXPECT_EQ(t.GetDay(), 14);
  EXPECT_EQ(t.GetHour(), 23);
  EXPECT_EQ(t.GetDayOfWeek(), 1);  // a Sunday
  FILETIME utc;
  ULARGE_INTEGER ticks;
  // FILETIME counts 100-nanosecond ticks from 1601, which lies 11644473600 seconds before 1970.
  ticks.QuadPart = (1720993510ULL + 11644473600ULL) * 10000000ULL;
  utc.dwLowDateTime = ticks.LowPart;
  utc.dwHighDateTime = ticks.HighPart;
  EXPECT_EQ(CTime(utc).GetTime(), t.GetTime());
  SYSTEMTIME bad = summer;
  bad.wMonth = 13;
  EXPECT_THROW(CTime{bad}, CInvalidArgException);
  // The zone belongs to the whole process, so later tests need the saved one back, or none if it
  // was unset.
  if (saved) setenv("TZ", oldTz.c_str(), 1); else unsetenv("TZ");
  tzset();
}
