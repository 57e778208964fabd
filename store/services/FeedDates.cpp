/*
 * Turns the date texts of feeds into seconds since 1970 UTC and from there into a local-time
 * string. NormalizeFeedDate narrows the wide text, returns early for one already in the stored
 * form, and otherwise tries ParseIsoDate and, when that gives 0, ParseRfc822Date. Both fill a
 * struct tm through ParseTime, find the zone separately, and meet in ToUtcSeconds, which checks
 * the calendar date and applies the offset. The value 0 means "no date" along the whole path.
 * Nothing is kept between calls; the tables are constant.
 */
#include "FeedDates.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace {

// These helpers know ASCII only, so results do not change with the locale, and a negative char is
// simply no match, whereas the isspace family needs a value in unsigned char range.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

const char* const kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};
const char* const kMonthAbbreviations[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Sunday is index 0 because the index is stored as tm_wday. The first three letters of each name
// double as its abbreviation.
const char* const kDayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

struct Zone {
  const char* name;
  // Hours times 100 plus minutes, with the sign on the whole number: -500 is five hours west of
  // UTC, 930 is nine and a half hours east.
  int hhmm;
};
// The fifteen names of RFC 822, then the names real feeds use for other zones; a name is matched as a whole
// word. Ambiguous names (IST, ...) are not here and count as UTC.
const Zone kZones[] = {{"UT", 0},      {"GMT", 0},     {"EST", -500},  {"EDT", -400},  {"CST", -600},
                       {"CDT", -500},  {"MST", -700},  {"MDT", -600},  {"PST", -800},  {"PDT", -700},
                       {"Z", 0},       {"A", -100},    {"M", -1200},   {"N", 100},     {"Y", 1200},
                       {"UTC", 0},     {"WET", 0},     {"WEST", 100},  {"BST", 100},   {"CET", 100},
                       {"CEST", 200},  {"MET", 100},   {"MEST", 200},  {"EET", 200},   {"EEST", 300},
                       {"MSK", 300},   {"HKT", 800},   {"SGT", 800},   {"AWST", 800},  {"JST", 900},
                       {"KST", 900},   {"ACST", 930},  {"AEST", 1000}, {"AEDT", 1100}, {"NZST", 1200},
                       {"NZDT", 1300}};

// Up to digits digits after blanks, as strptime reads them; null when none or out of range.
const char* ReadNumber(const char* s, int digits, int minimum, int maximum, int& value) {
  while (*s == ' ') ++s;
  if (!IsDigit(*s)) return nullptr;
  value = 0;
  int read = 0;
  bool stoppedEarly = false;
  while (read < digits && IsDigit(*s)) {
    value = value * 10 + (*s - '0');
    ++s;
    ++read;
    // Stop once one more digit must pass the maximum. With maximum 31, "4" gives 40 > 31, so only
    // one digit is taken; with 9999 the stop comes after the fourth digit, which is not early.
    if (value * 10 > maximum) {
      stoppedEarly = read < digits;
      break;
    }
  }
  if (value < minimum || value > maximum) return nullptr;
  // A digit after an early stop means the number written is out of range ("61" minutes is not 6 and a 1).
  if (stoppedEarly && IsDigit(*s)) return nullptr;
  return s;
}

// Case-insensitive prefix match; the length matched or 0.
size_t MatchWord(const char* s, const char* word) {
  // The NUL that ends s differs from every letter of the word, so the loop cannot run past the end
  // of a short text.
  size_t n = 0;
  while (word[n]) {
    if (Lower(s[n]) != Lower(word[n])) return 0;
    ++n;
  }
  return n;
}

// The record read as UTC, moved by offset seconds east of UTC; 0 when it is no real date or outside the range.
CeTimeValue ToUtcSeconds(const struct tm& record, int offset) {
  // ParseTime accepts any day up to 31, so the real calendar check is here: 31 Feb is refused. The
  // year is tested before the offset is applied, so 31 Dec 1969 is refused even when its zone
  // would move it into 1970.
  int year = record.tm_year + 1900;
  if (year < 1970 || year > 2106 || record.tm_mon < 0 || record.tm_mon > 11 || record.tm_mday < 1 ||
      record.tm_mday > DaysInMonth(year, record.tm_mon + 1))
    return 0;
  // The offset is east of UTC and therefore subtracted: 12:00 with +0200 is 10:00 UTC. A second of
  // 60 or 61 simply runs on into the next minute.
  long long seconds = DaysFromCivil(year, static_cast<unsigned>(record.tm_mon + 1), static_cast<unsigned>(record.tm_mday)) *
                          86400LL +
                      record.tm_hour * 3600LL + record.tm_min * 60LL + record.tm_sec - offset;
  // The result must fit 32 unsigned bits, which end in February 2106. The first second of 1970 is
  // refused as well, since 0 already means "no date".
  if (seconds <= 0 || seconds > 0xFFFFFFFFLL) return 0;
  return static_cast<CeTimeValue>(seconds);
}

// "+hh", "+hhmm", "+hh:mm" (or "-"): seconds east of UTC; false when it is no offset.
bool ReadNumericOffset(const char* s, int& offset) {
  if (*s != '+' && *s != '-') return false;
  int sign = *s == '-' ? -1 : 1;
  ++s;
  int digits = 0, value = 0;
  while (IsDigit(s[digits]) && digits < 4) value = value * 10 + (s[digits++] - '0');
  if (digits == 0) return false;
  int hours = 0, minutes = 0;
  // One or two digits are hours, optionally with ":mm"; three or four are split by 100, so "+530"
  // is 5 hours 30 minutes, the same as "+5:30".
  if (digits <= 2) {
    hours = value;
    if (s[digits] == ':' && IsDigit(s[digits + 1]) && IsDigit(s[digits + 2]))
      minutes = (s[digits + 1] - '0') * 10 + (s[digits + 2] - '0');
  } else {
    hours = value / 100;
    minutes = value % 100;
  }
  // Only the hour and the minute are limited, each by itself. The output is written on success
  // alone, so a caller's preset value survives a failure.
  if (hours > 14 || minutes > 59) return false;
  offset = sign * (hours * 3600 + minutes * 60);
  return true;
}

}  // namespace

// Walks the format and moves s through the input. Text left over after the format is no error;
// callers inspect it through the returned pointer. Fields the format does not name keep their
// values, and a failed match may leave some already written, so callers pass a cleared record or a
// copy.
const char* ParseTime(const char* input, const char* format, struct tm* record) {
  if (!input || !format || !record) return nullptr;
  const char* s = input;
  bool dateSet = false;
  int value = 0;
  int century = -1, twoDigitYear = -1;
  while (*format) {
    char f = *format;
    // White space in the format matches any amount of it, including none: "%d %b" also reads
    // "30Aug".
    if (IsSpace(f)) {
      while (IsSpace(*s)) ++s;
      ++format;
      continue;
    }
    if (f != '%') {
      if (*s != f) return nullptr;
      ++s;
      ++format;
      continue;
    }
    ++format;
    char c = *format;
    // The modifiers are skipped, so "%Ey" reads as "%y". A format that ends inside a conversion is
    // refused below, before the pointer could step past the NUL.
    if (c == 'E' || c == 'O') c = *++format;
    if (!c) return nullptr;
    ++format;
    switch (c) {
      case '%':
        if (*s != '%') return nullptr;
        ++s;
        break;
      case 'Y':
        if (!(s = ReadNumber(s, 4, 0, 9999, value))) return nullptr;
        record->tm_year = value - 1900;
        dateSet = true;
        break;
      case 'y':
        if (!(s = ReadNumber(s, 2, 0, 99, value))) return nullptr;
        // Two-digit years 69 to 99 fall in 1969 to 1999 and 0 to 68 in 2000 to 2068: "04" gives
        // tm_year 104.
        record->tm_year = value < 69 ? value + 100 : value;
        twoDigitYear = value;
        dateSet = true;
        break;
      case 'm':
        if (!(s = ReadNumber(s, 2, 1, 12, value))) return nullptr;
        record->tm_mon = value - 1;
        dateSet = true;
        break;
      case 'd':
      case 'e':
        if (!(s = ReadNumber(s, 2, 1, 31, value))) return nullptr;
        record->tm_mday = value;
        dateSet = true;
        break;
      case 'H':
        if (!(s = ReadNumber(s, 2, 0, 23, value))) return nullptr;
        record->tm_hour = value;
        break;
      case 'M':
        if (!(s = ReadNumber(s, 2, 0, 59, value))) return nullptr;
        record->tm_min = value;
        break;
      case 'S':
        if (!(s = ReadNumber(s, 2, 0, 61, value))) return nullptr;
        record->tm_sec = value;
        break;
      case 'b':
      case 'B':
      case 'h': {
        size_t matched = 0;
        for (int month = 0; month < 12 && !matched; ++month) {
          // The full name is tried first, so that "March" is consumed whole; matching "Mar" first
          // would leave "ch" in front of the next conversion.
          matched = MatchWord(s, kMonthNames[month]);
          if (!matched) matched = MatchWord(s, kMonthAbbreviations[month]);
          if (matched) record->tm_mon = month;
        }
        if (!matched) return nullptr;
        s += matched;
        dateSet = true;
        break;
      }
      case 't':
      case 'n':
        while (IsSpace(*s)) ++s;
        break;
      case 'T':
        // Compound conversions recurse into the same record. The inner call has its own dateSet
        // and century variables, so a compound that contains a date sets dateSet here too.
        if (!(s = ParseTime(s, "%H:%M:%S", record))) return nullptr;
        break;
      case 'R':
        if (!(s = ParseTime(s, "%H:%M", record))) return nullptr;
        break;
      case 'D':
      case 'x':
        if (!(s = ParseTime(s, "%m/%d/%y", record))) return nullptr;
        dateSet = true;
        break;
      case 'X':
        if (!(s = ParseTime(s, "%H:%M:%S", record))) return nullptr;
        break;
      case 'r':
        if (!(s = ParseTime(s, "%I:%M:%S %p", record))) return nullptr;
        break;
      case 'c':
        if (!(s = ParseTime(s, "%a %b %d %H:%M:%S %Y", record))) return nullptr;
        dateSet = true;
        break;
      case 'a':
      case 'A': {
        size_t matched = 0;
        for (int day = 0; day < 7 && !matched; ++day) {
          matched = MatchWord(s, kDayNames[day]);
          if (!matched) matched = MatchWord(s, std::string(kDayNames[day], 3).c_str());
          if (matched) record->tm_wday = day;
        }
        if (!matched) return nullptr;
        s += matched;
        break;
      }
      case 'p': {
        bool pm = MatchWord(s, "PM") != 0;
        if (!pm && !MatchWord(s, "AM")) return nullptr;
        // Corrects the hour already stored, so the hour must come before AM or PM in the format:
        // 12 AM becomes 0, 12 PM stays 12 and 5 PM becomes 17.
        record->tm_hour = record->tm_hour % 12 + (pm ? 12 : 0);
        s += 2;
        break;
      }
      case 'I':
        if (!(s = ReadNumber(s, 2, 1, 12, value))) return nullptr;
        record->tm_hour = value % 12;
        break;
      case 'j':
        if (!(s = ReadNumber(s, 3, 1, 366, value))) return nullptr;
        // The day of the year does not set month and day; it is only stored, and replaced below
        // when the record holds a full date.
        record->tm_yday = value - 1;
        break;
      case 'w':
        if (!(s = ReadNumber(s, 1, 0, 6, value))) return nullptr;
        record->tm_wday = value;
        break;
      case 'U':
      case 'W':  // week numbers are read, and not needed to place a date
        if (!(s = ReadNumber(s, 2, 0, 53, value))) return nullptr;
        break;
      case 'C':
        if (!(s = ReadNumber(s, 2, 0, 99, value))) return nullptr;
        // Only remembered here, because the two-digit year may come before or after it in the
        // format.
        century = value;
        dateSet = true;
        break;
      case 's': {
        while (*s == ' ') ++s;
        if (!IsDigit(*s)) return nullptr;
        // The loop ends as soon as the value passes 32 bits, so a long run of digits cannot
        // overflow. A good value replaces the whole record, including fields read earlier.
        long long seconds = 0;
        while (IsDigit(*s) && seconds <= 0xFFFFFFFFLL) seconds = seconds * 10 + (*s++ - '0');
        if (seconds > 0xFFFFFFFFLL) return nullptr;
        CeTimeValue time = static_cast<CeTimeValue>(seconds);
        *record = *CeLocalTime(&time);
        break;
      }
      default:
        return nullptr;
    }
  }
  // A century overrides the 69 rule: 20 with year 12 gives 2012, and 20 alone gives 2000.
  if (century >= 0) record->tm_year = century * 100 + (twoDigitYear >= 0 ? twoDigitYear : 0) - 1900;
  if (dateSet && record->tm_mon >= 0 && record->tm_mon <= 11 && record->tm_mday >= 1) {
    int year = record->tm_year + 1900;
    long long days = DaysFromCivil(year, static_cast<unsigned>(record->tm_mon + 1), static_cast<unsigned>(record->tm_mday));
    // Day 0, 1 January 1970, was a Thursday (4). Adding 11 instead of 4 keeps the sum positive for
    // earlier dates: day -1 gives 10 % 7 = 3, Wednesday. The computed weekday replaces the one in
    // the text, so a wrong weekday does no harm.
    record->tm_wday = static_cast<int>(((days % 7) + 11) % 7);
    record->tm_yday = static_cast<int>(days - DaysFromCivil(year, 1, 1));
  }
  return s;
}

int ParseZoneOffset(const char* zone) {
  if (!zone) return 0;
  int offset = 0;
  if (*zone == '+' || *zone == '-') return ReadNumericOffset(zone, offset) ? offset : 0;
  // Zones in parentheses, such as "(PST)", are read from the letter on; the closing parenthesis is
  // no letter and so ends the word.
  if (*zone == '(') ++zone;
  for (const Zone& entry : kZones) {
    size_t matched = MatchWord(zone, entry.name);
    // Whole words only: "MSK" is not "M".
    if (matched && !IsAlpha(zone[matched])) {
      int hhmm = entry.hhmm;
      // "GMT+2", "UTC+01:00": the offset from UTC follows the name.
      if (hhmm == 0 && matched > 1 && (zone[matched] == '+' || zone[matched] == '-'))
        return ReadNumericOffset(zone + matched, offset) ? offset : 0;
      // Converts hhmm to seconds: 930 * 60 - 9 * 2400 = 34200, which is 9 h 30 min. It works for
      // negative values too, because the division truncates toward zero: -500 gives -18000.
      return hhmm * 60 - (hhmm / 100) * 2400;
    }
  }
  return 0;
}

CeTimeValue ParseIsoDate(const char* text) {
  if (!text) return 0;
  struct tm record = {};
  const char* p = ParseTime(text, "%t%Y-%m-%d", &record);
  if (!p) return 0;
  int offset = 0;
  // The time after "T" or a blank; without it the date is midnight UTC.
  if (*p == 'T' || *p == 't' || *p == ' ') {
    const char* q = p + 1;
    while (*q == ' ') ++q;
    // The time is read into a copy, so that a failed match leaves the date at midnight for texts
    // where something other than a time follows the blank.
    struct tm timed = record;
    const char* r = IsDigit(*q) ? ParseTime(q, "%H:%M", &timed) : nullptr;
    // A time that is there and does not read (minute 61) is no date at all, never the midnight before it.
    if (!r && (*p == 'T' || *p == 't' || IsDigit(*q))) return 0;
    if (r) {
      record = timed;
      if (*r == ':') ++r;
      // Seconds are optional and may have one digit: "17:26Z" keeps 0 and "17:26:5" gives 5.
      if (IsDigit(r[0]) && IsDigit(r[1])) {
        record.tm_sec = (r[0] - '0') * 10 + (r[1] - '0');
        r += 2;
      } else if (IsDigit(r[0])) {
        record.tm_sec = r[0] - '0';
        r += 1;
      }
      // The seconds were read by hand, without the range check of "%S", so the same limit of 61 is
      // applied here.
      if (record.tm_sec > 61) return 0;
      // A fraction of a second does not hide the zone.
      if ((*r == '.' || *r == ',') && IsDigit(r[1])) {
        ++r;
        while (IsDigit(*r)) ++r;
      }
      while (*r == ' ') ++r;
      if (*r == 'Z' || *r == 'z') {
        offset = 0;
      } else if (*r == '+' || *r == '-') {
        // An offset that does not read, such as "+15:00", counts as UTC; the date itself is kept.
        if (!ReadNumericOffset(r, offset)) offset = 0;
      } else if (IsAlpha(*r) || *r == '(') {
        offset = ParseZoneOffset(r);
      }
    }
  }
  return ToUtcSeconds(record, offset);
}

CeTimeValue ParseRfc822Date(const char* text) {
  if (!text) return 0;
  const char* start = text;
  while (IsSpace(*start)) ++start;
  // A leading weekday goes, with or without its comma; another word before a comma goes as well.
  bool weekday = false;
  for (int day = 0; day < 7 && !weekday; ++day) {
    // The name must end at a non-letter, so "Thu" does not match inside "Thursday" and leave
    // "rsday" behind.
    for (std::string name : {std::string(kDayNames[day]), std::string(kDayNames[day], 3)}) {
      size_t matched = MatchWord(start, name.c_str());
      if (matched && !IsAlpha(start[matched])) {
        start += matched;
        weekday = true;
        break;
      }
    }
  }
  if (!weekday) {
    const char* comma = std::strchr(text, ',');
    if (comma) start = comma + 1;
  }
  // Commas elsewhere ("01 Jan, 2004", "Aug 30, 2012") separate like blanks.
  while (IsSpace(*start) || *start == ',') ++start;
  // The match position found below points into this copy, so it must stay unchanged and alive
  // until the zone has been read.
  std::string rest(start);
  for (char& c : rest)
    if (c == ',') c = ' ';
  // Day before month, then month before day ("Thu Aug 30 2012 17:26:16 +0200"); seconds may be left out.
  static const char* const kTimed[] = {"%d %b %y %T", "%d %b %Y %T", "%d %b %y %H:%M", "%d %b %Y %H:%M",
                                       "%b %d %Y %T", "%b %d %Y %H:%M"};
  static const char* const kDateOnly[] = {"%d %b %Y", "%b %d %Y", "%d %b %y"};
  struct tm record = {};
  const char* after = nullptr;
  // Two-digit years come first on purpose. On "30 Aug 2012 17:26:16", "%y" takes "20", the hour
  // takes "12" and the missing ":" makes the pattern fail, so "%Y" gets its turn. The other way
  // round, "30 Aug 12 17:26:16" would match as the year 12.
  for (const char* pattern : kTimed) {
    // A failed pattern may have written some fields, so each one starts from a cleared record.
    record = {};
    after = ParseTime(rest.c_str(), pattern, &record);
    // A following ":" and digit would mean the pattern took the seconds-less form of a longer time.
    if (after && *after != ':') break;
    // "17:26:99" ends up here: the seconds do not read and the short form leaves ":99".
    after = nullptr;
  }
  if (!after) {
    // A date without a time is midnight; whatever follows must be a zone, never a time that did not read.
    for (const char* pattern : kDateOnly) {
      record = {};
      after = ParseTime(rest.c_str(), pattern, &record);
      if (!after) continue;
      const char* next = after;
      while (IsSpace(*next)) ++next;
      if (!*next || IsAlpha(*next) || *next == '+' || *next == '-' || *next == '(') break;
      after = nullptr;
    }
  }
  if (!after) return 0;
  while (IsSpace(*after)) ++after;
  // With nothing after the date, the zone text is empty and counts as UTC.
  return ToUtcSeconds(record, ParseZoneOffset(after));
}

int NormalizeFeedDate(const WCHAR* text, WCHAR* output) {
  if (!text || !output) return 0;
  std::string narrow;
  try {
    // Characters outside ASCII become blanks, so a no-break space still separates the parts of a
    // date.
    for (const WCHAR* p = text; *p; ++p) narrow += *p < 0x80 ? static_cast<char>(*p) : ' ';
  } catch (const std::bad_alloc&) {
    return 0;
  }
  // Only a text already in the stored form passes through as it is.
  size_t first = narrow.find_first_not_of(" \t\r\n");
  size_t last = narrow.find_last_not_of(" \t\r\n");
  if (first == std::string::npos) return 0;
  std::string trimmed = narrow.substr(first, last - first + 1);
  // Here "d" stands for any digit and every other character for itself. Only the shape is
  // compared, not the ranges.
  static const char kStoredForm[] = "dddd-dd-dd dd:dd:dd";
  if (trimmed.size() == sizeof(kStoredForm) - 1) {
    bool stored = true;
    for (size_t i = 0; i < trimmed.size() && stored; ++i)
      stored = kStoredForm[i] == 'd' ? IsDigit(trimmed[i]) : trimmed[i] == kStoredForm[i];
    // The stored form is already local time. ParseIsoDate would take it for UTC, and each further
    // pass would shift it by the local offset.
    if (stored) return 0;
  }
  CeTimeValue seconds = ParseIsoDate(trimmed.c_str());
  if (!seconds) seconds = ParseRfc822Date(trimmed.c_str());
  if (seconds) {
    const struct tm* local = CeLocalTime(&seconds);
    char buffer[64];
    int n = std::snprintf(buffer, sizeof(buffer), "%04d-%02d-%02d %02d:%02d:%02d", local->tm_year + 1900,
                          local->tm_mon + 1, local->tm_mday, local->tm_hour, local->tm_min, local->tm_sec);
    // Exactly 19 characters are expected; with the NUL they fill the 20 that the caller must
    // provide.
    if (n == 19) {
      for (int i = 0; i < n; ++i) output[i] = static_cast<WCHAR>(buffer[i]);
      output[n] = 0;
    }
  }
  return 1;
}
