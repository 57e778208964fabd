// Feed dates (ISO 8601 / W3C first, then RFC 822) to the stored form "%04d-%02d-%02d %02d:%02d:%02d" in local time.
#pragma once

#include <ctime>

#include "TimeFunctions.h"

// 0: the text is already in the stored form (or empty), and the caller keeps it; the buffer is untouched.
// 1: otherwise; the buffer (at least 20 characters) holds the local time when a parser read the text, and is left
// untouched when none did.
int NormalizeFeedDate(const WCHAR* text, WCHAR* output);
// Seconds since 1970 UTC, 0 when the text is not read as a date.
CeTimeValue ParseIsoDate(const char* text);
CeTimeValue ParseRfc822Date(const char* text);
// Seconds east of UTC of a zone text: "+hhmm", "-hh:mm" or a name of the zone table; 0 when unknown.
int ParseZoneOffset(const char* zone);
// strptime-style matcher in the C locale (the conversions of strptime, with the E and O modifiers; no time zone):
// the position after the matched text, or null.
const char* ParseTime(const char* input, const char* format, struct tm* record);
