/*
 * Checks the translation of single texts and of whole menus against table files in the fixtures
 * folder. The fixture points the Root setting there and LANG at German; each test then picks a
 * table through the Language setting or leaves the choice to the locale. A changed setting counts
 * from the next lookup, so tests switch tables without any reload call. All of this state is
 * process-wide, which is why it is cleared after each test.
 */
#include <gtest/gtest.h>

#include <Menu.h>

#include <thread>
#include <vector>

#include "ServicesTestSupport.h"
#include "TimeFunctions.h"
#include "Translation.h"
#include "TranslationTable.h"

namespace {

class Translation : public ::testing::Test {
protected:
  void SetUp() override {
    // Root holds a phone path, so the host path of the fixtures is converted first.
    SetSettingString(u"Root", PhoneFolder::PhonePath(FixturePath("")));
    SetSettingString(u"Language", u"");
    setenv("LANG", "de_DE.UTF-8", 1);
  }
  void TearDown() override {
    SetSettingString(u"Language", u"");
    SetSettingString(u"Root", u"");
    unsetenv("LANG");
  }
  static void UseLanguage(const WCHAR* language) { SetSettingString(u"Language", language); }
  static std::string T(const char16_t* text) { return Narrow(Translate(CString(text))); }
};

// Both tables must give the same answers whatever their line ends; a carriage return left on a
// value would show up as a mismatch in these exact comparisons.
TEST_F(Translation, FileFormatWithLineFeedsAndWithCarriageReturns) {
  for (const WCHAR* language : {u"DEU", u"DEUCRLF"}) {
    UseLanguage(language);
    EXPECT_EQ(T(u"Cancel"), "Abbrechen");
    EXPECT_EQ(T(u"Cancel\nOK"), "Abbrechen\nOK");
    EXPECT_EQ(T(u"Refresh\tCtrl+R"), "Aktualisieren\tStrg+R");
    EXPECT_EQ(T(u"Spaced"), "Mit Leerzeichen");   // both sides trimmed
    EXPECT_EQ(T(u"A"), "B=C");                    // the key ends at the first "="
    EXPECT_EQ(T(u"Dup"), "Zweite");               // a later line wins
    EXPECT_EQ(T(u"After"), "Danach");             // read after a line without "="
    EXPECT_EQ(T(u"No equals sign here"), "No equals sign here");
    EXPECT_EQ(T(u"Last"), "Last");                // the last line has no line feed
    EXPECT_EQ(T(u"Not in the table"), "Not in the table");
    EXPECT_EQ(T(u"cancel"), "cancel");            // keys match with case
    EXPECT_EQ(T(u""), "");                        // an empty key is no line
    // The bare lookup reports the empty value as it stands; the fallback to the English text
    // belongs to Translate.
    EXPECT_EQ(Narrow(LookupTranslation(u"Empty")), "");
    EXPECT_EQ(T(u"Empty"), "Empty");              // an empty translation falls back to English
  }
}

TEST_F(Translation, LocaleNamesTheLanguageWhenTheSettingIsEmpty) {
  EXPECT_EQ(T(u"Cancel"), "Abbrechen");  // LANG de_DE: DEU
  // The language is asked for after a lookup has made the table follow the settings.
  EXPECT_EQ(Narrow(TranslationTable::Instance().GetLanguage()), "DEU");
  setenv("LANG", "en_US.UTF-8", 1);
  EXPECT_EQ(T(u"Cancel"), "Cancel");  // ENU has no file here
}

// A table that cannot be used leaves the texts in English, and neither failure sticks: the next
// valid language loads as usual.
TEST_F(Translation, FileWithoutByteOrderMarkGivesNoTable) {
  UseLanguage(u"NOBOM");
  EXPECT_EQ(T(u"Cancel"), "Cancel");
  UseLanguage(u"MISSING");
  EXPECT_EQ(T(u"Cancel"), "Cancel");
  UseLanguage(u"DEU");  // the change takes effect at the next text
  EXPECT_EQ(T(u"Cancel"), "Abbrechen");
}

TEST_F(Translation, TodayOfTheArticleDate) {
  UseLanguage(u"DEU");
  FILETIME now = {};
  SYSTEMTIME time = {};
  time.wYear = 2008, time.wMonth = 3, time.wDay = 5, time.wHour = 12;
  SystemTimeToFileTime(&time, &now);
  ScopedZone zone("UTC0");
  PlatformClock::SetFixed(now);
  // The word for today passes through the same table, so the date text follows the chosen
  // language.
  EXPECT_EQ(Narrow(FormatArticleDate(u"2008-03-05 14:07:00")), "Heute, 14:07");
  PlatformClock::UseReal();
}

TEST_F(Translation, MenusAndTheirSubmenus) {
  UseLanguage(u"DEU");
  HMENU menu = CreatePopupMenu();
  HMENU translatedSub = CreatePopupMenu();
  HMENU keptSub = CreatePopupMenu();
  AppendMenu(translatedSub, MF_STRING, 201, u"OK");
  AppendMenu(translatedSub, MF_STRING, 202, u"Cancel");
  AppendMenu(keptSub, MF_STRING, 301, u"Cancel");
  AppendMenu(menu, MF_STRING, 101, u"Mark All As Read");
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenu(menu, MF_STRING, 102, u"Refresh\tCtrl+R");
  AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(translatedSub), u"Cancel");
  AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(keptSub), u"Refresh");
  // AppendMenu takes the submenu handle where the identifier would go, so the popup at position 4
  // gets its identifier 0 afterwards; TRUE makes the 4 a position.
  MENUITEMINFO zeroId = {};
  zeroId.cbSize = sizeof(zeroId);
  zeroId.fMask = MIIM_ID;
  zeroId.wID = 0;
  ASSERT_TRUE(SetMenuItemInfo(menu, 4, TRUE, &zeroId));

  TranslateMenu(menu);
  // A null menu has to be accepted without effect.
  TranslateMenu(nullptr);

  auto text = [](HMENU m, int position) {
    WCHAR buffer[64] = {};
    GetMenuString(m, static_cast<UINT>(position), buffer, 64, MF_BYPOSITION);
    return Narrow(CString(buffer));
  };
  EXPECT_EQ(text(menu, 0), "Alle als gelesen markieren");
  EXPECT_EQ(text(menu, 2), "Aktualisieren\tStrg+R");
  EXPECT_EQ(text(menu, 3), "Abbrechen");
  EXPECT_EQ(text(translatedSub, 0), "OK");
  EXPECT_EQ(text(translatedSub, 1), "Abbrechen");
  // A new caption must not detach the submenu: the item still opens the same handle.
  EXPECT_EQ(GetSubMenu(menu, 3), translatedSub);
  // A popup with identifier 0 keeps its caption and its submenu.
  EXPECT_EQ(text(menu, 4), "Refresh");
  EXPECT_EQ(text(keptSub, 0), "Cancel");
  EXPECT_EQ(GetMenuItemID(menu, 0), 101u);
  MENUITEMINFO separator = {};
  separator.cbSize = sizeof(separator);
  separator.fMask = MIIM_TYPE;
  ASSERT_TRUE(GetMenuItemInfo(menu, 1, TRUE, &separator));
  EXPECT_EQ(separator.fType, MFT_SEPARATOR);
  // Destroying a menu destroys its submenus too, so the two popups need no call of their own.
  DestroyMenu(menu);
}

// One of the four threads keeps switching between the two German tables while all of them
// translate.
TEST_F(Translation, LookupsWhileAnotherThreadSwitchesLanguages) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 200; ++i) {
        if (t == 0) SetSettingString(u"Language", i % 2 ? u"DEU" : u"DEUCRLF");
        CString result = Translate(u"Cancel");
        // Both tables hold the same German word, and the English text is allowed as the fallback
        // during a switch; a mixed or damaged text fails.
        EXPECT_TRUE(result == u"Abbrechen" || result == u"Cancel") << Narrow(result);
      }
    });
  }
  // The threads are joined before TearDown clears the settings they read.
  for (auto& thread : threads) thread.join();
}

}  // namespace
