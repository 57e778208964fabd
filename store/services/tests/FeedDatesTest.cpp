/*
 * Checks how feed dates in RFC 822 and ISO style become "YYYY-MM-DD hh:mm:ss" in local time.
 * Tables of input texts run through NormalizeFeedDate twice, once with the process in UTC and once
 * in Central Europe, each row holding the expected text for both zones. Further tests go below
 * that function: the two parsers that give UTC seconds, the zone offset parser, and the pattern
 * matcher that fills a struct tm from a format string.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "FeedDates.h"
#include "ServicesTestSupport.h"

namespace {

// Zone strings in the POSIX form count hours west of Greenwich as positive, so "CET-1" means one
// hour ahead of UTC.
const char kUtc[] = "UTC0";
// Central Europe: +1 in winter, +2 in summer (last Sunday of March to last Sunday of October).
const char kCentralEurope[] = "CET-1CEST,M3.5.0,M10.5.0/3";

// "" as an expectation: the buffer stays as it was; "KEEP": result 0, the caller keeps the text.
struct DateCase {
  // The raw date as a feed would give it; it also labels a failing row.
  const char* text;
  // The expected buffer with the process zone set to kUtc, which is therefore the moment in UTC.
  const char* utc;
  // The same moment in kCentralEurope: one hour later than the utc column in winter, two in
  // summer.
  const char* centralEurope;
};

// The zone's offset is subtracted to reach UTC, then the local offset is added: 10:00 at -0800 in
// March is 18:00 UTC and 19:00 in Central Europe. The single letter A stands for -1 hour, so 10:00
// becomes 11:00 UTC. MESZ is not a known name and counts as UTC instead of matching the letter M.
// A full date and time without a zone gives "KEEP", while a bare ISO date is midnight UTC. 31 Jun
// is refused although 31 is a valid day number in other months.
const DateCase kDates[] = {
    {"Tue, 10 Jun 2003 04:00:00 GMT", "2003-06-10 04:00:00", "2003-06-10 06:00:00"},
    {"10 Jun 03 04:00:00 +0000", "2003-06-10 04:00:00", "2003-06-10 06:00:00"},
    {"Sat, 01 Mar 2008 10:00:00 -0800", "2008-03-01 18:00:00", "2008-03-01 19:00:00"},
    {"Sat, 01 Mar 2008 10:00:00 EST", "2008-03-01 15:00:00", "2008-03-01 16:00:00"},
    {"Sat, 01 Mar 2008 10:00:00 MST", "2008-03-01 17:00:00", "2008-03-01 18:00:00"},
    {"Sat, 01 Mar 2008 10:00:00 (PDT)", "2008-03-01 17:00:00", "2008-03-01 18:00:00"},
    {"Sat, 01 Mar 2008 10:00:00 UTC", "2008-03-01 10:00:00", "2008-03-01 11:00:00"},
    {"Sat, 01 Mar 2008 10:00:00 A", "2008-03-01 11:00:00", "2008-03-01 12:00:00"},
    // Zone names: whole words, any case.
    {"Sat, 01 Mar 2008 10:00:00 est", "2008-03-01 15:00:00", "2008-03-01 16:00:00"},
    {"Sat, 01 Mar 2008 10:00:00 MESZ", "2008-03-01 10:00:00", "2008-03-01 11:00:00"},
    {"Sat, 01 Mar 2008 10:00:00 +05:30", "2008-03-01 04:30:00", "2008-03-01 05:30:00"},
    {"Sat, 01 Mar 2008 10:00:00 +0530", "2008-03-01 04:30:00", "2008-03-01 05:30:00"},
    {"10 JUN 2003 04:00:00 GMT", "2003-06-10 04:00:00", "2003-06-10 06:00:00"},
    {"10 june 2003 04:00:00 GMT", "2003-06-10 04:00:00", "2003-06-10 06:00:00"},
    {"10 Jun 2003 04:00 GMT", "2003-06-10 04:00:00", "2003-06-10 06:00:00"},
    {"2003-06-10T04:00:00Z", "2003-06-10 04:00:00", "2003-06-10 06:00:00"},
    {"2003-06-10T04:00Z", "2003-06-10 04:00:00", "2003-06-10 06:00:00"},
    {"2003-06-10T04:00:00+0200", "2003-06-10 02:00:00", "2003-06-10 04:00:00"},
    {"2003-06-10T04:00:00+02:00", "2003-06-10 02:00:00", "2003-06-10 04:00:00"},
    {"2003-06-10T04:00:00-05:00", "2003-06-10 09:00:00", "2003-06-10 11:00:00"},
    {"2003-06-10T04:00:45Z", "2003-06-10 04:00:45", "2003-06-10 06:00:45"},
    {"2003-06-10T04:00:5Z", "2003-06-10 04:00:05", "2003-06-10 06:00:05"},
    {"2003-06-10T04:00:00.000+02:00", "2003-06-10 02:00:00", "2003-06-10 04:00:00"},
    {"2003-06-10 04:00:00 GMT", "2003-06-10 04:00:00", "2003-06-10 06:00:00"},
    {"2003-06-10 04:00:00+02:00", "2003-06-10 02:00:00", "2003-06-10 04:00:00"},
    {"2003-06-10", "2003-06-10 00:00:00", "2003-06-10 02:00:00"},
    // The night the clocks go back: both times are 02:30 local.
    {"2008-10-26T00:30:00Z", "2008-10-26 00:30:00", "2008-10-26 02:30:00"},
    {"2008-10-26T01:30:00Z", "2008-10-26 01:30:00", "2008-10-26 02:30:00"},
    {"2003-06-10 04:00:00", "KEEP", "KEEP"},
    {"", "KEEP", "KEEP"},
    {"yesterday", "", ""},
    {"20030610T040000Z", "", ""},
    {"31 Jun 2003 04:00:00 GMT", "", ""},
    {"Thu, 01 Jan 1970 00:00:00 GMT", "", ""},
    {"Wed, 31 Dec 1969 23:00:00 GMT", "", ""},
    {"1234567", "", ""},
};

// Runs kDates in one zone; centralEurope picks the column and must agree with the zone string
// passed beside it.
void CheckDates(const char* zone, bool centralEurope) {
  // The zone has to be in place before the conversion, because NormalizeFeedDate writes local
  // time.
  ScopedZone scoped(zone);
  for (const DateCase& c : kDates) {
    CString text(c.text);
    // Starts out all zero, so a buffer that was left alone reads as "". That is how the rows
    // expecting "" are checked. The longest result, such as "2003-06-10 04:00:00", takes 19
    // characters and a terminator.
    WCHAR buffer[32] = {};
    int result = NormalizeFeedDate(text, buffer);
    const char* expected = centralEurope ? c.centralEurope : c.utc;
    // The result is what tells the two outcomes without a date apart: here it is 0, while an
    // unreadable text such as "yesterday" gives 1, and the buffer is empty in both.
    if (std::string(expected) == "KEEP") {
      EXPECT_EQ(result, 0) << c.text;
      EXPECT_EQ(buffer[0], 0) << c.text;
    } else {
      EXPECT_EQ(result, 1) << c.text;
      EXPECT_EQ(Narrow(CString(buffer)), expected) << c.text << " in " << zone;
    }
  }
}

// Forms real feeds publish: zone names beyond RFC 822's, dates without a time, other orders, stray commas.
const DateCase kRealWorld[] = {
    {"Wed, 02 Oct 2002 13:00:00 CET", "2002-10-02 12:00:00", "2002-10-02 14:00:00"},
    {"Wed, 02 Oct 2002 13:00:00 CEST", "2002-10-02 11:00:00", "2002-10-02 13:00:00"},
    {"Wed, 02 Oct 2002 13:00:00 MET", "2002-10-02 12:00:00", "2002-10-02 14:00:00"},
    {"Wed, 02 Oct 2002 13:00:00 MEST", "2002-10-02 11:00:00", "2002-10-02 13:00:00"},
    {"Wed, 02 Oct 2002 13:00:00 WET", "2002-10-02 13:00:00", "2002-10-02 15:00:00"},
    {"Wed, 02 Oct 2002 13:00:00 WEST", "2002-10-02 12:00:00", "2002-10-02 14:00:00"},
    {"Wed, 02 Oct 2002 13:00:00 EET", "2002-10-02 11:00:00", "2002-10-02 13:00:00"},
    {"Wed, 02 Oct 2002 13:00:00 EEST", "2002-10-02 10:00:00", "2002-10-02 12:00:00"},
    {"Wed, 02 Oct 2002 13:00:00 BST", "2002-10-02 12:00:00", "2002-10-02 14:00:00"},
    {"Wed, 02 Oct 2002 13:00:00 MSK", "2002-10-02 10:00:00", "2002-10-02 12:00:00"},
    {"Wed, 02 Oct 2002 13:00:00 JST", "2002-10-02 04:00:00", "2002-10-02 06:00:00"},
    {"Wed, 02 Oct 2002 13:00:00 KST", "2002-10-02 04:00:00", "2002-10-02 06:00:00"},
    {"Wed, 02 Oct 2002 13:00:00 HKT", "2002-10-02 05:00:00", "2002-10-02 07:00:00"},
    {"Wed, 02 Oct 2002 13:00:00 SGT", "2002-10-02 05:00:00", "2002-10-02 07:00:00"},
    {"Wed, 02 Oct 2002 13:00:00 AEST", "2002-10-02 03:00:00", "2002-10-02 05:00:00"},
    {"Wed, 02 Oct 2002 13:00:00 AEDT", "2002-10-02 02:00:00", "2002-10-02 04:00:00"},
    {"Wed, 02 Oct 2002 13:00:00 ACST", "2002-10-02 03:30:00", "2002-10-02 05:30:00"},
    {"Wed, 02 Oct 2002 13:00:00 AWST", "2002-10-02 05:00:00", "2002-10-02 07:00:00"},
    {"Wed, 02 Oct 2002 13:00:00 NZST", "2002-10-02 01:00:00", "2002-10-02 03:00:00"},
    {"Wed, 02 Oct 2002 13:00:00 NZDT", "2002-10-02 00:00:00", "2002-10-02 02:00:00"},
    {"Wed, 02 Oct 2002 13:00:00 GMT+2", "2002-10-02 11:00:00", "2002-10-02 13:00:00"},
    {"Wed, 02 Oct 2002 13:00:00 GMT-0330", "2002-10-02 16:30:00", "2002-10-02 18:30:00"},
    {"Wed, 02 Oct 2002 13:00:00 UTC+01:00", "2002-10-02 12:00:00", "2002-10-02 14:00:00"},
    // Ambiguous names stay UTC.
    {"Wed, 02 Oct 2002 13:00:00 IST", "2002-10-02 13:00:00", "2002-10-02 15:00:00"},
    // No time: midnight in the zone given, else UTC.
    {"Thu, 01 Jan 2004", "2004-01-01 00:00:00", "2004-01-01 01:00:00"},
    {"01 Jan 2004 EST", "2004-01-01 05:00:00", "2004-01-01 06:00:00"},
    // A comma after the month, the month first, the weekday without its comma.
    {"Thu, 01 Jan, 2004 10:00:00 GMT", "2004-01-01 10:00:00", "2004-01-01 11:00:00"},
    {"Thursday, January 01, 2004 10:00:00 GMT", "2004-01-01 10:00:00", "2004-01-01 11:00:00"},
    {"Thu Aug 30 2012 17:26:16 +0200", "2012-08-30 15:26:16", "2012-08-30 17:26:16"},
    {"Thu Aug 30 2012 17:26:16 GMT+0200 (CEST)", "2012-08-30 15:26:16", "2012-08-30 17:26:16"},
    // A field out of range is no date, never another time.
    {"Wed, 02 Oct 2002 13:61:00 GMT", "", ""},
    {"Wed, 02 Oct 2002 13:00:99 GMT", "", ""},
    {"Wed, 02 Oct 2002 25:00:00 GMT", "", ""},
    {"Wed, 32 Oct 2002 13:00:00 GMT", "", ""},
    {"2002-10-02T13:61:00Z", "", ""},
    {"2002-10-02T13:00:99Z", "", ""},
    {"2002-10-02T25:00:00Z", "", ""},
    {"2002-13-02T13:00:00Z", "", ""},
    // A fraction of a second keeps the zone.
    {"2002-10-02T13:00:00.123456-04:00", "2002-10-02 17:00:00", "2002-10-02 19:00:00"},
    {"2002-10-02T13:00:00,5Z", "2002-10-02 13:00:00", "2002-10-02 15:00:00"},
};

// Like CheckDates but for tables without "KEEP" rows: the result must be 1 throughout, also for
// the rows whose fields are out of range and leave the buffer empty. Zones with half hours show
// the arithmetic: 13:00 in ACST, 9:30 ahead, is 03:30 UTC, and 13:00 at GMT-0330 is 16:30 UTC.
void CheckTable(const DateCase* cases, size_t count, const char* zone, bool centralEurope) {
  ScopedZone scoped(zone);
  for (size_t i = 0; i < count; ++i) {
    // In "17:26:16 GMT+0200 (CEST)" the offset must be applied once: 15:26:16 UTC, with the
    // bracketed name adding nothing.
    const DateCase& c = cases[i];
    WCHAR buffer[32] = {};
    EXPECT_EQ(NormalizeFeedDate(CString(c.text), buffer), 1) << c.text;
    EXPECT_EQ(Narrow(CString(buffer)), centralEurope ? c.centralEurope : c.utc) << c.text << " in " << zone;
  }
}

TEST(FeedDates, RealWorldForms) {
  // The flag has to match the zone, or the rows would be compared with the wrong column.
  CheckTable(kRealWorld, sizeof kRealWorld / sizeof kRealWorld[0], kUtc, false);
  CheckTable(kRealWorld, sizeof kRealWorld / sizeof kRealWorld[0], kCentralEurope, true);
}

TEST(FeedDates, TableInUtc) { CheckDates(kUtc, false); }
// The table holds dates from both halves of the year, so a fixed offset of one or two hours could
// not pass.
TEST(FeedDates, TableInCentralEuropeWithDaylightSaving) { CheckDates(kCentralEurope, true); }

// Runs in a zone other than UTC on purpose: if the fields were taken as local time, 04:00 in June
// would come out 7200 seconds too low.
TEST(FeedDates, ParsersGiveUtcSecondsWhateverTheZone) {
  ScopedZone scoped(kCentralEurope);
  EXPECT_EQ(ParseRfc822Date("Tue, 10 Jun 2003 04:00:00 GMT"), 1055217600u);
  EXPECT_EQ(ParseIsoDate("2003-06-10T04:00:00Z"), 1055217600u);
  // A date without a time is midnight UTC, 14400 seconds before the 04:00 above.
  EXPECT_EQ(ParseIsoDate("2003-06-10"), 1055203200u);
  // Each parser refuses the other's form with 0. As 0 is also the first second of 1970, that
  // moment cannot be told from a failure, which is why kDates expects no date for "Thu, 01 Jan
  // 1970 00:00:00 GMT".
  EXPECT_EQ(ParseIsoDate("10 Jun 2003"), 0u);
  EXPECT_EQ(ParseRfc822Date("2003-06-10T04:00:00Z"), 0u);
  EXPECT_EQ(ParseRfc822Date(nullptr), 0u);
}

TEST(FeedDates, ZoneOffsets) {
  struct {
    const char* zone;
    // Seconds ahead of UTC, negative to the west: "+0530" is 5 * 3600 + 30 * 60 = 19800. The
    // letters M, N and Y give -12, +1 and +12 hours.
    int seconds;
  } cases[] = {{"+0000", 0},      {"-0500", -18000}, {"+0530", 19800}, {"+05:30", 19800}, {"+02", 7200},
               {"GMT", 0},        {"UT", 0},         {"EST", -18000},  {"est", -18000},   {"EDT", -14400},
               {"(PDT)", -25200}, {"M", -43200},     {"Y", 43200},     {"N", 3600},       {"MSK", 10800},
               {"MESZ", 0},       {"", 0},           {"+99", 0},       {"Zulu", 0}};
  // A result of 0 does not prove that the zone was recognised: the empty text, "+99" and unknown
  // words such as "Zulu" give it as well as GMT.
  for (const auto& c : cases) EXPECT_EQ(ParseZoneOffset(c.zone), c.seconds) << c.zone;
}

TEST(FeedDates, PatternMatcher) {
  struct tm record = {};
  // The %t skips the leading blank, and the result points at the first character the format did
  // not consume, so a caller can go on parsing from there.
  const char* rest = ParseTime(" 2003-06-10Trest", "%t%Y-%m-%d", &record);
  ASSERT_NE(rest, nullptr);
  EXPECT_STREQ(rest, "Trest");
  // struct tm counts years from 1900 and months from 0, so 103 is 2003 and 5 is June.
  EXPECT_EQ(record.tm_year, 103);
  EXPECT_EQ(record.tm_mon, 5);
  EXPECT_EQ(record.tm_mday, 10);
  // Weekday and day of the year are not in the input; they are worked out from the date. For the
  // latter, January to May have 151 days, plus 9 for the tenth counted from 0, gives 160.
  EXPECT_EQ(record.tm_wday, 2);  // a Tuesday
  EXPECT_EQ(record.tm_yday, 160);

  // Cleared before each parse so that no field of the previous one can satisfy a check.
  record = {};
  // Month names match in any case, a day may have one digit, and seconds may go up to 61.
  ASSERT_NE(ParseTime("5 sep 99 23:59:61", "%d %b %y %T", &record), nullptr);
  EXPECT_EQ(record.tm_year, 99);
  EXPECT_EQ(record.tm_mon, 8);
  EXPECT_EQ(record.tm_sec, 61);
  record = {};
  ASSERT_NE(ParseTime("5 Sep 68", "%d %b %y", &record), nullptr);
  // Two-digit years split between 68 and 69: 68 is 2068, so tm_year is 168, while 99 above is
  // 1999.
  EXPECT_EQ(record.tm_year, 168);

  // The rest of the family: (input, format) gives year-month-day hour:minute:second and weekday.
  struct {
    const char* input;
    const char* format;
    // Fields the format does not set stay zero, which prints as year 1900, month 01 and day 00. So
    // "12:30:00 AM" shows only the change from 12 to hour 0, and "04:05:06 pm" becomes 16. With %j
    // and a year but no month or day, the date is not filled in and the weekday stays the 5 read
    // by %w. The E and O modifiers change nothing here.
    const char* expected;
  } others[] = {
      {"Tuesday, 10 Jun 2003", "%A, %d %b %Y", "2003-06-10 00:00:00 2"},
      {"tue 10 Jun 2003 04:05:06 pm", "%a %d %b %Y %r", "2003-06-10 16:05:06 2"},
      {"12:30:00 AM", "%r", "1900-01-00 00:30:00 0"},
      {"06/10/03 16:05:06", "%D %X", "2003-06-10 16:05:06 2"},
      {"Tue Jun 10 04:05:06 2003", "%c", "2003-06-10 04:05:06 2"},
      {"20 03-06-10", "%C %y-%m-%d", "2003-06-10 00:00:00 2"},
      {"19 99", "%C%t%y", "1999-01-00 00:00:00 0"},
      {"1055217600", "%s", "2003-06-10 04:00:00 2"},
      {"161 23 5 2003", "%j %U %w %Y", "2003-01-00 00:00:00 5"},
      {"2003-06-10 04:05", "%EY-%Om-%d %R", "2003-06-10 04:05:00 2"},
  };
  for (const auto& c : others) {
    // The %s row turns a count of seconds into date fields, and its expected 04:00:00 is the UTC
    // reading, so the zone must not depend on the machine.
    ScopedZone utc("UTC0");
    record = {};
    ASSERT_NE(ParseTime(c.input, c.format, &record), nullptr) << c.input;
    char text[64];
    // Undoes the offsets of struct tm, 1900 for the year and 1 for the month, to print an ordinary
    // date.
    std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d %d", record.tm_year + 1900, record.tm_mon + 1,
                  record.tm_mday, record.tm_hour, record.tm_min, record.tm_sec, record.tm_wday);
    EXPECT_STREQ(text, c.expected) << c.input << " / " << c.format;
  }

  // Each pair is an input and a format that must fail: values just past their range (month 13,
  // hour 24, 13 on a 12-hour clock, day 367 of the year), names that differ in the last letter, a
  // number missing altogether, a count of seconds too large for 32 bits, and the unknown
  // conversion %Q. The small "t" fails against "T" because literal characters, unlike month names,
  // must match in case.
  const char* failures[][2] = {{"2003-13-10", "%Y-%m-%d"}, {"32 Jun", "%d %b"},     {"10 Jux", "%d %b"},
                               {"24:00", "%H:%M"},         {"2003-06-10t04", "%Y-%m-%dT%H"}, {"", "%d"},
                               {"Tux", "%A"},              {"13:00:00 PM", "%r"},      {"xx", "%p"},
                               {"367", "%j"},              {"99999999999", "%s"},      {"1", "%Q"}};
  for (const auto& f : failures) {
    record = {};
    // Failure is a null result; what the record holds by then is not checked.
    EXPECT_EQ(ParseTime(f[0], f[1], &record), nullptr) << f[0];
  }
}

}  // namespace
