/*
 * Checks the locale, string comparison and memory calls. The locale tests set LANG through a
 * scoped helper and query in the same process, so the answers have to follow the variable as it
 * stands at the call. The memory test stands alone and compares the reported figures with each
 * other instead of with fixed values.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

// A failed call gives "<fail>", which keeps it apart from an empty text: several rows of the table
// expect an empty AM mark as a proper answer.
std::u16string Info(LCTYPE type) {
  WCHAR buffer[64] = {};
  int n = GetLocaleInfo(LOCALE_USER_DEFAULT, type, buffer, 64);
  return n > 0 ? std::u16string(buffer) : u"<fail>";
}

// Sets LANG, or unsets it for null, until the end of the scope, then restores the earlier state,
// including the state of not being set.
class LangVar {
public:
  explicit LangVar(const char* value) {
    const char* old = getenv("LANG");
    m_had = old != nullptr;
    // Copied, because the setenv below may invalidate the pointer that getenv returned.
    if (old) m_old = old;
    if (value) setenv("LANG", value, 1);
    else unsetenv("LANG");
  }
  ~LangVar() {
    if (m_had) setenv("LANG", m_old.c_str(), 1);
    else unsetenv("LANG");
  }

private:
  bool m_had;
  std::string m_old;
};

}  // namespace

TEST(Locale, TableFollowsLang) {
  struct Case {
    const char* lang;
    const char16_t* abbrev;
    const char16_t* march;
    const char16_t* itime;
    const char16_t* am;
    LCID lcid;
  } cases[] = {
      {nullptr, u"ENU", u"Mar", u"0", u"AM", 0x0409},
      {"C.UTF-8", u"ENU", u"Mar", u"0", u"AM", 0x0409},
      {"en_GB.UTF-8", u"ENG", u"Mar", u"1", u"AM", 0x0809},
      {"de_DE.UTF-8", u"DEU", u"Mrz", u"1", u"", 0x0407},
      {"fr_FR", u"FRA", u"mars", u"1", u"", 0x040C},
      {"es_ES.UTF-8", u"ESN", u"mar", u"1", u"a.m.", 0x0C0A},
      {"it_IT", u"ITA", u"mar", u"1", u"", 0x0410},
      {"ru_RU.UTF-8", u"RUS", u"\u043c\u0430\u0440", u"1", u"", 0x0419},
      {"nl_NL", u"NLD", u"mrt", u"1", u"", 0x0413},
      {"pt_BR.UTF-8", u"PTB", u"mar", u"1", u"", 0x0416},
      {"pt", u"PTB", u"mar", u"1", u"", 0x0416},
  };
  for (const auto& c : cases) {
    LangVar lang(c.lang);
    SCOPED_TRACE(c.lang ? c.lang : "(unset)");
    EXPECT_EQ(Info(LOCALE_SABBREVLANGNAME), c.abbrev);
    EXPECT_EQ(Info(LOCALE_SABBREVMONTHNAME3), c.march);
    EXPECT_EQ(Info(LOCALE_ITIME), c.itime);
    EXPECT_EQ(Info(LOCALE_S1159), c.am);
    // The thirteenth month is expected to succeed with an empty text; a failure would show as
    // "<fail>".
    EXPECT_EQ(Info(LOCALE_SABBREVMONTHNAME13), u"");
    EXPECT_EQ(GetUserDefaultLCID(), c.lcid);
  }
}

TEST(Locale, SizesAndFailures) {
  LangVar lang("en_US.UTF-8");
  // With no buffer the call gives the size needed, terminator included: "ENU" takes 3 + 1 = 4.
  EXPECT_EQ(GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_SABBREVLANGNAME, nullptr, 0), 4);
  WCHAR small[3];
  EXPECT_EQ(GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_SABBREVLANGNAME, small, 3), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  WCHAR buffer[16];
  // The locale named in the call decides here, not LANG: German gives "Dez" and its terminator, 4
  // units.
  EXPECT_EQ(GetLocaleInfo(MAKELCID(0x0407, SORT_DEFAULT), LOCALE_SABBREVMONTHNAME12, buffer, 16), 4);
  EXPECT_EQ(std::u16string(buffer), u"Dez");
  EXPECT_EQ(GetLocaleInfo(LOCALE_USER_DEFAULT, 0x7777, buffer, 16), 0);
  EXPECT_EQ(GetLocaleInfo(MAKELCID(0x0411, SORT_DEFAULT), LOCALE_SABBREVLANGNAME, buffer, 16), 0);
  // Shows that case is really ignored: by plain code units "a" (0x61) would come after "A" (0x41)
  // and the result would be the opposite.
  EXPECT_EQ(CompareString(LOCALE_USER_DEFAULT, NORM_IGNORECASE, u"abc", -1, u"ABD", -1), CSTR_LESS_THAN);
  EXPECT_EQ(CompareString(LOCALE_USER_DEFAULT, NORM_IGNORECASE, u"\u00c9t\u00e9", -1, u"\u00e9T\u00c9", -1), CSTR_EQUAL);
  EXPECT_EQ(CompareString(LOCALE_USER_DEFAULT, 0, u"b", -1, u"B", -1), CSTR_GREATER_THAN);
}

TEST(Memory, StatusComesFromTheKernel) {
  MEMORYSTATUS status{};
  GlobalMemoryStatus(&status);
  EXPECT_EQ(status.dwLength, sizeof status);
  EXPECT_GT(status.dwTotalPhys, SIZE_T(16) << 20);
  EXPECT_LE(status.dwAvailPhys, status.dwTotalPhys);
  EXPECT_LE(status.dwMemoryLoad, 100u);
  EXPECT_GT(status.dwTotalVirtual, status.dwAvailVirtual);
  void* p = LocalAlloc(LPTR, 64);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(static_cast<unsigned char*>(p)[63], 0);
  EXPECT_EQ(LocalFree(p), nullptr);
}
