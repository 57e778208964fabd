/*
 * Turns calendar fields or a FILETIME into a time_t, and a time_t back into local fields. The
 * other constructors here end in the one that takes separate fields, so the range checks and the
 * mktime conversion sit in one place and bad input throws CInvalidArgException.
 */
#include "CTime.h"

void AfxThrowInvalidArgException() { throw CInvalidArgException(); }

CTime::CTime(int year, int month, int day, int hour, int minute, int second, int nDST) {
  if (year < 1900 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
      minute > 59 || second < 0 || second > 61)
    AfxThrowInvalidArgException();
  struct tm fields = {};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  // mktime takes -1 as unknown and works out daylight time itself; other values collapse to 0 or
  // 1.
  fields.tm_isdst = nDST < 0 ? -1 : (nDST > 0 ? 1 : 0);
  m_time = mktime(&fields);
  if (m_time == static_cast<time_t>(-1)) AfxThrowInvalidArgException();
}

CTime::CTime(const SYSTEMTIME& t, int nDST)
    : CTime(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, nDST) {}

CTime::CTime(const FILETIME& fileTime, int nDST) {
  FILETIME local;
  SYSTEMTIME fields;
  // The fields must be local time, since the constructor used below reads them through mktime.
  if (!FileTimeToLocalFileTime(&fileTime, &local) || !FileTimeToSystemTime(&local, &fields))
    AfxThrowInvalidArgException();
  *this = CTime(fields, nDST);
}

struct tm CTime::Local() const {
  struct tm fields = {};
  localtime_r(&m_time, &fields);
  return fields;
}
