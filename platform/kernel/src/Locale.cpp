/*
 * Answers locale queries from a fixed table of languages, without any system locale database. The
 * LANG environment variable picks the default entry, and an explicit locale identifier is matched
 * against the table, falling back to another region of the same language. GetLocaleInfo finds the
 * entry, takes the requested field as UTF-8 and converts it to UTF-16 for the caller.
 * CompareString stands apart from the table and compares code units alone.
 */
#include "Locale.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "TextFold.h"

#ifndef ERROR_INVALID_FLAGS
#define ERROR_INVALID_FLAGS 1004L
#endif

namespace {

// The names of one language's months and days.
struct CalendarNames {
  // Each array is indexed by the distance of a LOCALE_S... constant from the first of its group,
  // so the order of the names must follow the order of those constants.
  const char* months[12];
  const char* abbrevMonths[12];
  const char* days[7];  // Monday first
  const char* abbrevDays[7];
};

// One row of the table. The strings are UTF-8, and numeric settings are kept as text too, because
// GetLocaleInfo delivers them as text. Rows are filled by position, so a new field must be added
// at the same place in each of them.
struct LocaleEntry {
  LANGID lang;
  const char* iso639;
  const char* country;
  const char* abbrevLang;
  const char* englishName;
  const char* nativeName;
  // Shared between regions of one language: both English rows point to kEnglish and both
  // Portuguese rows to kPortuguese.
  const CalendarNames* names;
  // "0" stands for a 12-hour clock and "1" for a 24-hour clock; it has to agree with timeFormat,
  // where h is 12-hour and H is 24-hour.
  const char* iTime;
  // Empty for regions that have no such marker; the query then succeeds with an empty string.
  const char* am;
  const char* pm;
  const char* decimal;
  const char* thousand;
  const char* dateSep;
  // Date and time pictures in the Windows notation: text in single quotes is literal, and the
  // number of repeated letters chooses the form, as in d for 5, dd for 05 and dddd for the name of
  // the day.
  const char* shortDate;
  const char* longDate;
  const char* timeFormat;
};

const CalendarNames kEnglish = {
    {"January", "February", "March", "April", "May", "June", "July", "August", "September", "October", "November", "December"},
    {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"},
    {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"},
    {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"}};

const CalendarNames kGerman = {
    {"Januar", "Februar", "M\xC3\xA4rz", "April", "Mai", "Juni", "Juli", "August", "September", "Oktober", "November", "Dezember"},
    {"Jan", "Feb", "Mrz", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"},
    {"Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag", "Sonntag"},
    {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"}};

// Some literals are split in two because a hex escape takes in every hex digit that follows. In
// "d\xC3\xA9" "cembre" the c would otherwise become part of the escape. Keep the split when a
// letter from a to f follows an escape.
const CalendarNames kFrench = {
    {"janvier", "f\xC3\xA9vrier", "mars", "avril", "mai", "juin", "juillet", "ao\xC3\xBBt", "septembre", "octobre", "novembre", "d\xC3\xA9" "cembre"},
    {"janv.", "f\xC3\xA9vr.", "mars", "avr.", "mai", "juin", "juil.", "ao\xC3\xBBt", "sept.", "oct.", "nov.", "d\xC3\xA9" "c."},
    {"lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi", "dimanche"},
    {"lun.", "mar.", "mer.", "jeu.", "ven.", "sam.", "dim."}};

const CalendarNames kSpanish = {
    {"enero", "febrero", "marzo", "abril", "mayo", "junio", "julio", "agosto", "septiembre", "octubre", "noviembre", "diciembre"},
    {"ene", "feb", "mar", "abr", "may", "jun", "jul", "ago", "sep", "oct", "nov", "dic"},
    {"lunes", "martes", "mi\xC3\xA9rcoles", "jueves", "viernes", "s\xC3\xA1" "bado", "domingo"},
    {"lun", "mar", "mi\xC3\xA9", "jue", "vie", "s\xC3\xA1" "b", "dom"}};

const CalendarNames kItalian = {
    {"gennaio", "febbraio", "marzo", "aprile", "maggio", "giugno", "luglio", "agosto", "settembre", "ottobre", "novembre", "dicembre"},
    {"gen", "feb", "mar", "apr", "mag", "giu", "lug", "ago", "set", "ott", "nov", "dic"},
    {"luned\xC3\xAC", "marted\xC3\xAC", "mercoled\xC3\xAC", "gioved\xC3\xAC", "venerd\xC3\xAC", "sabato", "domenica"},
    {"lun", "mar", "mer", "gio", "ven", "sab", "dom"}};

const CalendarNames kRussian = {
    {"\xD0\xAF\xD0\xBD\xD0\xB2\xD0\xB0\xD1\x80\xD1\x8C", "\xD0\xA4\xD0\xB5\xD0\xB2\xD1\x80\xD0\xB0\xD0\xBB\xD1\x8C",
     "\xD0\x9C\xD0\xB0\xD1\x80\xD1\x82", "\xD0\x90\xD0\xBF\xD1\x80\xD0\xB5\xD0\xBB\xD1\x8C",
     "\xD0\x9C\xD0\xB0\xD0\xB9", "\xD0\x98\xD1\x8E\xD0\xBD\xD1\x8C", "\xD0\x98\xD1\x8E\xD0\xBB\xD1\x8C",
     "\xD0\x90\xD0\xB2\xD0\xB3\xD1\x83\xD1\x81\xD1\x82", "\xD0\xA1\xD0\xB5\xD0\xBD\xD1\x82\xD1\x8F\xD0\xB1\xD1\x80\xD1\x8C",
     "\xD0\x9E\xD0\xBA\xD1\x82\xD1\x8F\xD0\xB1\xD1\x80\xD1\x8C", "\xD0\x9D\xD0\xBE\xD1\x8F\xD0\xB1\xD1\x80\xD1\x8C",
     "\xD0\x94\xD0\xB5\xD0\xBA\xD0\xB0\xD0\xB1\xD1\x80\xD1\x8C"},
    {"\xD1\x8F\xD0\xBD\xD0\xB2", "\xD1\x84\xD0\xB5\xD0\xB2", "\xD0\xBC\xD0\xB0\xD1\x80", "\xD0\xB0\xD0\xBF\xD1\x80",
     "\xD0\xBC\xD0\xB0\xD0\xB9", "\xD0\xB8\xD1\x8E\xD0\xBD", "\xD0\xB8\xD1\x8E\xD0\xBB", "\xD0\xB0\xD0\xB2\xD0\xB3",
     "\xD1\x81\xD0\xB5\xD0\xBD", "\xD0\xBE\xD0\xBA\xD1\x82", "\xD0\xBD\xD0\xBE\xD1\x8F", "\xD0\xB4\xD0\xB5\xD0\xBA"},
    {"\xD0\xBF\xD0\xBE\xD0\xBD\xD0\xB5\xD0\xB4\xD0\xB5\xD0\xBB\xD1\x8C\xD0\xBD\xD0\xB8\xD0\xBA",
     "\xD0\xB2\xD1\x82\xD0\xBE\xD1\x80\xD0\xBD\xD0\xB8\xD0\xBA", "\xD1\x81\xD1\x80\xD0\xB5\xD0\xB4\xD0\xB0",
     "\xD1\x87\xD0\xB5\xD1\x82\xD0\xB2\xD0\xB5\xD1\x80\xD0\xB3", "\xD0\xBF\xD1\x8F\xD1\x82\xD0\xBD\xD0\xB8\xD1\x86\xD0\xB0",
     "\xD1\x81\xD1\x83\xD0\xB1\xD0\xB1\xD0\xBE\xD1\x82\xD0\xB0",
     "\xD0\xB2\xD0\xBE\xD1\x81\xD0\xBA\xD1\x80\xD0\xB5\xD1\x81\xD0\xB5\xD0\xBD\xD1\x8C\xD0\xB5"},
    {"\xD0\x9F\xD0\xBD", "\xD0\x92\xD1\x82", "\xD0\xA1\xD1\x80", "\xD0\xA7\xD1\x82", "\xD0\x9F\xD1\x82",
     "\xD0\xA1\xD0\xB1", "\xD0\x92\xD1\x81"}};

const CalendarNames kDutch = {
    {"januari", "februari", "maart", "april", "mei", "juni", "juli", "augustus", "september", "oktober", "november", "december"},
    {"jan", "feb", "mrt", "apr", "mei", "jun", "jul", "aug", "sep", "okt", "nov", "dec"},
    {"maandag", "dinsdag", "woensdag", "donderdag", "vrijdag", "zaterdag", "zondag"},
    {"ma", "di", "wo", "do", "vr", "za", "zo"}};

const CalendarNames kPortuguese = {
    {"janeiro", "fevereiro", "mar\xC3\xA7o", "abril", "maio", "junho", "julho", "agosto", "setembro", "outubro", "novembro", "dezembro"},
    {"jan", "fev", "mar", "abr", "mai", "jun", "jul", "ago", "set", "out", "nov", "dez"},
    {"segunda-feira", "ter\xC3\xA7" "a-feira", "quarta-feira", "quinta-feira", "sexta-feira", "s\xC3\xA1" "bado", "domingo"},
    {"seg", "ter", "qua", "qui", "sex", "s\xC3\xA1" "b", "dom"}};

// The order matters. The first row is the default when LANG names no listed language, and the
// first row of a language stands in for its unlisted regions: "en_AU" gets the US row and a plain
// "pt" the Brazilian one.
const LocaleEntry kLocales[] = {
    {0x0409, "en", "US", "ENU", "English", "English", &kEnglish,
     "0", "AM", "PM", ".", ",", "/", "M/d/yyyy", "dddd, MMMM dd, yyyy", "h:mm:ss tt"},
    {0x0809, "en", "GB", "ENG", "English", "English", &kEnglish,
     "1", "AM", "PM", ".", ",", "/", "dd/MM/yyyy", "dd MMMM yyyy", "HH:mm:ss"},
    {0x0407, "de", "DE", "DEU", "German", "Deutsch", &kGerman,
     "1", "", "", ",", ".", ".", "dd.MM.yyyy", "dddd, d. MMMM yyyy", "HH:mm:ss"},
    {0x040C, "fr", "FR", "FRA", "French", "fran\xC3\xA7" "ais", &kFrench,
     "1", "", "", ",", "\xC2\xA0", "/", "dd/MM/yyyy", "dddd d MMMM yyyy", "HH:mm:ss"},
    {0x0C0A, "es", "ES", "ESN", "Spanish", "espa\xC3\xB1ol", &kSpanish,
     "1", "a.m.", "p.m.", ",", ".", "/", "dd/MM/yyyy", "dddd, d' de 'MMMM' de 'yyyy", "H:mm:ss"},
    {0x0410, "it", "IT", "ITA", "Italian", "italiano", &kItalian,
     "1", "", "", ",", ".", "/", "dd/MM/yyyy", "dddd d MMMM yyyy", "HH:mm:ss"},
    {0x0419, "ru", "RU", "RUS", "Russian", "\xD1\x80\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9", &kRussian,
     "1", "", "", ",", "\xC2\xA0", ".", "dd.MM.yyyy", "d MMMM yyyy '\xD0\xB3.'", "H:mm:ss"},
    {0x0413, "nl", "NL", "NLD", "Dutch", "Nederlands", &kDutch,
     "1", "", "", ",", ".", "-", "d-M-yyyy", "dddd d MMMM yyyy", "H:mm:ss"},
    {0x0416, "pt", "BR", "PTB", "Portuguese", "Portugu\xC3\xAAs", &kPortuguese,
     "1", "", "", ",", ".", "/", "dd/MM/yyyy", "dddd, d' de 'MMMM' de 'yyyy", "HH:mm:ss"},
    {0x0816, "pt", "PT", "PTG", "Portuguese", "portugu\xC3\xAAs", &kPortuguese,
     "1", "", "", ",", ".", "-", "dd-MM-yyyy", "dddd, d' de 'MMMM' de 'yyyy", "HH:mm:ss"},
};

// Takes LANG apart on every call, so a change to the variable shows at once. "de_AT.UTF-8" gives
// language "de" and country "AT"; no row has that pair, so the first German row is returned. An
// unset variable or "C" ends at the US English row. The reference points into the static table and
// stays valid.
const LocaleEntry& Current() {
  const char* lang = std::getenv("LANG");
  std::string value = lang ? lang : "";
  std::string language = value.substr(0, value.find_first_of("_.@"));
  std::string country;
  // Two characters are taken after the underscore, which leaves out an encoding such as ".UTF-8".
  // Without an underscore the country stays empty and matches no row, so the language alone
  // decides.
  if (size_t u = value.find('_'); u != std::string::npos) country = value.substr(u + 1, 2);
  const LocaleEntry* first = nullptr;
  for (const auto& e : kLocales) {
    if (language != e.iso639) continue;
    if (country == e.country) return e;
    if (!first) first = &e;
  }
  return first ? *first : kLocales[0];
}

// Returns null when the table has no row for the language at all, which GetLocaleInfo reports as
// an invalid parameter.
const LocaleEntry* Find(LCID locale) {
  if (locale == LOCALE_USER_DEFAULT || locale == LOCALE_SYSTEM_DEFAULT || locale == LOCALE_NEUTRAL)
    return &Current();
  LANGID lang = LANGIDFROMLCID(locale);
  // These are the user and system defaults written as language identifiers: the primary language
  // is 0 and only the sublanguage is set.
  if (lang == 0x0400 || lang == 0x0800) return &Current();
  const LocaleEntry* primary = nullptr;
  for (const auto& e : kLocales) {
    if (e.lang == lang) return &e;
    // An exact match further down must still win, so this row is only remembered. For 0x0C07 the
    // primary language is 0x07, no row is equal, and the German row 0x0407 is returned.
    if (!primary && PRIMARYLANGID(e.lang) == PRIMARYLANGID(lang)) primary = &e;
  }
  return primary;
}

// Sets out to names[type - first] when type is one of the count types from first.
template <size_t count>
bool NameOf(const char* const (&names)[count], LCTYPE first, LCTYPE type, std::string& out) {
  // The end is exclusive: with twelve months, first + 11 is the last type accepted. The array size
  // is deduced from the argument, so it can't drift from the table.
  if (type < first || type >= first + count) return false;
  out = names[type - first];
  return true;
}

// Writes the field to out as UTF-8 and returns false for a type it doesn't know. Month and day
// names are tried first as ranges, which spares the switch a case for each name.
bool Field(const LocaleEntry& e, LCTYPE type, std::string& out) {
  char buf[16];
  const CalendarNames& names = *e.names;
  if (NameOf(names.abbrevMonths, LOCALE_SABBREVMONTHNAME1, type, out) ||
      NameOf(names.months, LOCALE_SMONTHNAME1, type, out) || NameOf(names.days, LOCALE_SDAYNAME1, type, out) ||
      NameOf(names.abbrevDays, LOCALE_SABBREVDAYNAME1, type, out))
    return true;
  switch (type) {
    case LOCALE_ILANGUAGE:
      // Four hex digits with leading zeros and no prefix, so 0x0409 becomes "0409".
      std::snprintf(buf, sizeof buf, "%04x", e.lang);
      out = buf;
      return true;
    case LOCALE_SLANGUAGE: out = e.nativeName; return true;
    case LOCALE_SENGLANGUAGE: out = e.englishName; return true;
    case LOCALE_SNATIVELANGNAME: out = e.nativeName; return true;
    case LOCALE_SABBREVLANGNAME: out = e.abbrevLang; return true;
    case LOCALE_SISO639LANGNAME: out = e.iso639; return true;
    case LOCALE_SISO3166CTRYNAME: out = e.country; return true;
    case LOCALE_SDECIMAL: out = e.decimal; return true;
    case LOCALE_STHOUSAND: out = e.thousand; return true;
    case LOCALE_SDATE: out = e.dateSep; return true;
    // Not a column of the table, because each timeFormat in it separates with a colon.
    case LOCALE_STIME: out = ":"; return true;
    case LOCALE_SSHORTDATE: out = e.shortDate; return true;
    case LOCALE_SLONGDATE: out = e.longDate; return true;
    case LOCALE_STIMEFORMAT: out = e.timeFormat; return true;
    case LOCALE_ITIME: out = e.iTime; return true;
    case LOCALE_S1159: out = e.am; return true;
    case LOCALE_S2359: out = e.pm; return true;
    case LOCALE_SABBREVMONTHNAME13:
    // The thirteenth month exists for calendars that need one. With twelve months the answer is an
    // empty string and not an error.
    case LOCALE_SMONTHNAME13: out.clear(); return true;
    case LOCALE_IDEFAULTANSICODEPAGE: out = "65001"; return true;  // the ANSI code page is UTF-8
    default: return false;
  }
}

}  // namespace

// Returns the length in characters including the terminator, or 0 on failure. A count of 0 only
// asks for the size and data may then be null. "AM" needs 3: a count of 0 returns 3, and a count
// of 2 fails with nothing written.
int GetLocaleInfo(LCID locale, LCTYPE type, LPWSTR data, int count) {
  const LocaleEntry* entry = Find(locale);
  if (!entry || count < 0 || (count > 0 && !data)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string value;
  // The flag is masked out because it would change the type value and no case would match; there
  // are no user overrides here for it to bypass.
  if (!Field(*entry, type & ~LOCALE_NOUSEROVERRIDE, value)) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  // The size is measured after conversion, since UTF-8 bytes and UTF-16 units differ in number:
  // the German name for March takes 5 bytes but 4 units, so needed is 5.
  std::u16string text = kernel_text::FromUtf8(value);
  int needed = static_cast<int>(text.size()) + 1;
  if (count == 0) return needed;
  if (count < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(data, text.c_str(), static_cast<size_t>(needed) * sizeof(WCHAR));
  return needed;
}

// User and system defaults are the same here: each of these functions goes back to Current, and so
// to LANG.
LCID GetUserDefaultLCID() { return MAKELCID(Current().lang, SORT_DEFAULT); }
LCID GetSystemDefaultLCID() { return GetUserDefaultLCID(); }
LANGID GetUserDefaultLangID() { return Current().lang; }
LANGID GetSystemDefaultLangID() { return Current().lang; }
LANGID GetUserDefaultUILanguage() { return Current().lang; }

// Compares UTF-16 code units by value; the locale is ignored, and NORM_IGNORECASE is the one flag
// that has an effect. The result is CSTR_LESS_THAN, CSTR_EQUAL or CSTR_GREATER_THAN, all nonzero,
// because 0 is reserved for failure.
int CompareString(LCID, DWORD flags, LPCWSTR a, int lengthA, LPCWSTR b, int lengthB) {
  if (!a || !b) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto length = [](LPCWSTR s, int n) {
    // A negative length means the string is null-terminated. A given length is taken as it is, so
    // the comparison can run past embedded nulls.
    if (n >= 0) return static_cast<size_t>(n);
    size_t k = 0;
    while (s[k]) ++k;
    return k;
  };
  size_t na = length(a, lengthA), nb = length(b, lengthB);
  bool fold = flags & NORM_IGNORECASE;
  for (size_t i = 0; i < na && i < nb; ++i) {
    WCHAR x = fold ? kernel_text::FoldChar(a[i]) : a[i];
    WCHAR y = fold ? kernel_text::FoldChar(b[i]) : b[i];
    if (x != y) return x < y ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
  }
  // With no difference in the common part the shorter string comes first, so "ab" sorts before
  // "abc".
  return na == nb ? CSTR_EQUAL : (na < nb ? CSTR_LESS_THAN : CSTR_GREATER_THAN);
}
