// The class library's time object: seconds since 1970-01-01 UTC, with local-time fields.
#pragma once

#include <ctime>
#include <exception>

#include <windows.h>

class CInvalidArgException : public std::exception {
public:
  const char* what() const noexcept override { return "invalid argument"; }
};

[[noreturn]] void AfxThrowInvalidArgException();

class CTime {
public:
  CTime() = default;
  explicit CTime(time_t time) : m_time(time) {}
  // Local time fields; nDST < 0 lets the C library decide daylight saving. Invalid fields throw.
  CTime(int year, int month, int day, int hour, int minute, int second, int nDST = -1);
  explicit CTime(const SYSTEMTIME& localTime, int nDST = -1);
  // A UTC file time, shown in local time.
  explicit CTime(const FILETIME& fileTime, int nDST = -1);

  time_t GetTime() const { return m_time; }
  int GetYear() const { return Local().tm_year + 1900; }
  int GetMonth() const { return Local().tm_mon + 1; }
  int GetDay() const { return Local().tm_mday; }
  int GetHour() const { return Local().tm_hour; }
  int GetMinute() const { return Local().tm_min; }
  int GetSecond() const { return Local().tm_sec; }
  int GetDayOfWeek() const { return Local().tm_wday + 1; }  // 1 = Sunday

  bool operator==(const CTime& other) const { return m_time == other.m_time; }
  bool operator!=(const CTime& other) const { return m_time != other.m_time; }
  bool operator<(const CTime& other) const { return m_time < other.m_time; }

private:
  struct tm Local() const;
  time_t m_time = 0;
};
